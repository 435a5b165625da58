// Shared by every file of the GL render system: the GL entry points (through libepoxy, which
// resolves them from whatever context is current) and the plug-in's own class names.
#ifndef ZORV_GLPREREQUISITES_H
#define ZORV_GLPREREQUISITES_H

#include <epoxy/gl.h>

#include "ZorvPrerequisites.h"

namespace Zorv {

class GLContext;
class GLStateCache;
class GLRenderSystem;
class GLRenderWindow;
class GLHardwareBufferManagerBase;
class GLHardwareVertexBuffer;
class GLHardwareIndexBuffer;
class GLTextureBuffer;
class GLTexture;
class GLTextureManager;
class GLFBORenderTexture;
class GLArbGpuProgram;
class HighLevelGpuProgramFactory;
class GLSLProgram;
class GLSLLinkProgramManager;

} // namespace Zorv

#endif
