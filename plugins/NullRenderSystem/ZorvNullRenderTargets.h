// The null render system's targets: windows and render textures are memory surfaces that keep
// what `clearFrameBuffer` wrote; multiple render targets keep their bound surfaces.
#ifndef ZORV_NULLRENDERTARGETS_H
#define ZORV_NULLRENDERTARGETS_H

#include <vector>

#include "ZorvHardwareOcclusionQuery.h"
#include "ZorvPixelBox.h"
#include "ZorvRenderTexture.h"
#include "ZorvRenderWindow.h"

namespace Zorv {

class NullRenderSystem;

/// Pixels in memory, in one format: its own, cleared to opaque black, or a view of a texture's slice.
class NullSurface {
public:
    NullSurface(unsigned int width, unsigned int height, PixelFormat format);
    /// A view of consecutive pixels someone else owns and keeps alive (a texture's slice).
    explicit NullSurface(const PixelBox& pixels);
    /// Reallocates and clears the surface's own pixels (a view keeps its extents).
    void resize(unsigned int width, unsigned int height);
    /// Fills a rectangle (clipped to the surface) with a colour.
    void fill(const ColourValue& colour, int left, int top, int width, int height);
    /**
     * @brief Converts the part of the surface that `dst` covers into `dst`.
     * @throws InvalidParametersException when `dst` is not a single slice inside the surface
     */
    void copyTo(const PixelBox& dst, const char* source) const;
    PixelFormat getFormat() const { return mFormat; }

private:
    uchar* pixels() const { return mView ? mView : const_cast<uchar*>(mPixels.data()); }
    void fillNow(const uchar* packed, int x0, int y0, int x1, int y1) const;
    /// Writes a clear that was kept as a colour (see `fill`) into the pixels.
    void resolvePendingClear() const;

    unsigned int mWidth;
    unsigned int mHeight;
    PixelFormat mFormat;
    std::vector<uchar> mPixels;
    uchar* mView = nullptr;
    // A clear of the whole of our own pixels is kept as its colour until the pixels are read or
    // partly overwritten: frames cleared every frame and never read back cost nothing.
    mutable bool mClearPending = false;
    uchar mClearColour[16] = {};
};

class NullRenderWindow : public RenderWindow {
public:
    explicit NullRenderWindow(NullRenderSystem& rs);
    ~NullRenderWindow() override;

    void create(const String& name, unsigned int width, unsigned int height, bool fullScreen,
                const NameValuePairList* miscParams) override;
    void setFullscreen(bool fullScreen, unsigned int width, unsigned int height) override;
    void destroy() override;
    void resize(unsigned int width, unsigned int height) override;
    void reposition(int left, int top) override;
    bool isClosed() const override { return mClosed; }
    bool isVisible() const override { return mVisible; }
    void setVisible(bool visible) override { mVisible = visible; }
    void swapBuffers(bool waitForVSync) override;
    void copyContentsToMemory(const PixelBox& dst, FrameBuffer buffer = FRAME_BUFFER_AUTO) override;
    PixelFormat suggestPixelFormat() const override { return mSurface.getFormat(); }
    bool requiresTextureFlipping() const override { return false; }

    NullSurface& getSurface() { return mSurface; }

private:
    NullRenderSystem& mRenderSystem;
    NullSurface mSurface;
    bool mClosed = false;
    bool mVisible = true;
};

class NullRenderTexture : public RenderTexture {
public:
    /// A render texture with a surface of its own.
    NullRenderTexture(NullRenderSystem& rs, const String& name, unsigned int width, unsigned int height,
                      PixelFormat format);
    /// The render texture of one slice of a texture's pixel buffer: clears write the texture's pixels.
    NullRenderTexture(NullRenderSystem& rs, const String& name, HardwarePixelBuffer* buffer, size_t zoffset,
                      const PixelBox& slice);
    /// Refuses the back buffer ("Invalid buffer."), as render textures have none.
    void copyContentsToMemory(const PixelBox& dst, FrameBuffer buffer = FRAME_BUFFER_AUTO) override;
    bool requiresTextureFlipping() const override { return false; }
    void swapBuffers(bool waitForVSync) override;

    NullSurface& getSurface() { return mSurface; }

private:
    NullRenderSystem& mRenderSystem;
    NullSurface mSurface;
};

class NullMultiRenderTarget : public MultiRenderTarget {
public:
    NullMultiRenderTarget(NullRenderSystem& rs, const String& name);
    bool requiresTextureFlipping() const override { return false; }

protected:
    void bindSurfaceImpl(size_t attachment, RenderTexture* target) override;
    void unbindSurfaceImpl(size_t attachment) override;

private:
    NullRenderSystem& mRenderSystem;
};

/// A query that counts nothing: every finished query reports 0 pixels at once.
class NullHardwareOcclusionQuery : public HardwareOcclusionQuery {
public:
    explicit NullHardwareOcclusionQuery(NullRenderSystem& rs) : mRenderSystem(rs) {}
    void beginOcclusionQuery() override;
    void endOcclusionQuery() override;
    bool pullOcclusionQuery(unsigned int* numOfFragments) override;
    bool isStillOutstanding() override { return false; }

private:
    NullRenderSystem& mRenderSystem;
};

} // namespace Zorv

#endif
