// One surface of a GL texture (a face at a mip level): uploads with glTexSubImage (or the
// compressed form for DXT), downloads with glGetTexImage, box locks through memory, and the
// render textures of its slices when the texture is a render target. Uploads and downloads go
// through the context's state tracker and put back the texture they found bound.
#ifndef ZORV_GLHARDWAREPIXELBUFFER_H
#define ZORV_GLHARDWAREPIXELBUFFER_H

#include "ZorvGLPrerequisites.h"

#include <vector>

#include "ZorvHardwarePixelBuffer.h"

namespace Zorv {

class GLFBORenderTexture;

class GLTextureBuffer : public HardwarePixelBuffer {
public:
    /// Where the surface lies: the texture (of the given context), its bind target (GL_TEXTURE_2D,
    /// GL_TEXTURE_CUBE_MAP, ...), the face target (a cube face, else the bind target) and level.
    struct Surface {
        GLuint texture = 0;
        uint64 generation = 0;
        GLenum target = GL_TEXTURE_2D;
        GLenum faceTarget = GL_TEXTURE_2D;
        GLint level = 0;
        /// The texture's internal format (compressed uploads name it).
        GLenum internalFormat = GL_NONE;
    };
    /// `generateMipmaps`: GL makes the lower levels whenever this (level 0) surface is uploaded.
    GLTextureBuffer(GLRenderSystem& rs, const Surface& surface, uint32 width, uint32 height, uint32 depth,
                    PixelFormat format, Usage usage, bool generateMipmaps);
    ~GLTextureBuffer() override;

    /**
     * Converts (and scales, when the extents differ) into the surface's format as needed and
     * uploads. Compressed surfaces take only their own format at equal extents.
     * @throws InvalidStateException once the texture has freed its GL object.
     */
    void blitFromMemory(const PixelBox& src, const Box& dstBox) override;
    using HardwarePixelBuffer::blitFromMemory;
    /// Downloads the level and copies (converts, scales) the box into `dst`.
    void blitToMemory(const Box& srcBox, const PixelBox& dst) override;
    using HardwarePixelBuffer::blitToMemory;
    /// The render texture of slice `zoffset` (render-target textures, level 0 only).
    RenderTexture* getRenderTarget(size_t zoffset = 0) override;
    void _clearSliceRTT(size_t zoffset) override;

    /// Makes one render texture per slice, named `name` (one slice) or `name` + "/" + slice.
    void createRenderTargets(const String& name, uint fsaa);
    /// Destroys them through the render system.
    void destroyRenderTargets();
    /// The texture freed its GL object: the surface is gone.
    void _textureGone() { mSurface.texture = 0; }
    /// Attaches slice `zoffset` of the surface to the bound draw framebuffer at `attachment`.
    void attachToFramebuffer(GLenum attachment, size_t zoffset) const;
    const Surface& getSurface() const { return mSurface; }
    /// Regenerates the lower levels from this one, when the texture asks for that.
    void generateMipmaps();

protected:
    PixelBox lockImpl(const Box& lockBox, LockOptions options) override;
    void unlockImpl() override;

private:
    void checkAlive(const char* source) const;
    /// Uploads `src` (of the surface's format, the destination box's extents).
    void upload(const PixelBox& src, const Box& dstBox);
    /// Downloads the whole level (in the surface's format) into `dst`.
    void downloadLevel(void* dst);

    GLRenderSystem& mRenderSystem;
    Surface mSurface;
    bool mGenerateMipmaps;
    std::vector<GLFBORenderTexture*> mSliceRTT;
    std::vector<unsigned char> mLockMemory;
    Box mLockBox;
    LockOptions mLockOptions = LOCK_NORMAL;
};

} // namespace Zorv

#endif
