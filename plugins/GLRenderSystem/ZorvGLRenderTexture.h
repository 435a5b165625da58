// Render textures through framebuffer objects: a slice of a texture as the colour attachment,
// with a depth and stencil renderbuffer of its size; with anti-aliasing, drawing goes to a
// multisampled framebuffer that is resolved into the texture before the texture is read (when
// the render system moves to another target, at the swap, and at read-back). Several render
// textures at once through one framebuffer object with several colour attachments.
#ifndef ZORV_GLRENDERTEXTURE_H
#define ZORV_GLRENDERTEXTURE_H

#include "ZorvGLPrerequisites.h"

#include <memory>
#include <vector>

#include "ZorvGLFrameBufferTarget.h"
#include "ZorvRenderTexture.h"

namespace Zorv {

class GLTextureBuffer;

/// A framebuffer object and the renderbuffers it owns, deleted only while their context lives.
class GLFrameBufferObject {
public:
    explicit GLFrameBufferObject(GLContext& context);
    ~GLFrameBufferObject();
    GLFrameBufferObject(const GLFrameBufferObject&) = delete;
    GLFrameBufferObject& operator=(const GLFrameBufferObject&) = delete;

    GLuint getId() const { return mFbo; }
    /// A renderbuffer of `internal` format (and `samples`) attached at `attachment` of this
    /// framebuffer, which must be bound for drawing.
    void attachRenderbuffer(GLenum attachment, GLenum internal, GLsizei width, GLsizei height, GLsizei samples);
    /// Throws RenderingAPIException naming `what` unless the bound draw framebuffer is complete.
    void checkComplete(const String& what, const char* source) const;

private:
    GLContext& mContext;
    uint64 mGeneration;
    GLuint mFbo = 0;
    std::vector<GLuint> mRenderbuffers;
};

class GLFBORenderTexture : public RenderTexture, public GLFrameBufferTarget {
public:
    /// Draws into slice `zoffset` of `buffer` (with `fsaa` samples when above 1).
    GLFBORenderTexture(GLRenderSystem& rs, const String& name, GLTextureBuffer* buffer, size_t zoffset, uint fsaa);
    ~GLFBORenderTexture() override;

    void bindForRendering() override;
    /// Resolves the anti-aliased drawing into the texture and makes its generated mipmaps again.
    void unbindAfterRendering() override;
    void swapBuffers(bool waitForVSync = true) override;
    /// Rendered upside down, so that the texture's first row is the top of the picture.
    bool requiresTextureFlipping() const override { return true; }
    /// "FBO": the framebuffer object drawn into (GLuint).
    void getCustomAttribute(const String& name, void* pData) override;
    /// Resolves first, then reads the texture's slice.
    void copyContentsToMemory(const PixelBox& dst, FrameBuffer buffer = FRAME_BUFFER_AUTO) override;

    /// Copies the multisampled drawing into the texture, when there is one and it was drawn into.
    void resolve();
    GLTextureBuffer* getTextureBuffer() const { return mTextureBuffer; }

private:
    GLRenderSystem& mRenderSystem;
    GLTextureBuffer* mTextureBuffer;
    GLFrameBufferObject mFbo;
    /// With anti-aliasing: where drawing goes, resolved into mFbo.
    std::unique_ptr<GLFrameBufferObject> mMultisampleFbo;
    bool mNeedsResolve = false;
    /// Drawn into since the mipmaps were last generated.
    bool mDrawn = false;
};

class GLFBOMultiRenderTarget : public MultiRenderTarget, public GLFrameBufferTarget {
public:
    GLFBOMultiRenderTarget(GLRenderSystem& rs, const String& name);

    void bindForRendering() override;
    bool requiresTextureFlipping() const override { return true; }
    void getCustomAttribute(const String& name, void* pData) override;

protected:
    /// Surfaces must be GL render textures of the same size as the first one bound.
    void bindSurfaceImpl(size_t attachment, RenderTexture* target) override;
    void unbindSurfaceImpl(size_t attachment) override;

private:
    void rebuild();

    GLRenderSystem& mRenderSystem;
    std::unique_ptr<GLFrameBufferObject> mFbo;
};

} // namespace Zorv

#endif
