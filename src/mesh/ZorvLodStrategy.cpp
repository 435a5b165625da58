/*
 * Reduces the view of an object to one number and finds the level of detail for it. getValue
 * passes the camera's LOD camera to a subclass's getValueImpl, and getIndex counts the thresholds
 * which that value has reached. Distance values grow as the object recedes, so their thresholds
 * ascend; pixel counts shrink, so theirs descend. A list has to be sorted in its strategy's
 * direction for the count to name the right level.
 */
#include "ZorvLodStrategy.h"

#include <algorithm>
#include <cmath>

#include "ZorvCamera.h"
#include "ZorvMovableObject.h"
#include "ZorvNode.h"
#include "ZorvViewport.h"

namespace Zorv {

LodStrategy::LodStrategy(const String& name) : mName(name) {}

LodStrategy::~LodStrategy() = default;

Real LodStrategy::getValue(const MovableObject* movableObject, const Camera* camera) const {
    return getValueImpl(movableObject, camera->getLodCamera());
}

// The index is the number of levels the value has reached, less one, never below 0.
unsigned short LodStrategy::getIndexAscending(Real value, const Mesh::MeshLodUsageList& usages) {
    // With thresholds 0, 100 and 400, a value of 150 reaches two and gives index 1, as does
    // exactly 100. An empty list gives 0.
    size_t n = 0;
    for (const MeshLodUsage& u : usages) n += u.value <= value ? 1 : 0;
    return static_cast<unsigned short>(n == 0 ? 0 : n - 1);
}

unsigned short LodStrategy::getIndexDescending(Real value, const Mesh::MeshLodUsageList& usages) {
    // With thresholds 1000, 500 and 100, a value of 300 has dropped past two and gives index 1.
    size_t n = 0;
    for (const MeshLodUsage& u : usages) n += u.value >= value ? 1 : 0;
    return static_cast<unsigned short>(n == 0 ? 0 : n - 1);
}

unsigned short LodStrategy::getIndexAscending(Real value, const std::vector<Real>& values) {
    size_t n = 0;
    for (Real v : values) n += v <= value ? 1 : 0;
    return static_cast<unsigned short>(n == 0 ? 0 : n - 1);
}

unsigned short LodStrategy::getIndexDescending(Real value, const std::vector<Real>& values) {
    size_t n = 0;
    for (Real v : values) n += v >= value ? 1 : 0;
    return static_cast<unsigned short>(n == 0 ? 0 : n - 1);
}

void LodStrategy::sortAscending(Mesh::MeshLodUsageList& usages) {
    // On an empty list begin() + 1 would step past the end. Entry 0 is left out of the sort
    // because it is the full-detail level, and the stable sort keeps equal levels in their
    // existing order.
    if (usages.size() < 2) return;
    std::stable_sort(usages.begin() + 1, usages.end(),
                     [](const MeshLodUsage& a, const MeshLodUsage& b) { return a.value < b.value; });
}

void LodStrategy::sortDescending(Mesh::MeshLodUsageList& usages) {
    if (usages.size() < 2) return;
    std::stable_sort(usages.begin() + 1, usages.end(),
                     [](const MeshLodUsage& a, const MeshLodUsage& b) { return a.value > b.value; });
}

bool LodStrategy::isSortedAscending(const std::vector<Real>& values) {
    return std::is_sorted(values.begin(), values.end());
}

bool LodStrategy::isSortedDescending(const std::vector<Real>& values) {
    return std::is_sorted(values.begin(), values.end(), [](Real a, Real b) { return a > b; });
}

DistanceLodStrategy::DistanceLodStrategy() : LodStrategy("Distance") {}

// A factor of 2 becomes 0.5, which shrinks a distance value it multiplies; zero or less gives 0
// instead of a division by zero.
Real DistanceLodStrategy::transformBias(Real factor) const { return factor > 0 ? 1 / factor : 0; }

unsigned short DistanceLodStrategy::getIndex(Real value, const Mesh::MeshLodUsageList& usages) const {
    return getIndexAscending(value, usages);
}

unsigned short DistanceLodStrategy::getIndex(Real value, const std::vector<Real>& values) const {
    return getIndexAscending(value, values);
}

void DistanceLodStrategy::sort(Mesh::MeshLodUsageList& usages) const { sortAscending(usages); }

bool DistanceLodStrategy::isSorted(const std::vector<Real>& values) const { return isSortedAscending(values); }

void DistanceLodStrategy::setReferenceView(Real viewportWidth, Real viewportHeight, Radian fovY) {
    // The horizontal angle is the vertical one times the aspect ratio: 800 by 600 with 1 radian
    // gives about 1.33. The height must not be zero.
    const Real fovX = fovY.valueRadians() * viewportWidth / viewportHeight;
    mReferenceViewValue = viewportWidth * viewportHeight * std::tan(fovX * 0.5f) * std::tan(fovY.valueRadians() * 0.5f);
    mReferenceViewEnabled = true;
}

Real DistanceLodStrategy::getValueImpl(const MovableObject* movableObject, const Camera* camera) const {
    const Node* node = movableObject->getParentNode();
    if (!node) return getBaseValue();
    const Real radius = movableObject->getBoundingRadius();
    // The value stays in squared units: a squared depth of 10000 and a radius of 10 give 9900. It
    // is negative for a camera within the radius, which the final max turns into 0.
    Real d = node->getSquaredViewDepth(camera) - radius * radius;
    const Viewport* vp = camera->getViewport();
    if (mReferenceViewEnabled && vp) {
        const Matrix4& proj = camera->getProjectionMatrix();
        const Real scale = static_cast<Real>(vp->getActualWidth()) * vp->getActualHeight() * proj[0][0] * proj[1][1];
        if (scale > 0) d = d * mReferenceViewValue / scale;
    }
    return camera->_getLodBiasInverse() * std::max<Real>(d, 0);
}

PixelCountLodStrategy::PixelCountLodStrategy() : LodStrategy("PixelCount") {}

// This is the largest finite float, so entry 0 of a descending list is reached by every finite
// value.
Real PixelCountLodStrategy::getBaseValue() const { return 3.4028235e38f; }

unsigned short PixelCountLodStrategy::getIndex(Real value, const Mesh::MeshLodUsageList& usages) const {
    return getIndexDescending(value, usages);
}

unsigned short PixelCountLodStrategy::getIndex(Real value, const std::vector<Real>& values) const {
    return getIndexDescending(value, values);
}

void PixelCountLodStrategy::sort(Mesh::MeshLodUsageList& usages) const { sortDescending(usages); }

bool PixelCountLodStrategy::isSorted(const std::vector<Real>& values) const { return isSortedDescending(values); }

Real PixelCountLodStrategy::getValueImpl(const MovableObject* movableObject, const Camera* camera) const {
    const Viewport* vp = camera->getViewport();
    const Node* node = movableObject->getParentNode();
    if (!vp || !node) return getBaseValue();
    const Real radius = movableObject->getBoundingRadius();
    const Real area = static_cast<Real>(vp->getActualWidth()) * vp->getActualHeight() * Math::PI * radius * radius;
    const Real eps = 1.1920929e-7f;
    if (camera->getProjectionType() == PROJECTION_PERSPECTIVE) {
        const Real depth = node->getSquaredViewDepth(camera);
        // This close the division would overflow or fail, so the object gets full detail.
        if (depth <= eps) return getBaseValue();
        const Matrix4& proj = camera->getProjectionMatrix();
        return area * proj[0][0] * proj[1][1] / depth;
    }
    // Depth plays no part here: radius 1 in a 20 by 15 window on an 800 by 600 viewport gives
    // 480000 * pi / 300, about 5027 pixels.
    const Real window = camera->getOrthoWindowWidth() * camera->getOrthoWindowHeight();
    if (window <= eps) return getBaseValue();
    return area / window;
}

} // namespace Zorv
