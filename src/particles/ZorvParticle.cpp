/*
 * Changing a particle's own size, or giving it a nonzero rotation, is passed on to its parent
 * system if it has one.
 */
#include "ZorvParticle.h"

#include "ZorvParticleSystem.h"

namespace Zorv {

void Particle::setDimensions(Real width, Real height) {
    mOwnDimensions = true;
    mWidth = width;
    mHeight = height;
    if (mParentSystem) mParentSystem->_notifyParticleResized();
}

void Particle::setRotation(const Radian& rad) {
    mRotation = rad;
    if (mRotation != Radian(0) && mParentSystem) mParentSystem->_notifyParticleRotated();
}

} // namespace Zorv
