// Frames, viewports, clears and drawing: vertex input through one vertex array object per binding.
#include "ZorvGLRenderSystem.h"

#include <algorithm>
#include <cstdint>
#include <typeinfo>

#include "ZorvException.h"
#include "ZorvGLContext.h"
#include "ZorvGLFrameBufferTarget.h"
#include "ZorvGLHardwareIndexBuffer.h"
#include "ZorvGLHardwareVertexBuffer.h"
#include "ZorvGLMappings.h"
#include "ZorvGLSLLinkProgram.h"
#include "ZorvGLStateTracker.h"
#include "ZorvRenderOperation.h"
#include "ZorvRenderTarget.h"
#include "ZorvStringConverter.h"
#include "ZorvVertexIndexData.h"
#include "ZorvViewport.h"

namespace Zorv {

namespace {

/// GL takes offsets into the bound buffer object in place of pointers.
const void* bufferOffset(size_t offset) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)); }

} // namespace

void GLRenderSystem::_beginFrame() {
    if (!mActiveViewport)
        ZORV_EXCEPT(Exception::ERR_RENDERING_API, "Cannot begin frame - no viewport selected.",
                    "GLRenderSystem::_beginFrame");
    // Clears and draws stay inside the viewport.
    state().setEnabled(GLStateTracker::CAP_SCISSOR_TEST, true);
    applyScissor();
}

void GLRenderSystem::_endFrame() {
    if (!mContext) return;
    // The next frame may be on another target: start from the viewport's rectangle again.
    mUserScissor = false;
    applyScissor();
}

void GLRenderSystem::_setViewport(Viewport* vp) {
    if (!vp) {
        mActiveViewport = nullptr;
        return;
    }
    RenderTarget* target = vp->getTarget();
    // A window made or destroyed since moves the target drawn into: only the same viewport on
    // the same, still bound target needs nothing.
    if (vp == mActiveViewport && target == mActiveRenderTarget && !vp->_isUpdated()) return;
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
    state().viewport(x, y, w, h);
    applyScissor();
    vp->_clearUpdatedFlag();
}

void GLRenderSystem::clearFrameBuffer(unsigned int buffers, const ColourValue& colour, Real depth,
                                      unsigned short stencil) {
    GLStateTracker& state = this->state();
    // Writes masked off by the last pass must not mask the clear; the pass's masks come back.
    const unsigned colourMask = state.getColourMask();
    const bool depthMask = state.getDepthMask();
    const GLuint stencilMask = state.getStencilMask();
    GLbitfield flags = 0;
    if (buffers & FBT_COLOUR) {
        flags |= GL_COLOR_BUFFER_BIT;
        state.colourMask(true, true, true, true);
        glClearColor(colour.r, colour.g, colour.b, colour.a);
    }
    if (buffers & FBT_DEPTH) {
        flags |= GL_DEPTH_BUFFER_BIT;
        state.depthMask(true);
        glClearDepth(depth);
    }
    if (buffers & FBT_STENCIL) {
        flags |= GL_STENCIL_BUFFER_BIT;
        state.stencilMask(0xFFFFFFFF);
        glClearStencil(stencil);
    }
    // The whole viewport is cleared, whatever the user scissor says.
    state.scissor(mViewportRect[0], mViewportRect[1], mViewportRect[2], mViewportRect[3]);
    glClear(flags);
    applyScissor();
    state.colourMask(colourMask & 1, colourMask & 2, colourMask & 4, colourMask & 8);
    state.depthMask(depthMask);
    state.stencilMask(stencilMask);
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

void GLRenderSystem::setUpVertexArray(GLVertexArrayObject& vao, const VertexDeclaration& decl,
                                      const VertexBufferBinding& binding, bool withFixed) {
    GLStateTracker& state = this->state();
    const uint64 generation = mContext->getGeneration();
    if (vao.vao && vao.generation != generation) {
        // Made by a context that is gone: its name means nothing here.
        vao.vao = 0;
    }
    if (!vao.vao) {
        glGenVertexArrays(1, &vao.vao);
        vao.generation = generation;
    }
    state.bindVertexArray(vao.vao);

    // Start from nothing enabled: the object may have been set up for another declaration.
    for (GLint i = 0; i < mMaxVertexAttributes; ++i) glDisableVertexAttribArray(static_cast<GLuint>(i));
    if (withFixed || vao.withFixed) {
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
        for (size_t unit = 0; unit < mFixedFunctionUnits; ++unit) {
            state.clientActiveTexture(unit);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }
    vao.hasDiffuse = false;
    const auto& bindings = binding.getBindings();
    for (const VertexElement& elem : decl.getElements()) {
        auto found = bindings.find(elem.getSource());
        const HardwareVertexBuffer* vb = found == bindings.end() ? nullptr : found->second.get();
        if (!vb) continue;
        state.bindArrayBuffer(glBufferIdOf(*vb, "GLRenderSystem::_render"));
        const GLMappings::ElementFormat fmt = GLMappings::vertexElement(elem.getType());
        const GLsizei stride = static_cast<GLsizei>(vb->getVertexSize());
        const void* ptr = bufferOffset(elem.getOffset());
        const int slot = GLVertexAttributes::slotOf(elem.getSemantic(), elem.getIndex());
        if (slot >= 0 && slot < mMaxVertexAttributes) {
            glVertexAttribPointer(static_cast<GLuint>(slot), fmt.components, fmt.type, fmt.normalised, stride, ptr);
            glEnableVertexAttribArray(static_cast<GLuint>(slot));
        }
        if (elem.getSemantic() == SEM_DIFFUSE) vao.hasDiffuse = true;
        if (!withFixed) continue;
        switch (elem.getSemantic()) {
        case SEM_POSITION:
            glVertexPointer(fmt.components, fmt.type, stride, ptr);
            glEnableClientState(GL_VERTEX_ARRAY);
            break;
        case SEM_NORMAL:
            glNormalPointer(fmt.type, stride, ptr);
            glEnableClientState(GL_NORMAL_ARRAY);
            break;
        case SEM_DIFFUSE:
            glColorPointer(fmt.components, fmt.type, stride, ptr);
            glEnableClientState(GL_COLOR_ARRAY);
            break;
        case SEM_SPECULAR:
            glSecondaryColorPointer(fmt.components == 4 ? 3 : fmt.components, fmt.type, stride, ptr);
            glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
            break;
        case SEM_TEXTURE_COORDINATES:
            for (size_t unit = 0; unit < mFixedFunctionUnits; ++unit) {
                if (mTexCoordIndex[unit] != elem.getIndex()) continue;
                state.clientActiveTexture(unit);
                glTexCoordPointer(fmt.components, fmt.type, stride, ptr);
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            }
            break;
        case SEM_BLEND_WEIGHTS:
        case SEM_BLEND_INDICES:
        case SEM_BINORMAL:
        case SEM_TANGENT: break;
        }
    }
    vao.declarationVersion = decl.getVersion();
    vao.bindingVersion = binding.getVersion();
    vao.withFixed = withFixed;
    vao.texCoordSets = withFixed ? mTexCoordSets : 0;
}

void GLRenderSystem::deriveFixedArrays(const VertexDeclaration& decl, const VertexBufferBinding& binding,
                                       std::vector<GLFixedArray>& out) const {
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
        GLFixedArray::Kind kind = GLFixedArray::POSITION;
        switch (elem.getSemantic()) {
        case SEM_POSITION: kind = GLFixedArray::POSITION; break;
        case SEM_NORMAL: kind = GLFixedArray::NORMAL; break;
        case SEM_DIFFUSE: kind = GLFixedArray::DIFFUSE; break;
        case SEM_SPECULAR: kind = GLFixedArray::SPECULAR; break;
        case SEM_TEXTURE_COORDINATES: kind = GLFixedArray::TEXTURE_COORDINATES; break;
        // Only GPU programs read these (through the generic mapping).
        case SEM_BLEND_WEIGHTS:
        case SEM_BLEND_INDICES:
        case SEM_BINORMAL:
        case SEM_TANGENT: continue;
        }
        const GLMappings::ElementFormat fmt = GLMappings::vertexElement(elem.getType());
        GLFixedArray a;
        a.kind = kind;
        a.index = elem.getIndex();
        // GL's secondary colour has three components; a packed colour's alpha is left out.
        a.components = kind == GLFixedArray::SPECULAR && fmt.components == 4 ? 3 : fmt.components;
        a.type = fmt.type;
        a.stride = static_cast<GLsizei>(vb->getVertexSize());
        a.buffer = id;
        a.offset = elem.getOffset();
        out.push_back(a);
    }
}

namespace {

// Bits of GLRenderSystem::mEnabledArrays.
enum ArrayBit : uint32 {
    ARRAY_VERTEX = 1u << 0,
    ARRAY_NORMAL = 1u << 1,
    ARRAY_COLOUR = 1u << 2,
    ARRAY_SECONDARY = 1u << 3,
    ARRAY_TEXCOORD0 = 1u << 4 // one bit per unit from here
};

} // namespace

bool GLRenderSystem::setFixedArrays(const VertexDeclaration& decl, const VertexBufferBinding& binding,
                                    const GLVertexBufferBinding* glBinding) {
    GLStateTracker& state = this->state();
    // Released with the context (shutdown), so a name here is always this context's.
    if (!mFixedVertexArray.vao) {
        glGenVertexArrays(1, &mFixedVertexArray.vao);
        mFixedVertexArray.generation = mContext->getGeneration();
        mEnabledArrays = 0;
        mFixedArraysDeclaration = mFixedArraysBinding = mFixedArraysTexCoords = 0;
    }
    state.bindVertexArray(mFixedVertexArray.vao);

    // The arrays the binding kept from the last draw of the same declaration over it, or
    // derived again when either changed since (or the binding keeps none).
    const GLFixedArray* arrays = nullptr;
    size_t arrayCount = 0;
    GLFixedArrayList* cache = glBinding ? &glBinding->_getFixedArrays() : nullptr;
    if (cache && cache->isCurrentFor(decl, binding)) {
        // Specified from this very data last time, with the same coordinate sets: nothing to do.
        if (mFixedArraysDeclaration == decl.getVersion() && mFixedArraysBinding == binding.getVersion() &&
            mFixedArraysTexCoords == mTexCoordIndexVersion)
            return (mEnabledArrays & ARRAY_COLOUR) != 0;
        arrays = cache->arrays;
        arrayCount = cache->count;
    } else {
        deriveFixedArrays(decl, binding, mDerivedArrays);
        arrays = mDerivedArrays.data();
        arrayCount = mDerivedArrays.size();
        if (cache) {
            if (arrayCount <= GLFixedArrayList::kCapacity) {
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
    for (size_t i = 0; i < arrayCount; ++i) {
        const GLFixedArray& a = arrays[i];
        state.bindArrayBuffer(a.buffer);
        const void* ptr = bufferOffset(a.offset);
        switch (a.kind) {
        case GLFixedArray::POSITION:
            glVertexPointer(a.components, a.type, a.stride, ptr);
            wanted |= ARRAY_VERTEX;
            break;
        case GLFixedArray::NORMAL:
            glNormalPointer(a.type, a.stride, ptr);
            wanted |= ARRAY_NORMAL;
            break;
        case GLFixedArray::DIFFUSE:
            glColorPointer(a.components, a.type, a.stride, ptr);
            wanted |= ARRAY_COLOUR;
            break;
        case GLFixedArray::SPECULAR:
            glSecondaryColorPointer(a.components, a.type, a.stride, ptr);
            wanted |= ARRAY_SECONDARY;
            break;
        case GLFixedArray::TEXTURE_COORDINATES:
            // Every unit whose coordinate set is this element's index reads it.
            for (size_t unit = 0; unit < mFixedFunctionUnits; ++unit) {
                if (mTexCoordIndex[unit] != a.index) continue;
                state.clientActiveTexture(unit);
                glTexCoordPointer(a.components, a.type, a.stride, ptr);
                wanted |= ARRAY_TEXCOORD0 << unit;
            }
            break;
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
            state.clientActiveTexture(unit);
            if (wanted & bit)
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            else
                glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        // Without lighting the secondary colour is only added when asked for.
        if (changed & ARRAY_SECONDARY)
            state.setEnabled(GLStateTracker::CAP_COLOR_SUM, (wanted & ARRAY_SECONDARY) != 0);
        mEnabledArrays = wanted;
    }
    const bool remembered = cache && cache->isCurrentFor(decl, binding);
    mFixedArraysDeclaration = remembered ? decl.getVersion() : 0;
    mFixedArraysBinding = remembered ? binding.getVersion() : 0;
    mFixedArraysTexCoords = remembered ? mTexCoordIndexVersion : 0;
    return (wanted & ARRAY_COLOUR) != 0;
}

void GLRenderSystem::_render(const RenderOperation& op) {
    const char* source = "GLRenderSystem::_render";
    if (!mContext) ZORV_EXCEPT(Exception::ERR_INVALID_STATE, "GLRenderSystem::_render: not initialised", source);
    if (!op.vertexData) ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "GLRenderSystem::_render: no vertex data", source);
    if (op.useIndexes && (!op.indexData || !op.indexData->indexBuffer))
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "GLRenderSystem::_render: the operation uses indexes but has no index buffer", source);
    if (mModelViewDirty) loadModelView();
    const VertexData& vd = *op.vertexData;
    const VertexDeclaration& decl = *vd.vertexDeclaration;
    const VertexBufferBinding& binding = *vd.vertexBufferBinding;
    const GLenum mode = GLMappings::primitiveType(op.operationType);
    RenderSystem::_render(op);

    GLStateTracker& state = this->state();
    const GLVertexBufferBinding* glBinding = typeid(binding) == typeid(GLVertexBufferBinding)
                                                 ? static_cast<const GLVertexBufferBinding*>(&binding)
                                                 : nullptr;
    // The GLSL shaders bound since the last draw, linked together.
    if (mLinkPrograms) mLinkPrograms->applyToState(state, mContext->getGeneration());
    // A program in use reads generic attributes; the fixed-function pipeline its own arrays.
    const GLuint program = state.getProgram();
    const bool glsl = program != 0 && program != GLStateTracker::kUnknown;
    // An ARB vertex program reads generic attributes and the fixed-function arrays alike, and so do
    // GLSL programs of the compatibility profile through gl_Normal, gl_MultiTexCoord0 and the like:
    // both are fed (once per vertex array object, not per draw).
    const bool arb = !glsl && state.isProgramARBEnabled(GL_VERTEX_PROGRAM_ARB);
    bool hasDiffuse = false;
    if (glsl || arb) {
        // The binding's own vertex array object while its declaration and buffers are unchanged;
        // bindings of other managers share one set up at every draw.
        GLVertexArrayObject* vao = glBinding ? &glBinding->_getVertexArray() : &mScratchVertexArray;
        if (glBinding && vao->isCurrentFor(decl, binding, mContext->getGeneration(), true, mTexCoordSets))
            state.bindVertexArray(vao->vao);
        else
            setUpVertexArray(*vao, decl, binding, true);
        hasDiffuse = vao->hasDiffuse;
    } else {
        hasDiffuse = setFixedArrays(decl, binding, glBinding);
    }
    // A draw without colours is white (the current colour is undefined after a colour array).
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
        state.bindElementBuffer(glib->getGLBufferId());
        indexType = GLMappings::indexType(glib->getType());
        indexOffset = bufferOffset(op.indexData->indexStart * glib->getIndexSize());
        count = static_cast<GLsizei>(op.indexData->indexCount);
    }
    // The vertex start moves the first vertex read (indices count from it), so the arrays
    // serve every start.
    const GLint first = static_cast<GLint>(vd.vertexStart);

    do {
        // Each further iteration may move the depth bias on.
        if (mDerivedDepthBias && mCurrentPassIterationNum > 0)
            applyDepthBias(mDerivedDepthBiasBase + mDerivedDepthBiasMultiplier * mCurrentPassIterationNum,
                           mDerivedDepthBiasSlopeScale);
        if (!op.useIndexes)
            glDrawArrays(mode, first, count);
        else if (first == 0)
            glDrawElements(mode, count, indexType, indexOffset);
        else
            glDrawElementsBaseVertex(mode, count, indexType, indexOffset, first);
    } while (updatePassIterationRenderState());
    if (mDerivedDepthBias) applyDepthBias(mDepthBiasConstant, mDepthBiasSlope);
}

} // namespace Zorv
