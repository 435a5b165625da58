/**
 * @file ZorvRenderSystem.h
 * @brief The abstract interface to a graphics device, implemented by render system plug-ins.
 */
#ifndef ZORV_RENDERSYSTEM_H
#define ZORV_RENDERSYSTEM_H

#include "ZorvColourValue.h"
#include "ZorvCommon.h"
#include "ZorvConfigOptionMap.h"
#include "ZorvIteratorWrappers.h"
#include "ZorvMatrix4.h"
#include "ZorvPlane.h"
#include "ZorvRenderSystemCapabilities.h"
#include "ZorvRenderWindow.h"
#include "ZorvSharedPtr.h"
#include "ZorvVector3.h"
#include "ZorvVertexDeclaration.h"

#include <list>
#include <map>

namespace Zorv {

class Frustum;
class GpuProgram;
class GpuProgramParameters;
class HardwareOcclusionQuery;
class Light;
class MultiRenderTarget;
class Texture;
class TextureUnitState;
template <typename T> class HashedVector;
typedef HashedVector<Light*> LightList;
typedef SharedPtr<Texture> TexturePtr;
typedef SharedPtr<GpuProgramParameters> GpuProgramParametersSharedPtr;

/// What `_pauseFrame` hands back to `_resumeFrame`; render systems may derive their own.
class ZORV_EXPORT RenderSystemContext {
public:
    virtual ~RenderSystemContext();
};

/**
 * @brief Everything that reaches the graphics device goes through a `RenderSystem`.
 *
 * Concrete render systems live in plug-ins that register with `Root::addRenderSystem`. They must
 * implement the pure operations and supply the device operations (state, transforms, textures,
 * frames, clears...): the base's versions of those only keep what the base reads back
 * (`_setViewport`, `_setCullingMode`), copy (`_convertProjectionMatrix`), report nothing
 * (texel offsets 0, depth range -1 to 1) or, for `createHardwareOcclusionQuery` and
 * `createMultiRenderTarget`, throw `RenderingAPIException`, so that a render system made for a
 * narrow purpose need not spell out what it does not use. The base keeps the render target
 * registry and update order, the geometry statistics, texture unit and clip plane bookkeeping,
 * GPU program bound flags, pass iterations, listeners and the capabilities.
 *
 * Render targets are owned by the render system: created by it, attached on creation, and
 * deleted by `destroyRenderTarget` or `shutdown`.
 */
class ZORV_EXPORT RenderSystem {
public:
    typedef std::map<String, RenderTarget*> RenderTargetMap;
    typedef std::multimap<uint8, RenderTarget*> RenderTargetPriorityMap;
    typedef MapIterator<RenderTargetMap> RenderTargetIterator;
    typedef std::list<HardwareOcclusionQuery*> HardwareOcclusionQueryList;

    /// Told about the events a render system fires (device lost, restored, ...).
    class ZORV_EXPORT Listener {
    public:
        virtual ~Listener();
        /// `parameters` may be null.
        virtual void eventOccurred(const String& eventName, const NameValuePairList* parameters = nullptr) = 0;
    };

    RenderSystem();
    /// Deletes the occlusion queries, every target still attached and the real capabilities.
    virtual ~RenderSystem();
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    // ---- identity and configuration --------------------------------------------------
    /// The render system's unique name, used as its configuration section name.
    virtual const String& getName() const = 0;
    /// The options the application may set before `_initialise`.
    virtual ConfigOptionMap& getConfigOptions() = 0;
    /// Sets an option; throws `InvalidParametersException` for an unknown name or value.
    virtual void setConfigOption(const String& name, const String& value) = 0;
    /// Makes an occlusion query owned by the render system.
    virtual HardwareOcclusionQuery* createHardwareOcclusionQuery();
    /// Deletes a query made by `createHardwareOcclusionQuery`; others are ignored.
    virtual void destroyHardwareOcclusionQuery(HardwareOcclusionQuery* hq);
    /// An empty text when the options are consistent, else what is wrong.
    virtual String validateConfigOptions() = 0;

    /**
     * @brief Starts the render system; returns the auto-created window, if one was asked for.
     *
     * The base clears the program-bound flags and returns no window.
     */
    virtual RenderWindow* _initialise(bool autoCreateWindow, const String& windowTitle = "Zorv Render Window");
    /**
     * @brief Uses a capability set (from the capabilities database) instead of the device's.
     * @throws InternalErrorException once the real capabilities exist (after `_initialise`)
     */
    virtual void useCustomRenderSystemCapabilities(RenderSystemCapabilities* capabilities);
    /// Deletes the occlusion queries and every render target (the primary window last).
    virtual void shutdown();

    /// A render-system-specific value by name; the base knows none and throws `InvalidParametersException`.
    virtual void getCustomAttribute(const String& name, void* pData);

    // ---- fixed-function lighting -----------------------------------------------------
    virtual void setAmbientLight(float r, float g, float b);
    virtual void setShadingType(ShadeOptions so);
    virtual void setLightingEnabled(bool enabled);

    // ---- render targets --------------------------------------------------------------
    /// Creates a window (or its stand-in) and attaches it.
    virtual RenderWindow* _createRenderWindow(const String& name, unsigned int width, unsigned int height,
                                              bool fullScreen, const NameValuePairList* miscParams = nullptr) = 0;
    /**
     * @brief Checks a list of window descriptions; the render system creates the windows.
     * @throws InternalErrorException for a name already used by a target or repeated in the list
     * @throws InvalidParametersException when some but not all descriptions ask for full screen
     */
    virtual bool _createRenderWindows(const RenderWindowDescriptionList& renderWindowDescriptions,
                                      RenderWindowList& createdWindows);
    /// Creates and attaches a target that renders into several surfaces at once.
    virtual MultiRenderTarget* createMultiRenderTarget(const String& name);
    /// Detaches and deletes a window.
    virtual void destroyRenderWindow(const String& name);
    /// Detaches and deletes a render texture.
    virtual void destroyRenderTexture(const String& name);
    /// Detaches and deletes a target; an absent name is ignored.
    virtual void destroyRenderTarget(const String& name);
    /// Takes ownership of a target (by name, and by priority for updates).
    virtual void attachRenderTarget(RenderTarget& target);
    /// The target of that name, or null.
    virtual RenderTarget* getRenderTarget(const String& name);
    /// Gives up a target without deleting it; returns it, or null when absent.
    virtual RenderTarget* detachRenderTarget(const String& name);
    /// Walks the targets by name.
    virtual RenderTargetIterator getRenderTargetIterator() {
        return RenderTargetIterator(mRenderTargets.begin(), mRenderTargets.end());
    }
    /// Text of a device error number.
    virtual String getErrorDescription(long errorNumber) const = 0;

    // ---- transforms and lights -------------------------------------------------------
    /// Sets the fixed-function lights (at most `limit` of `lights`).
    virtual void _useLights(const LightList& lights, unsigned short limit);
    /// Whether fixed-function light positions are given in view space.
    virtual bool areFixedFunctionLightsInViewSpace() const { return false; }
    virtual void _setWorldMatrix(const Matrix4& m);
    /// Sets several world matrices for hardware blending; the base sets the identity as world matrix.
    virtual void _setWorldMatrices(const Matrix4* m, unsigned short count);
    virtual void _setViewMatrix(const Matrix4& m);
    virtual void _setProjectionMatrix(const Matrix4& m);

    // ---- texture units ---------------------------------------------------------------
    /**
     * @brief Sets up one unit from a texture layer: texture, coordinate set, filtering,
     * anisotropy, mipmap bias, blending, addressing (and border colour when a mode is border),
     * coordinate generation from the layer's environment map or projective effect, texture matrix.
     */
    virtual void _setTextureUnitSettings(size_t texUnit, TextureUnitState& tl);
    /// Disables one unit: `_setTexture(unit, false, no texture)`.
    virtual void _disableTextureUnit(size_t texUnit);
    /**
     * @brief Disables the units from `texUnit` up to the first unit that was already disabled.
     *
     * Remembers `texUnit` as the first disabled unit, so a following call disables only what
     * was enabled since (never more than 16 units).
     */
    virtual void _disableTextureUnitsFrom(size_t texUnit);
    virtual void _setSurfaceParams(const ColourValue& ambient, const ColourValue& diffuse,
                                   const ColourValue& specular, const ColourValue& emissive, Real shininess,
                                   TrackVertexColourType tracking = TVC_NONE);
    virtual void _setPointSpritesEnabled(bool enabled);
    virtual void _setPointParameters(Real size, bool attenuationEnabled, Real constant, Real linear, Real quadratic,
                                     Real minSize, Real maxSize);
    /// Binds a texture to a unit; a null texture (or `enabled` false) disables the unit.
    virtual void _setTexture(size_t unit, bool enabled, const TexturePtr& texPtr);
    /// Looks the texture up by name in the texture manager (any group) and binds it; an unknown
    /// name (or no texture manager) disables the unit.
    virtual void _setTexture(size_t unit, bool enabled, const String& texname);
    /**
     * @brief Binds a texture to a separate vertex sampler.
     * @throws UnimplementedException in the base: use the shared samplers
     */
    virtual void _setVertexTexture(size_t unit, const TexturePtr& tex);
    virtual void _setTextureCoordSet(size_t unit, size_t index);
    virtual void _setTextureCoordCalculation(size_t unit, TexCoordCalcMethod m, const Frustum* frustum = nullptr);
    virtual void _setTextureBlendMode(size_t unit, const LayerBlendModeEx& bm);
    /// Sets the three filters: the single form for minification, magnification and mip in turn.
    virtual void _setTextureUnitFiltering(size_t unit, FilterOptions minFilter, FilterOptions magFilter,
                                          FilterOptions mipFilter);
    virtual void _setTextureUnitFiltering(size_t unit, FilterType ftype, FilterOptions filter);
    virtual void _setTextureLayerAnisotropy(size_t unit, unsigned int maxAnisotropy);
    virtual void _setTextureAddressingMode(size_t unit, const UVWAddressingMode& uvw);
    virtual void _setTextureBorderColour(size_t unit, const ColourValue& colour);
    virtual void _setTextureMipmapBias(size_t unit, float bias);
    virtual void _setTextureMatrix(size_t unit, const Matrix4& xform);
    /// Projective textures relative to the camera use this origin.
    virtual void _setTextureProjectionRelativeTo(bool enabled, const Vector3& pos);

    // ---- blending, depth, stencil ----------------------------------------------------
    virtual void _setSceneBlending(SceneBlendFactor sourceFactor, SceneBlendFactor destFactor,
                                   SceneBlendOperation op = SBO_ADD);
    virtual void _setSeparateSceneBlending(SceneBlendFactor sourceFactor, SceneBlendFactor destFactor,
                                           SceneBlendFactor sourceFactorAlpha, SceneBlendFactor destFactorAlpha,
                                           SceneBlendOperation op = SBO_ADD,
                                           SceneBlendOperation alphaOp = SBO_ADD);
    virtual void _setAlphaRejectSettings(CompareFunction func, unsigned char value, bool alphaToCoverage);

    // ---- frames and viewports --------------------------------------------------------
    virtual void _beginFrame();
    /// Ends the frame and returns an empty context for `_resumeFrame`.
    virtual RenderSystemContext* _pauseFrame();
    /// Begins a frame again and deletes the context.
    virtual void _resumeFrame(RenderSystemContext* context);
    virtual void _endFrame();
    /// Makes a viewport current (the render system stores it for `_getViewport`).
    virtual void _setViewport(Viewport* vp);
    /// The current viewport, or null.
    virtual Viewport* _getViewport() { return mActiveViewport; }
    /// Sets the culling mode (the render system stores it for `_getCullingMode`).
    virtual void _setCullingMode(CullingMode mode);
    virtual CullingMode _getCullingMode() const { return mCullingMode; }
    virtual void _setDepthBufferParams(bool depthTest = true, bool depthWrite = true,
                                       CompareFunction depthFunction = CMPF_LESS_EQUAL);
    virtual void _setDepthBufferCheckEnabled(bool enabled = true);
    virtual void _setDepthBufferWriteEnabled(bool enabled = true);
    virtual void _setDepthBufferFunction(CompareFunction func = CMPF_LESS_EQUAL);
    virtual void _setColourBufferWriteEnabled(bool red, bool green, bool blue, bool alpha);
    virtual void _setDepthBias(float constantBias, float slopeScaleBias = 0.0f);
    virtual void _setFog(FogMode mode = FOG_NONE, const ColourValue& colour = ColourValue::White,
                         Real expDensity = 1.0f, Real linearStart = 0.0f, Real linearEnd = 1.0f);

    // ---- statistics ------------------------------------------------------------------
    /// Zeroes the face, batch and vertex counters.
    virtual void _beginGeometryCount();
    virtual unsigned int _getFaceCount() const { return mFaceCount; }
    virtual unsigned int _getBatchCount() const { return mBatchCount; }
    virtual unsigned int _getVertexCount() const { return mVertexCount; }

    // ---- colours and projections -----------------------------------------------------
    /// Packs a colour in the layout `getColourVertexElementType` names.
    virtual void convertColourValue(const ColourValue& colour, uint32* pDest);
    /**
     * @brief The packed colour layout this device reads from vertex buffers.
     *
     * `VET_COLOUR_ARGB` unless the render system says otherwise, the same layout the library
     * assumes when no render system is active.
     */
    virtual VertexElementType getColourVertexElementType() const { return VET_COLOUR_ARGB; }
    /// The device form of a projection matrix (for the fixed pipeline or for GPU programs).
    virtual void _convertProjectionMatrix(const Matrix4& matrix, Matrix4& dest, bool forGpuProgram = false);
    virtual void _setPolygonMode(PolygonMode level);
    virtual void setStencilCheckEnabled(bool enabled);
    virtual void setStencilBufferParams(CompareFunction func = CMPF_ALWAYS_PASS, uint32 refValue = 0,
                                        uint32 mask = 0xFFFFFFFF, StencilOperation stencilFailOp = SOP_KEEP,
                                        StencilOperation depthFailOp = SOP_KEEP, StencilOperation passOp = SOP_KEEP,
                                        bool twoSidedOperation = false);
    virtual void setNormaliseNormals(bool normalise);

    /**
     * @brief Draws one operation. The base counts it and brings the clip planes up to date;
     * render systems extend it and draw.
     */
    virtual void _render(const RenderOperation& op);

    /// The current capabilities: the device's, or the custom set in use; null before `_initialise`.
    const RenderSystemCapabilities* getCapabilities() const { return mCurrentCapabilities; }
    virtual const DriverVersion& getDriverVersion() const { return mDriverVersion; }
    /**
     * @brief Whether the device runs vertex programs (the "vertex_program" capability).
     *
     * False before capabilities exist; it decides, for example, whether stencil shadow volumes
     * get a W buffer for extrusion in a vertex program.
     */
    virtual bool _supportsVertexPrograms() const;

    // ---- GPU programs ----------------------------------------------------------------
    /**
     * @brief Makes a program current for its type; the base sets the type's bound flag.
     *
     * Render systems extend it (and call the base) to bind the program on the device.
     */
    virtual void bindGpuProgram(GpuProgram* prg);
    /**
     * @brief Binds parameters for the bound program of a type (`variabilityMask` selects what changed).
     *
     * The base remembers them as the type's active parameters, whose pass iteration number
     * `updatePassIterationRenderState` advances; render systems call it from their own version.
     */
    virtual void bindGpuProgramParameters(GpuProgramType gptype, const GpuProgramParametersSharedPtr& params,
                                          uint16 variabilityMask);
    /// Binds only the pass iteration number of the bound program of a type.
    virtual void bindGpuProgramPassIterationParameters(GpuProgramType gptype);
    /// Clears the bound flag and active parameters of a type; unbinding a bound vertex program dirties the clip planes.
    virtual void unbindGpuProgram(GpuProgramType gptype);
    virtual bool isGpuProgramBound(GpuProgramType gptype);

    // ---- clip planes -----------------------------------------------------------------
    /// Replaces the user clip planes; the planes are dirty only when the list changed.
    virtual void setClipPlanes(const PlaneList& clipPlanes);
    virtual void addClipPlane(const Plane& p);
    virtual void addClipPlane(Real A, Real B, Real C, Real D);
    /// Clears the clip planes (dirty only when there were any).
    virtual void resetClipPlanes();
    const PlaneList& getClipPlanes() const { return mClipPlanes; }
    bool _areClipPlanesDirty() const { return mClipPlanesDirty; }

    // ---- the update loop -------------------------------------------------------------
    /// Resets every target's statistics (in name order) before the rendering loop starts.
    virtual void _initRenderTargets();
    /// Viewports showing the camera lose it.
    virtual void _notifyCameraRemoved(const Camera* cam);
    /// Updates every active, auto-updated target in priority order (equal priorities in attach order).
    virtual void _updateAllRenderTargets(bool swapBuffers = true);
    /// Swaps every active, auto-updated target's buffers, in the same order.
    virtual void _swapAllRenderTargetBuffers(bool waitForVSync = true);
    /**
     * @brief Forgets a viewport that is being deleted, so that nothing restores or reads it later.
     *
     * Called by `Viewport`'s destructor; never calls `_setViewport`.
     */
    void _notifyViewportRemoved(Viewport* vp);

    virtual void setInvertVertexWinding(bool invert) { mInvertVertexWinding = invert; }
    virtual bool getInvertVertexWinding() const { return mInvertVertexWinding; }
    /// Limits drawing to a rectangle; the library resets it with (false, 0, 0, 800, 600).
    virtual void setScissorTest(bool enabled, size_t left = 0, size_t top = 0, size_t right = 800,
                                size_t bottom = 600);
    /// Clears parts of the current viewport (`FrameBufferType` bits).
    virtual void clearFrameBuffer(unsigned int buffers, const ColourValue& colour = ColourValue::Black,
                                  Real depth = 1.0f, unsigned short stencil = 0);
    /// Pixel-centre offsets used by overlays, compositor quads and automatic program constants.
    virtual Real getHorizontalTexelOffset();
    virtual Real getVerticalTexelOffset();
    virtual Real getMinimumDepthInputValue();
    /// The depth given to overlay geometry.
    virtual Real getMaximumDepthInputValue();
    /// Sets how often the next pass is rendered and resets the iteration number.
    virtual void setCurrentPassIterationCount(size_t count) {
        mCurrentPassIterationCount = count;
        mCurrentPassIterationNum = 0;
    }
    size_t getCurrentPassIterationCount() const { return mCurrentPassIterationCount; }
    size_t getCurrentPassIterationNumber() const { return mCurrentPassIterationNum; }
    /// Derives the depth bias from the pass iteration: base + multiplier × iteration, and a slope scale.
    virtual void setDeriveDepthBias(bool derive, float baseValue = 0.0f, float multiplier = 0.0f,
                                    float slopeScale = 0.0f);

    // ---- listeners and events --------------------------------------------------------
    /// Appends a listener (not owned).
    virtual void addListener(Listener* l);
    /// Removes every registration of the listener.
    virtual void removeListener(Listener* l);
    /// The names of the events this render system can fire.
    virtual const StringVector& getRenderSystemEvents() const { return mEventNames; }

    /// Number of monitors the window system offers.
    virtual unsigned int getDisplayMonitorCount() const = 0;

    // ---- non-virtual settings --------------------------------------------------------
    bool getWaitForVerticalBlank() const { return mVSync; }
    void setWaitForVerticalBlank(bool enabled) { mVSync = enabled; }
    bool getWBufferEnabled() const { return mWBuffer; }
    void setWBufferEnabled(bool enabled) { mWBuffer = enabled; }
    /**
     * @brief Moves to the next pass iteration; false when no further iteration is due.
     *
     * Decrements the iteration count and increments the iteration number; the active parameters
     * of the vertex, geometry and fragment programs get their pass iteration number advanced and
     * are rebound through `bindGpuProgramPassIterationParameters`.
     */
    bool updatePassIterationRenderState();

protected:
    // ---- configuration helpers shared by the render system plug-ins --------------------
    /// Parses a "Video Mode" value: "W x H" (blanks optional), sizes 1 to 16384; false otherwise.
    static bool parseVideoMode(const String& text, unsigned int& width, unsigned int& height);
    /**
     * @brief The option `name` of `options`, once `value` may be set on it.
     *
     * The option must exist and not be immutable; every option but "Video Mode" takes only its
     * possible values (the video mode takes any size, see `parseVideoMode`).
     * @throws InvalidParametersException otherwise, with `source` as its source
     */
    static ConfigOption& checkConfigOption(ConfigOptionMap& options, const String& name, const String& value,
                                           const char* source);
    /// What is wrong with the "Video Mode" option of `options`, or an empty text.
    static String videoModeProblem(const ConfigOptionMap& options);

    /// Calls `eventOccurred` on every listener, in order.
    virtual void fireEvent(const String& name, const NameValuePairList* params = nullptr);
    /// Sends the user clip planes to the device.
    virtual void setClipPlanesImpl(const PlaneList& clipPlanes);
    /// Records that a program of a type is bound; a first vertex program dirties the clip planes.
    void markGpuProgramBound(GpuProgramType gptype);

    RenderTargetMap mRenderTargets;
    RenderTargetPriorityMap mPrioritisedRenderTargets;
    RenderTarget* mActiveRenderTarget = nullptr;
    Viewport* mActiveViewport = nullptr;

    CullingMode mCullingMode = CULL_CLOCKWISE;
    bool mVSync = true;
    bool mWBuffer = false;
    bool mInvertVertexWinding = false;

    unsigned int mFaceCount = 0;
    unsigned int mVertexCount = 0;
    unsigned int mBatchCount = 0;

    std::vector<Listener*> mEventListeners;
    StringVector mEventNames;
    HardwareOcclusionQueryList mHwOcclusionQueries;

    bool mVertexProgramBound = false;
    bool mGeometryProgramBound = false;
    bool mFragmentProgramBound = false;
    GpuProgramParametersSharedPtr mActiveVertexGpuProgramParameters;
    GpuProgramParametersSharedPtr mActiveGeometryGpuProgramParameters;
    GpuProgramParametersSharedPtr mActiveFragmentGpuProgramParameters;

    PlaneList mClipPlanes;
    bool mClipPlanesDirty = true;

    RenderSystemCapabilities* mRealCapabilities = nullptr;
    RenderSystemCapabilities* mCurrentCapabilities = nullptr;
    bool mUseCustomCapabilities = false;
    DriverVersion mDriverVersion;

    size_t mDisabledTexUnitsFrom = 0;
    size_t mCurrentPassIterationCount = 0;
    size_t mCurrentPassIterationNum = 0;

    bool mDerivedDepthBias = false;
    float mDerivedDepthBiasBase = 0.0f;
    float mDerivedDepthBiasMultiplier = 0.0f;
    float mDerivedDepthBiasSlopeScale = 0.0f;

    bool mTexProjRelative = false;
    Vector3 mTexProjRelativeOrigin = Vector3::ZERO;
};

} // namespace Zorv

#endif
