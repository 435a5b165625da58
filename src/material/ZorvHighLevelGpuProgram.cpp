#include "ZorvHighLevelGpuProgram.h"

#include "ZorvException.h"
#include "ZorvGpuProgramManager.h"
#include "ZorvLogManager.h"

namespace Zorv {

HighLevelGpuProgram::HighLevelGpuProgram(ResourceManager* creator, const String& name, ResourceHandle handle,
                                         const String& group, bool isManual, ManualResourceLoader* loader)
    : GpuProgram(creator, name, handle, group, isManual, loader) {}

HighLevelGpuProgram::~HighLevelGpuProgram() = default;

void HighLevelGpuProgram::loadImpl() {
    if (!isSupported()) return;
    loadHighLevel();
    if (mCompileError) return;
    try {
        createLowLevelImpl();
        if (!mAssemblerProgram.isNull() && mAssemblerProgram.get() != this) mAssemblerProgram->load();
    } catch (const Exception& e) {
        if (LogManager* lm = LogManager::getSingletonPtr())
            lm->logMessage("High-level program " + mName + " encountered an error " +
                           "during loading and is thus not supported.\n" + e.getDescription());
        mCompileError = true;
    }
}

void HighLevelGpuProgram::loadHighLevel() {
    if (mHighLevelLoaded) return;
    try {
        readSourceFile();
        loadFromSource();
        recreateDefaultParameters();
    } catch (const Exception& e) {
        if (LogManager* lm = LogManager::getSingletonPtr())
            lm->logMessage("High-level program " + mName + " encountered an error " +
                           "during loading and is thus not supported.\n" + e.getDescription());
        mCompileError = true;
    }
    mHighLevelLoaded = true;
}

void HighLevelGpuProgram::unloadImpl() {
    if (!mAssemblerProgram.isNull() && mAssemblerProgram.get() != this) {
        mAssemblerProgram->getCreator()->remove(mAssemblerProgram->getHandle());
    }
    mAssemblerProgram.setNull();
    unloadHighLevel();
    resetCompileError();
}

void HighLevelGpuProgram::unloadHighLevel() {
    if (!mHighLevelLoaded) return;
    unloadHighLevelImpl();
    // Built again on the next request.
    mConstantDefsBuilt = false;
    mHighLevelLoaded = false;
}

size_t HighLevelGpuProgram::calculateSize() const {
    return GpuProgram::calculateSize() + (mConstantDefs.isNull() ? 0 : mConstantDefs->map.size() * 64);
}

void HighLevelGpuProgram::createParameterMappingStructures(bool recreateIfExists) const {
    HighLevelGpuProgram* self = const_cast<HighLevelGpuProgram*>(this);
    if (recreateIfExists || self->mConstantDefs.isNull()) {
        self->mConstantDefs.setNull();
        self->mConstantDefs.bind(new GpuNamedConstants());
    }
}

const GpuNamedConstants& HighLevelGpuProgram::getConstantDefinitions() {
    if (!mConstantDefsBuilt) {
        buildConstantDefinitions();
        mConstantDefsBuilt = true;
    }
    return GpuProgram::getNamedConstants();
}

const GpuNamedConstants& HighLevelGpuProgram::getNamedConstants() const {
    if (!mConstantDefsBuilt) {
        buildConstantDefinitions();
        mConstantDefsBuilt = true;
    }
    return GpuProgram::getNamedConstants();
}

void HighLevelGpuProgram::populateParameterNames(GpuProgramParametersSharedPtr params) {
    getConstantDefinitions();
    if (!mConstantDefs.isNull()) params->_setNamedConstants(mConstantDefs);
}

GpuProgramParametersSharedPtr HighLevelGpuProgram::createParameters() {
    GpuProgramParametersSharedPtr params = GpuProgramManager::getSingleton().createParameters();
    // Names are only known once the source compiled.
    if (isSupported()) {
        if (!isLoading()) load(); // while loading, the caller is the load itself
        if (!mCompileError) populateParameterNames(params);
    }
    if (!mDefaultParams.isNull()) params->copyConstantsFrom(*mDefaultParams);
    return params;
}

} // namespace Zorv
