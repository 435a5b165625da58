/*
 * Provides a base for objects that are both movable and renderable in one piece, plus a
 * screen-aligned rectangle and a wireframe box built on it. The base keeps a material and a render
 * operation and hands itself to the render queue. Both shapes allocate their vertex data on
 * construction and free it on destruction, but their position buffers hold nothing useful until
 * setCorners or setupBoundingBox is called. Their vertices are already in final coordinates, so
 * both report an identity world transform and ignore any parent node.
 */
#include "ZorvSimpleRenderable.h"

#include "ZorvCamera.h"
#include "ZorvException.h"
#include "ZorvHardwareBufferManager.h"
#include "ZorvHardwareVertexBuffer.h"
#include "ZorvMaterial.h"
#include "ZorvMaterialManager.h"
#include "ZorvNode.h"
#include "ZorvRenderQueue.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvStringConverter.h"
#include "ZorvVertexDeclaration.h"
#include "ZorvVertexIndexData.h"

namespace Zorv {

namespace {
// Names of unnamed simple renderables; the library runs on one thread.
uint32 gSimpleRenderableCount = 0;

// The counter rises with each call, giving SimpleRenderable0, SimpleRenderable1 and so on.
String nextName() { return "SimpleRenderable" + StringConverter::toString(gSimpleRenderableCount++); }

// Gives a null pointer when there is no material manager, so renderables can be constructed before
// one exists. Callers test the result.
MaterialPtr lookUpMaterial(const String& name) {
    MaterialManager* mm = MaterialManager::getSingletonPtr();
    return mm ? mm->getByName(name).staticCast<Material>() : MaterialPtr();
}
} // namespace

SimpleRenderable::SimpleRenderable() : SimpleRenderable(nextName()) {}

SimpleRenderable::SimpleRenderable(const String& name) : MovableObject(name), mMatName("BaseWhite") {
    // Assigned directly instead of through setMaterial, which would raise an exception if the
    // default material were missing.
    mMaterial = lookUpMaterial(mMatName);
}

// Vertex data is not freed here: the derived classes that allocate it delete it in their own
// destructors.
SimpleRenderable::~SimpleRenderable() = default;

void SimpleRenderable::setMaterial(const String& matName) {
    mMatName = matName;
    MaterialPtr mat = lookUpMaterial(matName);
    if (!mat)
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Could not find material " + mMatName,
                    "SimpleRenderable::setMaterial");
    // Loading is requested before the assignment, so mMaterial changes only after the material was
    // found and load has returned.
    mat->load();
    mMaterial = mat;
}

void SimpleRenderable::setRenderOperation(const RenderOperation& rend) { mRenderOp = rend; }

void SimpleRenderable::getRenderOperation(RenderOperation& op) { op = mRenderOp; }

void SimpleRenderable::getWorldTransforms(Matrix4* xform) const {
    // Unattached objects draw where their own transform puts them.
    *xform = mParentNode ? mWorldTransform * _getParentNodeFullTransform() : mWorldTransform;
}

const String& SimpleRenderable::getMovableType() const {
    static const String type = "SimpleRenderable";
    return type;
}

void SimpleRenderable::_notifyCurrentCamera(Camera* cam) {
    MovableObject::_notifyCurrentCamera(cam);
    mParentCamera = cam;
}

void SimpleRenderable::_updateRenderQueue(RenderQueue* queue) {
    queue->addRenderable(this, mRenderQueueID, DEFAULT_RENDERABLE_PRIORITY);
}

// The object is its own single renderable, so the visitor is called exactly once, whether or not
// debug renderables were asked for.
void SimpleRenderable::visitRenderables(Renderable::Visitor* visitor, bool /*debugRenderables*/) {
    visitor->visit(this, 0, false);
}

const LightList& SimpleRenderable::getLights() const { return queryLights(); }

// ---------------------------------------------------------------------------------------------

namespace {
// Each vertex attribute has its own binding and buffer, so setCorners and setNormals can rewrite
// one without touching the others.
const unsigned short POSITION_BINDING = 0;
const unsigned short NORMAL_BINDING = 1;
const unsigned short TEXCOORD_BINDING = 2;
} // namespace

Rectangle2D::Rectangle2D(bool includeTextureCoords, HardwareBuffer::Usage vBufUsage) {
    initRectangle2D(includeTextureCoords, vBufUsage);
}

Rectangle2D::Rectangle2D(const String& name, bool includeTextureCoords, HardwareBuffer::Usage vBufUsage)
    : SimpleRenderable(name) {
    initRectangle2D(includeTextureCoords, vBufUsage);
}

void Rectangle2D::initRectangle2D(bool includeTextureCoords, HardwareBuffer::Usage vBufUsage) {
    mRenderOp.vertexData = new VertexData();
    mRenderOp.vertexData->vertexStart = 0;
    mRenderOp.vertexData->vertexCount = 4;
    // Four vertices in the order top left, bottom left, top right, bottom right make two triangles
    // as a strip, with no index buffer. Every buffer of the rectangle must keep this order.
    mRenderOp.operationType = RenderOperation::OP_TRIANGLE_STRIP;
    mRenderOp.useIndexes = false;

    VertexDeclaration* decl = mRenderOp.vertexData->vertexDeclaration;
    VertexBufferBinding* bind = mRenderOp.vertexData->vertexBufferBinding;
    HardwareBufferManager& mgr = HardwareBufferManager::getSingleton();

    // The offset is 0 for each element because no buffer is shared. The element has to be declared
    // before getVertexSize is asked for the size of its binding.
    decl->addElement(POSITION_BINDING, 0, VET_FLOAT3, SEM_POSITION);
    bind->setBinding(POSITION_BINDING,
                     mgr.createVertexBuffer(decl->getVertexSize(POSITION_BINDING), 4, vBufUsage, false));

    decl->addElement(NORMAL_BINDING, 0, VET_FLOAT3, SEM_NORMAL);
    HardwareVertexBufferSharedPtr nbuf = mgr.createVertexBuffer(decl->getVertexSize(NORMAL_BINDING), 4, vBufUsage, false);
    bind->setBinding(NORMAL_BINDING, nbuf);
    {
        // All four normals start as (0, 0, 1) and hold until setNormals replaces them.
        auto* p = static_cast<float*>(nbuf->lock(HardwareBuffer::LOCK_DISCARD));
        for (int i = 0; i < 4; ++i) {
            *p++ = 0;
            *p++ = 0;
            *p++ = 1;
        }
        nbuf->unlock();
    }

    if (includeTextureCoords) {
        decl->addElement(TEXCOORD_BINDING, 0, VET_FLOAT2, SEM_TEXTURE_COORDINATES);
        HardwareVertexBufferSharedPtr tbuf =
            mgr.createVertexBuffer(decl->getVertexSize(TEXCOORD_BINDING), 4, vBufUsage, false);
        bind->setBinding(TEXCOORD_BINDING, tbuf);
        // Pairs of u and v in corner order: top left (0, 0), bottom left (0, 1), top right (1, 0),
        // bottom right (1, 1). So v grows downwards.
        const float uvs[8] = {0, 0, 0, 1, 1, 0, 1, 1};
        auto* p = static_cast<float*>(tbuf->lock(HardwareBuffer::LOCK_DISCARD));
        for (float uv : uvs) *p++ = uv;
        tbuf->unlock();
    }

    // With identity view and projection the corners are taken as clip space coordinates, so the
    // rectangle stays put on the screen wherever the camera is.
    setUseIdentityProjection(true);
    setUseIdentityView(true);
    // A missing "BaseWhiteNoLighting" (no material manager yet) keeps the default material.
    if (lookUpMaterial("BaseWhiteNoLighting")) setMaterial("BaseWhiteNoLighting");
}

Rectangle2D::~Rectangle2D() { delete mRenderOp.vertexData; }

// Coordinates run from -1 to 1 across the screen, with top normally above bottom. A full-screen
// rectangle is setCorners(-1, 1, 1, -1).
void Rectangle2D::setCorners(Real left, Real top, Real right, Real bottom, bool updateAABB) {
    HardwareVertexBufferSharedPtr vbuf = mRenderOp.vertexData->vertexBufferBinding->getBuffer(POSITION_BINDING);
    // A discarding lock gives up the old contents, so all twelve floats must be written each time.
    auto* p = static_cast<float*>(vbuf->lock(HardwareBuffer::LOCK_DISCARD));
    const float v[12] = {left, top, -1, left, bottom, -1, right, top, -1, right, bottom, -1};
    for (float f : v) *p++ = f;
    vbuf->unlock();
    if (updateAABB) {
        // Sorting the values keeps minimum below maximum, as top is usually the larger y: the
        // full-screen case gives x and y from -1 to 1. Without updateAABB the previous box stays
        // in force.
        mBox.setExtents(std::min(left, right), std::min(top, bottom), 0, std::max(left, right),
                        std::max(top, bottom), 0);
    }
}

void Rectangle2D::setNormals(const Vector3& topLeft, const Vector3& bottomLeft, const Vector3& topRight,
                             const Vector3& bottomRight) {
    HardwareVertexBufferSharedPtr vbuf = mRenderOp.vertexData->vertexBufferBinding->getBuffer(NORMAL_BINDING);
    auto* p = static_cast<float*>(vbuf->lock(HardwareBuffer::LOCK_DISCARD));
    // The parameters arrive in strip order already, so the loop writes them as given. They are
    // stored without being normalised.
    for (const Vector3* n : {&topLeft, &bottomLeft, &topRight, &bottomRight}) {
        *p++ = n->x;
        *p++ = n->y;
        *p++ = n->z;
    }
    vbuf->unlock();
}

// The same depth for every camera, since the rectangle's place on the screen does not depend on
// where the camera stands.
Real Rectangle2D::getSquaredViewDepth(const Camera*) const { return 0; }

void Rectangle2D::getWorldTransforms(Matrix4* xform) const { *xform = Matrix4::IDENTITY; }

// ---------------------------------------------------------------------------------------------

WireBoundingBox::WireBoundingBox() { initWireBoundingBox(); }

WireBoundingBox::WireBoundingBox(const String& name) : SimpleRenderable(name) { initWireBoundingBox(); }

void WireBoundingBox::initWireBoundingBox() {
    mRenderOp.vertexData = new VertexData();
    // A box has 12 edges, and a line list takes two vertices for each, hence 24. Corners are
    // repeated instead of indexed.
    mRenderOp.vertexData->vertexCount = 24;
    mRenderOp.vertexData->vertexStart = 0;
    mRenderOp.operationType = RenderOperation::OP_LINE_LIST;
    mRenderOp.useIndexes = false;
    VertexDeclaration* decl = mRenderOp.vertexData->vertexDeclaration;
    decl->addElement(POSITION_BINDING, 0, VET_FLOAT3, SEM_POSITION);
    // The buffer is sized once here and refilled by setupBoundingBoxVertices, so the count must
    // match the 24 entries written there.
    mRenderOp.vertexData->vertexBufferBinding->setBinding(
        POSITION_BINDING, HardwareBufferManager::getSingleton().createVertexBuffer(
                              decl->getVertexSize(POSITION_BINDING), 24, HardwareBuffer::USAGE_STATIC_WRITE_ONLY,
                              false));
    if (lookUpMaterial("BaseWhiteNoLighting")) setMaterial("BaseWhiteNoLighting");
}

WireBoundingBox::~WireBoundingBox() { delete mRenderOp.vertexData; }

// Updates the drawn lines and the stored box together; getSquaredViewDepth works from the stored
// one, so they must describe the same extents.
void WireBoundingBox::setupBoundingBox(const AxisAlignedBox& aabb) {
    setupBoundingBoxVertices(aabb);
    setBoundingBox(aabb);
}

void WireBoundingBox::setupBoundingBoxVertices(const AxisAlignedBox& aab) {
    const Vector3 vmax = aab.getMaximum();
    const Vector3 vmin = aab.getMinimum();
    mRadius = Math::Sqrt(std::max(vmax.squaredLength(), vmin.squaredLength()));
    const Real x0 = vmin.x, y0 = vmin.y, z0 = vmin.z, x1 = vmax.x, y1 = vmax.y, z1 = vmax.z;
    // Each consecutive pair is one edge, its two ends differing in a single coordinate. The first
    // pair runs from (x0, y0, z0) to (x1, y0, z0), along x.
    const float lines[24][3] = {{x0, y0, z0}, {x1, y0, z0}, {x0, y0, z0}, {x0, y0, z1}, {x0, y0, z0}, {x0, y1, z0},
                                {x0, y1, z0}, {x0, y1, z1}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x1, y0, z1},
                                {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1},
                                {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y0, z1}, {x1, y0, z1}};
    HardwareVertexBufferSharedPtr vbuf = mRenderOp.vertexData->vertexBufferBinding->getBuffer(POSITION_BINDING);
    auto* p = static_cast<float*>(vbuf->lock(HardwareBuffer::LOCK_DISCARD));
    for (const auto& v : lines) {
        *p++ = v[0];
        *p++ = v[1];
        *p++ = v[2];
    }
    vbuf->unlock();
}

// Measures from the camera to the centre of the box and leaves the distance squared, which is
// enough for ordering. A box from (0, 0, 0) to (2, 4, 6) has its centre at (1, 2, 3); a camera at
// (1, 2, 13) gives 100.
Real WireBoundingBox::getSquaredViewDepth(const Camera* cam) const {
    const Vector3 min = mBox.getMinimum();
    const Vector3 max = mBox.getMaximum();
    const Vector3 mid = ((max - min) * 0.5f) + min;
    return (cam->getDerivedPosition() - mid).squaredLength();
}

// SceneNode passes in its world box, so the vertices are in world space already and a parent
// transform would move them a second time.
void WireBoundingBox::getWorldTransforms(Matrix4* xform) const { *xform = Matrix4::IDENTITY; }

} // namespace Zorv
