// The OpenGL render system: a compatibility-profile context (fixed-function pipeline), headless
// or X11 windows, GL buffer objects, and the render state of passes mapped onto GL state.
#ifndef ZORV_GLRENDERSYSTEM_H
#define ZORV_GLRENDERSYSTEM_H

#include "ZorvGLPrerequisites.h"

#include <memory>
#include <vector>

#include "ZorvGLStateTracker.h"
#include "ZorvGLVertexArrayObject.h"
#include "ZorvRenderSystem.h"

namespace Zorv {

class GLRenderSystem : public RenderSystem {
public:
    /// The name the plug-in registers and the configuration section.
    static const String& renderSystemName();

    GLRenderSystem();
    ~GLRenderSystem() override;

    // ---- identity and configuration (ZorvGLRenderSystem.cpp) ---------------------------
    const String& getName() const override;
    /// "Video Mode" ("W x H"), "Full Screen", "VSync", "FSAA", "Headless" (all "Yes"/"No" but
    /// the first and "FSAA", which takes a sample count).
    ConfigOptionMap& getConfigOptions() override { return mOptions; }
    /// Throws InvalidParametersException for an unknown option or a value it cannot take.
    void setConfigOption(const String& name, const String& value) override;
    String validateConfigOptions() override;

    /// Creates the context, reads the capabilities and, when asked, the first window.
    RenderWindow* _initialise(bool autoCreateWindow, const String& windowTitle = "Zorv Render Window") override;
    /// Destroys every target, the buffer manager and the context.
    void shutdown() override;

    /**
     * Misc parameters: "headless" ("true" draws into framebuffer objects even with an X display),
     * "FSAA", "vsync", "title", "left", "top", "hidden".
     */
    RenderWindow* _createRenderWindow(const String& name, unsigned int width, unsigned int height, bool fullScreen,
                                      const NameValuePairList* miscParams = nullptr) override;
    bool _createRenderWindows(const RenderWindowDescriptionList& renderWindowDescriptions,
                              RenderWindowList& createdWindows) override;
    /// A target drawing into the render textures bound to it (one framebuffer object).
    MultiRenderTarget* createMultiRenderTarget(const String& name) override;
    HardwareOcclusionQuery* createHardwareOcclusionQuery() override;
    String getErrorDescription(long errorNumber) const override;
    unsigned int getDisplayMonitorCount() const override;
    VertexElementType getColourVertexElementType() const override { return VET_COLOUR_ABGR; }
    void _convertProjectionMatrix(const Matrix4& matrix, Matrix4& dest, bool forGpuProgram = false) override;
    Real getHorizontalTexelOffset() override { return 0.0f; }
    Real getVerticalTexelOffset() override { return 0.0f; }
    Real getMinimumDepthInputValue() override { return -1.0f; }
    Real getMaximumDepthInputValue() override { return 1.0f; }

    // ---- lights and transforms (ZorvGLRenderSystemLights.cpp) ---------------------------
    void setAmbientLight(float r, float g, float b) override;
    void setShadingType(ShadeOptions so) override;
    void setLightingEnabled(bool enabled) override;
    /// Light positions and directions are given in world space and transformed by the view matrix.
    void _useLights(const LightList& lights, unsigned short limit) override;
    bool areFixedFunctionLightsInViewSpace() const override { return true; }
    void _setWorldMatrix(const Matrix4& m) override;
    void _setViewMatrix(const Matrix4& m) override;
    void _setProjectionMatrix(const Matrix4& m) override;
    void _setSurfaceParams(const ColourValue& ambient, const ColourValue& diffuse, const ColourValue& specular,
                           const ColourValue& emissive, Real shininess,
                           TrackVertexColourType tracking = TVC_NONE) override;
    void _setPointSpritesEnabled(bool enabled) override;
    void _setPointParameters(Real size, bool attenuationEnabled, Real constant, Real linear, Real quadratic,
                             Real minSize, Real maxSize) override;
    void setNormaliseNormals(bool normalise) override;
    void _setFog(FogMode mode = FOG_NONE, const ColourValue& colour = ColourValue::White, Real expDensity = 1.0f,
                 Real linearStart = 0.0f, Real linearEnd = 1.0f) override;

    // ---- texture units (ZorvGLRenderSystemState.cpp) ------------------------------------
    /**
     * Binds a GL texture to the unit and switches the unit's fixed-function texturing to its
     * type; disabled, without a texture or with one that has no GL object, the unit's
     * texturing is off.
     */
    void _setTexture(size_t unit, bool enabled, const TexturePtr& texPtr) override;
    using RenderSystem::_setTexture;
    void _setTextureCoordSet(size_t unit, size_t index) override;
    void _setTextureCoordCalculation(size_t unit, TexCoordCalcMethod m, const Frustum* frustum = nullptr) override;
    void _setTextureBlendMode(size_t unit, const LayerBlendModeEx& bm) override;
    void _setTextureUnitFiltering(size_t unit, FilterType ftype, FilterOptions filter) override;
    using RenderSystem::_setTextureUnitFiltering;
    void _setTextureLayerAnisotropy(size_t unit, unsigned int maxAnisotropy) override;
    void _setTextureAddressingMode(size_t unit, const UVWAddressingMode& uvw) override;
    void _setTextureBorderColour(size_t unit, const ColourValue& colour) override;
    void _setTextureMipmapBias(size_t unit, float bias) override;
    void _setTextureMatrix(size_t unit, const Matrix4& xform) override;

    // ---- blending, depth, stencil, rasterisation (ZorvGLRenderSystemState.cpp) ----------
    void _setSceneBlending(SceneBlendFactor sourceFactor, SceneBlendFactor destFactor,
                           SceneBlendOperation op = SBO_ADD) override;
    void _setSeparateSceneBlending(SceneBlendFactor sourceFactor, SceneBlendFactor destFactor,
                                   SceneBlendFactor sourceFactorAlpha, SceneBlendFactor destFactorAlpha,
                                   SceneBlendOperation op = SBO_ADD, SceneBlendOperation alphaOp = SBO_ADD) override;
    void _setAlphaRejectSettings(CompareFunction func, unsigned char value, bool alphaToCoverage) override;
    void _setCullingMode(CullingMode mode) override;
    void _setDepthBufferParams(bool depthTest = true, bool depthWrite = true,
                               CompareFunction depthFunction = CMPF_LESS_EQUAL) override;
    void _setDepthBufferCheckEnabled(bool enabled = true) override;
    void _setDepthBufferWriteEnabled(bool enabled = true) override;
    void _setDepthBufferFunction(CompareFunction func = CMPF_LESS_EQUAL) override;
    void _setColourBufferWriteEnabled(bool red, bool green, bool blue, bool alpha) override;
    void _setDepthBias(float constantBias, float slopeScaleBias = 0.0f) override;
    void _setPolygonMode(PolygonMode level) override;
    void setStencilCheckEnabled(bool enabled) override;
    void setStencilBufferParams(CompareFunction func = CMPF_ALWAYS_PASS, uint32 refValue = 0,
                                uint32 mask = 0xFFFFFFFF, StencilOperation stencilFailOp = SOP_KEEP,
                                StencilOperation depthFailOp = SOP_KEEP, StencilOperation passOp = SOP_KEEP,
                                bool twoSidedOperation = false) override;
    /// Coordinates in pixels of the current target, from its top left corner.
    void setScissorTest(bool enabled, size_t left = 0, size_t top = 0, size_t right = 800,
                        size_t bottom = 600) override;

    // ---- frames, viewports, drawing (ZorvGLRenderSystemRender.cpp) ----------------------
    void _beginFrame() override;
    void _endFrame() override;
    void _setViewport(Viewport* vp) override;
    void clearFrameBuffer(unsigned int buffers, const ColourValue& colour = ColourValue::Black, Real depth = 1.0f,
                          unsigned short stencil = 0) override;
    void _render(const RenderOperation& op) override;
    // ---- GPU programs (ZorvGLRenderSystemPrograms.cpp) --------------------------------------
    /// ARB programs are bound at once; GLSL shaders are linked with the others of the pass at the draw.
    void bindGpuProgram(GpuProgram* prg) override;
    void unbindGpuProgram(GpuProgramType gptype) override;
    /// Copies the shared sets in, then sends the values of the bound program of that type.
    void bindGpuProgramParameters(GpuProgramType gptype, const GpuProgramParametersSharedPtr& params,
                                  uint16 variabilityMask) override;
    void bindGpuProgramPassIterationParameters(GpuProgramType gptype) override;

    /// The context, or null before `_initialise` and after `shutdown`.
    GLContext* _getContext() const { return mContext.get(); }
    /**
     * The state tracker of the context: the one way to change GL bindings and switches (GPU
     * programs use its `useProgram`, `bindVertexArray` and `bindTexture`). Only valid while
     * the render system is initialised.
     */
    GLStateTracker& _getStateTracker() const;
    /// Whether sampler objects hold the sampler state of the units (GL 3.3 or the extension).
    bool _hasSamplerObjects() const { return mSamplerObjects; }
    /// Makes and attaches the render texture of one slice of a render-target texture.
    GLFBORenderTexture* _createTextureRenderTarget(const String& name, GLTextureBuffer* buffer, size_t zoffset,
                                                   uint fsaa);

protected:
    void setClipPlanesImpl(const PlaneList& clipPlanes) override;

private:
    /// The context's tracker (only while initialised; checked by `_getStateTracker`).
    GLStateTracker& state() const { return *mState; }
    void initConfigOptions();
    void createContext();
    void initialiseState();
    /// Makes `target` the one drawn into (its surface current, its framebuffer bound).
    void bindTarget(RenderTarget* target);
    /// Loads view × world into the modelview matrix.
    void loadModelView();
    void applyCulling();
    void applyStencilOps();
    void applyScissor();
    void applyDepthBias(float constantBias, float slopeScaleBias);
    /// Loads a unit's texture matrix: the layer's transform after what its coordinate
    /// calculation needs (eye space back to world space, or into a projector's frustum).
    void applyTextureMatrix(size_t unit);
    /// Whether the active target is drawn upside down (render textures), so winding flips.
    bool isFlipping() const;
    GLuint glBufferIdOf(const HardwareVertexBuffer& vb, const char* source) const;
    /// Sets up `vao` for a declaration over a binding (generic attributes and fixed-function arrays).
    void setUpVertexArray(GLVertexArrayObject& vao, const VertexDeclaration& decl, const VertexBufferBinding& binding,
                          bool withFixed);
    /// The fixed-function arrays of a declaration over a binding, in declaration order.
    void deriveFixedArrays(const VertexDeclaration& decl, const VertexBufferBinding& binding,
                           std::vector<GLFixedArray>& out) const;
    /// Sets the fixed-function arrays of a draw; true when it has a colour array.
    bool setFixedArrays(const VertexDeclaration& decl, const VertexBufferBinding& binding,
                        const GLVertexBufferBinding* glBinding);
    /// The sampler object of a unit (made on first use); only with sampler objects.
    GLuint samplerFor(size_t unit);
    /// Sends a unit's sampler settings to its sampler object, or to the texture it has bound.
    void applySampler(size_t unit);
    void deleteContextObjects();
    /// The program manager, the GLSL factory and the link program cache (once per context).
    void initialisePrograms();
    /// Releases every program's GL objects while the context lives.
    void shutdownPrograms();

    ConfigOptionMap mOptions;
    std::unique_ptr<GLContext> mContext;
    GLStateTracker* mState = nullptr;
    HardwareBufferManager* mHardwareBufferManager = nullptr;
    /// The implementation behind it: buffers it made are GL buffers.
    HardwareBufferManagerBase* mGLBufferManagerBase = nullptr;
    GLTextureManager* mTextureManager = nullptr;
    GpuProgramManager* mGpuProgramManager = nullptr;
    HighLevelGpuProgramFactory* mGLSLFactory = nullptr;
    GLSLLinkProgramManager* mLinkPrograms = nullptr;
    /// The ARB program bound per type (vertex, fragment, geometry), not owned.
    GLArbGpuProgram* mArbPrograms[3] = {nullptr, nullptr, nullptr};

    Matrix4 mWorldMatrix = Matrix4::IDENTITY;
    Matrix4 mViewMatrix = Matrix4::IDENTITY;
    Matrix4 mProjectionMatrix = Matrix4::IDENTITY;
    /// View or world changed since the modelview matrix was last loaded.
    bool mModelViewDirty = true;

    // The viewport rectangle in GL coordinates (origin at the bottom left), which clears
    // cover and the scissor falls back to; the user scissor rectangle when one is set.
    GLint mViewportRect[4] = {0, 0, 0, 0};
    bool mUserScissor = false;
    GLint mUserScissorRect[4] = {0, 0, 0, 0};

    // Depth bias as last set by the caller, so that derived bias can be added per iteration.
    float mDepthBiasConstant = 0.0f;
    float mDepthBiasSlope = 0.0f;
    bool mTwoSidedStencil = false;
    StencilOperation mStencilOps[3] = {SOP_KEEP, SOP_KEEP, SOP_KEEP};

    static constexpr size_t kMaxUnits = GLStateTracker::kMaxUnits;
    static constexpr size_t kMaxLights = GLStateTracker::kMaxLights;
    size_t mTexCoordIndex[kMaxUnits] = {};
    /// mTexCoordIndex packed 4 bits a unit (what vertex array objects with fixed arrays read).
    uint64 mTexCoordSets = 0;
    size_t mFixedFunctionUnits = 1;
    size_t mLightsInUse = 0;
    GLint mMaxClipPlanes = 6;
    GLint mMaxVertexAttributes = 16;
    size_t mClipPlanesInUse = 0;

    /**
     * Sampler state belongs to the texture unit, not to the texture: a texture used by two
     * units (or two passes) is sampled as each unit says. With sampler objects, each unit
     * has one; without, the unit's settings are written into the bound texture's parameters
     * whenever the unit binds it or a setting changes.
     */
    struct UnitSampler {
        FilterOptions min = FO_LINEAR, mag = FO_LINEAR, mip = FO_POINT;
        unsigned int anisotropy = 1;
        TextureAddressingMode u = TAM_WRAP, v = TAM_WRAP, w = TAM_WRAP;
        ColourValue border = ColourValue::Black;
        float bias = 0.0f;
    };
    UnitSampler mUnitSamplers[kMaxUnits];
    bool mSamplerObjects = false;
    GLuint mSamplers[kMaxUnits] = {};
    /// What each unit's sampler object was last given.
    struct GLSamplerValues {
        bool valid = false;
        GLint minFilter = 0, magFilter = 0;
        GLint wrap[3] = {0, 0, 0};
        GLfloat border[4] = {0, 0, 0, 0};
        GLfloat bias = 0, anisotropy = 1;
    };
    GLSamplerValues mAppliedSamplers[kMaxUnits];
    /// The driver's largest anisotropy (1: none).
    GLfloat mMaxAnisotropy = 1.0f;
    /// The target of the texture each unit has bound (GL_NONE: none).
    GLenum mUnitTargets[kMaxUnits] = {};

    /// Per fixed-function unit: the layer's transform, its coordinate calculation (and the
    /// projector's frustum, not owned, for projective texturing), and the constant colour its
    /// combiners share between the colour and the alpha operation.
    struct UnitTexturing {
        Matrix4 transform = Matrix4::IDENTITY;
        TexCoordCalcMethod calculation = TEXCALC_NONE;
        const Frustum* projector = nullptr;
        ColourValue constant = ColourValue::White;
    };
    UnitTexturing mUnitTexturing[kMaxUnits];

    /// Whether the last draw read a colour array (the current colour is undefined after it).
    bool mColourArrayUsed = true;
    /// For generic attributes of vertex data whose binding keeps no vertex array object (not
    /// made by the GL buffer manager): set up again at every draw.
    GLVertexArrayObject mScratchVertexArray;
    /// The one vertex array object of the fixed-function arrays, and the arrays it has enabled
    /// (bits), so that a draw enables and disables only the difference.
    GLVertexArrayObject mFixedVertexArray;
    uint32 mEnabledArrays = 0;
    /// What the fixed-function arrays were last specified from: the versions of the declaration
    /// and binding (unique over the process) and of the units' coordinate sets. A draw of the
    /// same vertex data (every entity of one mesh) then specifies nothing; 0 means unknown.
    uint64 mFixedArraysDeclaration = 0;
    uint64 mFixedArraysBinding = 0;
    uint64 mFixedArraysTexCoords = 0;
    /// Bumped whenever a unit's coordinate set changes.
    uint64 mTexCoordIndexVersion = 1;
    /// Arrays of a draw whose binding keeps none (kept to reuse its storage).
    std::vector<GLFixedArray> mDerivedArrays;
};

} // namespace Zorv

#endif
