/**
 * @file ZorvSimpleRenderable.h
 * @brief A movable object that is its own single renderable, and its two kinds: a screen quad and a wire box.
 */
#ifndef ZORV_SIMPLERENDERABLE_H
#define ZORV_SIMPLERENDERABLE_H

#include "ZorvPrerequisites.h"

#include "ZorvAxisAlignedBox.h"
#include "ZorvHardwareBuffer.h"
#include "ZorvMatrix4.h"
#include "ZorvMovableObject.h"
#include "ZorvRenderOperation.h"
#include "ZorvRenderable.h"

namespace Zorv {

/**
 * @brief One render operation, one material, one world transform and one box; queues itself.
 *
 * Derived classes fill the render operation and give the bounding radius and view depth.
 */
class ZORV_EXPORT SimpleRenderable : public MovableObject, public Renderable {
public:
    /// Named "SimpleRenderable" and a process-wide counter; material "BaseWhite".
    SimpleRenderable();
    explicit SimpleRenderable(const String& name);
    ~SimpleRenderable() override;

    /// @throws ItemIdentityException when no material has that name (the name stays stored).
    void setMaterial(const String& matName);
    const MaterialPtr& getMaterial() const override { return mMaterial; }
    const String& getMaterialName() const { return mMatName; }

    virtual void setRenderOperation(const RenderOperation& rend);
    void getRenderOperation(RenderOperation& op) override;

    void setWorldTransform(const Matrix4& xform) { mWorldTransform = xform; }
    /// The stored transform times the parent node's; without a parent, the stored transform.
    void getWorldTransforms(Matrix4* xform) const override;

    void setBoundingBox(const AxisAlignedBox& box) { mBox = box; }
    const AxisAlignedBox& getBoundingBox() const override { return mBox; }

    const String& getMovableType() const override;
    void _notifyCurrentCamera(Camera* cam) override;
    void _updateRenderQueue(RenderQueue* queue) override;
    void visitRenderables(Renderable::Visitor* visitor, bool debugRenderables = false) override;
    const LightList& getLights() const override;

protected:
    RenderOperation mRenderOp;
    Matrix4 mWorldTransform = Matrix4::IDENTITY;
    AxisAlignedBox mBox;
    String mMatName;
    MaterialPtr mMaterial;
    const Camera* mParentCamera = nullptr;
};

/**
 * @brief A four-vertex quad drawn with identity view and projection (a full-screen quad by default corners).
 *
 * Positions (source 0), normals (source 1) and optionally texture coordinates (source 2); vertex
 * order upper left, lower left, upper right, lower right.
 */
class ZORV_EXPORT Rectangle2D : public SimpleRenderable {
public:
    explicit Rectangle2D(bool includeTextureCoordinates = false,
                         HardwareBuffer::Usage vBufUsage = HardwareBuffer::USAGE_STATIC_WRITE_ONLY);
    Rectangle2D(const String& name, bool includeTextureCoordinates = false,
                HardwareBuffer::Usage vBufUsage = HardwareBuffer::USAGE_STATIC_WRITE_ONLY);
    ~Rectangle2D() override;

    /// Corners in normalised device coordinates; with `updateAABB` the box follows.
    void setCorners(Real left, Real top, Real right, Real bottom, bool updateAABB = true);
    void setNormals(const Vector3& topLeft, const Vector3& bottomLeft, const Vector3& topRight,
                    const Vector3& bottomRight);
    Real getSquaredViewDepth(const Camera* cam) const override;
    Real getBoundingRadius() const override { return 0; }
    /// The identity: the parent node is ignored.
    void getWorldTransforms(Matrix4* xform) const override;

private:
    void initRectangle2D(bool includeTextureCoords, HardwareBuffer::Usage vBufUsage);
};

/**
 * @brief The twelve edges of a box as lines, in the box's own (usually world) space.
 */
class ZORV_EXPORT WireBoundingBox : public SimpleRenderable {
public:
    WireBoundingBox();
    explicit WireBoundingBox(const String& name);
    ~WireBoundingBox() override;

    /// Writes the edges of `aabb` and takes it as the bounding box.
    void setupBoundingBox(const AxisAlignedBox& aabb);
    Real getSquaredViewDepth(const Camera* cam) const override;
    Real getBoundingRadius() const override { return mRadius; }
    /// The identity: the vertices already are where the box is.
    void getWorldTransforms(Matrix4* xform) const override;

protected:
    void setupBoundingBoxVertices(const AxisAlignedBox& aab);
    Real mRadius = 0;

private:
    void initWireBoundingBox();
};

} // namespace Zorv

#endif
