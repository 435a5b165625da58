/*
 * Defines the occlusion query's destructor, which adds no cleanup of its own.
 */
#include "ZorvHardwareOcclusionQuery.h"

namespace Zorv {

HardwareOcclusionQuery::~HardwareOcclusionQuery() = default;

} // namespace Zorv
