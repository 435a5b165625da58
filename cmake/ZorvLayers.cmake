# The layers of the core library, lowest first, and the subsystems (folders under src/) of each.
# A new subsystem is added to its layer here; nothing else lists the folders.
#
# A subsystem may include the public headers of its own layer and of the layers below it, never
# of a layer above: the build checks every source and public header of each subsystem before
# compiling it (cmake/ZorvCheckLayers.cmake). A public header belongs to the subsystem that
# compiles the source file of the same name, or lists it in ZORV_HEADER_ONLY.
#
# Where subsystems need each other they share a layer: meshes carry poses and vertex animations
# whose tracks apply to sub-meshes, bones are scene nodes, entities and level-of-detail
# strategies use meshes, cameras and nodes, passes iterate the scene's lights while the scene
# manager sets passes, and the material manager parses its scripts through the script compiler
# whose translators build materials.
set(ZORV_LAYERS core platform math resources image render scene root)
set(ZORV_LAYER_core core)
set(ZORV_LAYER_platform platform)
set(ZORV_LAYER_math math)
set(ZORV_LAYER_resources resources)
set(ZORV_LAYER_image image)
set(ZORV_LAYER_render render)
set(ZORV_LAYER_scene mesh animation scene material script)
list(APPEND ZORV_LAYER_scene compositor)
list(APPEND ZORV_LAYER_scene overlay)
list(APPEND ZORV_LAYER_scene particles)
set(ZORV_LAYER_root root)

# Known wrong-way includes, as "file:header" (file relative to the source tree, or * for any).
# Each one is a lower layer reaching up; remove the entry when the code stops doing it. Nothing
# else may.
set(ZORV_LAYER_EXCEPTIONS
    # Subsystems reach Root for its render system, timer, frame number or managers. Until they are
    # handed what they need, ZorvRoot.h is the one header every layer may use.
    "*:ZorvRoot.h"
    # The work queue limits its response processing by Root's timer.
    "src/core/ZorvDefaultWorkQueue.cpp:ZorvTimer.h"
    # The render system's interface applies a whole texture layer of a pass.
    "src/render/ZorvRenderSystemTextureUnits.cpp:ZorvTextureUnitState.h"
    # The render system binds GPU programs.
    "src/render/ZorvRenderSystem.cpp:ZorvGpuProgram.h"
    # A viewport asks its camera to render the scene.
    "src/render/ZorvViewport.cpp:ZorvCamera.h"
)
