/*
 * Places a rectangular element on the screen and keeps its geometry and clipping region in step
 * with its parent, metrics mode and viewport. Position and size are held twice: the mPixel fields
 * keep the numbers as given in the current metrics mode, while mLeft, mTop, mWidth and mHeight are
 * fractions of the screen. Position and size setters store a number and raise dirty flags; _update
 * then rescales, derives the place from the parent and rebuilds whatever geometry is stale. Script
 * parameters, templates and clones reach the same setters through the command objects registered
 * in addBaseParameters.
 */
#include "ZorvOverlayElement.h"

#include "ZorvException.h"
#include "ZorvMaterial.h"
#include "ZorvMaterialManager.h"
#include "ZorvOverlay.h"
#include "ZorvOverlayContainer.h"
#include "ZorvOverlayElementCommands.h"
#include "ZorvOverlayManager.h"
#include "ZorvRenderQueue.h"
#include "ZorvRenderSystem.h"
#include "ZorvRoot.h"

#include <algorithm>

namespace Zorv {

namespace {

// One command object of each kind serves all elements, because the target is passed in with each
// call. They sit at file scope since the parameter dictionary is given their addresses, which must
// stay valid as long as it uses them.
OverlayElementCommands::CmdLeft msLeftCmd;
OverlayElementCommands::CmdTop msTopCmd;
OverlayElementCommands::CmdWidth msWidthCmd;
OverlayElementCommands::CmdHeight msHeightCmd;
OverlayElementCommands::CmdMaterial msMaterialCmd;
OverlayElementCommands::CmdCaption msCaptionCmd;
OverlayElementCommands::CmdMetricsMode msMetricsModeCmd;
OverlayElementCommands::CmdHorizontalAlign msHorizontalAlignCmd;
OverlayElementCommands::CmdVerticalAlign msVerticalAlignCmd;
OverlayElementCommands::CmdVisible msVisibleCmd;

// A viewport that was never drawn has no size yet; scales then stay finite.
void viewportSize(Real& width, Real& height) {
    const OverlayManager* om = OverlayManager::getSingletonPtr();
    width = om ? static_cast<Real>(om->getViewportWidth()) : 0;
    height = om ? static_cast<Real>(om->getViewportHeight()) : 0;
    // Callers divide by both sizes without a check of their own. With no manager both become 1, so
    // a pixel scale is then 1 / 1.
    if (width <= 0) width = 1;
    if (height <= 0) height = 1;
}

} // namespace

OverlayElement::OverlayElement(const String& name) : mName(name) {
    mPolygonModeOverrideable = false;
    // Positions are already worked out in screen terms, so the camera's view and projection must
    // not be applied on top.
    setUseIdentityProjection(true);
    setUseIdentityView(true);
}

OverlayElement::~OverlayElement() {
    // A container's own destructor has already left the overlay; a child leaves its parent here.
    if (mParent) mParent->_detachChild(this);
}

// The dictionary must exist before this is called, as the pointer is used unchecked.
void OverlayElement::addBaseParameters() {
    ParamDictionary* dict = getParamDictionary();
    dict->addParameter(ParameterDef("left", "The position of the left border of the gui element.", PARAM_TYPE_REAL),
                       &msLeftCmd);
    dict->addParameter(ParameterDef("top", "The position of the top border of the gui element.", PARAM_TYPE_REAL),
                       &msTopCmd);
    dict->addParameter(ParameterDef("width", "The width of the element.", PARAM_TYPE_REAL), &msWidthCmd);
    dict->addParameter(ParameterDef("height", "The height of the element.", PARAM_TYPE_REAL), &msHeightCmd);
    dict->addParameter(ParameterDef("material", "The name of the material to use.", PARAM_TYPE_STRING),
                       &msMaterialCmd);
    dict->addParameter(ParameterDef("caption", "The element caption, if supported.", PARAM_TYPE_STRING),
                       &msCaptionCmd);
    dict->addParameter(ParameterDef("metrics_mode",
                                    "The type of metrics to use, either 'relative' to the screen, 'pixels' or "
                                    "'relative_aspect_adjusted'.",
                                    PARAM_TYPE_STRING),
                       &msMetricsModeCmd);
    dict->addParameter(
        ParameterDef("horz_align", "The horizontal alignment, 'left', 'right' or 'center'.", PARAM_TYPE_STRING),
        &msHorizontalAlignCmd);
    dict->addParameter(
        ParameterDef("vert_align", "The vertical alignment, 'top', 'bottom' or 'center'.", PARAM_TYPE_STRING),
        &msVerticalAlignCmd);
    dict->addParameter(
        ParameterDef("visible", "Initial visibility of element, either 'true' or 'false' (default true).",
                     PARAM_TYPE_BOOL),
        &msVisibleCmd);
}

// In any mode but GMM_RELATIVE only the mPixel pair changes here; the screen fractions follow when
// _update or _notifyViewport applies the scales. In GMM_RELATIVE the fractions are written
// directly and the mPixel pair is synchronised later.
void OverlayElement::setDimensions(Real width, Real height) {
    if (mMetricsMode != GMM_RELATIVE) {
        mPixelWidth = width;
        mPixelHeight = height;
    } else {
        mWidth = width;
        mHeight = height;
    }
    _positionsOutOfDate();
}

void OverlayElement::setPosition(Real left, Real top) {
    if (mMetricsMode != GMM_RELATIVE) {
        mPixelLeft = left;
        mPixelTop = top;
    } else {
        mLeft = left;
        mTop = top;
    }
    _positionsOutOfDate();
}

void OverlayElement::setWidth(Real width) {
    if (mMetricsMode != GMM_RELATIVE)
        mPixelWidth = width;
    else
        mWidth = width;
    _positionsOutOfDate();
}

// Answers in the units of the current mode, so a width of 200 set in pixels reads back as 200 and
// not as a fraction of the screen.
Real OverlayElement::getWidth() const { return mMetricsMode != GMM_RELATIVE ? mPixelWidth : mWidth; }

void OverlayElement::setHeight(Real height) {
    if (mMetricsMode != GMM_RELATIVE)
        mPixelHeight = height;
    else
        mHeight = height;
    _positionsOutOfDate();
}

Real OverlayElement::getHeight() const { return mMetricsMode != GMM_RELATIVE ? mPixelHeight : mHeight; }

void OverlayElement::setLeft(Real left) {
    if (mMetricsMode != GMM_RELATIVE)
        mPixelLeft = left;
    else
        mLeft = left;
    _positionsOutOfDate();
}

Real OverlayElement::getLeft() const { return mMetricsMode != GMM_RELATIVE ? mPixelLeft : mLeft; }

void OverlayElement::setTop(Real top) {
    if (mMetricsMode != GMM_RELATIVE)
        mPixelTop = top;
    else
        mTop = top;
    _positionsOutOfDate();
}

Real OverlayElement::getTop() const { return mMetricsMode != GMM_RELATIVE ? mPixelTop : mTop; }

// The underscore setters take screen fractions whatever the metrics mode is, unlike setDimensions
// and setPosition.
void OverlayElement::_setDimensions(Real width, Real height) {
    _setWidth(width);
    _setHeight(height);
}

void OverlayElement::_setPosition(Real left, Real top) {
    _setLeft(left);
    _setTop(top);
}

void OverlayElement::_setWidth(Real width) {
    mWidth = width;
    // Works the fraction back into the element's own units, or the next applyPixelScales would
    // overwrite it with the old value. In pixels on an 800 wide viewport, 0.25 / (1 / 800) stores
    // 200.
    mPixelWidth = width / mPixelScaleX;
    _positionsOutOfDate();
}

void OverlayElement::_setHeight(Real height) {
    mHeight = height;
    mPixelHeight = height / mPixelScaleY;
    _positionsOutOfDate();
}

void OverlayElement::_setLeft(Real left) {
    mLeft = left;
    mPixelLeft = left / mPixelScaleX;
    _positionsOutOfDate();
}

void OverlayElement::_setTop(Real top) {
    mTop = top;
    mPixelTop = top / mPixelScaleY;
    _positionsOutOfDate();
}

// Refreshes on demand, so a caller between two updates does not read a place derived before the
// last change of position or parent.
Real OverlayElement::_getDerivedLeft() {
    if (mDerivedOutOfDate) _updateFromParent();
    return mDerivedLeft;
}

Real OverlayElement::_getDerivedTop() {
    if (mDerivedOutOfDate) _updateFromParent();
    return mDerivedTop;
}

void OverlayElement::_getClippingRegion(RealRect& clippingRegion) {
    if (mDerivedOutOfDate) _updateFromParent();
    clippingRegion = mClippingRegion;
}

void OverlayElement::setMaterialName(const String& matName) {
    // The name is stored before the lookup, so after a failed one getMaterial is null while the
    // requested name is still kept.
    mMaterialName = matName;
    if (matName.empty()) {
        mMaterial.setNull();
        return;
    }
    MaterialManager* mm = MaterialManager::getSingletonPtr();
    // A missing manager gives a null material too and ends in the same exception as an unknown
    // name.
    mMaterial = mm ? mm->getByName(matName).staticCast<Material>() : MaterialPtr();
    if (mMaterial.isNull())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Could not find material " + matName,
                    "OverlayElement::setMaterialName");
    mMaterial->load();
    // Overlays draw over everything, unlit.
    mMaterial->setLightingEnabled(false);
    mMaterial->setDepthCheckEnabled(false);
}

const MaterialPtr& OverlayElement::getMaterial() const { return mMaterial; }

// An element without a material has no technique, so callers must expect null.
Technique* OverlayElement::getTechnique() const { return mMaterial ? mMaterial->getBestTechnique(0, this) : nullptr; }

void OverlayElement::setCaption(const DisplayString& text) {
    mCaption = text;
    // Text can change the shape of the geometry, so it is marked for rebuilding even though the
    // element has not moved.
    _positionsOutOfDate();
}

// Gives the factors that turn the mode's units into screen fractions. It only writes to its
// arguments, so the caller decides where the result is kept.
void OverlayElement::computePixelScales(GuiMetricsMode mode, Real& scaleX, Real& scaleY) const {
    Real vpWidth, vpHeight;
    viewportSize(vpWidth, vpHeight);
    switch (mode) {
    case GMM_PIXELS:
        scaleX = 1 / vpWidth;
        scaleY = 1 / vpHeight;
        return;
    case GMM_RELATIVE_ASPECT_ADJUSTED:
        // The screen is 10000 units high and proportionally wide, which keeps squares square. At
        // 800 x 600, scaleX is 0.000075 and scaleY 0.0001, so 1000 units are 0.075 * 800 = 60
        // pixels across and 0.1 * 600 = 60 pixels down.
        scaleX = 1 / (vpWidth / vpHeight * 10000);
        scaleY = static_cast<Real>(0.0001);
        return;
    case GMM_RELATIVE:
        scaleX = 1;
        scaleY = 1;
        return;
    }
    // Reached only by a value outside the cases above; it keeps the outputs from being left unset.
    scaleX = scaleY = 1;
}

void OverlayElement::applyPixelScales() {
    mLeft = mPixelLeft * mPixelScaleX;
    mTop = mPixelTop * mPixelScaleY;
    mWidth = mPixelWidth * mPixelScaleX;
    mHeight = mPixelHeight * mPixelScaleY;
}

void OverlayElement::setMetricsMode(GuiMetricsMode gmm) {
    computePixelScales(gmm, mPixelScaleX, mPixelScaleY);
    // Going from relative to pixels keeps the number: a left of 10 stays 10 and now means pixels,
    // so a script may give it before the mode. Going from pixels to relative keeps the place: 400
    // on an 800 wide viewport becomes 0.5. Between the two other modes the numbers stay and only
    // their unit changes.
    if (mMetricsMode == GMM_RELATIVE || gmm == GMM_RELATIVE) {
        // Numbers given so far were relative; they become the element's own numbers.
        mPixelLeft = mLeft;
        mPixelTop = mTop;
        mPixelWidth = mWidth;
        mPixelHeight = mHeight;
    }
    applyPixelScales();
    mMetricsMode = gmm;
    _positionsOutOfDate();
}

void OverlayElement::setHorizontalAlignment(GuiHorizontalAlignment gha) {
    mHorzAlign = gha;
    _positionsOutOfDate();
}

void OverlayElement::setVerticalAlignment(GuiVerticalAlignment gva) {
    mVertAlign = gva;
    _positionsOutOfDate();
}

// Tests against the region stored by the last _updateFromParent, edges included. The region is
// already cut to the parent, so a clipped part of the element is not hit.
bool OverlayElement::contains(Real x, Real y) const {
    return x >= mClippingRegion.left && x <= mClippingRegion.right && y >= mClippingRegion.top &&
           y <= mClippingRegion.bottom;
}

OverlayElement* OverlayElement::findElementAt(Real x, Real y) { return contains(x, y) ? this : nullptr; }

void OverlayElement::_notifyParent(OverlayContainer* parent, Overlay* overlay) {
    mParent = parent;
    mOverlay = overlay;
    // An element attached to an overlay that is already initialised would miss that overlay's own
    // initialisation, so it catches up here, once at most.
    if (mOverlay && mOverlay->isInitialised() && !mInitialised) initialise();
    mDerivedOutOfDate = true;
}

ushort OverlayElement::_notifyZOrder(ushort newZOrder) {
    mZOrder = newZOrder;
    // Returns the next free z-order for the caller to hand on. The sum is computed as int and cut
    // back to ushort, so 65535 is followed by 0.
    return static_cast<ushort>(newZOrder + 1);
}

void OverlayElement::_notifyWorldTransforms(const Matrix4& xform) { mXForm = xform; }

void OverlayElement::_notifyViewport() {
    // The scales depend on the viewport size, so the mPixel numbers are kept and the fractions
    // recomputed. In GMM_RELATIVE the fractions are the source and are copied the other way.
    computePixelScales(mMetricsMode, mPixelScaleX, mPixelScaleY);
    if (mMetricsMode == GMM_RELATIVE) {
        mPixelLeft = mLeft;
        mPixelTop = mTop;
        mPixelWidth = mWidth;
        mPixelHeight = mHeight;
    } else {
        applyPixelScales();
    }
    mDerivedOutOfDate = true;
    mGeomPositionsOutOfDate = true;
}

void OverlayElement::_positionsOutOfDate() {
    mGeomPositionsOutOfDate = true;
    mDerivedOutOfDate = true;
}

// The order matters: the fractions must be current before the place is derived from them, and the
// place before the geometry is built.
void OverlayElement::_update() {
    const OverlayManager* om = OverlayManager::getSingletonPtr();
    const bool viewportChanged = om && om->hasViewportChanged();
    if (mMetricsMode != GMM_RELATIVE && (viewportChanged || mGeomPositionsOutOfDate)) {
        computePixelScales(mMetricsMode, mPixelScaleX, mPixelScaleY);
        applyPixelScales();
    }
    _updateFromParent();
    // The flag is cleared only once the geometry has really been rebuilt, so changes made before
    // initialise stay pending.
    if (mGeomPositionsOutOfDate && mInitialised) {
        updatePositionGeometry();
        mGeomPositionsOutOfDate = false;
    }
    if (mGeomUVsOutOfDate && mInitialised) {
        updateTextureGeometry();
        mGeomUVsOutOfDate = false;
    }
}

void OverlayElement::_updateFromParent() {
    Real parentLeft = 0, parentTop = 0, parentRight = 0, parentBottom = 0;
    if (mParent) {
        // These getters refresh a stale parent first, so the call climbs the chain of parents as
        // far as needed.
        parentLeft = mParent->_getDerivedLeft();
        parentTop = mParent->_getDerivedTop();
        // The right and bottom edges are fetched only for alignments that use them; otherwise they
        // stay 0 and are not read.
        if (mHorzAlign == GHA_CENTER || mHorzAlign == GHA_RIGHT) parentRight = parentLeft + mParent->_getRelativeWidth();
        if (mVertAlign == GVA_CENTER || mVertAlign == GVA_BOTTOM) parentBottom = parentTop + mParent->_getRelativeHeight();
    } else {
        // Render systems whose pixel centres sit between texels shift the whole screen.
        RenderSystem* rs = Root::getSingletonPtr() ? Root::getSingleton().getRenderSystem() : nullptr;
        if (rs) {
            Real vpWidth, vpHeight;
            viewportSize(vpWidth, vpHeight);
            // The offset is in pixels, so it is divided by the viewport size to become a screen
            // fraction. Children inherit it through the parent's derived position.
            parentLeft = rs->getHorizontalTexelOffset() / vpWidth;
            parentTop = rs->getVerticalTexelOffset() / vpHeight;
        }
        // Without a parent the element is aligned within the whole screen, which is 1 by 1 in
        // these units.
        parentRight = parentLeft + 1;
        parentBottom = parentTop + 1;
    }

    switch (mHorzAlign) {
    // The offset runs from the anchor to the element's left edge, not to its middle: to centre a
    // width of 0.2 on the screen, mLeft must be -0.1.
    case GHA_CENTER: mDerivedLeft = (parentLeft + parentRight) / 2 + mLeft; break;
    // An element 0.25 wide sits flush with the right edge of the screen when mLeft is -0.25, as 1
    // - 0.25 = 0.75.
    case GHA_RIGHT: mDerivedLeft = parentRight + mLeft; break;
    case GHA_LEFT: mDerivedLeft = parentLeft + mLeft; break;
    }
    switch (mVertAlign) {
    case GVA_CENTER: mDerivedTop = (parentTop + parentBottom) / 2 + mTop; break;
    case GVA_BOTTOM: mDerivedTop = parentBottom + mTop; break;
    case GVA_TOP: mDerivedTop = parentTop + mTop; break;
    }
    mDerivedOutOfDate = false;

    mClippingRegion.left = mDerivedLeft;
    mClippingRegion.top = mDerivedTop;
    mClippingRegion.right = mDerivedLeft + mWidth;
    mClippingRegion.bottom = mDerivedTop + mHeight;
    if (mParent) {
        RealRect parentRegion;
        mParent->_getClippingRegion(parentRegion);
        // Keeps the overlap with the parent's region, itself already clipped by its own parents.
        // An element from 0.9 to 1.2 in a parent ending at 1 is cut to 0.9 to 1. With no overlap
        // right ends up below left, and contains then fails for every point.
        mClippingRegion.left = std::max(mClippingRegion.left, parentRegion.left);
        mClippingRegion.top = std::max(mClippingRegion.top, parentRegion.top);
        mClippingRegion.right = std::min(mClippingRegion.right, parentRegion.right);
        mClippingRegion.bottom = std::min(mClippingRegion.bottom, parentRegion.bottom);
    }
}

void OverlayElement::_updateRenderQueue(RenderQueue* queue) {
    if (mVisible) queue->addRenderable(this, static_cast<uint8>(QUEUE_GROUP_OVERLAY), mZOrder);
}

void OverlayElement::visitRenderables(Renderable::Visitor* visitor, bool /*debugRenderables*/) {
    // Visits the element even when it is hidden, unlike _updateRenderQueue.
    visitor->visit(this, 0, false);
}

void OverlayElement::copyFromTemplate(OverlayElement* templateOverlay) {
    templateOverlay->copyParametersTo(this);
    // Only a pointer is kept, not ownership. OverlayManager tells the elements when a template is
    // destroyed, so that none goes on using it.
    mSourceTemplate = templateOverlay;
}

OverlayElement* OverlayElement::clone(const String& instanceName) {
    OverlayElement* newElement =
        OverlayManager::getSingleton().createOverlayElement(getTypeName(), instanceName + "/" + mName);
    copyParametersTo(newElement);
    return newElement;
}

void OverlayElement::getWorldTransforms(Matrix4* xform) const { *xform = mXForm; }

// A higher z-order gives a smaller depth and so counts as nearer: 5 gives 9995, 6 gives 9994.
Real OverlayElement::getSquaredViewDepth(const Camera* /*cam*/) const { return 10000 - static_cast<Real>(mZOrder); }

const LightList& OverlayElement::getLights() const {
    // Returned by reference, so the empty list has to outlive the call.
    static const LightList noLights;
    return noLights;
}

} // namespace Zorv
