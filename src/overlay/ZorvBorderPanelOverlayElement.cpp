/*
 * Draws a frame of eight textured quads around an overlay panel, with a material and render
 * operation separate from the panel's own. Sizes, cell coordinates and the material come in
 * through setters, which the string parameter commands also call. Size and coordinate setters only
 * store values and raise out-of-date flags; _update turns pixel sizes into relative ones before
 * the base update, and the two geometry methods write the vertex buffers. Those buffers are
 * created in initialise, which must have run before positions are written. BorderRenderable is the
 * object put in the render queue, and it reads everything from its parent element.
 */
#include "ZorvBorderPanelOverlayElement.h"

#include "ZorvException.h"
#include "ZorvHardwareBufferManager.h"
#include "ZorvHardwareIndexBuffer.h"
#include "ZorvHardwareVertexBuffer.h"
#include "ZorvMaterial.h"
#include "ZorvMaterialManager.h"
#include "ZorvOverlayManager.h"
#include "ZorvRenderQueue.h"
#include "ZorvRenderSystem.h"
#include "ZorvRoot.h"
#include "ZorvStringConverter.h"
#include "ZorvStringUtil.h"
#include "ZorvVertexIndexData.h"

#include <algorithm>
#include <cmath>

namespace Zorv {

namespace {

const unsigned short POSITION_BINDING = 0;
const unsigned short TEXCOORD_BINDING = 1;

// The untyped pointer has to be a StringInterface pointer, so it is cast back to that type first.
// A direct cast to the element would skip the address adjustment needed when that base is not at
// the start of the object.
BorderPanelOverlayElement* border(void* target) {
    return static_cast<BorderPanelOverlayElement*>(static_cast<StringInterface*>(target));
}
const BorderPanelOverlayElement* border(const void* target) {
    return static_cast<const BorderPanelOverlayElement*>(static_cast<const StringInterface*>(target));
}

// Throws before any setter runs, so a value such as "0.1 0.1 0.2" leaves the element as it was.
// The numbers keep the order in which they were written.
std::vector<Real> parseFour(const String& val, const char* param) {
    const StringVector parts = StringUtil::split(val, "\t\n ");
    if (parts.size() != 4)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    String("BorderPanelOverlayElement: \"") + param + "\" expects 4 numbers but got '" + val + "'",
                    "BorderPanelOverlayElement::setParameter");
    std::vector<Real> out;
    for (const String& p : parts) out.push_back(StringConverter::parseReal(p));
    return out;
}

// Pixel border sizes are whole numbers in 16 bits; out-of-range values saturate.
ushort toPixelSize(Real value) {
    // The negated test also sends NaN to 0, which a plain "value <= 0" would let through. Past the
    // two limits the cast only drops the fraction: 12.9 becomes 12.
    if (!(value > 0)) return 0;
    if (value >= 65535) return 65535;
    return static_cast<ushort>(value);
}

class CmdBorderSize : public ParamCommand {
public:
    String doGet(const void* target) const override { return border(target)->getBorderSizeString(); }
    void doSet(void* target, const String& val) override {
        const std::vector<Real> v = parseFour(val, "border_size");
        border(target)->setBorderSize(v[0], v[1], v[2], v[3]);
    }
};

class CmdBorderMaterial : public ParamCommand {
public:
    String doGet(const void* target) const override { return border(target)->getBorderMaterialName(); }
    // An empty value (a template without a border material) is ignored, as for "material".
    void doSet(void* target, const String& val) override {
        if (!val.empty()) border(target)->setBorderMaterialName(val);
    }
};

// One class serves all eight cells: each instance carries the cell it reads and writes, and the
// parameter name that parseFour puts in its error text.
class CmdCellUV : public ParamCommand {
public:
    explicit CmdCellUV(BorderPanelOverlayElement::BorderCellIndex cell, const char* name) : mCell(cell), mName(name) {}
    String doGet(const void* target) const override { return border(target)->getCellUVString(mCell); }
    void doSet(void* target, const String& val) override {
        const std::vector<Real> v = parseFour(val, mName);
        border(target)->setCellUV(mCell, v[0], v[1], v[2], v[3]);
    }

private:
    BorderPanelOverlayElement::BorderCellIndex mCell;
    // Only the pointer is kept, so the text must outlive the command; the instances below pass
    // string literals, which last as long as the program.
    const char* mName;
};

// The element arrives as the target of each call, so these objects hold no element state and one
// set can serve many elements. The dictionary is given their addresses, which is why they are
// static.
CmdBorderSize msCmdBorderSize;
CmdBorderMaterial msCmdBorderMaterial;
CmdCellUV msCmdTopLeftUV(BorderPanelOverlayElement::BCELL_TOP_LEFT, "border_topleft_uv");
CmdCellUV msCmdTopRightUV(BorderPanelOverlayElement::BCELL_TOP_RIGHT, "border_topright_uv");
CmdCellUV msCmdBottomRightUV(BorderPanelOverlayElement::BCELL_BOTTOM_RIGHT, "border_bottomright_uv");
CmdCellUV msCmdBottomLeftUV(BorderPanelOverlayElement::BCELL_BOTTOM_LEFT, "border_bottomleft_uv");
CmdCellUV msCmdLeftUV(BorderPanelOverlayElement::BCELL_LEFT, "border_left_uv");
CmdCellUV msCmdTopUV(BorderPanelOverlayElement::BCELL_TOP, "border_top_uv");
CmdCellUV msCmdRightUV(BorderPanelOverlayElement::BCELL_RIGHT, "border_right_uv");
CmdCellUV msCmdBottomUV(BorderPanelOverlayElement::BCELL_BOTTOM, "border_bottom_uv");

} // namespace

// Both transforms are identity because updatePositionGeometry already writes positions in the -1
// to 1 range of the screen; a camera's matrices would move the border away from its panel.
BorderRenderable::BorderRenderable(BorderPanelOverlayElement* parent) : mParent(parent) {
    mPolygonModeOverrideable = false;
    setUseIdentityProjection(true);
    setUseIdentityView(true);
}

const MaterialPtr& BorderRenderable::getMaterial() const { return mParent->mBorderMaterial; }

Technique* BorderRenderable::getTechnique() const {
    return mParent->mBorderMaterial ? mParent->mBorderMaterial->getBestTechnique(0, this) : nullptr;
}

// The copy takes over the pointers to the vertex and index data, not the data itself. They stay
// owned by the parent element, which deletes them in its destructor.
void BorderRenderable::getRenderOperation(RenderOperation& op) { op = mParent->mRenderOp2; }

void BorderRenderable::getWorldTransforms(Matrix4* xform) const { mParent->getWorldTransforms(xform); }

Real BorderRenderable::getSquaredViewDepth(const Camera* cam) const { return mParent->getSquaredViewDepth(cam); }

const LightList& BorderRenderable::getLights() const { return mParent->getLights(); }

BorderPanelOverlayElement::BorderPanelOverlayElement(const String& name) : PanelOverlayElement(name) {
    if (createParamDictionary("BorderPanelOverlayElement")) addBaseParameters();
}

BorderPanelOverlayElement::~BorderPanelOverlayElement() {
    delete mRenderOp2.vertexData;
    delete mRenderOp2.indexData;
    delete mBorderRenderable;
}

void BorderPanelOverlayElement::addBaseParameters() {
    // This override replaces the panel's version, so the panel's parameters have to be added
    // explicitly for a border panel to accept them too.
    PanelOverlayElement::addBaseParameters();
    ParamDictionary* dict = getParamDictionary();
    dict->addParameter(ParameterDef("border_size",
                                    "The sizes of the borders relative to the screen size, in the order left, right, "
                                    "top, bottom.",
                                    PARAM_TYPE_STRING),
                       &msCmdBorderSize);
    dict->addParameter(ParameterDef("border_material", "The material to use for the border.", PARAM_TYPE_STRING),
                       &msCmdBorderMaterial);
    const char* uvDescription = "2 sets of uv values, one for the top-left corner, the other for the bottom-right "
                                "corner.";
    dict->addParameter(ParameterDef("border_topleft_uv", uvDescription, PARAM_TYPE_STRING), &msCmdTopLeftUV);
    dict->addParameter(ParameterDef("border_topright_uv", uvDescription, PARAM_TYPE_STRING), &msCmdTopRightUV);
    dict->addParameter(ParameterDef("border_bottomright_uv", uvDescription, PARAM_TYPE_STRING),
                       &msCmdBottomRightUV);
    dict->addParameter(ParameterDef("border_bottomleft_uv", uvDescription, PARAM_TYPE_STRING), &msCmdBottomLeftUV);
    dict->addParameter(ParameterDef("border_left_uv", uvDescription, PARAM_TYPE_STRING), &msCmdLeftUV);
    dict->addParameter(ParameterDef("border_top_uv", uvDescription, PARAM_TYPE_STRING), &msCmdTopUV);
    dict->addParameter(ParameterDef("border_right_uv", uvDescription, PARAM_TYPE_STRING), &msCmdRightUV);
    dict->addParameter(ParameterDef("border_bottom_uv", uvDescription, PARAM_TYPE_STRING), &msCmdBottomUV);
}

void BorderPanelOverlayElement::initialise() {
    // Read before the base call, which works with the same flag; read afterwards, a first call
    // could look like a repeat and leave the border without buffers. On a real repeat the early
    // return keeps the existing buffers from being overwritten and leaked.
    const bool init = !mInitialised;
    PanelOverlayElement::initialise();
    if (!init) return;

    HardwareBufferManager& mgr = HardwareBufferManager::getSingleton();
    mRenderOp2.vertexData = new VertexData();
    mRenderOp2.vertexData->vertexStart = 0;
    // Eight cells with four corners each. Neighbouring cells touch but do not share vertices,
    // because the same corner needs different texture coordinates in each cell.
    mRenderOp2.vertexData->vertexCount = 8 * 4;
    VertexDeclaration* decl = mRenderOp2.vertexData->vertexDeclaration;
    // Positions and texture coordinates live in separate buffers, so either can be locked with
    // discard and rewritten in full without losing the other.
    decl->addElement(POSITION_BINDING, 0, VET_FLOAT3, SEM_POSITION);
    decl->addElement(TEXCOORD_BINDING, 0, VET_FLOAT2, SEM_TEXTURE_COORDINATES, 0);
    VertexBufferBinding* bind = mRenderOp2.vertexData->vertexBufferBinding;
    bind->setBinding(POSITION_BINDING, mgr.createVertexBuffer(decl->getVertexSize(POSITION_BINDING), 32,
                                                              HardwareBuffer::USAGE_STATIC_WRITE_ONLY, false));
    // The shadow copy lets the coordinates be read back.
    bind->setBinding(TEXCOORD_BINDING, mgr.createVertexBuffer(decl->getVertexSize(TEXCOORD_BINDING), 32,
                                                              HardwareBuffer::USAGE_STATIC_WRITE_ONLY, true));

    mRenderOp2.operationType = RenderOperation::OP_TRIANGLE_LIST;
    mRenderOp2.useIndexes = true;
    mRenderOp2.indexData = new IndexData();
    mRenderOp2.indexData->indexCount = 8 * 6;
    mRenderOp2.indexData->indexStart = 0;
    mRenderOp2.indexData->indexBuffer = mgr.createIndexBuffer(HardwareIndexBuffer::INDEX_16BIT, 8 * 6,
                                                              HardwareBuffer::USAGE_STATIC_WRITE_ONLY);
    auto* idx = static_cast<ushort*>(mRenderOp2.indexData->indexBuffer->lock(HardwareBuffer::LOCK_DISCARD));
    for (ushort cell = 0; cell < 8; ++cell) {
        const ushort b = static_cast<ushort>(cell * 4);
        // Two triangles per cell, sharing the edge between its second and third corner. Cell 2
        // starts at b = 8 and gives 8, 9, 10 and 10, 9, 11. With the corner order used in
        // updatePositionGeometry both run counter-clockwise on screen.
        const ushort tris[6] = {b, static_cast<ushort>(b + 1), static_cast<ushort>(b + 2),
                                static_cast<ushort>(b + 2), static_cast<ushort>(b + 1), static_cast<ushort>(b + 3)};
        for (ushort i : tris) *idx++ = i;
    }
    mRenderOp2.indexData->indexBuffer->unlock();

    // Created last, once the buffers are filled in: _updateRenderQueue and visitRenderables test
    // this pointer to know whether the border can be handed out.
    mBorderRenderable = new BorderRenderable(this);
}

const String& BorderPanelOverlayElement::getTypeName() const {
    static const String type = "BorderPanel";
    return type;
}

void BorderPanelOverlayElement::setBorderSize(Real size) { setBorderSize(size, size, size, size); }

void BorderPanelOverlayElement::setBorderSize(Real sides, Real topAndBottom) {
    setBorderSize(sides, sides, topAndBottom, topAndBottom);
}

void BorderPanelOverlayElement::setBorderSize(Real left, Real right, Real top, Real bottom) {
    // The unit of the arguments depends on the metrics mode at the time of the call. In the
    // non-relative modes only the whole-number fields change here, and the relative fields used
    // for the geometry follow in _update.
    if (mMetricsMode != GMM_RELATIVE) {
        mPixelLeftBorderSize = toPixelSize(left);
        mPixelRightBorderSize = toPixelSize(right);
        mPixelTopBorderSize = toPixelSize(top);
        mPixelBottomBorderSize = toPixelSize(bottom);
    } else {
        mLeftBorderSize = left;
        mRightBorderSize = right;
        mTopBorderSize = top;
        mBottomBorderSize = bottom;
    }
    mGeomPositionsOutOfDate = true;
}

// Writes the sizes in the unit of the current mode and in the order left, right, top, bottom, so
// the string can be given back to border_size while the mode stays the same.
String BorderPanelOverlayElement::getBorderSizeString() const {
    if (mMetricsMode != GMM_RELATIVE) {
        return StringConverter::toString(unsigned(mPixelLeftBorderSize)) + " " +
               StringConverter::toString(unsigned(mPixelRightBorderSize)) + " " +
               StringConverter::toString(unsigned(mPixelTopBorderSize)) + " " +
               StringConverter::toString(unsigned(mPixelBottomBorderSize));
    }
    return StringConverter::toString(mLeftBorderSize) + " " + StringConverter::toString(mRightBorderSize) + " " +
           StringConverter::toString(mTopBorderSize) + " " + StringConverter::toString(mBottomBorderSize);
}

// The first pair belongs to the top-left corner of the cell and the second to the bottom-right.
// idx is used directly as an array index, so it must name one of the cells.
void BorderPanelOverlayElement::setCellUV(BorderCellIndex idx, Real u1, Real v1, Real u2, Real v2) {
    mBorderUV[idx].u1 = u1;
    mBorderUV[idx].v1 = v1;
    mBorderUV[idx].u2 = u2;
    mBorderUV[idx].v2 = v2;
    mGeomUVsOutOfDate = true;
}

String BorderPanelOverlayElement::getCellUVString(BorderCellIndex idx) const {
    const CellUV& uv = mBorderUV[idx];
    return StringConverter::toString(uv.u1) + " " + StringConverter::toString(uv.v1) + " " +
           StringConverter::toString(uv.u2) + " " + StringConverter::toString(uv.v2);
}

void BorderPanelOverlayElement::setBorderMaterialName(const String& name) {
    mBorderMaterialName = name;
    MaterialManager* mm = MaterialManager::getSingletonPtr();
    mBorderMaterial = mm ? mm->getByName(name).staticCast<Material>() : MaterialPtr();
    // By now the new name is stored and the old material released, so after this exception the
    // element has no border material and _updateRenderQueue leaves the border out.
    if (mBorderMaterial.isNull())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Could not find material " + name,
                    "BorderPanelOverlayElement::setBorderMaterialName");
    mBorderMaterial->load();
    // An overlay is drawn flat over the scene, so neither lights nor scene depth may affect it.
    // The settings change the material itself, and so reach other objects that use the same one.
    mBorderMaterial->setLightingEnabled(false);
    mBorderMaterial->setDepthCheckEnabled(false);
}

void BorderPanelOverlayElement::setMetricsMode(GuiMetricsMode gmm) {
    // Must be read before the base call changes the mode, or the move away from relative could not
    // be recognised below.
    const bool wasRelative = mMetricsMode == GMM_RELATIVE;
    PanelOverlayElement::setMetricsMode(gmm);
    // Sizes given while relative become the element's own numbers; a switch between the two
    // non-relative modes keeps them, as it keeps the position and size.
    if (wasRelative && gmm != GMM_RELATIVE) {
        mPixelLeftBorderSize = toPixelSize(mLeftBorderSize);
        mPixelRightBorderSize = toPixelSize(mRightBorderSize);
        mPixelTopBorderSize = toPixelSize(mTopBorderSize);
        mPixelBottomBorderSize = toPixelSize(mBottomBorderSize);
    }
    mGeomPositionsOutOfDate = true;
}

void BorderPanelOverlayElement::_update() {
    const OverlayManager* om = OverlayManager::getSingletonPtr();
    if (mMetricsMode != GMM_RELATIVE && ((om && om->hasViewportChanged()) || mGeomPositionsOutOfDate)) {
        // The scales of the current viewport, which the element update is about to take too.
        OverlayElement::_notifyViewport();
        // Turns pixels into the fractions that updatePositionGeometry expects. With mPixelScaleX
        // at 1/800, a left border of 16 becomes 0.02. The whole-number fields are left alone, so
        // repeated viewport changes start from the same sizes and add no rounding error.
        mLeftBorderSize = mPixelLeftBorderSize * mPixelScaleX;
        mRightBorderSize = mPixelRightBorderSize * mPixelScaleX;
        mTopBorderSize = mPixelTopBorderSize * mPixelScaleY;
        mBottomBorderSize = mPixelBottomBorderSize * mPixelScaleY;
        // After a mere viewport change this flag may still be down; raising it marks the positions
        // as stale before the base update runs.
        mGeomPositionsOutOfDate = true;
    }
    PanelOverlayElement::_update();
}

void BorderPanelOverlayElement::updatePositionGeometry() {
    // Maps screen fractions from 0 to 1, with y pointing down, onto -1 to 1 with y pointing up. A
    // derived left of 0.25 and a width of 0.5 give -0.5 and 0.5; a derived top of 0.1 and a height
    // of 0.2 give 0.8 and 0.4.
    const Real left = _getDerivedLeft() * 2 - 1;
    const Real right = left + mWidth * 2;
    const Real top = -((_getDerivedTop() * 2) - 1);
    const Real bottom = top - mHeight * 2;
    // Border sizes are doubled because the target range is two units wide: with left at -0.5, a
    // left border of 0.05 puts innerLeft at -0.4. Top and bottom use opposite signs because y
    // points up.
    const Real innerLeft = left + mLeftBorderSize * 2;
    const Real innerRight = right - mRightBorderSize * 2;
    const Real innerTop = top - mTopBorderSize * 2;
    const Real innerBottom = bottom + mBottomBorderSize * 2;

    // Each cell's corners (x0, y0)-(x1, y1), written as (x0, y0), (x0, y1), (x1, y0), (x1, y1).
    const Real cells[8][4] = {
        {left, top, innerLeft, innerTop},              // top left
        {innerLeft, top, innerRight, innerTop},        // top
        {innerRight, top, right, innerTop},            // top right
        {left, innerTop, innerLeft, innerBottom},      // left
        {innerRight, innerTop, right, innerBottom},    // right
        {left, innerBottom, innerLeft, bottom},        // bottom left
        {innerLeft, innerBottom, innerRight, bottom},  // bottom
        {innerRight, innerBottom, right, bottom},      // bottom right
    };
    RenderSystem* rs = Root::getSingletonPtr() ? Root::getSingleton().getRenderSystem() : nullptr;
    // The depth range differs between render systems, so the largest value is asked for; 1 stands
    // in when there is no root or render system.
    const Real z = rs ? rs->getMaximumDepthInputValue() : Real(1);
    HardwareVertexBufferSharedPtr vbuf = mRenderOp2.vertexData->vertexBufferBinding->getBuffer(POSITION_BINDING);
    auto* pos = static_cast<float*>(vbuf->lock(HardwareBuffer::LOCK_DISCARD));
    for (const auto& c : cells) {
        // Top left, bottom left, top right, bottom right: the index list built in initialise
        // relies on this order, and updateTextureGeometry repeats it.
        const float v[12] = {c[0], c[1], z, c[0], c[3], z, c[2], c[1], z, c[2], c[3], z};
        for (float f : v) *pos++ = f;
    }
    vbuf->unlock();

    // The panel's own quad gets only the inner rectangle, so it fills the hole in the frame and
    // does not lie under the border.
    writeQuad(innerLeft, innerTop, innerRight, innerBottom);
}

void BorderPanelOverlayElement::updateTextureGeometry() {
    PanelOverlayElement::updateTextureGeometry();
    // Coordinates can be set before the buffers exist. The values stay in mBorderUV until a later
    // call writes them.
    if (!mInitialised) return;
    HardwareVertexBufferSharedPtr vbuf = mRenderOp2.vertexData->vertexBufferBinding->getBuffer(TEXCOORD_BINDING);
    auto* uv = static_cast<float*>(vbuf->lock(HardwareBuffer::LOCK_DISCARD));
    // Entry k lands on vertices 4k to 4k + 3, so mBorderUV must list the cells in the same order
    // as the position table: top left, top, top right, left, right, bottom left, bottom, bottom
    // right.
    for (const CellUV& c : mBorderUV) {
        const float v[8] = {c.u1, c.v1, c.u1, c.v2, c.u2, c.v1, c.u2, c.v2};
        for (float f : v) *uv++ = f;
    }
    vbuf->unlock();
}

void BorderPanelOverlayElement::_updateRenderQueue(RenderQueue* queue) {
    // Without a material the border is skipped while the panel is still passed on to the base
    // class. The border is queued at the element's own z-order.
    if (mVisible && mBorderRenderable && mBorderMaterial)
        queue->addRenderable(mBorderRenderable, static_cast<uint8>(QUEUE_GROUP_OVERLAY), mZOrder);
    PanelOverlayElement::_updateRenderQueue(queue);
}

void BorderPanelOverlayElement::visitRenderables(Renderable::Visitor* visitor, bool debugRenderables) {
    // Unlike queueing, a visit depends on neither visibility nor material, so a hidden border is
    // reported as well.
    if (mBorderRenderable) visitor->visit(mBorderRenderable, 0, false);
    PanelOverlayElement::visitRenderables(visitor, debugRenderables);
}

} // namespace Zorv
