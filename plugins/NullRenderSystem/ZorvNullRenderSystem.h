// A render system that draws nothing: for tests, servers and CPU benchmarks. Every operation the
// library calls is supplied; with recording on, each appends its name and arguments to a journal.
#ifndef ZORV_NULLRENDERSYSTEM_H
#define ZORV_NULLRENDERSYSTEM_H

#include <map>

#include "ZorvNullRenderSystemControl.h"
#include "ZorvPixelBox.h"
#include "ZorvRenderSystem.h"

namespace Zorv {

class NullRenderTexture;
class NullTextureManager;
class HighLevelGpuProgramFactory;

class NullRenderSystem : public RenderSystem, public NullRenderSystemControl {
public:
    NullRenderSystem();
    ~NullRenderSystem() override;

    // ---- configuration and lifetime ----------------------------------------------------
    const String& getName() const override;
    ConfigOptionMap& getConfigOptions() override { return mOptions; }
    void setConfigOption(const String& name, const String& value) override;
    String validateConfigOptions() override;
    RenderWindow* _initialise(bool autoCreateWindow, const String& windowTitle) override;
    void shutdown() override;
    void getCustomAttribute(const String& name, void* pData) override;
    HardwareOcclusionQuery* createHardwareOcclusionQuery() override;

    // ---- targets -------------------------------------------------------------------------
    RenderWindow* _createRenderWindow(const String& name, unsigned int width, unsigned int height, bool fullScreen,
                                      const NameValuePairList* miscParams = nullptr) override;
    bool _createRenderWindows(const RenderWindowDescriptionList& renderWindowDescriptions,
                              RenderWindowList& createdWindows) override;
    MultiRenderTarget* createMultiRenderTarget(const String& name) override;
    String getErrorDescription(long errorNumber) const override;
    unsigned int getDisplayMonitorCount() const override { return 1; }

    // ---- state ---------------------------------------------------------------------------
    void setAmbientLight(float r, float g, float b) override;
    void setShadingType(ShadeOptions so) override;
    void setLightingEnabled(bool enabled) override;
    void _useLights(const LightList& lights, unsigned short limit) override;
    void _setWorldMatrix(const Matrix4& m) override;
    void _setViewMatrix(const Matrix4& m) override;
    void _setProjectionMatrix(const Matrix4& m) override;
    void _setSurfaceParams(const ColourValue& ambient, const ColourValue& diffuse, const ColourValue& specular,
                           const ColourValue& emissive, Real shininess, TrackVertexColourType tracking) override;
    void _setPointSpritesEnabled(bool enabled) override;
    void _setPointParameters(Real size, bool attenuationEnabled, Real constant, Real linear, Real quadratic,
                             Real minSize, Real maxSize) override;
    void _setTextureUnitSettings(size_t texUnit, TextureUnitState& tl) override;
    void _disableTextureUnitsFrom(size_t texUnit) override;
    void _setTexture(size_t unit, bool enabled, const TexturePtr& texPtr) override;
    using RenderSystem::_setTexture;
    void _setTextureCoordSet(size_t unit, size_t index) override;
    void _setTextureCoordCalculation(size_t unit, TexCoordCalcMethod m, const Frustum* frustum) override;
    void _setTextureBlendMode(size_t unit, const LayerBlendModeEx& bm) override;
    void _setTextureUnitFiltering(size_t unit, FilterType ftype, FilterOptions filter) override;
    using RenderSystem::_setTextureUnitFiltering;
    void _setTextureLayerAnisotropy(size_t unit, unsigned int maxAnisotropy) override;
    void _setTextureAddressingMode(size_t unit, const UVWAddressingMode& uvw) override;
    void _setTextureBorderColour(size_t unit, const ColourValue& colour) override;
    void _setTextureMipmapBias(size_t unit, float bias) override;
    void _setTextureMatrix(size_t unit, const Matrix4& xform) override;
    void _setSceneBlending(SceneBlendFactor sourceFactor, SceneBlendFactor destFactor, SceneBlendOperation op) override;
    void _setSeparateSceneBlending(SceneBlendFactor sourceFactor, SceneBlendFactor destFactor,
                                   SceneBlendFactor sourceFactorAlpha, SceneBlendFactor destFactorAlpha,
                                   SceneBlendOperation op, SceneBlendOperation alphaOp) override;
    void _setAlphaRejectSettings(CompareFunction func, unsigned char value, bool alphaToCoverage) override;
    void _beginFrame() override;
    void _endFrame() override;
    void _setViewport(Viewport* vp) override;
    void _setCullingMode(CullingMode mode) override;
    void _setDepthBufferParams(bool depthTest, bool depthWrite, CompareFunction depthFunction) override;
    void _setDepthBufferCheckEnabled(bool enabled) override;
    void _setDepthBufferWriteEnabled(bool enabled) override;
    void _setDepthBufferFunction(CompareFunction func) override;
    void _setColourBufferWriteEnabled(bool red, bool green, bool blue, bool alpha) override;
    void _setDepthBias(float constantBias, float slopeScaleBias) override;
    void _setFog(FogMode mode, const ColourValue& colour, Real expDensity, Real linearStart, Real linearEnd) override;
    VertexElementType getColourVertexElementType() const override { return VET_COLOUR_ABGR; }
    void _convertProjectionMatrix(const Matrix4& matrix, Matrix4& dest, bool forGpuProgram) override;
    void _setPolygonMode(PolygonMode level) override;
    void setStencilCheckEnabled(bool enabled) override;
    void setStencilBufferParams(CompareFunction func, uint32 refValue, uint32 mask, StencilOperation stencilFailOp,
                                StencilOperation depthFailOp, StencilOperation passOp,
                                bool twoSidedOperation) override;
    void setNormaliseNormals(bool normalise) override;
    void _render(const RenderOperation& op) override;
    void bindGpuProgram(GpuProgram* prg) override;
    void unbindGpuProgram(GpuProgramType gptype) override;
    void bindGpuProgramParameters(GpuProgramType gptype, const GpuProgramParametersSharedPtr& params,
                                  uint16 variabilityMask) override;
    void bindGpuProgramPassIterationParameters(GpuProgramType gptype) override;
    void setScissorTest(bool enabled, size_t left, size_t top, size_t right, size_t bottom) override;
    void clearFrameBuffer(unsigned int buffers, const ColourValue& colour, Real depth, unsigned short stencil) override;
    Real getHorizontalTexelOffset() override { return mTexelOffsetH; }
    Real getVerticalTexelOffset() override { return mTexelOffsetV; }
    Real getMinimumDepthInputValue() override { return -1.0f; }
    Real getMaximumDepthInputValue() override { return 1.0f; }

    // ---- NullRenderSystemControl ---------------------------------------------------------
    void setRecording(bool enabled) override { mRecording = enabled; }
    bool isRecording() const override { return mRecording; }
    const StringVector& getJournal() const override { return mJournal; }
    void clearJournal() override { mJournal.clear(); }
    RenderTexture* createRenderTexture(const String& name, unsigned int width, unsigned int height,
                                       PixelFormat format) override;
    void setNativeFormat(PixelFormat format, PixelFormat native) override { mNativeFormats[format] = native; }
    void clearNativeFormats() override { mNativeFormats.clear(); }
    void setTexelOffsets(Real horizontal, Real vertical) override {
        mTexelOffsetH = horizontal;
        mTexelOffsetV = vertical;
    }

    /// The native format a test set for `format`, or `PF_COUNT` when none was set.
    PixelFormat nativeFormatFor(PixelFormat format) const {
        auto it = mNativeFormats.find(format);
        return it == mNativeFormats.end() ? PF_COUNT : it->second;
    }
    /// Creates and attaches the render texture of one slice of a texture's pixel buffer.
    NullRenderTexture* createBufferRenderTexture(const String& name, HardwarePixelBuffer* buffer, size_t zoffset,
                                                 const PixelBox& slice);

    /// Appends one journal entry when recording: the operation and its arguments.
    template <typename... Args> void record(const char* op, const Args&... args) {
        if (!mRecording) return;
        String entry(op);
        (appendArg(entry, args), ...);
        mJournal.push_back(entry);
    }

protected:
    void setClipPlanesImpl(const PlaneList& clipPlanes) override;

private:
    static void appendArg(String& entry, bool v);
    static void appendArg(String& entry, int v);
    static void appendArg(String& entry, unsigned int v);
    static void appendArg(String& entry, unsigned long v);
    static void appendArg(String& entry, float v);
    static void appendArg(String& entry, const char* v);
    static void appendArg(String& entry, const String& v);
    static void appendArg(String& entry, const ColourValue& v);
    static void appendArg(String& entry, const Vector3& v);
    static void appendArg(String& entry, const Matrix4& v);
    static void appendArg(String& entry, const Viewport* v);

    RenderSystemCapabilities* createRenderSystemCapabilities() const;
    void initConfigOptions();
    void checkNameIsFree(const String& name, const char* source) const;

    ConfigOptionMap mOptions;
    bool mRecording = false;
    StringVector mJournal;
    HardwareBufferManager* mHardwareBufferManager = nullptr;
    NullTextureManager* mTextureManager = nullptr;
    std::map<PixelFormat, PixelFormat> mNativeFormats;
    Real mTexelOffsetH = 0, mTexelOffsetV = 0;
    GpuProgramManager* mGpuProgramManager = nullptr;
    HighLevelGpuProgramFactory* mGlslFactory = nullptr;
    bool mInitialised = false;
};

} // namespace Zorv

#endif
