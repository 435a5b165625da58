// A window without a window system: framebuffer objects stand in for the back buffer (multi-
// sampled when anti-aliasing is asked for) and the front buffer (what the last swap showed).
#ifndef ZORV_GLHEADLESSWINDOW_H
#define ZORV_GLHEADLESSWINDOW_H

#include "ZorvGLRenderWindow.h"

namespace Zorv {

class GLHeadlessWindow : public GLRenderWindow {
public:
    explicit GLHeadlessWindow(GLContext& context);
    ~GLHeadlessWindow() override;

    /// Misc parameters: "FSAA" (samples per pixel), "vsync" (kept, nothing to wait for), "left", "top".
    void create(const String& name, unsigned int width, unsigned int height, bool fullScreen,
                const NameValuePairList* miscParams) override;
    void destroy() override;
    /// Reallocates the buffers (contents are lost) and updates the viewports.
    void resize(unsigned int width, unsigned int height) override;
    void windowMovedOrResized() override;
    void reposition(int left, int top) override;
    void setFullscreen(bool fullScreen, unsigned int width, unsigned int height) override;
    /// Copies the back buffer to the front buffer (resolving anti-aliasing).
    void swapBuffers(bool waitForVSync = true) override;

    GLuint getDrawFramebuffer() const override { return mBackFbo; }
    /// Samples per pixel of the back buffer (0 without anti-aliasing).
    int getSamples() const { return mSamples; }

protected:
    void makeSurfaceCurrent() override;
    void bindForReading(FrameBuffer buffer) override;

private:
    struct Surface {
        GLuint fbo = 0;
        GLuint colour = 0;
        GLuint depthStencil = 0;
    };
    void createSurface(Surface& s, int samples, bool withDepth);
    void destroySurface(Surface& s);
    void createStorage();
    void destroyStorage();
    void blit(GLuint from, GLuint to);

    Surface mBack, mFront, mResolve;
    GLuint mBackFbo = 0;
    /// Of the context the framebuffers belong to: they are deleted only while it lives.
    uint64 mGeneration = 0;
    int mRequestedSamples = 0;
    int mSamples = 0;
};

} // namespace Zorv

#endif
