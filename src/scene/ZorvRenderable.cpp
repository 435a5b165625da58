/*
 * Supplies a renderable's default answers, such as one world transform and no shadow casting, and
 * keeps its own data: custom parameters by index, which can be written into shader constants, and
 * one owned block of render system data.
 */
#include "ZorvRenderable.h"

#include "ZorvException.h"
#include "ZorvMaterial.h"

namespace Zorv {

Renderable::RenderSystemData::~RenderSystemData() = default;
Renderable::Visitor::~Visitor() = default;

Renderable::Renderable() = default;

Renderable::~Renderable() { delete mRenderSystemData; }

Technique* Renderable::getTechnique() const {
    // The material chooses: its best technique for LOD 0 and this renderable.
    const MaterialPtr& material = getMaterial();
    return material.isNull() ? nullptr : material->getBestTechnique(0, this);
}

bool Renderable::preRender(SceneManager*, RenderSystem*) { return true; }

void Renderable::postRender(SceneManager*, RenderSystem*) {}

unsigned short Renderable::getNumWorldTransforms() const { return 1; }

bool Renderable::getCastsShadows() const { return false; }

// Adds the parameter or overwrites the value already at this index.
void Renderable::setCustomParameter(size_t index, const Vector4& value) { mCustomParameters[index] = value; }

bool Renderable::hasCustomParameter(size_t index) const { return mCustomParameters.count(index) != 0; }

const Vector4& Renderable::getCustomParameter(size_t index) const {
    CustomParameterMap::const_iterator i = mCustomParameters.find(index);
    if (i == mCustomParameters.end())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Parameter at the given index was not found.",
                    "Renderable::getCustomParameter");
    return i->second;
}

// The entry's data field is the parameter index. If nothing is set there, the constant is left
// unwritten, whereas getCustomParameter() throws.
void Renderable::_updateCustomGpuParameter(const GpuProgramParameters::AutoConstantEntry& constantEntry,
                                           GpuProgramParameters* params) const {
    CustomParameterMap::const_iterator i = mCustomParameters.find(constantEntry.data);
    if (i != mCustomParameters.end()) params->_writeRawConstant(constantEntry.physicalIndex, i->second, constantEntry.elementCount);
}

// Takes ownership of val and deletes the old block, so val must come from new. Passing the current
// pointer again deletes nothing; passing null frees the block.
void Renderable::setRenderSystemData(RenderSystemData* val) const {
    if (val != mRenderSystemData) delete mRenderSystemData;
    mRenderSystemData = val;
}

} // namespace Zorv
