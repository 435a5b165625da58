/*
 * The factory owns the affectors in mAffectors: destroyAffector deletes one only if it is listed,
 * and the destructor deletes those still left.
 */
#include "ZorvParticleAffector.h"

#include <algorithm>

namespace Zorv {

ParticleAffector::~ParticleAffector() {}

ParticleAffectorFactory::~ParticleAffectorFactory() {
    for (ParticleAffector* a : mAffectors) delete a;
    mAffectors.clear();
}

void ParticleAffectorFactory::destroyAffector(ParticleAffector* a) {
    auto it = std::find(mAffectors.begin(), mAffectors.end(), a);
    if (it == mAffectors.end()) return;
    mAffectors.erase(it);
    delete a;
}

} // namespace Zorv
