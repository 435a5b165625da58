/*
 * Implements a rectangular overlay container drawn as one textured quad, with its script
 * parameters and its vertex buffers. Script values arrive through small command objects that parse
 * text and call the setters, and the setters mark geometry as out of date instead of touching
 * buffers. Positions and texture coordinates live in separate buffers, so moving the panel and
 * changing its material or tiling can be handled apart. initialise() has to run before either kind
 * of geometry is written, since it creates the vertex data. Queueing for rendering then passes
 * from the panel to its children.
 */
#include "ZorvPanelOverlayElement.h"

#include "ZorvException.h"
#include "ZorvHardwareBufferManager.h"
#include "ZorvHardwareVertexBuffer.h"
#include "ZorvMaterial.h"
#include "ZorvPass.h"
#include "ZorvRenderQueue.h"
#include "ZorvRenderSystem.h"
#include "ZorvRoot.h"
#include "ZorvStringConverter.h"
#include "ZorvStringUtil.h"
#include "ZorvTechnique.h"
#include "ZorvVertexIndexData.h"

namespace Zorv {

namespace {

// Positions keep a fixed layout, while the texture coordinate buffer is recreated when the number
// of texture layers changes. Separate bindings let that happen without disturbing the positions.
const unsigned short POSITION_BINDING = 0;
const unsigned short TEXCOORD_BINDING = 1;

// The void pointer is taken to hold a StringInterface pointer, so it is cast back to that type
// before the downcast. Casting straight to the panel would skip any address adjustment that its
// base classes require.
PanelOverlayElement* panel(void* target) {
    return static_cast<PanelOverlayElement*>(static_cast<StringInterface*>(target));
}
const PanelOverlayElement* panel(const void* target) {
    return static_cast<const PanelOverlayElement*>(static_cast<const StringInterface*>(target));
}

// Numbers of a parameter value, which may be split by spaces, tabs or newlines.
std::vector<Real> parseReals(const String& val, size_t expected, const char* param) {
    const StringVector parts = StringUtil::split(val, "\t\n ");
    // The count must match exactly, so both a missing number and a surplus one raise an exception
    // instead of leaving callers to index past the vector.
    if (parts.size() != expected)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    String("PanelOverlayElement: \"") + param + "\" expects " + std::to_string(expected) +
                        " numbers but got '" + val + "'",
                    "PanelOverlayElement::setParameter");
    std::vector<Real> out;
    for (const String& p : parts) out.push_back(StringConverter::parseReal(p));
    return out;
}

class CmdTiling : public ParamCommand {
public:
    String doGet(const void* target) const override {
        // Layer 0, in the form the setter reads.
        const PanelOverlayElement* p = panel(target);
        return "0 " + StringConverter::toString(p->getTileX(0)) + " " + StringConverter::toString(p->getTileY(0));
    }
    void doSet(void* target, const String& val) override {
        const std::vector<Real> v = parseReals(val, 3, "tiling");
        // The range is checked while the layer is still a floating-point number, because
        // converting a negative or oversized value to ushort would not give a usable index. A
        // fraction is cut off: "2.7 1 1" addresses layer 2.
        if (v[0] < 0 || v[0] >= PanelOverlayElement::MAX_TILED_LAYERS)
            ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "PanelOverlayElement: tiling layer '" + val + "' is not below 16",
                        "PanelOverlayElement::setTiling");
        panel(target)->setTiling(v[1], v[2], static_cast<ushort>(v[0]));
    }
};

class CmdTransparent : public ParamCommand {
public:
    String doGet(const void* target) const override { return StringConverter::toString(panel(target)->isTransparent()); }
    void doSet(void* target, const String& val) override {
        panel(target)->setTransparent(StringConverter::parseBool(val));
    }
};

class CmdUVCoords : public ParamCommand {
public:
    String doGet(const void* target) const override {
        Real u1, v1, u2, v2;
        panel(target)->getUV(u1, v1, u2, v2);
        return StringConverter::toString(u1) + " " + StringConverter::toString(v1) + " " +
               StringConverter::toString(u2) + " " + StringConverter::toString(v2);
    }
    void doSet(void* target, const String& val) override {
        const std::vector<Real> v = parseReals(val, 4, "uv_coords");
        panel(target)->setUV(v[0], v[1], v[2], v[3]);
    }
};

// These objects hold no state of their own and are registered by address, so a single set serves
// the panels in the program.
CmdTiling msCmdTiling;
CmdTransparent msCmdTransparent;
CmdUVCoords msCmdUVCoords;

} // namespace

PanelOverlayElement::PanelOverlayElement(const String& name) : OverlayContainer(name) {
    for (ushort i = 0; i < MAX_TILED_LAYERS; ++i) {
        mTileX[i] = 1;
        mTileY[i] = 1;
    }
    // The dictionary is filled when createParamDictionary() reports true. During construction the
    // call resolves to this class's addBaseParameters(), even if a derived object is being built.
    if (createParamDictionary("PanelOverlayElement")) addBaseParameters();
}

PanelOverlayElement::~PanelOverlayElement() { delete mRenderOp.vertexData; }

void PanelOverlayElement::addBaseParameters() {
    // The container's parameters go in first, so a panel accepts those as well as its own three.
    OverlayContainer::addBaseParameters();
    ParamDictionary* dict = getParamDictionary();
    dict->addParameter(
        ParameterDef("uv_coords", "The texture coordinates for the texture. 1 set of uv values.", PARAM_TYPE_STRING),
        &msCmdUVCoords);
    dict->addParameter(
        ParameterDef("tiling", "The number of times to repeat the background texture.", PARAM_TYPE_STRING),
        &msCmdTiling);
    dict->addParameter(ParameterDef("transparent",
                                    "Sets whether the panel is transparent, i.e. invisible itself but it's contents "
                                    "are still displayed.",
                                    PARAM_TYPE_BOOL),
                       &msCmdTransparent);
}

// The container part runs on each call, but the panel's buffers are created once. Without the
// early return a second call would leak the first VertexData.
void PanelOverlayElement::initialise() {
    // Read before the base call, so that whatever the base does to mInitialised cannot make the
    // panel skip its own set-up.
    const bool init = !mInitialised;
    OverlayContainer::initialise();
    if (!init) return;

    mRenderOp.vertexData = new VertexData();
    mRenderOp.vertexData->vertexStart = 0;
    mRenderOp.vertexData->vertexCount = 4;
    VertexDeclaration* decl = mRenderOp.vertexData->vertexDeclaration;
    decl->addElement(POSITION_BINDING, 0, VET_FLOAT3, SEM_POSITION);
    HardwareVertexBufferSharedPtr vbuf = HardwareBufferManager::getSingleton().createVertexBuffer(
        decl->getVertexSize(POSITION_BINDING), 4, HardwareBuffer::USAGE_STATIC_WRITE_ONLY, false);
    mRenderOp.vertexData->vertexBufferBinding->setBinding(POSITION_BINDING, vbuf);
    mRenderOp.useIndexes = false;
    // Four vertices in strip order make the two triangles of the quad, so no index buffer is
    // needed.
    mRenderOp.operationType = RenderOperation::OP_TRIANGLE_STRIP;
    mInitialised = true;
    // The new buffers hold no geometry yet; both flags make the next update fill them.
    mGeomPositionsOutOfDate = true;
    mGeomUVsOutOfDate = true;
}

void PanelOverlayElement::setTiling(Real x, Real y, ushort layer) {
    if (layer >= MAX_TILED_LAYERS)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "PanelOverlayElement::setTiling: layer " + std::to_string(layer) + " is not below 16",
                    "PanelOverlayElement::setTiling");
    mTileX[layer] = x;
    mTileY[layer] = y;
    mGeomUVsOutOfDate = true;
}

// Layers outside the table count as tiled once. updateTextureGeometry() relies on this when a pass
// has more texture units than the table has entries.
Real PanelOverlayElement::getTileX(ushort layer) const { return layer < MAX_TILED_LAYERS ? mTileX[layer] : 1; }

Real PanelOverlayElement::getTileY(ushort layer) const { return layer < MAX_TILED_LAYERS ? mTileY[layer] : 1; }

void PanelOverlayElement::setUV(Real u1, Real v1, Real u2, Real v2) {
    mU1 = u1;
    mV1 = v1;
    mU2 = u2;
    mV2 = v2;
    mGeomUVsOutOfDate = true;
}

void PanelOverlayElement::getUV(Real& u1, Real& v1, Real& u2, Real& v2) const {
    u1 = mU1;
    v1 = mV1;
    u2 = mU2;
    v2 = mV2;
}

const String& PanelOverlayElement::getTypeName() const {
    static const String type = "Panel";
    return type;
}

// The copy carries the same vertexData pointer, which the panel still owns and deletes in its
// destructor.
void PanelOverlayElement::getRenderOperation(RenderOperation& op) { op = mRenderOp; }

// Another material may have a different number of texture units, so the coordinates have to be
// laid out again.
void PanelOverlayElement::setMaterialName(const String& matName) {
    OverlayContainer::setMaterialName(matName);
    mGeomUVsOutOfDate = true;
}

void PanelOverlayElement::_updateRenderQueue(RenderQueue* queue) {
    // An invisible panel hides its children too, whereas a transparent one drops just its own quad
    // and still queues them.
    if (!mVisible) return;
    if (!mTransparent && mMaterial && mInitialised) OverlayElement::_updateRenderQueue(queue);
    for (auto& entry : mChildren) entry.second->_updateRenderQueue(queue);
}

void PanelOverlayElement::writeQuad(Real left, Real top, Real right, Real bottom) {
    RenderSystem* rs = Root::getSingletonPtr() ? Root::getSingleton().getRenderSystem() : nullptr;
    // The quad sits at the largest depth the render system accepts, or at 1 when there is no
    // render system to ask.
    const Real z = rs ? rs->getMaximumDepthInputValue() : Real(1);
    HardwareVertexBufferSharedPtr vbuf = mRenderOp.vertexData->vertexBufferBinding->getBuffer(POSITION_BINDING);
    auto* pos = static_cast<float*>(vbuf->lock(HardwareBuffer::LOCK_DISCARD));
    // The order is top left, bottom left, top right, bottom right. updateTextureGeometry() writes
    // its coordinates in the same order, so the two must change together.
    const float v[12] = {left, top, z, left, bottom, z, right, top, z, right, bottom, z};
    for (float f : v) *pos++ = f;
    vbuf->unlock();
}

void PanelOverlayElement::updatePositionGeometry() {
    // Relative screen units to clip space: x from -1 to 1 rightwards, y from 1 to -1 downwards.
    const Real left = _getDerivedLeft() * 2 - 1;
    // Clip space is two units across, so sizes double. A left of 0.25 and width of 0.5 give -0.5
    // to 0.5; a top of 0.1 and height of 0.2 give 0.8 down to 0.4.
    const Real right = left + mWidth * 2;
    const Real top = -((_getDerivedTop() * 2) - 1);
    const Real bottom = top - mHeight * 2;
    writeQuad(left, top, right, bottom);
}

// Matches the vertex layout to the texture units of the first pass of the first technique, then
// writes one coordinate pair per unit and corner. A material with no technique or pass counts as
// having no layers.
void PanelOverlayElement::updateTextureGeometry() {
    if (!mMaterial || !mInitialised) return;
    Technique* tech = mMaterial->getNumTechniques() > 0 ? mMaterial->getTechnique(0) : nullptr;
    Pass* pass = tech && tech->getNumPasses() > 0 ? tech->getPass(0) : nullptr;
    const size_t numLayers = pass ? pass->getNumTextureUnitStates() : 0;

    VertexDeclaration* decl = mRenderOp.vertexData->vertexDeclaration;
    VertexBufferBinding* bind = mRenderOp.vertexData->vertexBufferBinding;
    if (numLayers != mNumTexCoordsInBuffer) {
        // Sets are removed from the highest index down, so the remaining ones keep their offsets
        // and stay contiguous from zero.
        for (size_t i = mNumTexCoordsInBuffer; i > numLayers; --i)
            decl->removeElement(SEM_TEXTURE_COORDINATES, static_cast<unsigned short>(i - 1));
        for (size_t i = mNumTexCoordsInBuffer; i < numLayers; ++i)
            decl->addElement(TEXCOORD_BINDING, VertexElement::getTypeSize(VET_FLOAT2) * i, VET_FLOAT2,
                             SEM_TEXTURE_COORDINATES, static_cast<unsigned short>(i));
        if (numLayers > 0) {
            // The vertex size depends on the layer count, so the old buffer cannot be reused. The
            // declaration is changed first because getVertexSize() reads the new size from it.
            bind->setBinding(TEXCOORD_BINDING, HardwareBufferManager::getSingleton().createVertexBuffer(
                                                   decl->getVertexSize(TEXCOORD_BINDING), 4,
                                                   HardwareBuffer::USAGE_STATIC_WRITE_ONLY));
        } else {
            bind->unsetBinding(TEXCOORD_BINDING);
        }
        mNumTexCoordsInBuffer = numLayers;
    }
    if (numLayers == 0) return;

    HardwareVertexBufferSharedPtr vbuf = bind->getBuffer(TEXCOORD_BINDING);
    auto* data = static_cast<float*>(vbuf->lock(HardwareBuffer::LOCK_DISCARD));
    const size_t stride = decl->getVertexSize(TEXCOORD_BINDING) / sizeof(float);
    for (size_t i = 0; i < numLayers; ++i) {
        // Clamping before the cast keeps a huge index from wrapping round to a low one and picking
        // up that layer's tiling.
        const ushort layer = static_cast<ushort>(std::min<size_t>(i, 0xFFFF));
        // Tiling multiplies the far edge and leaves the near one alone. With u from 0 to 1 and a
        // tiling of 3, the coordinates run from 0 to 3 and a wrapping texture repeats three times.
        const Real upperX = mU2 * getTileX(layer);
        const Real upperY = mV2 * getTileY(layer);
        // The vertex order of the quad: top left, bottom left, top right, bottom right.
        const float uv[4][2] = {{mU1, mV1}, {mU1, upperY}, {upperX, mV1}, {upperX, upperY}};
        for (size_t v = 0; v < 4; ++v) {
            // Layers are interleaved per vertex. With two layers the stride is 4 floats, so layer
            // 1 of vertex 2 lands at indices 10 and 11.
            data[v * stride + i * 2] = uv[v][0];
            data[v * stride + i * 2 + 1] = uv[v][1];
        }
    }
    vbuf->unlock();
}

} // namespace Zorv
