// Frames, viewports, clears and drawing: vertex elements bound as fixed-function arrays.
#include "ZorvGLRenderSystem.h"

#include <cstdint>

#include "ZorvException.h"
#include "ZorvGLHardwareIndexBuffer.h"
#include "ZorvGLHardwareVertexBuffer.h"
#include "ZorvGLMappings.h"
#include "ZorvGLRenderWindow.h"
#include "ZorvRenderOperation.h"
#include "ZorvRenderTarget.h"
#include "ZorvStringConverter.h"
#include "ZorvVertexIndexData.h"
#include "ZorvViewport.h"

namespace Zorv {

namespace {

// Bits of GLRenderSystem::mEnabledArrays.
enum ArrayBit : uint32 {
    ARRAY_VERTEX = 1u << 0,
    ARRAY_NORMAL = 1u << 1,
    ARRAY_COLOUR = 1u << 2,
    ARRAY_SECONDARY = 1u << 3,
    ARRAY_TEXCOORD0 = 1u << 4 // one bit per unit from here
};

/// GL takes offsets into the bound buffer object in place of pointers.
const void* bufferOffset(size_t offset) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)); }

} // namespace

void GLRenderSystem::_beginFrame() {
    if (!mActiveViewport)
        ZORV_EXCEPT(Exception::ERR_RENDERING_API, "Cannot begin frame - no viewport selected.",
                    "GLRenderSystem::_beginFrame");
    // Clears and draws stay inside the viewport.
    glEnable(GL_SCISSOR_TEST);
    applyScissor();
}

void GLRenderSystem::_endFrame() {
    // The next frame may be on another target: start from the viewport's rectangle again.
    mUserScissor = false;
    applyScissor();
}

void GLRenderSystem::_setViewport(Viewport* vp) {
    if (!vp) {
        mActiveViewport = nullptr;
        return;
    }
    if (vp == mActiveViewport && !vp->_isUpdated()) return;
    RenderTarget* target = vp->getTarget();
    mActiveViewport = vp;
    bindTarget(target);

    GLint x = vp->getActualLeft(), y = vp->getActualTop();
    const GLint w = vp->getActualWidth(), h = vp->getActualHeight();
    // Windows count GL rows from the bottom; upside-down targets already match the engine.
    if (!target->requiresTextureFlipping()) y = static_cast<GLint>(target->getHeight()) - h - y;
    mViewportRect[0] = x;
    mViewportRect[1] = y;
    mViewportRect[2] = w;
    mViewportRect[3] = h;
    glViewport(x, y, w, h);
    applyScissor();
    vp->_clearUpdatedFlag();
}

void GLRenderSystem::clearFrameBuffer(unsigned int buffers, const ColourValue& colour, Real depth,
                                      unsigned short stencil) {
    GLbitfield flags = 0;
    if (buffers & FBT_COLOUR) {
        flags |= GL_COLOR_BUFFER_BIT;
        // Writes masked off by the last pass must not mask the clear.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(colour.r, colour.g, colour.b, colour.a);
    }
    if (buffers & FBT_DEPTH) {
        flags |= GL_DEPTH_BUFFER_BIT;
        glDepthMask(GL_TRUE);
        glClearDepth(depth);
    }
    if (buffers & FBT_STENCIL) {
        flags |= GL_STENCIL_BUFFER_BIT;
        glStencilMask(0xFFFFFFFF);
        glClearStencil(stencil);
    }
    // The whole viewport is cleared, whatever the user scissor says.
    glScissor(mViewportRect[0], mViewportRect[1], mViewportRect[2], mViewportRect[3]);
    glClear(flags);
    applyScissor();
    if (buffers & FBT_COLOUR) glColorMask(mColourWrite[0], mColourWrite[1], mColourWrite[2], mColourWrite[3]);
    if (buffers & FBT_DEPTH) glDepthMask(mDepthWrite ? GL_TRUE : GL_FALSE);
    if (buffers & FBT_STENCIL) glStencilMask(mStencilWriteMask);
}

GLuint GLRenderSystem::glBufferIdOf(const HardwareVertexBuffer& vb, const char* source) const {
    // Buffers of this render system's manager need no run-time type check; others (from a
    // manager that is gone, or another kind) are checked.
    const GLHardwareVertexBuffer* glvb = vb.getManager() == mGLBufferManagerBase && mGLBufferManagerBase
                                             ? static_cast<const GLHardwareVertexBuffer*>(&vb)
                                             : dynamic_cast<const GLHardwareVertexBuffer*>(&vb);
    if (!glvb)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "GLRenderSystem::_render: a vertex buffer was not made by the GL buffer manager", source);
    return glvb->getGLBufferId();
}

void GLRenderSystem::_render(const RenderOperation& op) {
    const char* source = "GLRenderSystem::_render";
    if (!op.vertexData) ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "GLRenderSystem::_render: no vertex data", source);
    if (op.useIndexes && (!op.indexData || !op.indexData->indexBuffer))
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "GLRenderSystem::_render: the operation uses indexes but has no index buffer", source);
    const GLenum mode = GLMappings::primitiveType(op.operationType);
    RenderSystem::_render(op);

    const VertexDeclaration* decl = op.vertexData->vertexDeclaration;
    const VertexBufferBinding* binding = op.vertexData->vertexBufferBinding;
    uint32 wanted = 0;
    bool hasDiffuse = false;
    bool clientUnitMoved = false;
    // Elements of one buffer usually follow each other: look each source up once.
    int lastSource = -1;
    const HardwareVertexBuffer* vb = nullptr;
    for (const VertexElement& elem : decl->getElements()) {
        if (elem.getSource() != lastSource) {
            lastSource = elem.getSource();
            const auto& bindings = binding->getBindings();
            auto found = bindings.find(elem.getSource());
            vb = found == bindings.end() ? nullptr : found->second.get();
            if (!vb) continue;
            const GLuint id = glBufferIdOf(*vb, source);
            if (id != mBoundArrayBuffer) {
                glBindBuffer(GL_ARRAY_BUFFER, id);
                mBoundArrayBuffer = id;
            }
        }
        if (!vb) continue;
        const GLsizei stride = static_cast<GLsizei>(vb->getVertexSize());
        const void* ptr = bufferOffset(elem.getOffset() + op.vertexData->vertexStart * vb->getVertexSize());
        const GLMappings::ElementFormat fmt = GLMappings::vertexElement(elem.getType());
        switch (elem.getSemantic()) {
        case SEM_POSITION:
            glVertexPointer(fmt.components, fmt.type, stride, ptr);
            wanted |= ARRAY_VERTEX;
            break;
        case SEM_NORMAL:
            glNormalPointer(fmt.type, stride, ptr);
            wanted |= ARRAY_NORMAL;
            break;
        case SEM_DIFFUSE:
            glColorPointer(fmt.components, fmt.type, stride, ptr);
            wanted |= ARRAY_COLOUR;
            hasDiffuse = true;
            break;
        case SEM_SPECULAR:
            glSecondaryColorPointer(fmt.components == 4 ? 3 : fmt.components, fmt.type, stride, ptr);
            wanted |= ARRAY_SECONDARY;
            break;
        case SEM_TEXTURE_COORDINATES:
            // Every unit whose coordinate set is this element's index reads it.
            for (size_t unit = 0; unit < mFixedFunctionUnits; ++unit) {
                if (mTexCoordIndex[unit] != elem.getIndex()) continue;
                glClientActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
                clientUnitMoved = true;
                glTexCoordPointer(fmt.components, fmt.type, stride, ptr);
                wanted |= ARRAY_TEXCOORD0 << unit;
            }
            break;
        // Blend data, binormals and tangents feed GPU programs, which are not bound by this pipeline.
        case SEM_BLEND_WEIGHTS:
        case SEM_BLEND_INDICES:
        case SEM_BINORMAL:
        case SEM_TANGENT: break;
        }
    }

    const uint32 changed = wanted ^ mEnabledArrays;
    if (changed) {
        auto toggle = [&](uint32 bit, GLenum array) {
            if (!(changed & bit)) return;
            if (wanted & bit)
                glEnableClientState(array);
            else
                glDisableClientState(array);
        };
        toggle(ARRAY_VERTEX, GL_VERTEX_ARRAY);
        toggle(ARRAY_NORMAL, GL_NORMAL_ARRAY);
        toggle(ARRAY_COLOUR, GL_COLOR_ARRAY);
        toggle(ARRAY_SECONDARY, GL_SECONDARY_COLOR_ARRAY);
        for (size_t unit = 0; unit < mFixedFunctionUnits; ++unit) {
            const uint32 bit = ARRAY_TEXCOORD0 << unit;
            if (!(changed & bit)) continue;
            glClientActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
            clientUnitMoved = true;
            if (wanted & bit)
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            else
                glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        if (changed & ARRAY_SECONDARY) {
            // Without lighting the secondary colour is only added when asked for.
            if (wanted & ARRAY_SECONDARY)
                glEnable(GL_COLOR_SUM);
            else
                glDisable(GL_COLOR_SUM);
        }
        mEnabledArrays = wanted;
    }
    if (clientUnitMoved) glClientActiveTexture(GL_TEXTURE0);
    // A draw without colours is white (the current colour would otherwise be the last array's).
    if (!hasDiffuse && mColourArrayUsed) glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    mColourArrayUsed = hasDiffuse;

    GLenum indexType = GL_UNSIGNED_SHORT;
    const void* indexOffset = nullptr;
    GLsizei count = static_cast<GLsizei>(op.vertexData->vertexCount);
    if (op.useIndexes) {
        const HardwareIndexBuffer* ib = op.indexData->indexBuffer.get();
        const GLHardwareIndexBuffer* glib = ib->getManager() == mGLBufferManagerBase && mGLBufferManagerBase
                                                ? static_cast<const GLHardwareIndexBuffer*>(ib)
                                                : dynamic_cast<const GLHardwareIndexBuffer*>(ib);
        if (!glib)
            ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                        "GLRenderSystem::_render: the index buffer was not made by the GL buffer manager", source);
        const GLuint id = glib->getGLBufferId();
        if (id != mBoundElementBuffer) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, id);
            mBoundElementBuffer = id;
        }
        indexType = GLMappings::indexType(glib->getType());
        indexOffset = bufferOffset(op.indexData->indexStart * glib->getIndexSize());
        count = static_cast<GLsizei>(op.indexData->indexCount);
    }

    do {
        // Each further iteration may move the depth bias on.
        if (mDerivedDepthBias && mCurrentPassIterationNum > 0)
            applyDepthBias(mDerivedDepthBiasBase + mDerivedDepthBiasMultiplier * mCurrentPassIterationNum,
                           mDerivedDepthBiasSlopeScale);
        if (op.useIndexes)
            glDrawElements(mode, count, indexType, indexOffset);
        else
            glDrawArrays(mode, 0, count);
    } while (updatePassIterationRenderState());
    if (mDerivedDepthBias) applyDepthBias(mDepthBiasConstant, mDepthBiasSlope);
}

void GLRenderSystem::bindGpuProgramParameters(GpuProgramType, const GpuProgramParametersSharedPtr&, uint16) {}

void GLRenderSystem::bindGpuProgramPassIterationParameters(GpuProgramType) {}

} // namespace Zorv
