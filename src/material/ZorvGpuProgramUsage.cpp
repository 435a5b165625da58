#include "ZorvGpuProgramUsage.h"

#include "ZorvException.h"
#include "ZorvGpuProgramManager.h"

namespace Zorv {

GpuProgramUsage::GpuProgramUsage(GpuProgramType gptype, Pass* parent) : mType(gptype), mParent(parent) {}

GpuProgramUsage::GpuProgramUsage(const GpuProgramUsage& rhs, Pass* newparent)
    : mType(rhs.mType), mParent(newparent), mProgram(rhs.mProgram), mRecreateParams(rhs.mRecreateParams) {
    if (!rhs.mParameters.isNull()) mParameters.bind(new GpuProgramParameters(*rhs.mParameters));
    if (!mProgram.isNull()) mProgram->addListener(this);
}

GpuProgramUsage::~GpuProgramUsage() {
    if (!mProgram.isNull()) mProgram->removeListener(this);
}

String GpuProgramUsage::slotName(GpuProgramType t) {
    switch (t) {
    case GPT_VERTEX_PROGRAM:
        return "vertex";
    case GPT_GEOMETRY_PROGRAM:
        return "geometry";
    case GPT_FRAGMENT_PROGRAM:
        return "fragment";
    }
    return "fragment";
}

void GpuProgramUsage::setProgramName(const String& name, bool resetParams) {
    if (!mProgram.isNull()) {
        mProgram->removeListener(this);
        mRecreateParams = true;
    }
    GpuProgramManager* mgr = GpuProgramManager::getSingletonPtr();
    GpuProgramPtr found = mgr ? mgr->getByName(name, true).staticCast<GpuProgram>() : GpuProgramPtr();
    if (found.isNull()) {
        mProgram.setNull();
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND,
                    "Unable to locate " + slotName(mType) + " program called " + name + ".",
                    "GpuProgramUsage::setProgramName");
    }
    mProgram = found;
    if (resetParams || mParameters.isNull() || mRecreateParams) recreateParameters();
    mProgram->addListener(this);
}

void GpuProgramUsage::setProgram(GpuProgramPtr& prog) {
    if (!mProgram.isNull()) mProgram->removeListener(this);
    mProgram = prog;
    mParameters.setNull();
    if (!mProgram.isNull()) {
        recreateParameters();
        mProgram->addListener(this);
    }
}

const String& GpuProgramUsage::getProgramName() const {
    static const String none;
    return mProgram.isNull() ? none : mProgram->getName();
}

void GpuProgramUsage::setParameters(GpuProgramParametersSharedPtr params) { mParameters = params; }

GpuProgramParametersSharedPtr GpuProgramUsage::getParameters() {
    if (mParameters.isNull()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "You must specify a program before you can retrieve parameters.",
                    "GpuProgramUsage::getParameters");
    }
    return mParameters;
}

void GpuProgramUsage::_load() {
    if (mProgram.isNull()) return;
    if (!mProgram->isLoaded()) mProgram->load();
    if (mProgram->getType() != mType) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    mProgram->getName() + "is a " + slotName(mProgram->getType()) +
                        " program, but you are assigning it to a " + slotName(mType) +
                        " program slot. This is invalid.",
                    "GpuProgramUsage::setProgramName");
    }
}

void GpuProgramUsage::_unload() {}

void GpuProgramUsage::recreateParameters() {
    GpuProgramParametersSharedPtr saved = mParameters;
    mParameters = mProgram->createParameters();
    if (!saved.isNull()) mParameters->copyMatchingNamedConstantsFrom(*saved);
    mRecreateParams = false;
}

void GpuProgramUsage::unloadingComplete(Resource*) { mRecreateParams = true; }

void GpuProgramUsage::loadingComplete(Resource*) {
    if (mRecreateParams) recreateParameters();
}

} // namespace Zorv
