// What the render system needs of every render target it draws into (windows, render
// textures, multiple render targets), whatever framebuffer stands behind it.
#ifndef ZORV_GLFRAMEBUFFERTARGET_H
#define ZORV_GLFRAMEBUFFERTARGET_H

#include "ZorvGLPrerequisites.h"

namespace Zorv {

class GLFrameBufferTarget {
public:
    virtual ~GLFrameBufferTarget() = default;
    /// Makes the target the one drawn into (its surface current, its framebuffer bound through
    /// the context's state tracker). Cheap when it already is.
    virtual void bindForRendering() = 0;
    /// The render system moves on to another target (anti-aliased render textures resolve).
    virtual void unbindAfterRendering() {}
};

} // namespace Zorv

#endif
