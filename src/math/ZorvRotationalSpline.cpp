/*
 * Runs a smooth curve through a list of orientations. Edits change mPoints and, when mAutoCalc is
 * on, rebuild mTangents, which holds one Squad control quaternion per point rather than a slope.
 * The whole-curve interpolate turns its parameter into a segment and a local position, and the
 * indexed one blends that segment's two points and two control quaternions. With mAutoCalc off,
 * recalcTangents has to run after edits and before interpolating inside a segment.
 */
#include "ZorvRotationalSpline.h"

#include "ZorvException.h"

namespace Zorv {

namespace {

// The second comparison is false for NaN, so NaN becomes 0 and does not reach the cast to a
// segment index.
Real clampUnit(Real t) { return t > Real(1) ? Real(1) : (t >= Real(0) ? t : Real(0)); }

} // namespace

void RotationalSpline::addPoint(const Quaternion& p) {
    mPoints.push_back(p);
    if (mAutoCalc) recalcTangents();
}

const Quaternion& RotationalSpline::getPoint(unsigned short index) const {
    if (index >= mPoints.size()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "Point index " + std::to_string(index) + " is out of bounds (" + std::to_string(mPoints.size()) +
                        " points)",
                    "RotationalSpline::getPoint");
    }
    return mPoints[index];
}

void RotationalSpline::clear() {
    mPoints.clear();
    mTangents.clear();
}

void RotationalSpline::updatePoint(unsigned short index, const Quaternion& value) {
    if (index >= mPoints.size()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "Point index " + std::to_string(index) + " is out of bounds (" + std::to_string(mPoints.size()) +
                        " points)",
                    "RotationalSpline::updatePoint");
    }
    mPoints[index] = value;
    if (mAutoCalc) recalcTangents();
}

Quaternion RotationalSpline::interpolate(Real t, bool useShortestPath) const {
    size_t n = mPoints.size();
    if (n == 0) return Quaternion::IDENTITY;
    if (n == 1) return mPoints[0];
    // Segments get equal shares of t whatever angle they cover. With 5 points, t = 0.6 gives 2.4:
    // segment 2 at local position 0.4.
    Real fSeg = clampUnit(t) * Real(n - 1);
    unsigned int segIdx = static_cast<unsigned int>(fSeg);
    // t = 1 lands on the last point, which starts no segment.
    if (segIdx >= n - 1) return mPoints[n - 1];
    return interpolate(segIdx, fSeg - Real(segIdx), useShortestPath);
}

Quaternion RotationalSpline::interpolate(unsigned int fromIndex, Real t, bool useShortestPath) const {
    size_t n = mPoints.size();
    if (fromIndex >= n) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "Segment index " + std::to_string(fromIndex) + " is out of bounds (" + std::to_string(n) +
                        " points)",
                    "RotationalSpline::interpolate");
    }
    t = clampUnit(t);
    // Segment ends return the stored point before mTangents is checked, so they work without
    // control points.
    if (fromIndex + 1 == n || t == 0) return mPoints[fromIndex];
    if (t == 1) return mPoints[fromIndex + 1];
    // Only sizes are compared, so after updatePoint with mAutoCalc off the caller has to run
    // recalcTangents itself.
    if (mTangents.size() != n) {
        ZORV_EXCEPT(Exception::ERR_INVALID_STATE,
                    "Control points are not calculated for the current points; call recalcTangents first",
                    "RotationalSpline::interpolate");
    }
    return Quaternion::Squad(t, mPoints[fromIndex], mTangents[fromIndex], mTangents[fromIndex + 1],
                             mPoints[fromIndex + 1], useShortestPath);
}

void RotationalSpline::recalcTangents() {
    size_t numPoints = mPoints.size();
    if (numPoints < 2) return;
    // Repeating the first orientation as the last point is what closes the curve.
    bool isClosed = mPoints[0] == mPoints[numPoints - 1];
    mTangents.resize(numPoints);
    for (size_t i = 0; i < numPoints; ++i) {
        const Quaternion& q = mPoints[i];
        // Open ends use the point itself as the missing neighbour; closed splines wrap round.
        const Quaternion* prev = &q;
        const Quaternion* next = &q;
        if (i > 0) {
            prev = &mPoints[i - 1];
        } else if (isClosed) {
            // The last point duplicates this one, so the real predecessor sits one before it.
            prev = &mPoints[numPoints - 2];
        }
        if (i + 1 < numPoints) {
            next = &mPoints[i + 1];
        } else if (isClosed) {
            next = &mPoints[1];
        }
        // invp times a neighbour is the step from q to it. For even spacing the two logs are
        // opposite, their sum is zero and the control point equals q.
        Quaternion invp = q.Inverse();
        Quaternion part1 = (invp * *next).Log();
        Quaternion part2 = (invp * *prev).Log();
        Quaternion preExp = Real(-0.25) * (part1 + part2);
        mTangents[i] = q * preExp.Exp();
    }
}

} // namespace Zorv
