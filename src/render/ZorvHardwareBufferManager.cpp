#include "ZorvHardwareBufferManager.h"

namespace Zorv {

template <> HardwareBufferManager* Singleton<HardwareBufferManager>::msSingleton = nullptr;
HardwareBufferManager& HardwareBufferManager::getSingleton() { return Singleton<HardwareBufferManager>::getSingleton(); }
HardwareBufferManager* HardwareBufferManager::getSingletonPtr() { return msSingleton; }

HardwareBufferManager::HardwareBufferManager() = default;
HardwareBufferManager::~HardwareBufferManager() = default;

void HardwareBufferManager::_releaseBufferCopies(bool) {
    // No temporary copies can be lent yet, so there is nothing to take back.
}

} // namespace Zorv
