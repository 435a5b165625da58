// Reads what the current context can do into a capability set.
#ifndef ZORV_GLCAPABILITIES_H
#define ZORV_GLCAPABILITIES_H

#include "ZorvGLPrerequisites.h"

#include "ZorvRenderSystemCapabilities.h"

namespace Zorv {

/// A new capability set (owned by the caller) from glGetString, the extensions and the limits.
RenderSystemCapabilities* detectGLCapabilities(const String& renderSystemName);

} // namespace Zorv

#endif
