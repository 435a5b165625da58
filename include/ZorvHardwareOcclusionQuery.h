/**
 * @file ZorvHardwareOcclusionQuery.h
 * @brief A device query counting the pixels that pass the depth test between begin and end.
 */
#ifndef ZORV_HARDWAREOCCLUSIONQUERY_H
#define ZORV_HARDWAREOCCLUSIONQUERY_H

#include "ZorvPrerequisites.h"

namespace Zorv {

/**
 * @brief Counts the fragments drawn between `beginOcclusionQuery` and `endOcclusionQuery`.
 *
 * Made and destroyed by the render system (`createHardwareOcclusionQuery`,
 * `destroyHardwareOcclusionQuery`), which owns every query it made.
 */
class ZORV_EXPORT HardwareOcclusionQuery {
public:
    HardwareOcclusionQuery() = default;
    virtual ~HardwareOcclusionQuery();
    HardwareOcclusionQuery(const HardwareOcclusionQuery&) = delete;
    HardwareOcclusionQuery& operator=(const HardwareOcclusionQuery&) = delete;

    /// Starts counting.
    virtual void beginOcclusionQuery() = 0;
    /// Stops counting; the result may arrive later.
    virtual void endOcclusionQuery() = 0;
    /// Waits for the result and stores it in `numOfFragments`; false when it cannot be had.
    virtual bool pullOcclusionQuery(unsigned int* numOfFragments) = 0;
    /// Whether the last query's result is still being computed.
    virtual bool isStillOutstanding() = 0;

    /// The pixel count of the last finished query (0 before any).
    unsigned int getLastQuerysPixelcount() const { return mPixelCount; }

protected:
    unsigned int mPixelCount = 0;
    bool mIsQueryResultStillOutstanding = false;
};

} // namespace Zorv

#endif
