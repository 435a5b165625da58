// A deliberately broken plug-in: a loadable library without "dllStartPlugin" or "dllStopPlugin".
#include "ZorvPrerequisites.h"

extern "C" ZORV_EXPORT int zorvBrokenPluginMarker() { return 42; }
