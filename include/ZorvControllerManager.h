/**
 * @file ZorvControllerManager.h
 * @brief Owns every controller and advances them once per frame.
 */
#ifndef ZORV_CONTROLLERMANAGER_H
#define ZORV_CONTROLLERMANAGER_H

#include "ZorvController.h"
#include "ZorvPredefinedControllers.h"
#include "ZorvPrerequisites.h"
#include "ZorvSingleton.h"
#include "ZorvTextureUnitState.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace Zorv {

/**
 * @brief Creates, owns and updates controllers; holds the shared frame-time source.
 *
 * Created by `Root::initialise`. The factory helpers wire the common combinations for texture
 * layers. Controllers are destroyed through `destroyController` by whoever asked for them, never
 * with `delete`: the manager keeps them in its own blocks of memory.
 */
class ZORV_EXPORT ControllerManager : public Singleton<ControllerManager> {
public:
    /// In no particular order (removal moves the last controller into the gap).
    typedef std::vector<Controller<Real>*> ControllerList;

    ControllerManager();
    /// Destroys every controller, then the frame-time source (which leaves Root's listeners).
    ~ControllerManager();

    /// A new enabled controller owned by the manager.
    Controller<Real>* createController(const ControllerValueRealPtr& src, const ControllerValueRealPtr& dest,
                                       const ControllerFunctionRealPtr& func);
    /// A controller writing each frame's time into `dest`.
    Controller<Real>* createFrameTimePassthroughController(const ControllerValueRealPtr& dest);
    /// Destroys a controller the manager holds; any other pointer is ignored.
    void destroyController(Controller<Real>* controller);
    void clearControllers();

    /**
     * @brief Updates every enabled controller, at most once per frame number of `Root`.
     *
     * Without a `Root` there is no frame number to go by and every call updates.
     */
    void updateAllControllers();

    const ControllerValueRealPtr& getFrameTimeSource() const { return mFrameTimeController; }
    const ControllerFunctionRealPtr& getPassthroughControllerFunction() const { return mPassthroughFunction; }

    /// Cycles the layer's frames once per `sequenceTime` seconds.
    Controller<Real>* createTextureAnimator(TextureUnitState* layer, Real sequenceTime);
    /// Scrolls u and v together at `speed` per second; null for a speed of exactly 0.
    Controller<Real>* createTextureUVScroller(TextureUnitState* layer, Real speed);
    Controller<Real>* createTextureUScroller(TextureUnitState* layer, Real speed);
    Controller<Real>* createTextureVScroller(TextureUnitState* layer, Real speed);
    /// Rotates at `speed` full turns per second; null for a speed of exactly 0.
    Controller<Real>* createTextureRotater(TextureUnitState* layer, Real speed);
    /// Drives one texture coordinate property of the layer with a wave.
    Controller<Real>* createTextureWaveTransformer(TextureUnitState* layer,
                                                   TextureUnitState::TextureTransformType ttype,
                                                   WaveformType waveType, Real base = 0, Real frequency = 1,
                                                   Real phase = 0, Real amplitude = 1);

    /// Writes the running time × `timeFactor`, brought into [0, 1), into a float constant.
    Controller<Real>* createGpuProgramTimerParam(const GpuProgramParametersSharedPtr& params, size_t paramIndex,
                                                 Real timeFactor = 1.0f);

    Real getTimeFactor() const;
    void setTimeFactor(Real tf);
    Real getFrameDelay() const;
    void setFrameDelay(Real fd);
    Real getElapsedTime() const;
    void setElapsedTime(Real elapsedTime);

    /// The controllers, for inspection.
    const ControllerList& getControllers() const { return mControllers; }

    static ControllerManager& getSingleton();
    static ControllerManager* getSingletonPtr();

protected:
    Controller<Real>* createTexCoordController(TextureUnitState* layer, Real speed, bool u, bool v, bool rotate);

    // A plain array to walk every frame, and where each controller sits in it, so that creating
    // and destroying stay constant-time and destroying a stranger is a miss in the map.
    ControllerList mControllers;
    std::unordered_map<Controller<Real>*, size_t> mControllerSlots;
    // Controllers live side by side in blocks, so that the update walks memory in order instead of
    // meeting each controller somewhere else on the heap; freed places are reused.
    struct ControllerBlock;
    std::vector<std::unique_ptr<ControllerBlock>> mBlocks;
    std::vector<void*> mFreePlaces;
    ControllerValueRealPtr mFrameTimeController;
    ControllerFunctionRealPtr mPassthroughFunction;
    unsigned long mLastFrameNumber = 0;
};

template <> ControllerManager* Singleton<ControllerManager>::msSingleton;

} // namespace Zorv

#endif
