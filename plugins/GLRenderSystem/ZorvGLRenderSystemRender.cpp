// Frames, viewports, clears and drawing: vertex elements bound as fixed-function arrays.
#include "ZorvGLRenderSystem.h"

#include <algorithm>
#include <cstdint>
#include <typeinfo>

#include "ZorvException.h"
#include "ZorvGLHardwareIndexBuffer.h"
#include "ZorvGLHardwareVertexBuffer.h"
#include "ZorvGLMappings.h"
#include "ZorvGLRenderWindow.h"
#include "ZorvGLStateCache.h"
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

/**
 * Starts fetching what a draw reads of its vertex data: its first 32 bytes (which may straddle
 * two lines), the declaration's first line and the binding's first three (its type, versions
 * and first arrays). Any address may be 0, or of an object gone: prefetches never fault, and
 * bytes past a smaller object are harmless.
 */
void prefetchDraw(uintptr_t vertexData, uintptr_t declaration, uintptr_t binding) {
    auto fetch = [](uintptr_t address) { __builtin_prefetch(reinterpret_cast<const void*>(address)); };
    if (vertexData) {
        fetch(vertexData);
        fetch(vertexData + 32);
    }
    if (declaration) fetch(declaration);
    if (binding)
        for (uintptr_t line = 0; line < 3; ++line) fetch(binding + 64 * line);
}

uintptr_t addressOf(const void* p) { return reinterpret_cast<uintptr_t>(p); }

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
        mState.colourMask(true, true, true, true);
        glClearColor(colour.r, colour.g, colour.b, colour.a);
    }
    if (buffers & FBT_DEPTH) {
        flags |= GL_DEPTH_BUFFER_BIT;
        mState.depthMask(true);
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
    if (buffers & FBT_COLOUR) mState.colourMask(mColourWrite[0], mColourWrite[1], mColourWrite[2], mColourWrite[3]);
    if (buffers & FBT_DEPTH) mState.depthMask(mDepthWrite);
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

void GLRenderSystem::deriveVertexArrays(const VertexDeclaration& decl, const VertexBufferBinding& binding,
                                        std::vector<GLVertexArray>& out) const {
    out.clear();
    const auto& bindings = binding.getBindings();
    // Elements of one buffer usually follow each other: look each source up once.
    int lastSource = -1;
    const HardwareVertexBuffer* vb = nullptr;
    GLuint id = 0;
    for (const VertexElement& elem : decl.getElements()) {
        if (elem.getSource() != lastSource) {
            lastSource = elem.getSource();
            auto found = bindings.find(elem.getSource());
            vb = found == bindings.end() ? nullptr : found->second.get();
            if (vb) id = glBufferIdOf(*vb, "GLRenderSystem::_render");
        }
        if (!vb) continue;
        GLVertexArray::Kind kind = GLVertexArray::POSITION;
        switch (elem.getSemantic()) {
        case SEM_POSITION: kind = GLVertexArray::POSITION; break;
        case SEM_NORMAL: kind = GLVertexArray::NORMAL; break;
        case SEM_DIFFUSE: kind = GLVertexArray::DIFFUSE; break;
        case SEM_SPECULAR: kind = GLVertexArray::SPECULAR; break;
        case SEM_TEXTURE_COORDINATES: kind = GLVertexArray::TEXTURE_COORDINATES; break;
        // Blend data, binormals and tangents feed GPU programs, which are not bound by this pipeline.
        case SEM_BLEND_WEIGHTS:
        case SEM_BLEND_INDICES:
        case SEM_BINORMAL:
        case SEM_TANGENT: continue;
        }
        const GLMappings::ElementFormat fmt = GLMappings::vertexElement(elem.getType());
        GLVertexArray a;
        a.kind = kind;
        a.index = elem.getIndex();
        // GL's secondary colour has three components; a packed colour's alpha is left out.
        a.components = kind == GLVertexArray::SPECULAR && fmt.components == 4 ? 3 : fmt.components;
        a.type = fmt.type;
        a.stride = static_cast<GLsizei>(vb->getVertexSize());
        a.buffer = id;
        a.offset = elem.getOffset();
        out.push_back(a);
    }
}

void GLRenderSystem::_render(const RenderOperation& op) {
    const char* source = "GLRenderSystem::_render";
    if (!op.vertexData) ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "GLRenderSystem::_render: no vertex data", source);
    if (op.useIndexes && (!op.indexData || !op.indexData->indexBuffer))
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "GLRenderSystem::_render: the operation uses indexes but has no index buffer", source);
    // The matrix does not depend on the vertex data: loading it first gives the vertex data
    // (prefetched by the last draw) time to arrive from memory.
    if (mModelViewDirty) loadModelView();
    const VertexData& vd = *op.vertexData;
    const VertexDeclaration& decl = *vd.vertexDeclaration;
    const VertexBufferBinding& binding = *vd.vertexBufferBinding;
    // Each draw is usually of other vertex data than the last, somewhere else in memory: fetch
    // the declaration and the binding together (in case the last draw did not foresee them),
    // while the bookkeeping runs.
    prefetchDraw(0, addressOf(&decl), addressOf(&binding));
    const GLVertexBufferBinding* glBinding = typeid(binding) == typeid(GLVertexBufferBinding)
                                                 ? static_cast<const GLVertexBufferBinding*>(&binding)
                                                 : nullptr;
    if (const GLVertexBufferBinding* last = GLVertexBufferBinding::_getLastDrawn()) {
        GLVertexBufferBinding::NextDraw& after = last->_getNextDraw();
        if (after.vertexData != addressOf(&vd) || after.binding != addressOf(&binding))
            after = {addressOf(&vd), addressOf(&decl), addressOf(&binding)};
    }
    GLVertexBufferBinding::_setLastDrawn(glBinding);
    const GLenum mode = GLMappings::primitiveType(op.operationType);
    RenderSystem::_render(op);

    // The arrays the binding kept from the last draw of the same declaration over it, or
    // derived again when either changed since (or the binding keeps none).
    const GLVertexArray* arrays = nullptr;
    size_t arrayCount = 0;
    GLVertexArrayList* cache = glBinding ? &glBinding->_getArrayCache() : nullptr;
    if (cache && cache->isCurrentFor(decl, binding)) {
        arrays = cache->arrays;
        arrayCount = cache->count;
    } else {
        deriveVertexArrays(decl, binding, mDerivedArrays);
        arrays = mDerivedArrays.data();
        arrayCount = mDerivedArrays.size();
        if (cache) {
            if (arrayCount <= GLVertexArrayList::kCapacity) {
                std::copy(mDerivedArrays.begin(), mDerivedArrays.end(), cache->arrays);
                cache->count = arrayCount;
                cache->declarationVersion = decl.getVersion();
                cache->bindingVersion = binding.getVersion();
            } else {
                cache->declarationVersion = cache->bindingVersion = 0;
            }
        }
    }

    uint32 wanted = 0;
    bool clientUnitMoved = false;
    for (size_t i = 0; i < arrayCount; ++i) {
        const GLVertexArray& a = arrays[i];
        mState.bindArrayBuffer(a.buffer);
        const void* ptr = bufferOffset(a.offset + vd.vertexStart * static_cast<size_t>(a.stride));
        switch (a.kind) {
        case GLVertexArray::POSITION:
            glVertexPointer(a.components, a.type, a.stride, ptr);
            wanted |= ARRAY_VERTEX;
            break;
        case GLVertexArray::NORMAL:
            glNormalPointer(a.type, a.stride, ptr);
            wanted |= ARRAY_NORMAL;
            break;
        case GLVertexArray::DIFFUSE:
            glColorPointer(a.components, a.type, a.stride, ptr);
            wanted |= ARRAY_COLOUR;
            break;
        case GLVertexArray::SPECULAR:
            glSecondaryColorPointer(a.components, a.type, a.stride, ptr);
            wanted |= ARRAY_SECONDARY;
            break;
        case GLVertexArray::TEXTURE_COORDINATES:
            // Every unit whose coordinate set is this element's index reads it.
            for (size_t unit = 0; unit < mFixedFunctionUnits; ++unit) {
                if (mTexCoordIndex[unit] != a.index) continue;
                glClientActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
                clientUnitMoved = true;
                glTexCoordPointer(a.components, a.type, a.stride, ptr);
                wanted |= ARRAY_TEXCOORD0 << unit;
            }
            break;
        }
    }
    const bool hasDiffuse = (wanted & ARRAY_COLOUR) != 0;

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
        // Without lighting the secondary colour is only added when asked for.
        if (changed & ARRAY_SECONDARY)
            mState.setEnabled(GLStateCache::CAP_COLOR_SUM, (wanted & ARRAY_SECONDARY) != 0);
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
        mState.bindElementBuffer(glib->getGLBufferId());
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
    // What came after this draw last time comes next, most likely: start fetching its vertex
    // data, declaration and binding, which would otherwise be read one after the other.
    if (glBinding) {
        const GLVertexBufferBinding::NextDraw& next = glBinding->_getNextDraw();
        prefetchDraw(next.vertexData, next.declaration, next.binding);
    }
}

void GLRenderSystem::bindGpuProgramParameters(GpuProgramType, const GpuProgramParametersSharedPtr&, uint16) {}

void GLRenderSystem::bindGpuProgramPassIterationParameters(GpuProgramType) {}

} // namespace Zorv
