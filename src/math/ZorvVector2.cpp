/*
 * Defines the shared two-component constants: zero, the signed unit axes and unit scale.
 */
#include "ZorvVector2.h"

namespace Zorv {

const Vector2 Vector2::ZERO(0, 0);
const Vector2 Vector2::UNIT_X(1, 0);
const Vector2 Vector2::UNIT_Y(0, 1);
const Vector2 Vector2::NEGATIVE_UNIT_X(-1, 0);
const Vector2 Vector2::NEGATIVE_UNIT_Y(0, -1);
const Vector2 Vector2::UNIT_SCALE(1, 1);

} // namespace Zorv
