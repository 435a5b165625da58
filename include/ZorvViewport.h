/**
 * @file ZorvViewport.h
 * @brief A rectangle of a render target rendered from one camera.
 */
#ifndef ZORV_VIEWPORT_H
#define ZORV_VIEWPORT_H

#include "ZorvColourValue.h"
#include "ZorvCommon.h"
#include "ZorvPrerequisites.h"
#include "ZorvVector2.h"

namespace Zorv {

/**
 * @brief Part of a render target (given as fractions of its size) showing one camera.
 *
 * Created by `RenderTarget::addViewport` and owned by that target. The camera is not owned.
 * A viewport being deleted makes sure nothing keeps pointing at it: the active render system's
 * current viewport and its camera's last viewport are cleared when they are this one.
 */
class ZORV_EXPORT Viewport {
public:
    /// Logs the creation, computes the pixel rectangle and tells the camera about the viewport.
    Viewport(Camera* camera, RenderTarget* target, Real left, Real top, Real width, Real height, int ZOrder);
    virtual ~Viewport();
    Viewport(const Viewport&) = delete;
    Viewport& operator=(const Viewport&) = delete;

    /// Recomputes the pixel rectangle from the target's size (and the camera's automatic aspect ratio).
    void _updateDimensions();
    /// Renders the camera's scene into this viewport.
    void update();
    /**
     * @brief Clears parts of the frame buffer inside this viewport.
     *
     * Does nothing without an active render system or when it has no current viewport;
     * another current viewport is restored afterwards.
     */
    void clear(unsigned int buffers = 3, const ColourValue& colour = ColourValue::Black, Real depth = 1.0f,
               unsigned short stencil = 0);

    RenderTarget* getTarget() const { return mTarget; }
    Camera* getCamera() const { return mCamera; }
    /// Shows another camera (or none).
    void setCamera(Camera* cam);
    int getZOrder() const { return mZOrder; }

    Real getLeft() const { return mRelLeft; }
    Real getTop() const { return mRelTop; }
    Real getWidth() const { return mRelWidth; }
    Real getHeight() const { return mRelHeight; }
    int getActualLeft() const { return mActLeft; }
    int getActualTop() const { return mActTop; }
    int getActualWidth() const { return mActWidth; }
    int getActualHeight() const { return mActHeight; }
    void getActualDimensions(int& left, int& top, int& width, int& height) const;
    /// Sets the relative rectangle and recomputes the pixel one.
    void setDimensions(Real left, Real top, Real width, Real height);

    void setBackgroundColour(const ColourValue& colour) { mBackColour = colour; }
    const ColourValue& getBackgroundColour() const { return mBackColour; }
    /// Whether the viewport is cleared before rendering, and which buffers (`FrameBufferType` bits).
    void setClearEveryFrame(bool clear, unsigned int buffers = 3);
    bool getClearEveryFrame() const { return mClearEveryFrame; }
    unsigned int getClearBuffers() const { return mClearBuffers; }

    void setOverlaysEnabled(bool enabled) { mShowOverlays = enabled; }
    bool getOverlaysEnabled() const { return mShowOverlays; }
    void setSkiesEnabled(bool enabled) { mShowSkies = enabled; }
    bool getSkiesEnabled() const { return mShowSkies; }
    void setShadowsEnabled(bool enabled) { mShowShadows = enabled; }
    bool getShadowsEnabled() const { return mShowShadows; }
    void setVisibilityMask(uint32 mask) { mVisibilityMask = mask; }
    uint32 getVisibilityMask() const { return mVisibilityMask; }
    void setMaterialScheme(const String& schemeName) { mMaterialSchemeName = schemeName; }
    const String& getMaterialScheme() const { return mMaterialSchemeName; }

    /**
     * @brief Renders the queue groups of a named sequence instead of the default order.
     * @throws ItemIdentityException (from `Root`) when no sequence has that name
     */
    void setRenderQueueInvocationSequenceName(const String& sequenceName);
    const String& getRenderQueueInvocationSequenceName() const { return mRQSequenceName; }
    /// The sequence the name refers to, or null.
    RenderQueueInvocationSequence* _getRenderQueueInvocationSequence() { return mRQSequence; }

    void setAutoUpdated(bool autoupdate) { mIsAutoUpdated = autoupdate; }
    bool isAutoUpdated() const { return mIsAutoUpdated; }

    /// Whether the dimensions changed since the flag was last cleared.
    bool _isUpdated() const { return mUpdated; }
    void _clearUpdatedFlag() { mUpdated = false; }

    /// The camera's faces and batches of its last render; 0 without a camera.
    unsigned int _getNumRenderedFaces() const;
    unsigned int _getNumRenderedBatches() const;

    /// Not supported: each throws `UnimplementedException`.
    void setOrientationMode(OrientationMode orientationMode, bool setDefault = true);
    OrientationMode getOrientationMode() const;
    static void setDefaultOrientationMode(OrientationMode orientationMode);
    static OrientationMode getDefaultOrientationMode();

    /// Maps a relative screen point as seen in an orientation mode.
    void pointOrientedToScreen(const Vector2& v, int orientationMode, Vector2& outv);
    void pointOrientedToScreen(Real orientedX, Real orientedY, int orientationMode, Real& screenX, Real& screenY);

protected:
    Camera* mCamera;
    RenderTarget* mTarget;
    Real mRelLeft, mRelTop, mRelWidth, mRelHeight;
    int mActLeft = 0, mActTop = 0, mActWidth = 0, mActHeight = 0;
    int mZOrder;
    ColourValue mBackColour = ColourValue::Black;
    bool mClearEveryFrame = true;
    unsigned int mClearBuffers = 3;
    bool mUpdated = false;
    bool mShowOverlays = true;
    bool mShowSkies = true;
    bool mShowShadows = true;
    uint32 mVisibilityMask = 0xFFFFFFFF;
    String mMaterialSchemeName;
    String mRQSequenceName;
    RenderQueueInvocationSequence* mRQSequence = nullptr;
    bool mIsAutoUpdated = true;
};

} // namespace Zorv

#endif
