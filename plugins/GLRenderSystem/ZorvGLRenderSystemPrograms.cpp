// GPU programs on the GL render system: ARB assembler programs bound per target, GLSL shaders
// linked per combination by the link program cache, parameters sent to whichever is bound.
#include "ZorvGLRenderSystem.h"

#include "ZorvGLContext.h"
#include "ZorvGLGpuProgram.h"
#include "ZorvGLSLLinkProgram.h"
#include "ZorvGLSLProgram.h"
#include "ZorvGLStateTracker.h"
#include "ZorvHighLevelGpuProgramManager.h"

namespace Zorv {

void GLRenderSystem::initialisePrograms() {
    // Another render system's manager may still be there (it is made by whoever starts first).
    if (!GpuProgramManager::getSingletonPtr()) mGpuProgramManager = new GLGpuProgramManager();
    mLinkPrograms = new GLSLLinkProgramManager();
    mGLSLFactory = new GLSLProgramFactory();
    if (HighLevelGpuProgramManager* hl = HighLevelGpuProgramManager::getSingletonPtr()) hl->addFactory(mGLSLFactory);
}

void GLRenderSystem::shutdownPrograms() {
    for (GLArbGpuProgram*& p : mArbPrograms) p = nullptr;
    if (HighLevelGpuProgramManager* hl = HighLevelGpuProgramManager::getSingletonPtr()) {
        // Shaders go now, while the context lives; programs held elsewhere stay as empty shells.
        HighLevelGpuProgramManager::ResourceMapIterator it = hl->getResourceIterator();
        while (it.hasMoreElements()) {
            ResourcePtr r = it.getNext();
            if (GLSLProgram* p = dynamic_cast<GLSLProgram*>(r.get())) p->unload();
        }
        if (mGLSLFactory) hl->removeFactory(mGLSLFactory);
    }
    delete mLinkPrograms;
    mLinkPrograms = nullptr;
    delete mGLSLFactory;
    mGLSLFactory = nullptr;
    delete mGpuProgramManager;
    mGpuProgramManager = nullptr;
}

void GLRenderSystem::bindGpuProgram(GpuProgram* prg) {
    if (!prg || !mContext) return;
    const GpuProgramType type = prg->getType();
    if (GLSLProgram* glsl = dynamic_cast<GLSLProgram*>(prg)) {
        // An ARB program of the same stage makes way.
        if (mArbPrograms[type]) {
            mArbPrograms[type]->unbind(state());
            mArbPrograms[type] = nullptr;
        }
        if (mLinkPrograms) mLinkPrograms->setActiveShader(type, glsl);
    } else if (GLArbGpuProgram* arb = dynamic_cast<GLArbGpuProgram*>(prg)) {
        if (mLinkPrograms) mLinkPrograms->setActiveShader(type, nullptr);
        if (mArbPrograms[type] != arb) {
            arb->bind(state());
            mArbPrograms[type] = arb;
        }
    }
    RenderSystem::bindGpuProgram(prg);
}

void GLRenderSystem::unbindGpuProgram(GpuProgramType gptype) {
    if (mContext) {
        if (mArbPrograms[gptype]) {
            mArbPrograms[gptype]->unbind(state());
            mArbPrograms[gptype] = nullptr;
        }
        if (mLinkPrograms) mLinkPrograms->setActiveShader(gptype, nullptr);
    }
    RenderSystem::unbindGpuProgram(gptype);
}

void GLRenderSystem::bindGpuProgramParameters(GpuProgramType gptype, const GpuProgramParametersSharedPtr& params,
                                              uint16 variabilityMask) {
    RenderSystem::bindGpuProgramParameters(gptype, params, variabilityMask);
    if (params.isNull() || !mContext) return;
    params->_copySharedParams();
    if (mArbPrograms[gptype]) {
        mArbPrograms[gptype]->bindParameters(*params, variabilityMask);
        return;
    }
    if (!mLinkPrograms || !mLinkPrograms->getActiveShader(gptype)) return;
    // Uniforms belong to the program object: it must be current to receive them.
    mLinkPrograms->applyToState(state(), mContext->getGeneration());
    if (GLSLLinkProgram* link = mLinkPrograms->getActiveLinkProgram(mContext->getGeneration())) {
        state().useProgram(link->getProgram());
        link->updateUniforms(*params, variabilityMask, gptype);
    }
}

void GLRenderSystem::bindGpuProgramPassIterationParameters(GpuProgramType gptype) {
    if (!mContext) return;
    const GpuProgramParametersSharedPtr* active = gptype == GPT_VERTEX_PROGRAM     ? &mActiveVertexGpuProgramParameters
                                                  : gptype == GPT_FRAGMENT_PROGRAM ? &mActiveFragmentGpuProgramParameters
                                                                                    : &mActiveGeometryGpuProgramParameters;
    if (active->isNull()) return;
    if (mArbPrograms[gptype]) {
        mArbPrograms[gptype]->bindPassIterationParameter(**active);
        return;
    }
    if (!mLinkPrograms) return;
    if (GLSLLinkProgram* link = mLinkPrograms->getActiveLinkProgram(mContext->getGeneration())) {
        state().useProgram(link->getProgram());
        link->updatePassIterationUniform(**active, gptype);
    }
}

} // namespace Zorv
