#include "ZorvVector4.h"

namespace Zorv {

const Vector4 Vector4::ZERO(0, 0, 0, 0);

} // namespace Zorv
