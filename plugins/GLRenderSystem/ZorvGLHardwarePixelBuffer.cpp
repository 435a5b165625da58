/*
 * Moves pixels between memory and one level of a GL texture, and manages the render textures that
 * draw into its slices. Writes from blitFromMemory and unlockImpl meet in upload, reads from
 * blitToMemory and lockImpl in downloadLevel; both bind the texture through TextureEdit, which
 * restores the previous binding. GL hands back only whole levels here, so reads and locks work on
 * a full copy in memory and cut the wanted box out of it. The surface stays usable only while its
 * texture id is set and the context that made it lives.
 */
#include "ZorvGLHardwarePixelBuffer.h"

#include <algorithm>

#include "ZorvException.h"
#include "ZorvGLContext.h"
#include "ZorvGLPixelFormats.h"
#include "ZorvGLRenderSystem.h"
#include "ZorvGLRenderTexture.h"
#include "ZorvGLStateTracker.h"
#include "ZorvImage.h"
#include "ZorvStringConverter.h"

namespace Zorv {

namespace {

// Compares sizes only; two boxes at different positions still match, which is what decides between
// a plain copy and scaling.
bool sameExtents(const Box& a, const Box& b) {
    return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight() && a.getDepth() == b.getDepth();
}

bool covers(const Box& box, uint32 w, uint32 h, uint32 d) {
    return box.left == 0 && box.top == 0 && box.front == 0 && box.right == w && box.bottom == h && box.back == d;
}

String describe(const Box& b) {
    return "(" + StringConverter::toString(b.left) + ", " + StringConverter::toString(b.top) + ", " +
           StringConverter::toString(b.front) + ")-(" + StringConverter::toString(b.right) + ", " +
           StringConverter::toString(b.bottom) + ", " + StringConverter::toString(b.back) + ")";
}

/// Binds a texture on the active unit for an upload or download and puts back what that unit
/// had bound to the target, so that a texture unit set up for drawing stays so.
class TextureEdit {
public:
    // The unit is remembered along with the texture, so the destructor restores the right one even
    // if another unit has become active by then.
    TextureEdit(GLStateTracker& state, GLenum target, GLuint texture) : mState(state), mTarget(target) {
        mUnit = state.getActiveTexture();
        mPrevious = state.getBoundTexture(mUnit, target);
        state.bindTexture(mUnit, target, texture);
    }
    ~TextureEdit() {
        // With no known previous binding there is nothing to put back, and the edited texture
        // stays bound.
        if (mPrevious != GLStateTracker::kUnknown) mState.bindTexture(mUnit, mTarget, mPrevious);
    }
    TextureEdit(const TextureEdit&) = delete;
    TextureEdit& operator=(const TextureEdit&) = delete;

private:
    GLStateTracker& mState;
    GLenum mTarget;
    size_t mUnit = 0;
    GLuint mPrevious = GLStateTracker::kUnknown;
};

} // namespace

GLTextureBuffer::GLTextureBuffer(GLRenderSystem& rs, const Surface& surface, uint32 width, uint32 height,
                                 uint32 depth, PixelFormat format, Usage usage, bool generateMipmaps)
    : HardwarePixelBuffer(width, height, depth, format, usage, false, false), mRenderSystem(rs), mSurface(surface),
      mGenerateMipmaps(generateMipmaps) {}

GLTextureBuffer::~GLTextureBuffer() { destroyRenderTargets(); }

void GLTextureBuffer::checkAlive(const char* source) const {
    // The id is zeroed by _textureGone when the texture frees its object; the generation test
    // catches a context that died without that call.
    if (!mSurface.texture || !GLContext::findLive(mSurface.generation))
        ZORV_EXCEPT(Exception::ERR_INVALID_STATE,
                    String(source) + ": the texture of this " + StringConverter::toString(mWidth) + "x" +
                        StringConverter::toString(mHeight) + " surface is gone (freed, or its render system shut down)",
                    source);
}

void GLTextureBuffer::blitFromMemory(const PixelBox& src, const Box& dstBox) {
    const char* source = "GLTextureBuffer::blitFromMemory";
    checkBox(dstBox, source);
    checkAlive(source);
    if (!src.data) ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, String(source) + ": the source has no data", source);
    if (PixelUtil::isCompressed(mFormat)) {
        // Compressed data is passed to GL as it is, so neither conversion nor scaling can make up
        // for a mismatch.
        if (src.format != mFormat || !sameExtents(src, dstBox))
            ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                        String(source) + ": a " + PixelUtil::getFormatName(mFormat) + " surface takes only " +
                            PixelUtil::getFormatName(mFormat) + " pixels of the box's extents, got " +
                            PixelUtil::getFormatName(src.format) + " " + describe(src) + " for " + describe(dstBox),
                        source);
        upload(src, dstBox);
    } else if (src.format == mFormat && sameExtents(src, dstBox)) {
        upload(src, dstBox);
    } else {
        // Into the surface's own format (and size) first.
        std::vector<unsigned char> converted(
            PixelUtil::getMemorySize(dstBox.getWidth(), dstBox.getHeight(), dstBox.getDepth(), mFormat));
        // A tightly packed box over the temporary memory, with the destination's size and the
        // surface's format, so that upload needs no further conversion.
        PixelBox box(dstBox.getWidth(), dstBox.getHeight(), dstBox.getDepth(), mFormat, converted.data());
        if (sameExtents(src, dstBox)) {
            PixelUtil::bulkPixelConversion(src, box);
        } else {
            // Scaling works on single pixels, which block-compressed data does not offer; at equal
            // extents the source goes to the conversion instead.
            if (PixelUtil::isCompressed(src.format))
                ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                            String(source) + ": compressed " + PixelUtil::getFormatName(src.format) +
                                " pixels cannot be scaled from " + describe(src) + " to " + describe(dstBox),
                            source);
            Image::scale(src, box, Image::FILTER_BILINEAR);
        }
        upload(box, dstBox);
    }
    // The lower levels are derived from level 0, so writing any other level must not regenerate
    // them and lose what was just uploaded.
    if (mSurface.level == 0) generateMipmaps();
}

void GLTextureBuffer::upload(const PixelBox& src, const Box& dst) {
    GLStateTracker& state = mRenderSystem._getStateTracker();
    TextureEdit edit(state, mSurface.target, mSurface.texture);
    // While a buffer is bound here GL would take src.data as an offset into that buffer instead of
    // a memory address.
    state.bindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    // Rows follow each other without padding: a row of three 3-byte pixels takes 9 bytes, where
    // GL's default alignment of 4 would step 12.
    state.unpackAlignment(1);
    const GLsizei w = static_cast<GLsizei>(dst.getWidth()), h = static_cast<GLsizei>(dst.getHeight()),
                  d = static_cast<GLsizei>(dst.getDepth());
    const GLint x = static_cast<GLint>(dst.left), y = static_cast<GLint>(dst.top), z = static_cast<GLint>(dst.front);
    if (PixelUtil::isCompressed(mFormat)) {
        // Whole blocks, consecutive: compressed boxes are never sub-volumes.
        const GLenum internal = mSurface.internalFormat;
        const GLsizei size = static_cast<GLsizei>(PixelUtil::getMemorySize(dst.getWidth(), dst.getHeight(),
                                                                           dst.getDepth(), mFormat));
        // The bind target decides the call, while faceTarget names the image written, which for a
        // cube map is the single face.
        if (mSurface.target == GL_TEXTURE_3D)
            glCompressedTexSubImage3D(mSurface.faceTarget, mSurface.level, x, y, z, w, h, d, internal, size, src.data);
        else
            glCompressedTexSubImage2D(mSurface.faceTarget, mSurface.level, x, y, w, h, internal, size, src.data);
        return;
    }
    const GLPixelFormats::Transfer t = GLPixelFormats::transfer(mFormat);
    // The box's pixels lie within its memory at its own left, top and front, with its pitches.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(src.rowPitch));
    // GL wants the slice distance in rows: a slice pitch of 32 over a row pitch of 8 gives 4. The
    // test keeps a zero row pitch from dividing.
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, src.rowPitch ? static_cast<GLint>(src.slicePitch / src.rowPitch) : 0);
    // With left 2, top 1 and a row pitch of 8, reading starts 1 * 8 + 2 = 10 pixels into the
    // memory.
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, static_cast<GLint>(src.left));
    glPixelStorei(GL_UNPACK_SKIP_ROWS, static_cast<GLint>(src.top));
    glPixelStorei(GL_UNPACK_SKIP_IMAGES, static_cast<GLint>(src.front));
    switch (mSurface.target) {
    case GL_TEXTURE_1D: glTexSubImage1D(mSurface.faceTarget, mSurface.level, x, w, t.format, t.type, src.data); break;
    case GL_TEXTURE_3D:
        glTexSubImage3D(mSurface.faceTarget, mSurface.level, x, y, z, w, h, d, t.format, t.type, src.data);
        break;
    // Covers plain 2D textures and cube faces alike, since faceTarget already tells them apart.
    default: glTexSubImage2D(mSurface.faceTarget, mSurface.level, x, y, w, h, t.format, t.type, src.data); break;
    }
    // These settings belong to the context and are set here past the tracker, so leaving them
    // would shift or skew the next upload made elsewhere.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_IMAGES, 0);
}

void GLTextureBuffer::generateMipmaps() {
    if (!mGenerateMipmaps || !mSurface.texture) return;
    GLStateTracker& state = mRenderSystem._getStateTracker();
    TextureEdit edit(state, mSurface.target, mSurface.texture);
    // Takes the bind target, not the face: for a cube map GL rebuilds the lower levels of all six
    // faces at once.
    glGenerateMipmap(mSurface.target);
}

// The destination must hold mSizeInBytes, since the whole level is written whatever box the caller
// is after.
void GLTextureBuffer::downloadLevel(void* dst) {
    GLStateTracker& state = mRenderSystem._getStateTracker();
    TextureEdit edit(state, mSurface.target, mSurface.texture);
    // As with uploads, a bound pack buffer would turn the destination pointer into an offset.
    state.bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    state.packAlignment(1);
    if (PixelUtil::isCompressed(mFormat)) {
        glGetCompressedTexImage(mSurface.faceTarget, mSurface.level, dst);
        return;
    }
    const GLPixelFormats::Transfer t = GLPixelFormats::transfer(mFormat);
    glGetTexImage(mSurface.faceTarget, mSurface.level, t.format, t.type, dst);
}

void GLTextureBuffer::blitToMemory(const Box& srcBox, const PixelBox& dst) {
    const char* source = "GLTextureBuffer::blitToMemory";
    checkBox(srcBox, source);
    checkAlive(source);
    if (!dst.data) ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, String(source) + ": the destination has no data", source);
    // Render textures drawn with anti-aliasing are resolved into the texture first.
    for (GLFBORenderTexture* rtt : mSliceRTT)
        if (rtt) rtt->resolve();
    // Room for the full level even when the box is small, because the download cannot be limited
    // to a part.
    std::vector<unsigned char> level(mSizeInBytes);
    downloadLevel(level.data());
    const PixelBox whole(mWidth, mHeight, mDepth, mFormat, level.data());
    // The sub-volume still points into the level's memory, so that vector has to outlive the copy
    // below.
    const PixelBox box = covers(srcBox, mWidth, mHeight, mDepth) ? whole : whole.getSubVolume(srcBox);
    if (sameExtents(box, dst)) {
        PixelUtil::bulkPixelConversion(box, dst);
    } else {
        if (PixelUtil::isCompressed(mFormat) || PixelUtil::isCompressed(dst.format))
            ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                        String(source) + ": compressed pixels cannot be scaled from " + describe(srcBox) + " to " +
                            describe(dst),
                        source);
        // Reached only with differing extents and uncompressed formats on both sides; equal
        // extents went through the conversion above.
        Image::scale(box, dst, Image::FILTER_BILINEAR);
    }
}

PixelBox GLTextureBuffer::lockImpl(const Box& lockBox, LockOptions options) {
    const char* source = "GLTextureBuffer::lockImpl";
    checkAlive(source);
    if (PixelUtil::isCompressed(mFormat) && !covers(lockBox, mWidth, mHeight, mDepth))
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    String(source) + ": a compressed surface is locked whole, not " + describe(lockBox), source);
    // The whole level in memory; what a discarding lock overwrites need not be read first.
    mLockMemory.resize(mSizeInBytes);
    // A discarding lock of only a part still downloads; just the one that covers the whole level
    // skips it.
    if (!(options == LOCK_DISCARD && covers(lockBox, mWidth, mHeight, mDepth))) downloadLevel(mLockMemory.data());
    mLockBox = lockBox;
    mLockOptions = options;
    const PixelBox whole(mWidth, mHeight, mDepth, mFormat, mLockMemory.data());
    // The returned box points into mLockMemory and is valid only until unlockImpl gives that
    // memory back.
    return covers(lockBox, mWidth, mHeight, mDepth) ? whole : whole.getSubVolume(lockBox);
}

void GLTextureBuffer::unlockImpl() {
    // A read-only lock uploads nothing. If the texture or its context went away during the lock,
    // the written pixels are dropped without an exception.
    if (mLockOptions != LOCK_READ_ONLY && mSurface.texture && GLContext::findLive(mSurface.generation)) {
        PixelBox whole(mWidth, mHeight, mDepth, mFormat, mLockMemory.data());
        PixelBox written = whole;
        // The pitches and data start of the whole level are kept and only the edges change. A lock
        // of (4, 4)-(8, 8) makes upload skip 4 rows and 4 pixels in memory and write at 4, 4 in
        // the texture.
        if (!covers(mLockBox, mWidth, mHeight, mDepth)) {
            // The locked box, in the coordinates of the whole level.
            written.left = mLockBox.left;
            written.top = mLockBox.top;
            written.front = mLockBox.front;
            written.right = mLockBox.right;
            written.bottom = mLockBox.bottom;
            written.back = mLockBox.back;
        }
        upload(written, mLockBox);
        if (mSurface.level == 0) generateMipmaps();
    }
    // Swapping with an empty vector gives the memory back, whereas clear would keep the capacity
    // for the buffer's lifetime.
    std::vector<unsigned char>().swap(mLockMemory);
}

// The caller must have bound the draw framebuffer already. The slice matters only for 3D textures;
// the other targets ignore zoffset.
void GLTextureBuffer::attachToFramebuffer(GLenum attachment, size_t zoffset) const {
    switch (mSurface.target) {
    case GL_TEXTURE_1D:
        glFramebufferTexture1D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_1D, mSurface.texture, mSurface.level);
        break;
    case GL_TEXTURE_3D:
        glFramebufferTexture3D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_3D, mSurface.texture, mSurface.level,
                               static_cast<GLint>(zoffset));
        break;
    default:
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, mSurface.faceTarget, mSurface.texture,
                               mSurface.level);
        break;
    }
}

RenderTexture* GLTextureBuffer::getRenderTarget(size_t zoffset) {
    // Covers both a slice beyond the list, which is empty until createRenderTargets runs, and a
    // slot cleared when its render texture was destroyed.
    if (zoffset >= mSliceRTT.size() || !mSliceRTT[zoffset])
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "GLTextureBuffer::getRenderTarget: no render target for slice " + StringConverter::toString(zoffset) +
                        " (the buffer has " + StringConverter::toString(mSliceRTT.size()) +
                        "; only level 0 of a TU_RENDERTARGET texture has them)",
                    "GLTextureBuffer::getRenderTarget");
    return mSliceRTT[zoffset];
}

void GLTextureBuffer::_clearSliceRTT(size_t zoffset) {
    if (zoffset < mSliceRTT.size()) mSliceRTT[zoffset] = nullptr;
}

void GLTextureBuffer::createRenderTargets(const String& name, uint fsaa) {
    destroyRenderTargets();
    mSliceRTT.assign(mDepth, nullptr);
    for (uint32 z = 0; z < mDepth; ++z) {
        // With the name "fog", a depth of 1 gives "fog", while a depth of 3 gives "fog/0", "fog/1"
        // and "fog/2".
        const String rttName = mDepth == 1 ? name : name + "/" + StringConverter::toString(z);
        mSliceRTT[z] = mRenderSystem._createTextureRenderTarget(rttName, this, z, fsaa);
    }
}

void GLTextureBuffer::destroyRenderTargets() {
    // Goes by index because destroying a target writes into this vector during the loop; the slots
    // keep their places until the final clear.
    for (size_t z = 0; z < mSliceRTT.size(); ++z) {
        // Destroying a render texture clears its slot through _clearSliceRTT.
        if (GLFBORenderTexture* rtt = mSliceRTT[z]) mRenderSystem.destroyRenderTarget(rtt->getName());
        mSliceRTT[z] = nullptr;
    }
    mSliceRTT.clear();
}

} // namespace Zorv
