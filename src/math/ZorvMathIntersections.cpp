// Intersection tests of the Math toolbox: rays against planes, plane lists, spheres, boxes and
// triangles, and the volume-against-volume tests.
#include "ZorvMath.h"

#include "ZorvAxisAlignedBox.h"
#include "ZorvPlane.h"
#include "ZorvRay.h"
#include "ZorvSphere.h"
#include "ZorvVector2.h"
#include "ZorvVector3.h"

namespace Zorv {

namespace {

// Direction terms smaller than this count as parallel to the surface, which avoids dividing by
// nearly nothing.
constexpr Real kEpsilon = std::numeric_limits<Real>::epsilon();
const std::pair<bool, Real> kMiss(false, Real(0));

// Cross products within 1e-3 of zero put the point on an edge, compatible with either sign.
bool signsCompatible(Real d0, Real d1, Real d2) {
    // The tolerance is absolute, not scaled to the triangle: 0.5, 0.2 and -0.0005 are compatible,
    // while -0.002 as the third value is not.
    const Real tol = Real(1e-3);
    bool positive = d0 > tol || d1 > tol || d2 > tol;
    bool negative = d0 < -tol || d1 < -tol || d2 < -tol;
    return !(positive && negative);
}

// Treats the planes as the walls of a convex region. The ray is inside only after its last entry
// and before its first exit, so the largest entry is compared with the smallest exit. An empty
// list counts as inside and hits at 0.
template <typename PlaneContainer>
std::pair<bool, Real> intersectsPlaneList(const Ray& ray, const PlaneContainer& planes, bool normalIsOutside) {
    const Plane::Side outside = normalIsOutside ? Plane::POSITIVE_SIDE : Plane::NEGATIVE_SIDE;
    bool allInside = true;
    Real maxEntry = 0;
    bool exitFound = false;
    Real minExit = 0;
    for (const Plane& plane : planes) {
        if (plane.getSide(ray.getOrigin()) == outside) {
            allInside = false;
            // Outside this plane: the ray must cross it to get in.
            std::pair<bool, Real> r = Math::intersects(ray, plane);
            if (!r.first) return kMiss;
            if (r.second > maxEntry) maxEntry = r.second;
        } else {
            // Inside (or on) this plane: crossing it is a way out.
            std::pair<bool, Real> r = Math::intersects(ray, plane);
            if (r.first && (!exitFound || r.second < minExit)) {
                exitFound = true;
                minExit = r.second;
            }
        }
    }
    if (allInside) return std::pair<bool, Real>(true, Real(0));
    // Entries at 2 and 5 with an exit at 4 miss, because the ray has left through one wall before
    // passing the last. This miss carries the entry value, so callers must test the flag first.
    if (exitFound && maxEntry > minExit) return std::pair<bool, Real>(false, maxEntry);
    return std::pair<bool, Real>(true, maxEntry);
}

} // namespace

// Each cross product tells on which side of an edge the point lies. Walking the edges in a cycle
// makes the signs agree for an inside point, whichever way the triangle is wound.
bool Math::pointInTri2D(const Vector2& p, const Vector2& a, const Vector2& b, const Vector2& c) {
    Real d0 = (b - a).crossProduct(p - a);
    Real d1 = (c - b).crossProduct(p - b);
    Real d2 = (a - c).crossProduct(p - c);
    return signsCompatible(d0, d1, d2);
}

bool Math::pointInTri3D(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c,
                        const Vector3& normal) {
    // Projecting on the normal gives the cross product a sign. Height above the triangle's plane
    // drops out, so a point off the plane is judged by its projection.
    Real d0 = (b - a).crossProduct(p - a).dotProduct(normal);
    Real d1 = (c - b).crossProduct(p - b).dotProduct(normal);
    Real d2 = (a - c).crossProduct(p - c).dotProduct(normal);
    return signsCompatible(d0, d1, d2);
}

std::pair<bool, Real> Math::intersects(const Ray& ray, const Plane& plane) {
    Real denom = plane.normal.dotProduct(ray.getDirection());
    // A ray parallel to the plane misses, even one lying in it.
    if (std::fabs(denom) < kEpsilon) return kMiss;
    Real nom = plane.normal.dotProduct(ray.getOrigin()) + plane.d;
    // t counts lengths of the direction vector, so it is a distance only for a unit direction.
    // With plane y = 2, an origin at y = 5 and direction (0, -1, 0), nom is 3, denom is -1 and t
    // is 3. A plane behind the origin returns false with a negative t.
    Real t = -(nom / denom);
    return std::pair<bool, Real>(t >= 0, t);
}

std::pair<bool, Real> Math::intersects(const Ray& ray, const std::vector<Plane>& planeList, bool normalIsOutside) {
    return intersectsPlaneList(ray, planeList, normalIsOutside);
}

std::pair<bool, Real> Math::intersects(const Ray& ray, const std::list<Plane>& planeList, bool normalIsOutside) {
    return intersectsPlaneList(ray, planeList, normalIsOutside);
}

std::pair<bool, Real> Math::intersects(const Ray& ray, const Sphere& sphere, bool discardInside) {
    const Vector3& raydir = ray.getDirection();
    const Vector3 rayorig = ray.getOrigin() - sphere.getCenter();
    Real radius = sphere.getRadius();
    if (discardInside && rayorig.squaredLength() <= radius * radius) return std::pair<bool, Real>(true, Real(0));

    Real a = raydir.dotProduct(raydir);
    // A ray without direction never reaches the surface.
    if (!(a > 0)) return kMiss;
    // Puts the ray into the sphere's equation, with its centre at the origin, and solves a·t² +
    // b·t + c = 0. From (-5, 0, 0) along +x at radius 2: b = -10, c = 21, disc = 16, and the
    // nearer root is (10 - 4) / 2 = 3.
    Real b = Real(2) * rayorig.dotProduct(raydir);
    Real c = rayorig.dotProduct(rayorig) - radius * radius;
    Real disc = b * b - Real(4) * a * c;
    if (disc < 0) return kMiss;
    Real root = std::sqrt(disc);
    Real t = (-b - root) / (Real(2) * a);
    // A negative near root with a positive far one means the origin is inside, reached when
    // discardInside is false; the answer is then the exit point.
    if (t < 0) t = (-b + root) / (Real(2) * a);
    // Both crossings behind the origin: the sphere lies behind the ray.
    if (t < 0) return kMiss;
    return std::pair<bool, Real>(true, t);
}

std::pair<bool, Real> Math::intersects(const Ray& ray, const AxisAlignedBox& box) {
    if (box.isNull()) return kMiss;
    if (box.isInfinite()) return std::pair<bool, Real>(true, Real(0));

    const Vector3& min = box.getMinimum();
    const Vector3& max = box.getMaximum();
    const Vector3& o = ray.getOrigin();
    const Vector3& dir = ray.getDirection();

    // Strict comparisons leave an origin on the surface to the face tests, which give t = 0 when
    // the direction points inward.
    if (o.x > min.x && o.y > min.y && o.z > min.z && o.x < max.x && o.y < max.y && o.z < max.z)
        return std::pair<bool, Real>(true, Real(0));

    bool hit = false;
    Real lowt = 0;
    // One face: the origin must be on or beyond it with the direction pointing into the box, and
    // the crossing point must lie within the face (edges included).
    auto face = [&](Real faceCoord, Real oc, Real dc, Real o1, Real d1, Real lo1, Real hi1, Real o2, Real d2,
                    Real lo2, Real hi2) {
        // dc cannot be 0, since each call below first checks its sign.
        Real t = (faceCoord - oc) / dc;
        if (t < 0) return;
        Real p1 = o1 + d1 * t;
        Real p2 = o2 + d2 * t;
        if (p1 >= lo1 && p1 <= hi1 && p2 >= lo2 && p2 <= hi2 && (!hit || t < lowt)) {
            hit = true;
            lowt = t;
        }
    };
    // Each call passes the face's own axis first, then the other two axes with their limits in the
    // same order. At most one face per axis can qualify, as the direction has a single sign there.
    if (o.x <= min.x && dir.x > 0) face(min.x, o.x, dir.x, o.y, dir.y, min.y, max.y, o.z, dir.z, min.z, max.z);
    if (o.x >= max.x && dir.x < 0) face(max.x, o.x, dir.x, o.y, dir.y, min.y, max.y, o.z, dir.z, min.z, max.z);
    if (o.y <= min.y && dir.y > 0) face(min.y, o.y, dir.y, o.x, dir.x, min.x, max.x, o.z, dir.z, min.z, max.z);
    if (o.y >= max.y && dir.y < 0) face(max.y, o.y, dir.y, o.x, dir.x, min.x, max.x, o.z, dir.z, min.z, max.z);
    if (o.z <= min.z && dir.z > 0) face(min.z, o.z, dir.z, o.x, dir.x, min.x, max.x, o.y, dir.y, min.y, max.y);
    if (o.z >= max.z && dir.z < 0) face(max.z, o.z, dir.z, o.x, dir.x, min.x, max.x, o.y, dir.y, min.y, max.y);
    return std::pair<bool, Real>(hit, lowt);
}

// Clips the ray against the three pairs of parallel faces in turn; what is left between start and
// end lies inside the box. Either pointer may be null, and both are written only on a hit.
bool Math::intersects(const Ray& ray, const AxisAlignedBox& box, Real* d1, Real* d2) {
    if (box.isNull()) return false;
    if (box.isInfinite()) {
        if (d1) *d1 = 0;
        if (d2) *d2 = POS_INFINITY;
        return true;
    }
    const Vector3& min = box.getMinimum();
    const Vector3& max = box.getMaximum();
    const Vector3& rayorig = ray.getOrigin();
    const Vector3& raydir = ray.getDirection();
    Vector3 absDir(std::fabs(raydir.x), std::fabs(raydir.y), std::fabs(raydir.z));

    // Largest direction component first: it gives the best-conditioned slab.
    int imax = 0, imid = 1, imin = 2;
    // Sorts the axis numbers by direction size. For sizes (1, 3, 2) the first test gives imax = 2
    // and imin = 0, then the second moves 2 to imid and makes imax 1.
    if (absDir[0] < absDir[2]) {
        imax = 2;
        imin = 0;
    }
    if (absDir[1] < absDir[imin]) {
        imid = imin;
        imin = 1;
    } else if (absDir[1] > absDir[imax]) {
        imid = imax;
        imax = 1;
    }

    // Starting at 0 cuts off what lies behind the origin, so an origin inside the box reports an
    // entry of 0.
    Real start = 0, end = POS_INFINITY;
    auto insideSlab = [&](int i) { return rayorig[i] >= min[i] && rayorig[i] <= max[i]; };
    auto narrow = [&](int i) {
        Real denom = Real(1) / raydir[i];
        Real newstart = (min[i] - rayorig[i]) * denom;
        Real newend = (max[i] - rayorig[i]) * denom;
        // A negative direction meets the max face first. From 5 with direction -1, the slab 0..2
        // gives 5 and 3, swapped to 3..5.
        if (newstart > newend) std::swap(newstart, newend);
        if (newstart > end || newend < start) return false;
        if (newstart > start) start = newstart;
        if (newend < end) end = newend;
        return true;
    };

    if (absDir[imax] < kEpsilon) {
        // No usable direction at all: only an origin inside the box meets it.
        if (!insideSlab(0) || !insideSlab(1) || !insideSlab(2)) return false;
    } else {
        if (!narrow(imax)) return false;
        for (int i : {imid, imin}) {
            // A ray parallel to this slab never crosses its faces, so only the origin's position
            // counts and the interval stays as it was.
            if (absDir[i] < kEpsilon) {
                if (!insideSlab(i)) return false;
            } else if (!narrow(i)) {
                return false;
            }
        }
    }
    if (d1) *d1 = start;
    if (d2) *d2 = end;
    return true;
}

std::pair<bool, Real> Math::intersects(const Ray& ray, const Vector3& a, const Vector3& b, const Vector3& c,
                                       const Vector3& normal, bool positiveSide, bool negativeSide) {
    const Vector3& dir = ray.getDirection();
    const Vector3& orig = ray.getOrigin();
    Real denom = normal.dotProduct(dir);
    if (denom > kEpsilon) {
        // Travelling along the normal: the ray meets the back face.
        if (!negativeSide) return kMiss;
    } else if (denom < -kEpsilon) {
        if (!positiveSide) return kMiss;
    } else {
        return kMiss;
    }
    // The normal's length cancels in this division, so t does not depend on it.
    Real t = normal.dotProduct(a - orig) / denom;
    if (t < 0) return kMiss;

    // Project onto the plane of the two axes where the triangle is largest.
    Real n0 = std::fabs(normal.x), n1 = std::fabs(normal.y), n2 = std::fabs(normal.z);
    Real ax, ay, bx, by, cx, cy, px, py;
    if (n0 >= n1 && n0 >= n2) {
        ax = a.y, ay = a.z, bx = b.y, by = b.z, cx = c.y, cy = c.z;
        px = orig.y + dir.y * t, py = orig.z + dir.z * t;
    } else if (n1 >= n2) {
        ax = a.z, ay = a.x, bx = b.z, by = b.x, cx = c.z, cy = c.x;
        px = orig.z + dir.z * t, py = orig.x + dir.x * t;
    } else {
        ax = a.x, ay = a.y, bx = b.x, by = b.y, cx = c.x, cy = c.y;
        px = orig.x + dir.x * t, py = orig.y + dir.y * t;
    }
    Real u1 = bx - ax, v1 = by - ay;
    Real u2 = cx - ax, v2 = cy - ay;
    Real u0 = px - ax, v0 = py - ay;
    // alpha and beta are the weights of b and c multiplied by area, which saves a division. For a
    // (0,0), b (4,0), c (0,4) the area term is 16; point (1,1) gives 4 and 4 and is inside, while
    // (3,3) gives 12 and 12, whose sum exceeds 16.
    Real alpha = u0 * v2 - u2 * v0;
    Real beta = u1 * v0 - u0 * v1;
    Real area = u1 * v2 - u2 * v1;
    // A little slack relative to the area lets points on the edges count as inside.
    Real tolerance = Real(-1e-06) * area;
    // The sign of area follows the winding after projection. Tolerance takes the opposite sign, so
    // the second branch is the first with its comparisons reversed.
    if (area > 0) {
        if (alpha < tolerance || beta < tolerance || alpha + beta > area - tolerance) return kMiss;
    } else {
        if (alpha > tolerance || beta > tolerance || alpha + beta < area - tolerance) return kMiss;
    }
    return std::pair<bool, Real>(true, t);
}

bool Math::intersects(const Sphere& sphere, const AxisAlignedBox& box) {
    if (box.isNull()) return false;
    if (box.isInfinite()) return true;
    const Vector3& centre = sphere.getCenter();
    Real radius = sphere.getRadius();
    const Vector3& min = box.getMinimum();
    const Vector3& max = box.getMaximum();
    Real s, d = 0;
    // Adds up the squared distance from the centre to the nearest point of the box; an axis on
    // which the centre lies between the faces adds nothing. For the unit box and centre (4, 5,
    // 0.5) that is 9 + 16 = 25, so a radius of 5 just touches and counts.
    for (int i = 0; i < 3; ++i) {
        if (centre[i] < min[i]) {
            s = centre[i] - min[i];
            d += s * s;
        } else if (centre[i] > max[i]) {
            s = centre[i] - max[i];
            d += s * s;
        }
    }
    return d <= radius * radius;
}

bool Math::intersects(const Plane& plane, const AxisAlignedBox& box) {
    // Only a box the plane divides counts; one reported wholly on either side does not.
    return plane.getSide(box) == Plane::BOTH_SIDE;
}

bool Math::intersects(const Sphere& sphere, const Plane& plane) {
    // The absolute value makes the side irrelevant, and a sphere just touching the plane counts.
    return std::fabs(plane.getDistance(sphere.getCenter())) <= sphere.getRadius();
}

} // namespace Zorv
