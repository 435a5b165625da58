/**
 * @file ZorvRotationalSpline.h
 * @brief Squad spline through a list of orientations.
 */
#ifndef ZORV_ROTATIONALSPLINE_H
#define ZORV_ROTATIONALSPLINE_H

#include "ZorvQuaternion.h"

#include <vector>

namespace Zorv {

/**
 * @brief Smooth interpolation through orientations with spherical quadrangle (squad) control
 * points.
 *
 * Closed when the first and last orientations are equal. Control points are recomputed after
 * every change while automatic calculation is on (the default).
 */
class ZORV_EXPORT RotationalSpline {
public:
    RotationalSpline() = default;

    void addPoint(const Quaternion& p);
    /// Orientation `index`; throws `InvalidParametersException` when out of range.
    const Quaternion& getPoint(unsigned short index) const;
    unsigned short getNumPoints() const { return static_cast<unsigned short>(mPoints.size()); }
    void clear();
    /// Replaces orientation `index`; throws `InvalidParametersException` when out of range.
    void updatePoint(unsigned short index, const Quaternion& value);

    /**
     * @brief The orientation at `t` along the whole spline (t is clamped to [0, 1]).
     *
     * No points give the identity, one point gives that point. Throws `InvalidStateException`
     * when automatic calculation is off and the control points are missing.
     */
    Quaternion interpolate(Real t, bool useShortestPath = true) const;
    /**
     * @brief The orientation at `t` (clamped to [0, 1]) within the segment from `fromIndex` to
     * the next; a `fromIndex` past the last point throws `InvalidParametersException`.
     */
    Quaternion interpolate(unsigned int fromIndex, Real t, bool useShortestPath = true) const;

    void setAutoCalculate(bool autoCalc) { mAutoCalc = autoCalc; }
    /// Squad control points for every orientation; nothing for fewer than two.
    void recalcTangents();

protected:
    bool mAutoCalc = true;
    std::vector<Quaternion> mPoints;
    std::vector<Quaternion> mTangents;
};

} // namespace Zorv

#endif
