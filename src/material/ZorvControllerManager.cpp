/*
 * Creates controllers, keeps them and advances them once per frame, each one passing a source
 * value through a function to a destination. Storage comes from blocks of raw places that are
 * reused, while a dense array gives the update loop its order and a map from pointer to array
 * index makes removal quick. The factory methods build a destination and a function, take the one
 * shared frame time value as source and end in createController. These three records, free places,
 * array and map, have to change together.
 */
#include "ZorvControllerManager.h"

#include "ZorvRoot.h"

#include <new>

namespace Zorv {

template <> ControllerManager* Singleton<ControllerManager>::msSingleton = nullptr;
ControllerManager& ControllerManager::getSingleton() { return Singleton<ControllerManager>::getSingleton(); }
ControllerManager* ControllerManager::getSingletonPtr() { return msSingleton; }

// Raw bytes for 256 controllers, with no constructor run until a place is used. A row is
// sizeof(Controller<Real>) long, which is a multiple of its alignment, so aligning the array
// aligns each row. Controllers never move once built, so the pointers handed out stay valid while
// other controllers come and go.
struct ControllerManager::ControllerBlock {
    static constexpr size_t kCount = 256;
    alignas(Controller<Real>) unsigned char places[kCount][sizeof(Controller<Real>)];
};

ControllerManager::ControllerManager()
    : mFrameTimeController(new FrameTimeControllerValue()),
      mPassthroughFunction(new PassthroughControllerFunction(false)) {}

// The blocks hold plain bytes, so freeing them runs no controller destructor; that has to happen
// here first.
ControllerManager::~ControllerManager() { clearControllers(); }

Controller<Real>* ControllerManager::createController(const ControllerValueRealPtr& src,
                                                      const ControllerValueRealPtr& dest,
                                                      const ControllerFunctionRealPtr& func) {
    if (mFreePlaces.empty()) {
        mBlocks.emplace_back(new ControllerBlock());
        ControllerBlock& block = *mBlocks.back();
        // Handed out from the front of the block first.
        for (size_t i = ControllerBlock::kCount; i-- > 0;) mFreePlaces.push_back(block.places[i]);
    }
    // Place 255 of a new block was pushed first and place 0 last, so back() yields place 0. It is
    // popped only after the constructor returns: if that throws, the place is still free.
    void* place = mFreePlaces.back();
    Controller<Real>* c = new (place) Controller<Real>(src, dest, func);
    mFreePlaces.pop_back();
    // The slot is the array size before the push: with 3 controllers present the new one gets
    // index 3.
    mControllerSlots.emplace(c, mControllers.size());
    mControllers.push_back(c);
    return c;
}

Controller<Real>* ControllerManager::createFrameTimePassthroughController(const ControllerValueRealPtr& dest) {
    return createController(mFrameTimeController, dest, mPassthroughFunction);
}

// Null or a pointer that is not registered is ignored. The freed place goes on top of the stack
// and is the first to be reused, so callers must drop their pointer after this call.
void ControllerManager::destroyController(Controller<Real>* controller) {
    auto slot = mControllerSlots.find(controller);
    if (slot == mControllerSlots.end()) return;
    size_t index = slot->second;
    mControllerSlots.erase(slot);
    // The last controller fills the gap, which avoids shifting the array but changes the update
    // order. Removing index 1 of 4 moves the controller at 3 to 1 and sets its slot to 1. When the
    // removed one is itself last this is skipped, as the map's operator[] would put its erased
    // slot back.
    if (index + 1 != mControllers.size()) {
        mControllers[index] = mControllers.back();
        mControllerSlots[mControllers[index]] = index;
    }
    mControllers.pop_back();
    controller->~Controller<Real>();
    mFreePlaces.push_back(controller);
}

// Keeps the blocks and returns each place to the free stack, so later controllers need no new
// memory until the places run out.
void ControllerManager::clearControllers() {
    for (Controller<Real>* c : mControllers) {
        c->~Controller<Real>();
        mFreePlaces.push_back(c);
    }
    mControllers.clear();
    mControllerSlots.clear();
}

// With no Root there is no frame number to compare, and each call advances the controllers. The
// loop walks mControllers directly, so an update must not create or destroy controllers.
void ControllerManager::updateAllControllers() {
    Root* root = Root::getSingletonPtr();
    if (root) {
        unsigned long thisFrame = root->getNextFrameNumber();
        // Several viewports or targets render per frame; the controllers advance once.
        if (thisFrame == mLastFrameNumber) return;
        mLastFrameNumber = thisFrame;
    }
    for (Controller<Real>* c : mControllers)
        if (c->getEnabled()) c->update();
}

Controller<Real>* ControllerManager::createTextureAnimator(TextureUnitState* layer, Real sequenceTime) {
    ControllerValueRealPtr texVal(new TextureFrameControllerValue(layer));
    ControllerFunctionRealPtr animFunc(new AnimationControllerFunction(sequenceTime));
    return createController(mFrameTimeController, texVal, animFunc);
}

// Returns null and creates nothing for speed 0, which callers of the scroller and rotater methods
// must expect too. For example, speed 0.5 with frames of 0.02 s adds -0.01 per frame.
Controller<Real>* ControllerManager::createTexCoordController(TextureUnitState* layer, Real speed, bool u, bool v,
                                                              bool rotate) {
    if (speed == 0) return nullptr;
    ControllerValueRealPtr val(new TexCoordModifierControllerValue(layer, u, v, false, false, rotate));
    // The value written is the running sum of -speed x frame time: the texture moves at +speed.
    ControllerFunctionRealPtr func(new ScaleControllerFunction(-speed, true));
    return createController(mFrameTimeController, val, func);
}

Controller<Real>* ControllerManager::createTextureUVScroller(TextureUnitState* layer, Real speed) {
    return createTexCoordController(layer, speed, true, true, false);
}

Controller<Real>* ControllerManager::createTextureUScroller(TextureUnitState* layer, Real speed) {
    return createTexCoordController(layer, speed, true, false, false);
}

Controller<Real>* ControllerManager::createTextureVScroller(TextureUnitState* layer, Real speed) {
    return createTexCoordController(layer, speed, false, true, false);
}

Controller<Real>* ControllerManager::createTextureRotater(TextureUnitState* layer, Real speed) {
    return createTexCoordController(layer, speed, false, false, true);
}

Controller<Real>* ControllerManager::createTextureWaveTransformer(TextureUnitState* layer,
                                                                  TextureUnitState::TextureTransformType ttype,
                                                                  WaveformType waveType, Real base, Real frequency,
                                                                  Real phase, Real amplitude) {
    // At most one of the five flags is true; they go to the modifier in the order translate U,
    // translate V, scale U, scale V, rotate.
    bool tu = ttype == TextureUnitState::TT_TRANSLATE_U;
    bool tv = ttype == TextureUnitState::TT_TRANSLATE_V;
    bool su = ttype == TextureUnitState::TT_SCALE_U;
    bool sv = ttype == TextureUnitState::TT_SCALE_V;
    bool r = ttype == TextureUnitState::TT_ROTATE;
    ControllerValueRealPtr val(new TexCoordModifierControllerValue(layer, tu, tv, su, sv, r));
    ControllerFunctionRealPtr func(
        new WaveformControllerFunction(waveType, base, frequency, phase, amplitude, true, 0.5f));
    return createController(mFrameTimeController, val, func);
}

// The parameter receives the running sum of timeFactor x frame time: factor 2 with a frame of
// 0.016 s adds 0.032. A factor of 0 still creates a controller.
Controller<Real>* ControllerManager::createGpuProgramTimerParam(const GpuProgramParametersSharedPtr& params,
                                                                size_t paramIndex, Real timeFactor) {
    ControllerValueRealPtr val(new FloatGpuParameterControllerValue(params, paramIndex));
    ControllerFunctionRealPtr func(new ScaleControllerFunction(timeFactor, true));
    return createController(mFrameTimeController, val, func);
}

// The cast in this and the following accessors relies on the constructor, which stores a
// FrameTimeControllerValue behind the base pointer. Put another kind of value there and all of
// them break.
Real ControllerManager::getTimeFactor() const {
    return static_cast<const FrameTimeControllerValue*>(mFrameTimeController.get())->getTimeFactor();
}

// Acts on all controllers fed by the frame time at once, since they share this one source object.
void ControllerManager::setTimeFactor(Real tf) {
    static_cast<FrameTimeControllerValue*>(mFrameTimeController.get())->setTimeFactor(tf);
}

Real ControllerManager::getFrameDelay() const {
    return static_cast<const FrameTimeControllerValue*>(mFrameTimeController.get())->getFrameDelay();
}

void ControllerManager::setFrameDelay(Real fd) {
    static_cast<FrameTimeControllerValue*>(mFrameTimeController.get())->setFrameDelay(fd);
}

Real ControllerManager::getElapsedTime() const {
    return static_cast<const FrameTimeControllerValue*>(mFrameTimeController.get())->getElapsedTime();
}

void ControllerManager::setElapsedTime(Real elapsedTime) {
    static_cast<FrameTimeControllerValue*>(mFrameTimeController.get())->setElapsedTime(elapsedTime);
}

} // namespace Zorv
