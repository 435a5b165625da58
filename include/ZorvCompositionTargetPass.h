/**
 * @file ZorvCompositionTargetPass.h
 * @brief A render of one compositor target: where it starts from and the passes that draw it.
 */
#ifndef ZORV_COMPOSITIONTARGETPASS_H
#define ZORV_COMPOSITIONTARGETPASS_H

#include "ZorvIteratorWrappers.h"
#include "ZorvPrerequisites.h"

#include <vector>

namespace Zorv {

class CompositionPass;
class CompositionTechnique;

/**
 * @brief Renders one texture of a compositor technique (or, as the output target pass, the
 * viewport); owned by its technique, it owns its passes.
 */
class ZORV_EXPORT CompositionTargetPass {
public:
    enum InputMode {
        IM_NONE = 0,    ///< start from nothing
        IM_PREVIOUS = 1 ///< first render what the previous compositor of the chain would show
    };
    typedef std::vector<CompositionPass*> Passes;
    typedef VectorIterator<Passes> PassIterator;

    explicit CompositionTargetPass(CompositionTechnique* parent);
    ~CompositionTargetPass();
    CompositionTargetPass(const CompositionTargetPass&) = delete;
    CompositionTargetPass& operator=(const CompositionTargetPass&) = delete;

    void setInputMode(InputMode mode) { mInputMode = mode; }
    InputMode getInputMode() const { return mInputMode; }
    /// The texture definition this target pass renders into (empty for the output target pass).
    void setOutputName(const String& name) { mOutputName = name; }
    const String& getOutputName() const { return mOutputName; }
    /// Renders only once after each compilation of the chain.
    void setOnlyInitial(bool value) { mOnlyInitial = value; }
    bool getOnlyInitial() const { return mOnlyInitial; }
    void setVisibilityMask(uint32 mask) { mVisibilityMask = mask; }
    uint32 getVisibilityMask() const { return mVisibilityMask; }
    void setLodBias(float bias) { mLodBias = bias; }
    float getLodBias() const { return mLodBias; }
    void setMaterialScheme(const String& schemeName) { mMaterialScheme = schemeName; }
    const String& getMaterialScheme() const { return mMaterialScheme; }
    void setShadowsEnabled(bool enabled) { mShadowsEnabled = enabled; }
    bool getShadowsEnabled() const { return mShadowsEnabled; }

    /// A new pass with the default settings, appended.
    CompositionPass* createPass();
    /// @throws InvalidParametersException "Index out of bounds." past the last pass
    void removePass(size_t idx);
    /// @throws InvalidParametersException "Index out of bounds." past the last pass
    CompositionPass* getPass(size_t idx) const;
    size_t getNumPasses() const { return mPasses.size(); }
    void removeAllPasses();
    PassIterator getPassIterator() { return PassIterator(mPasses.begin(), mPasses.end()); }

    CompositionTechnique* getParent() { return mParent; }

    /// Supported when every pass is.
    bool _isSupported();

private:
    CompositionTechnique* mParent;
    InputMode mInputMode = IM_NONE;
    String mOutputName;
    Passes mPasses;
    bool mOnlyInitial = false;
    uint32 mVisibilityMask = 0xFFFFFFFF;
    float mLodBias = 1.0f;
    String mMaterialScheme;
    bool mShadowsEnabled = true;
};

} // namespace Zorv

#endif
