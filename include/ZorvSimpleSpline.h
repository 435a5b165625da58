/**
 * @file ZorvSimpleSpline.h
 * @brief Hermite spline through a list of positions.
 */
#ifndef ZORV_SIMPLESPLINE_H
#define ZORV_SIMPLESPLINE_H

#include "ZorvMatrix4.h"
#include "ZorvVector3.h"

#include <vector>

namespace Zorv {

/**
 * @brief A smooth curve through its points with Catmull-Rom tangents.
 *
 * The spline is closed when its first and last points are equal. Tangents are recomputed
 * after every change while automatic calculation is on (the default); otherwise call
 * `recalcTangents` before interpolating.
 */
class ZORV_EXPORT SimpleSpline {
public:
    SimpleSpline();

    /// Appends a point.
    void addPoint(const Vector3& p);
    /// Point `index`; throws `InvalidParametersException` when out of range.
    const Vector3& getPoint(unsigned short index) const;
    unsigned short getNumPoints() const { return static_cast<unsigned short>(mPoints.size()); }
    void clear();
    /// Replaces point `index`; throws `InvalidParametersException` when out of range.
    void updatePoint(unsigned short index, const Vector3& value);

    /**
     * @brief The position at `t` along the whole spline (t is clamped to [0, 1]).
     *
     * No points give zero, one point gives that point. Throws `InvalidStateException` when
     * automatic calculation is off and the tangents are missing.
     */
    Vector3 interpolate(Real t) const;
    /**
     * @brief The position at `t` (clamped to [0, 1]) within the segment from point
     * `fromIndex` to the next.
     *
     * `fromIndex` may be the last point's index (giving that point); a larger index throws
     * `InvalidParametersException`.
     */
    Vector3 interpolate(unsigned int fromIndex, Real t) const;

    void setAutoCalculate(bool autoCalc) { mAutoCalc = autoCalc; }
    /// Catmull-Rom tangents for every point; nothing for fewer than two points.
    void recalcTangents();

protected:
    bool mAutoCalc = true;
    std::vector<Vector3> mPoints;
    std::vector<Vector3> mTangents;
    /// The Hermite basis matrix.
    Matrix4 mCoeffs;
};

} // namespace Zorv

#endif
