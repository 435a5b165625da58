#include "ZorvSceneManager.h"

#include <algorithm>

#include "ZorvLight.h"
#include "ZorvSceneNode.h"
#include "ZorvViewport.h"

namespace Zorv {

namespace {
/// Nearest first; directional lights (distance 0) lead in their list order.
bool lightLess(const Light* a, const Light* b) { return a->tempSquareDist < b->tempSquareDist; }

/// Stable; light lists are short, and insertion sorting them avoids the merge sort's scratch buffer.
void stableSortByDistance(LightList::iterator first, LightList::iterator last) {
    if (last - first > 32) {
        std::stable_sort(first, last, lightLess);
        return;
    }
    for (LightList::iterator i = first; i != last; ++i) {
        Light* l = *i;
        LightList::iterator j = i;
        for (; j != first && lightLess(l, *(j - 1)); --j) *j = *(j - 1);
        *j = l;
    }
}
} // namespace

const LightList& SceneManager::_getLightsAffectingFrustum() const { return mLightsAffectingFrustum; }

void SceneManager::_setLightsAffectingFrustum(const LightList& lights) {
    mLightsAffectingFrustum = lights;
    _notifyLightsDirty();
}

void SceneManager::_populateLightList(const Vector3& position, Real radius, LightList& destList, uint32 lightMask) {
    const LightList& candidates = mLightsAffectingFrustum;
    destList.clear();
    destList.reserve(candidates.size());
    // The sort below invalidates the hash anyway, so appending need not extend it.
    destList.dirtyHash();

    for (Light* lt : candidates) {
        if (!(lt->getLightMask() & lightMask)) continue;
        lt->_calcTempSquareDist(position);
        if (lt->getType() == Light::LT_DIRECTIONAL) {
            destList.push_back(lt);
        } else {
            Real range = lt->getAttenuationRange() + radius;
            if (range * range >= lt->tempSquareDist) destList.push_back(lt);
        }
    }

    // Texture shadows hand their textures to the first lights of the frustum list in order, so
    // those keep their place and only the rest is sorted by distance.
    LightList::iterator start = destList.begin();
    if (isShadowTechniqueTextureBased()) {
        size_t fixed = std::min(getShadowTextureCount(), destList.size());
        start += static_cast<LightList::difference_type>(fixed);
    }
    stableSortByDistance(start, destList.end());

    destList.dirtyHash();
    for (size_t i = 0; i < destList.size(); ++i) destList[i]->_notifyIndexInFrame(i);
}

void SceneManager::_populateLightList(const SceneNode* sn, Real radius, LightList& destList, uint32 lightMask) {
    _populateLightList(sn->_getDerivedPosition(), radius, destList, lightMask);
}

void SceneManager::setShadowFarDistance(Real distance) {
    mDefaultShadowFarDist = distance;
    mDefaultShadowFarDistSquared = distance * distance;
}

uint32 SceneManager::_getCombinedVisibilityMask() const {
    return mCurrentViewport ? (mVisibilityMask & mCurrentViewport->getVisibilityMask()) : mVisibilityMask;
}

} // namespace Zorv
