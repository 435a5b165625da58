/*
 * Maps a rectangle given as fractions of a render target to whole pixels and links it with the
 * camera that draws into it. Construction, setDimensions and setCamera go through
 * _updateDimensions, which derives the pixel rectangle and may adjust the camera's aspect ratio.
 * The pixel values are cached, so _updateDimensions must run again after the target changes size.
 * The camera holds a pointer back to its viewport, which is kept in step when the camera is
 * replaced or the viewport destroyed. Rendering and the face and batch counts are delegated to the
 * camera, clearing to the active render system.
 */
#include "ZorvViewport.h"

#include "ZorvCamera.h"
#include "ZorvException.h"
#include "ZorvLogManager.h"
#include "ZorvRenderSystem.h"
#include "ZorvRenderTarget.h"
#include "ZorvRoot.h"
#include "ZorvStringConverter.h"

namespace Zorv {

namespace {

// Does nothing without a log manager, so viewports can be used before logging is set up.
void logTrivial(const String& text) {
    if (LogManager* lm = LogManager::getSingletonPtr()) lm->logMessage(text, MESSAGE_TRIVIAL);
}

// Null before Root exists or while it has no render system, so callers must test the result.
RenderSystem* activeRenderSystem() {
    Root* root = Root::getSingletonPtr();
    return root ? root->getRenderSystem() : nullptr;
}

// The material manager's default scheme; materials are not in the library yet, the name is fixed.
const char* const kDefaultSchemeName = "Default";

} // namespace

// The target is read at once and must not be null. The camera may be null and then appears in the
// log with an empty name.
Viewport::Viewport(Camera* cam, RenderTarget* target, Real left, Real top, Real width, Real height, int ZOrder)
    : mCamera(cam),
      mTarget(target),
      mRelLeft(left),
      mRelTop(top),
      mRelWidth(width),
      mRelHeight(height),
      mZOrder(ZOrder),
      mMaterialSchemeName(kDefaultSchemeName) {
    logTrivial("Creating viewport on target '" + target->getName() + "'" + ", rendering from camera '" +
               (cam ? cam->getName() : String()) + "'" + ", relative dimensions " +
               "L: " + StringConverter::toString(left) + " T: " + StringConverter::toString(top) +
               " W: " + StringConverter::toString(width) + " H: " + StringConverter::toString(height) +
               " ZOrder: " + StringConverter::toString(ZOrder));

    _updateDimensions();
    if (cam) cam->_notifyViewport(this);
}

Viewport::~Viewport() {
    // Nothing may keep pointing at a deleted viewport: later clears would restore it and later
    // scene renders would read it.
    if (RenderSystem* rs = activeRenderSystem()) rs->_notifyViewportRemoved(this);
    // The camera may have been handed to another viewport since; clearing its pointer without the
    // test would cut that newer link.
    if (mCamera && mCamera->getViewport() == this) mCamera->_notifyViewport(nullptr);
}

// The casts drop the fraction: on a target 801 pixels wide, a relative width of 0.5 gives 400.
// With auto aspect ratio on, a result of 400 by 300 pixels sets the camera to 4/3.
void Viewport::_updateDimensions() {
    Real height = static_cast<Real>(mTarget->getHeight());
    Real width = static_cast<Real>(mTarget->getWidth());

    mActLeft = static_cast<int>(mRelLeft * width);
    mActTop = static_cast<int>(mRelTop * height);
    mActWidth = static_cast<int>(mRelWidth * width);
    mActHeight = static_cast<int>(mRelHeight * height);

    // A zero-height viewport (a minimised window, an empty target) has no aspect ratio to give.
    if (mCamera && mCamera->getAutoAspectRatio() && mActHeight != 0)
        mCamera->setAspectRatio(static_cast<Real>(mActWidth) / static_cast<Real>(mActHeight));

    logTrivial("Viewport for camera '" + (mCamera ? mCamera->getName() : String()) + "'" + ", actual dimensions " +
               "L: " + StringConverter::toString(mActLeft) + " T: " + StringConverter::toString(mActTop) +
               " W: " + StringConverter::toString(mActWidth) + " H: " + StringConverter::toString(mActHeight));

    // Raised on each recomputation, even when the pixel values come out unchanged.
    mUpdated = true;
}

void Viewport::update() {
    if (mCamera) mCamera->_renderScene(this, mShowOverlays);
}

// clearFrameBuffer takes no viewport argument, so this viewport is made current for the clear and
// the former one is put back afterwards. While no viewport is current, nothing is cleared.
void Viewport::clear(unsigned int buffers, const ColourValue& colour, Real depth, unsigned short stencil) {
    RenderSystem* rs = activeRenderSystem();
    if (!rs) return;
    Viewport* current = rs->_getViewport();
    if (current == this) {
        rs->clearFrameBuffer(buffers, colour, depth, stencil);
    } else if (current) {
        rs->_setViewport(this);
        rs->clearFrameBuffer(buffers, colour, depth, stencil);
        rs->_setViewport(current);
    }
}

// Passing the camera already in use works too: it is detached and attached again. With a null
// camera, update() draws nothing and the counts are 0.
void Viewport::setCamera(Camera* cam) {
    if (mCamera && mCamera->getViewport() == this) mCamera->_notifyViewport(nullptr);
    mCamera = cam;
    // Runs after the switch so that the aspect ratio goes to the new camera and not to the old
    // one.
    _updateDimensions();
    if (cam) cam->_notifyViewport(this);
}

void Viewport::getActualDimensions(int& left, int& top, int& width, int& height) const {
    left = mActLeft;
    top = mActTop;
    width = mActWidth;
    height = mActHeight;
}

void Viewport::setDimensions(Real left, Real top, Real width, Real height) {
    mRelLeft = left;
    mRelTop = top;
    mRelWidth = width;
    mRelHeight = height;
    _updateDimensions();
}

// Only records the two values; clear() works from its own arguments and reads neither of them.
void Viewport::setClearEveryFrame(bool clear, unsigned int buffers) {
    mClearEveryFrame = clear;
    mClearBuffers = buffers;
}

// An empty name drops the sequence. Any other name needs a live Root, since the lookup has no null
// test.
void Viewport::setRenderQueueInvocationSequenceName(const String& sequenceName) {
    mRQSequenceName = sequenceName;
    if (mRQSequenceName.empty())
        mRQSequence = nullptr;
    else
        mRQSequence = Root::getSingleton().getRenderQueueInvocationSequence(mRQSequenceName);
}

unsigned int Viewport::_getNumRenderedFaces() const { return mCamera ? mCamera->_getNumRenderedFaces() : 0; }

unsigned int Viewport::_getNumRenderedBatches() const { return mCamera ? mCamera->_getNumRenderedBatches() : 0; }

// The orientation setters and getters throw whatever the arguments. pointOrientedToScreen gets its
// mode as a parameter and does not depend on them.
void Viewport::setOrientationMode(OrientationMode, bool) {
    ZORV_EXCEPT(Exception::ERR_NOT_IMPLEMENTED, "Setting Viewport orientation mode is not supported",
                "setOrientationMode");
}

OrientationMode Viewport::getOrientationMode() const {
    ZORV_EXCEPT(Exception::ERR_NOT_IMPLEMENTED, "Getting Viewport orientation mode is not supported",
                "getOrientationMode");
}

void Viewport::setDefaultOrientationMode(OrientationMode) {
    ZORV_EXCEPT(Exception::ERR_NOT_IMPLEMENTED, "Setting default Viewport orientation mode is not supported",
                "setDefaultOrientationMode");
}

OrientationMode Viewport::getDefaultOrientationMode() {
    ZORV_EXCEPT(Exception::ERR_NOT_IMPLEMENTED, "Getting default Viewport orientation mode is not supported",
                "getDefaultOrientationMode");
}

// The coordinates are passed on by value, so v and outv may be the same object.
void Viewport::pointOrientedToScreen(const Vector2& v, int orientationMode, Vector2& outv) {
    pointOrientedToScreen(v.x, v.y, orientationMode, outv.x, outv.y);
}

// Works on coordinates from 0 to 1. The 90 degree case turns (0.25, 0.1) into (0.1, 0.75), and the
// 270 degree case turns that back into (0.25, 0.1).
void Viewport::pointOrientedToScreen(Real orientedX, Real orientedY, int orientationMode, Real& screenX,
                                     Real& screenY) {
    Real x = orientedX, y = orientedY;
    switch (orientationMode) {
    case ORIENTATION_DEGREE_90:
        screenX = y;
        screenY = Real(1) - x;
        break;
    case ORIENTATION_DEGREE_180:
        screenX = Real(1) - x;
        screenY = Real(1) - y;
        break;
    case ORIENTATION_DEGREE_270:
        screenX = Real(1) - y;
        screenY = x;
        break;
    // A mode without a case of its own passes the point through unchanged.
    default:
        screenX = x;
        screenY = y;
        break;
    }
}

} // namespace Zorv
