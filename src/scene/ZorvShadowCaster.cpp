#include "ZorvShadowCaster.h"

#include "ZorvLight.h"

namespace Zorv {

ShadowCaster::~ShadowCaster() = default;

Real ShadowCaster::getExtrusionDistance(const Vector3& objectPos, const Light* light) const {
    Vector3 diff = objectPos - light->getDerivedPosition();
    return light->getAttenuationRange() - diff.length();
}

namespace {
/// A point pushed `extrudeDist` away from a point light; directions of length 1e-8 or less stay as they are.
Vector3 extrudeFromPoint(const Vector3& p, const Vector3& lightPos, Real extrudeDist) {
    Vector3 dir = p - lightPos;
    dir.normalise();
    return p + dir * extrudeDist;
}
} // namespace

void ShadowCaster::extrudeBounds(AxisAlignedBox& box, const Vector4& light, Real extrudeDist) const {
    if (!box.isFinite()) return; // a null box stays empty, an infinite one covers everything already

    if (light.w == 0) {
        // Directional: every point moves the same way, so the box moves as a whole.
        Vector3 extrusionDir(-light.x, -light.y, -light.z);
        extrusionDir.normalise();
        extrusionDir *= extrudeDist;
        box.setExtents(box.getMinimum() + extrusionDir, box.getMaximum() + extrusionDir);
        return;
    }

    Vector3 lightPos(light.x, light.y, light.z);
    const Vector3& mn = box.getMinimum();
    const Vector3& mx = box.getMaximum();
    const Vector3 corners[8] = {Vector3(mn.x, mn.y, mn.z), Vector3(mn.x, mn.y, mx.z), Vector3(mn.x, mx.y, mn.z),
                                Vector3(mn.x, mx.y, mx.z), Vector3(mx.x, mn.y, mn.z), Vector3(mx.x, mn.y, mx.z),
                                Vector3(mx.x, mx.y, mn.z), Vector3(mx.x, mx.y, mx.z)};
    Vector3 first = extrudeFromPoint(corners[0], lightPos, extrudeDist);
    Vector3 newMin = first, newMax = first;
    for (int i = 1; i < 8; ++i) {
        Vector3 e = extrudeFromPoint(corners[i], lightPos, extrudeDist);
        newMin.makeFloor(e);
        newMax.makeCeil(e);
    }
    box.setExtents(newMin, newMax);
}

} // namespace Zorv
