/**
 * @file ZorvHardwareBufferManager.h
 * @brief Creates vertex and index buffers and lends temporary copies of them.
 */
#ifndef ZORV_HARDWAREBUFFERMANAGER_H
#define ZORV_HARDWAREBUFFERMANAGER_H

#include "ZorvSingleton.h"
#include "ZorvPrerequisites.h"

namespace Zorv {

/**
 * @brief The render system's buffer factory; `Root` asks it at the end of every frame to take
 * back the temporary buffer copies lent out during the frame.
 */
class ZORV_EXPORT HardwareBufferManager : public Singleton<HardwareBufferManager> {
public:
    HardwareBufferManager();
    virtual ~HardwareBufferManager();

    /**
     * @brief Takes back the temporary copies whose licences expired this frame.
     * @param forceFreeUnused also free copies that are not in use at all.
     */
    virtual void _releaseBufferCopies(bool forceFreeUnused = false);

    static HardwareBufferManager& getSingleton();
    static HardwareBufferManager* getSingletonPtr();
};

template <> HardwareBufferManager* Singleton<HardwareBufferManager>::msSingleton;

} // namespace Zorv

#endif
