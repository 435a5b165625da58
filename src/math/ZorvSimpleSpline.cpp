/*
 * Runs a cubic Hermite curve through a list of positions. mTangents runs parallel to mPoints and
 * is estimated from neighbouring points by recalcTangents. A parameter over the whole curve
 * becomes a segment index and a local position; the powers of that position times mCoeffs give the
 * weights for the segment's two points and two tangents. With mAutoCalc off, recalcTangents has to
 * run after points change and before evaluating inside a segment.
 */
#include "ZorvSimpleSpline.h"

#include "ZorvException.h"
#include "ZorvVector4.h"

namespace Zorv {

namespace {

// NaN goes to 0 so that no segment index is computed from it.
Real clampUnit(Real t) { return t > Real(1) ? Real(1) : (t >= Real(0) ? t : Real(0)); }

} // namespace

// Each column is the polynomial of one weight, highest power first; the first reads 2t³ - 3t² + 1
// and belongs to the start point. The column order must match the use of x, y, z and w in
// interpolate.
SimpleSpline::SimpleSpline()
    : mCoeffs(2, -2, 1, 1,   //
              -3, 3, -2, -1, //
              0, 0, 1, 0,    //
              1, 0, 0, 0) {}

void SimpleSpline::addPoint(const Vector3& p) {
    mPoints.push_back(p);
    // Recomputes the whole list, so adding many points one at a time costs quadratic work while
    // mAutoCalc is on.
    if (mAutoCalc) recalcTangents();
}

const Vector3& SimpleSpline::getPoint(unsigned short index) const {
    if (index >= mPoints.size()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "Point index " + std::to_string(index) + " is out of bounds (" + std::to_string(mPoints.size()) +
                        " points)",
                    "SimpleSpline::getPoint");
    }
    return mPoints[index];
}

void SimpleSpline::clear() {
    mPoints.clear();
    mTangents.clear();
}

void SimpleSpline::updatePoint(unsigned short index, const Vector3& value) {
    if (index >= mPoints.size()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "Point index " + std::to_string(index) + " is out of bounds (" + std::to_string(mPoints.size()) +
                        " points)",
                    "SimpleSpline::updatePoint");
    }
    mPoints[index] = value;
    if (mAutoCalc) recalcTangents();
}

Vector3 SimpleSpline::interpolate(Real t) const {
    size_t n = mPoints.size();
    if (n == 0) return Vector3::ZERO;
    if (n == 1) return mPoints[0];
    // Segments share t equally regardless of length, so speed depends on point spacing. With 4
    // points, t = 0.5 gives 1.5: halfway through segment 1.
    Real fSeg = clampUnit(t) * Real(n - 1);
    unsigned int segIdx = static_cast<unsigned int>(fSeg);
    if (segIdx >= n - 1) return mPoints[n - 1];
    return interpolate(segIdx, fSeg - Real(segIdx));
}

Vector3 SimpleSpline::interpolate(unsigned int fromIndex, Real t) const {
    size_t n = mPoints.size();
    if (fromIndex >= n) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "Segment index " + std::to_string(fromIndex) + " is out of bounds (" + std::to_string(n) +
                        " points)",
                    "SimpleSpline::interpolate");
    }
    t = clampUnit(t);
    if (fromIndex + 1 == n || t == 0) return mPoints[fromIndex];
    if (t == 1) return mPoints[fromIndex + 1];
    // mTangents is indexed by point below, so the lengths have to match; adding a point with
    // mAutoCalc off makes them differ.
    if (mTangents.size() != n) {
        ZORV_EXCEPT(Exception::ERR_INVALID_STATE,
                    "Tangents are not calculated for the current points; call recalcTangents first",
                    "SimpleSpline::interpolate");
    }

    // (t³, t², t, 1) · basis · (p1, p2, tangent1, tangent2)
    Real t2 = t * t;
    Real t3 = t2 * t;
    Vector4 powers(t3, t2, t, 1);
    // At t = 0.5 the weights are (0.5, 0.5, 0.125, -0.125). The two point weights add up to 1 for
    // any t, so shifting the points shifts the curve equally.
    Vector4 w = powers * mCoeffs;
    const Vector3& point1 = mPoints[fromIndex];
    const Vector3& point2 = mPoints[fromIndex + 1];
    const Vector3& tan1 = mTangents[fromIndex];
    const Vector3& tan2 = mTangents[fromIndex + 1];
    return point1 * w.x + point2 * w.y + tan1 * w.z + tan2 * w.w;
}

// An inner tangent is half the step between its two neighbours, and an open end uses half its
// single step. Points at 0, 2 and 6 on a line give 1, 3 and 2. Below two points there is no
// segment and nothing is computed.
void SimpleSpline::recalcTangents() {
    size_t numPoints = mPoints.size();
    if (numPoints < 2) return;
    bool isClosed = mPoints[0] == mPoints[numPoints - 1];
    mTangents.resize(numPoints);
    for (size_t i = 0; i < numPoints; ++i) {
        if (i == 0) {
            if (isClosed) {
                // Wrap round: the point before the first is the one before the last.
                mTangents[i] = Real(0.5) * (mPoints[1] - mPoints[numPoints - 2]);
            } else {
                mTangents[i] = Real(0.5) * (mPoints[1] - mPoints[0]);
            }
        } else if (i == numPoints - 1) {
            if (isClosed) {
                // Index 0 was filled on the first pass. Sharing its tangent lets the curve run
                // through the join without a kink.
                mTangents[i] = mTangents[0];
            } else {
                mTangents[i] = Real(0.5) * (mPoints[i] - mPoints[i - 1]);
            }
        } else {
            mTangents[i] = Real(0.5) * (mPoints[i + 1] - mPoints[i - 1]);
        }
    }
}

} // namespace Zorv
