/*
 * Creates the GL texture object behind a texture resource, allocates storage for its faces and
 * mipmap levels, and wraps each of them in a pixel buffer through which its contents are reached.
 * Loading reads the source images, unless preparing already did, and hands them to the base class
 * for upload. Creation first validates the extents and settles the format and level count, and the
 * later steps all depend on those values. The texture remembers the generation of the context it
 * was made in, so that freeing can tell whether that context still exists. Bindings go through the
 * context's state tracker, which keeps its record in step with GL.
 */
#include "ZorvGLTexture.h"

#include <algorithm>

#include "ZorvException.h"
#include "ZorvGLContext.h"
#include "ZorvGLHardwarePixelBuffer.h"
#include "ZorvGLPixelFormats.h"
#include "ZorvGLRenderSystem.h"
#include "ZorvGLStateTracker.h"
#include "ZorvStringConverter.h"
#include "ZorvTextureManager.h"

namespace Zorv {

namespace {

// The extent of the next mipmap level, rounded down but never below 1: 5 gives 2, 2 gives 1, and 1
// stays 1.
uint32 halved(uint32 v) { return v > 1 ? v / 2 : 1; }

} // namespace

GLTexture::GLTexture(GLRenderSystem& rs, ResourceManager* creator, const String& name, ResourceHandle handle,
                     const String& group, bool isManual, ManualResourceLoader* loader)
    : Texture(creator, name, handle, group, isManual, loader), mRenderSystem(rs) {}

GLTexture::~GLTexture() {
    // The base cannot reach this class's part any more, so the device objects go here.
    if (isLoaded())
        unload();
    else
        freeInternalResources();
}

// The return after the switch serves values outside the enumerators, which are treated as 2D.
GLenum GLTexture::getGLTarget() const {
    switch (mTextureType) {
    case TEX_TYPE_1D: return GL_TEXTURE_1D;
    case TEX_TYPE_2D: return GL_TEXTURE_2D;
    case TEX_TYPE_3D: return GL_TEXTURE_3D;
    case TEX_TYPE_CUBE_MAP: return GL_TEXTURE_CUBE_MAP;
    }
    return GL_TEXTURE_2D;
}

HardwarePixelBufferSharedPtr GLTexture::getBuffer(size_t face, size_t mipmap) {
    // Level 0 is the full-size image and mNumMipmaps counts only the levels below it, so a mipmap
    // equal to mNumMipmaps is still valid. The empty check covers a texture whose internal
    // resources were not created or have been freed.
    if (face >= getNumFaces() || mipmap > mNumMipmaps || mSurfaces.empty())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "GLTexture::getBuffer: texture '" + mName + "' has no surface for face " +
                        StringConverter::toString(face) + " level " + StringConverter::toString(mipmap) + " (" +
                        StringConverter::toString(getNumFaces()) + " faces, " + StringConverter::toString(mNumMipmaps) +
                        " mipmaps" + (mSurfaces.empty() ? ", no internal resources" : "") + ")",
                    "GLTexture::getBuffer");
    // Surfaces are stored face by face, with all levels of one face together. With 3 mipmaps a
    // face takes 4 entries, so face 2 level 1 is entry 2 * 4 + 1 = 9. The creation loop must push
    // them in this same order.
    return mSurfaces[face * (mNumMipmaps + 1) + mipmap];
}

void GLTexture::getCustomAttribute(const String& name, void* pData) {
    // pData must point to a GLuint; its type cannot be checked here.
    if (name == "GLID")
        *static_cast<GLuint*>(pData) = mTextureId;
    else
        Texture::getCustomAttribute(name, pData);
}

void GLTexture::prepareImpl() { readSourceImages(mSourceImages); }

void GLTexture::unprepareImpl() { mSourceImages.clear(); }

void GLTexture::loadImpl() {
    // Empty when loading was not preceded by preparing, in which case the images are read now.
    if (mSourceImages.empty()) readSourceImages(mSourceImages);
    // The images are only needed for this upload, whether it succeeds or not.
    std::vector<Image> images;
    // Moves the images into a local, so the member is already empty if the upload throws and the
    // memory is released on every way out.
    images.swap(mSourceImages);
    ConstImagePtrList list;
    // The list holds plain pointers into the local vector, which must neither grow nor go away
    // before _loadImages returns.
    for (const Image& img : images) list.push_back(&img);
    _loadImages(list);
}

// Runs in a fixed order: check the extents, settle format and level count, allocate in GL, then
// build the surfaces and any render targets. The checks throw before a GL object exists, so they
// leave nothing to clean up.
void GLTexture::createInternalResourcesImpl() {
    const char* const source = "GLTexture::createInternalResources";
    GLContext* context = mRenderSystem._getContext();
    if (!context)
        ZORV_EXCEPT(Exception::ERR_INVALID_STATE,
                    String(source) + ": texture '" + mName + "' needs an initialised GL render system", source);
    if (mWidth == 0 || mHeight == 0 || mDepth == 0)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    String(source) + ": texture '" + mName + "' needs extents, got " + StringConverter::toString(mWidth) +
                        " x " + StringConverter::toString(mHeight) + " x " + StringConverter::toString(mDepth),
                    source);
    if (mTextureType != TEX_TYPE_3D && mDepth != 1)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    String(source) + ": texture '" + mName + "' is not 3-D but has depth " +
                        StringConverter::toString(mDepth),
                    source);
    if (mTextureType == TEX_TYPE_1D && mHeight != 1)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    String(source) + ": 1-D texture '" + mName + "' has height " + StringConverter::toString(mHeight),
                    source);
    if (mTextureType == TEX_TYPE_CUBE_MAP && mWidth != mHeight)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    String(source) + ": cube map '" + mName + "' has faces of " + StringConverter::toString(mWidth) +
                        " x " + StringConverter::toString(mHeight) + ", which GL needs square",
                    source);
    if (!mCreator)
        ZORV_EXCEPT(Exception::ERR_INVALID_STATE,
                    String(source) + ": texture '" + mName + "' outlived its texture manager", source);
    TextureManager* manager = static_cast<TextureManager*>(mCreator);
    // Replaces the requested format with the one the manager picks for this type and usage.
    // Everything below, from the compression tests to the surfaces, must see the replaced value.
    mFormat = manager->getNativeFormat(mTextureType, mFormat, mUsage);

    // As many levels as the extents allow at most.
    size_t maxMips = 0;
    // Counts how often the largest extent can be halved before it reaches 1: 256 x 64 gives 8
    // mipmaps, so 9 levels with the base. A larger request is cut down to this.
    for (uint32 e = std::max(mWidth, std::max(mHeight, mDepth)); e > 1; e /= 2) ++maxMips;
    mNumMipmaps = std::min(mNumRequestedMipmaps, maxMips);
    // GL makes the levels of uncompressed textures from level 0 (not from blocks): a compressed
    // texture asking for generated levels gets none rather than levels nobody fills.
    if ((mUsage & TU_AUTOMIPMAP) && PixelUtil::isCompressed(mFormat)) mNumMipmaps = 0;
    mMipmapsHardwareGenerated = (mUsage & TU_AUTOMIPMAP) && !PixelUtil::isCompressed(mFormat) && mNumMipmaps > 0;

    const GLenum target = getGLTarget();
    // With hardware gamma the texels are sRGB, made linear when sampled.
    const GLenum internal = mHwGamma ? GLPixelFormats::gammaFormat(GLPixelFormats::internalFormat(mFormat))
                                     : GLPixelFormats::internalFormat(mFormat);
    // GL validates the transfer format and type even when no data is passed, so they have to suit
    // the internal format during allocation too.
    const GLPixelFormats::Transfer t = GLPixelFormats::transfer(mFormat);
    GLStateTracker& state = context->getState();
    const size_t unit = state.getActiveTexture();
    // Remembers what the active unit had bound, so that creating a texture in the middle of other
    // work does not disturb that binding.
    const GLuint previous = state.getBoundTexture(unit, target);
    glGenTextures(1, &mTextureId);
    // Identifies the context that owns the name; freeInternalResourcesImpl looks it up before
    // deleting.
    mGeneration = context->getGeneration();
    state.bindTexture(unit, target, mTextureId);
    // Only the levels that exist count: a texture without mipmaps is complete at level 0
    // whatever filter a unit samples it with.
    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    // GL's default maximum level is far higher than what is allocated here, and a mipmapping
    // filter would then find the texture incomplete.
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(mNumMipmaps));
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mNumMipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    // With an unpack buffer bound, GL would take the null pointers below as offset 0 into that
    // buffer and read texels from it, instead of allocating storage without data.
    state.bindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    // Clears errors left by earlier calls, so that the check after the loop reports only this
    // allocation.
    while (glGetError() != GL_NO_ERROR) {
    }
    for (size_t face = 0; face < getNumFaces(); ++face) {
        const GLenum faceTarget =
            mTextureType == TEX_TYPE_CUBE_MAP ? static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : target;
        // Each face starts again from the full size. An 8 x 2 texture gets levels of 8 x 2, 4 x 1,
        // 2 x 1 and 1 x 1.
        uint32 w = mWidth, h = mHeight, d = mDepth;
        for (size_t level = 0; level <= mNumMipmaps; ++level) {
            const GLint l = static_cast<GLint>(level);
            const GLsizei gw = static_cast<GLsizei>(w), gh = static_cast<GLsizei>(h), gd = static_cast<GLsizei>(d);
            if (PixelUtil::isCompressed(mFormat)) {
                // GL rejects a compressed image whose byte size differs from what the format and
                // extents imply, so the size is worked out afresh for each level.
                const GLsizei size = static_cast<GLsizei>(PixelUtil::getMemorySize(w, h, d, mFormat));
                if (target == GL_TEXTURE_3D)
                    glCompressedTexImage3D(faceTarget, l, internal, gw, gh, gd, 0, size, nullptr);
                else
                    glCompressedTexImage2D(faceTarget, l, internal, gw, gh, 0, size, nullptr);
            } else if (target == GL_TEXTURE_1D) {
                glTexImage1D(faceTarget, l, static_cast<GLint>(internal), gw, 0, t.format, t.type, nullptr);
            } else if (target == GL_TEXTURE_3D) {
                glTexImage3D(faceTarget, l, static_cast<GLint>(internal), gw, gh, gd, 0, t.format, t.type, nullptr);
            } else {
                glTexImage2D(faceTarget, l, static_cast<GLint>(internal), gw, gh, 0, t.format, t.type, nullptr);
            }
            w = halved(w);
            h = halved(h);
            if (target == GL_TEXTURE_3D) d = halved(d);
        }
    }
    // Read before the binding is restored. GL keeps an error until it is queried, so one check
    // covers all faces and levels.
    const GLenum error = glGetError();
    // An unknown previous binding cannot be put back; the new texture then stays bound, and the
    // tracker has it recorded.
    if (previous != GLStateTracker::kUnknown) state.bindTexture(unit, target, previous);
    if (error != GL_NO_ERROR) {
        // The tracker may still list the new texture when the previous binding was unknown. The
        // name is dropped there before GL can reuse it, and zeroing the member keeps later freeing
        // from deleting it again.
        state.forgetTexture(mTextureId);
        glDeleteTextures(1, &mTextureId);
        mTextureId = 0;
        ZORV_EXCEPT(Exception::ERR_RENDERING_API,
                    String(source) + ": GL cannot make texture '" + mName + "' (" + StringConverter::toString(mWidth) +
                        " x " + StringConverter::toString(mHeight) + " x " + StringConverter::toString(mDepth) + ", " +
                        PixelUtil::getFormatName(mFormat) + ", " + StringConverter::toString(mNumMipmaps) +
                        " mipmaps): " + mRenderSystem.getErrorDescription(static_cast<long>(error)),
                    source);
    }

    // Passes on only the low eight bits; texture usage flags above them are dropped.
    const HardwareBuffer::Usage usage = static_cast<HardwareBuffer::Usage>(mUsage & 0xFF);
    // Filled locally and swapped in once complete, so an exception part way leaves mSurfaces as it
    // was.
    std::vector<HardwarePixelBufferSharedPtr> surfaces;
    for (size_t face = 0; face < getNumFaces(); ++face) {
        GLTextureBuffer::Surface surface;
        surface.texture = mTextureId;
        surface.generation = mGeneration;
        surface.target = target;
        surface.faceTarget =
            mTextureType == TEX_TYPE_CUBE_MAP ? static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : target;
        // Has to repeat the halving of the allocation loop exactly, since each buffer is told the
        // extents of the level it stands for.
        uint32 w = mWidth, h = mHeight, d = mDepth;
        for (size_t level = 0; level <= mNumMipmaps; ++level) {
            surface.level = static_cast<GLint>(level);
            surface.internalFormat = internal;
            // Generating from level 0 of the last face uploaded covers every face of a cube.
            surfaces.push_back(HardwarePixelBufferSharedPtr(new GLTextureBuffer(
                mRenderSystem, surface, w, h, d, mFormat, usage, level == 0 && mMipmapsHardwareGenerated)));
            w = halved(w);
            h = halved(h);
            if (target == GL_TEXTURE_3D) d = halved(d);
        }
    }
    mSurfaces.swap(surfaces);
    if (mUsage & TU_RENDERTARGET) {
        for (size_t face = 0; face < getNumFaces(); ++face) {
            // Picks level 0 of each face, so mipmap levels get no render targets. The cast holds
            // because the loop above creates every entry as a GLTextureBuffer.
            auto* buf = static_cast<GLTextureBuffer*>(mSurfaces[face * (mNumMipmaps + 1)].get());
            // A texture with one face gives its target its own name; a cube map called "sky"
            // yields "sky/0" to "sky/5", which keeps the names distinct.
            buf->createRenderTargets(getNumFaces() == 1 ? mName : mName + "/" + StringConverter::toString(face),
                                     mFSAA);
        }
    }
}

void GLTexture::freeInternalResourcesImpl() {
    // A buffer held elsewhere outlives the texture; its render targets and GL object must not.
    for (HardwarePixelBufferSharedPtr& buf : mSurfaces) {
        auto* glBuf = static_cast<GLTextureBuffer*>(buf.get());
        // Render targets go first, while the texture they draw into still exists; after that the
        // buffer is told that its texture is gone.
        glBuf->destroyRenderTargets();
        glBuf->_textureGone();
    }
    // Drops only this texture's references, so a buffer shared with other code lives on without a
    // texture behind it.
    mSurfaces.clear();
    if (mTextureId) {
        // A dead context took its textures with it.
        if (GLContext* c = GLContext::findLive(mGeneration)) {
            // Done before the deletion, so the tracker no longer lists the name by the time GL is
            // free to hand it out again.
            c->getState().forgetTexture(mTextureId);
            glDeleteTextures(1, &mTextureId);
        }
        // Cleared whether or not the context was alive, so a second call finds nothing to delete.
        mTextureId = 0;
    }
}

} // namespace Zorv
