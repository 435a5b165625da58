/*
 * Defines the plug-in base class's default constructor and destructor out of line.
 */
#include "ZorvPlugin.h"

namespace Zorv {

Plugin::Plugin() = default;
Plugin::~Plugin() = default;

} // namespace Zorv
