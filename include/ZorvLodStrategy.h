/**
 * @file ZorvLodStrategy.h
 * @brief How a level of detail is chosen: the value measured for an object seen by a camera,
 * and how LOD usages are ordered and searched by it.
 */
#ifndef ZORV_LODSTRATEGY_H
#define ZORV_LODSTRATEGY_H

#include "ZorvMath.h"
#include "ZorvMesh.h"
#include "ZorvPrerequisites.h"

#include <vector>

namespace Zorv {

class Camera;
class MovableObject;

/**
 * @brief A named way of measuring detail. Owned by the `LodStrategyManager`; meshes and
 * materials hold pointers to it.
 */
class ZORV_EXPORT LodStrategy {
public:
    explicit LodStrategy(const String& name);
    virtual ~LodStrategy();
    LodStrategy(const LodStrategy&) = delete;
    LodStrategy& operator=(const LodStrategy&) = delete;

    const String& getName() const { return mName; }

    /// The value of the full-detail level.
    virtual Real getBaseValue() const = 0;
    /// A LOD bias turned into a factor on values.
    virtual Real transformBias(Real factor) const = 0;
    /// A user's value turned into a value of this strategy (identity by default).
    virtual Real transformUserValue(Real userValue) const { return userValue; }
    /// The value for an object seen by a camera (measured from the camera's LOD camera).
    Real getValue(const MovableObject* movableObject, const Camera* camera) const;

    virtual unsigned short getIndex(Real value, const Mesh::MeshLodUsageList& usages) const = 0;
    virtual unsigned short getIndex(Real value, const std::vector<Real>& values) const = 0;
    /// Orders usages after the first, which stays the full mesh.
    virtual void sort(Mesh::MeshLodUsageList& usages) const = 0;
    virtual bool isSorted(const std::vector<Real>& values) const = 0;

    static unsigned short getIndexAscending(Real value, const Mesh::MeshLodUsageList& usages);
    static unsigned short getIndexDescending(Real value, const Mesh::MeshLodUsageList& usages);
    static unsigned short getIndexAscending(Real value, const std::vector<Real>& values);
    static unsigned short getIndexDescending(Real value, const std::vector<Real>& values);
    static void sortAscending(Mesh::MeshLodUsageList& usages);
    static void sortDescending(Mesh::MeshLodUsageList& usages);
    static bool isSortedAscending(const std::vector<Real>& values);
    static bool isSortedDescending(const std::vector<Real>& values);

protected:
    virtual Real getValueImpl(const MovableObject* movableObject, const Camera* camera) const = 0;

    String mName;
};

/**
 * @brief Squared view distance, less the object's bounding radius squared ("Distance",
 * ascending). With a reference view, distances are scaled as if seen through it.
 */
class ZORV_EXPORT DistanceLodStrategy : public LodStrategy {
public:
    DistanceLodStrategy();
    Real getBaseValue() const override { return 0; }
    Real transformBias(Real factor) const override;
    Real transformUserValue(Real userValue) const override { return userValue * userValue; }
    unsigned short getIndex(Real value, const Mesh::MeshLodUsageList& usages) const override;
    unsigned short getIndex(Real value, const std::vector<Real>& values) const override;
    void sort(Mesh::MeshLodUsageList& usages) const override;
    bool isSorted(const std::vector<Real>& values) const override;

    /// Distances are scaled to what they would be through a viewport of this size and field of view.
    void setReferenceView(Real viewportWidth, Real viewportHeight, Radian fovY);
    void setReferenceViewEnabled(bool value) { mReferenceViewEnabled = value; }
    bool isReferenceViewEnabled() const { return mReferenceViewEnabled; }

protected:
    Real getValueImpl(const MovableObject* movableObject, const Camera* camera) const override;

    bool mReferenceViewEnabled = false;
    Real mReferenceViewValue = -1;
};

/// The object's projected area in pixels ("PixelCount", descending).
class ZORV_EXPORT PixelCountLodStrategy : public LodStrategy {
public:
    PixelCountLodStrategy();
    Real getBaseValue() const override;
    Real transformBias(Real factor) const override { return factor; }
    unsigned short getIndex(Real value, const Mesh::MeshLodUsageList& usages) const override;
    unsigned short getIndex(Real value, const std::vector<Real>& values) const override;
    void sort(Mesh::MeshLodUsageList& usages) const override;
    bool isSorted(const std::vector<Real>& values) const override;

protected:
    Real getValueImpl(const MovableObject* movableObject, const Camera* camera) const override;
};

} // namespace Zorv

#endif
