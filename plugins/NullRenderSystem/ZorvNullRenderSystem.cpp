/*
 * Implements a render system without a device: calls are written with their arguments to a journal
 * through record(), and little else happens. Some calls also keep state, such as the active
 * viewport and its target, or pass on to the RenderSystem base, and a colour clear really fills
 * the pixels of a window or render texture. _initialise sets up capabilities, managers and the
 * GLSL factory before it creates a window, and shutdown takes them down in a fixed order. Windows,
 * render textures and multi render targets share one set of names, which is checked before a
 * target is built. The appendArg overloads at the end decide how each kind of argument reads in
 * the journal.
 */
#include "ZorvNullRenderSystem.h"

#include "ZorvDefaultHardwareBufferManager.h"
#include "ZorvException.h"
#include "ZorvGpuProgramParams.h"
#include "ZorvNullGpuProgram.h"
#include "ZorvHashedVector.h"
#include "ZorvLogManager.h"
#include "ZorvNullRenderTargets.h"
#include "ZorvNullTextures.h"
#include "ZorvRenderOperation.h"
#include "ZorvStringConverter.h"
#include "ZorvStringUtil.h"
#include "ZorvVertexIndexData.h"
#include "ZorvViewport.h"

namespace Zorv {

namespace {

const String kName = "Null Render System";
const char* const kVideoMode = "Video Mode";
const char* const kVSync = "VSync";
const char* const kFullScreen = "Full Screen";

// Writes nothing when there is no log manager, so the shutdown message, which the destructor can
// trigger too, does not depend on one being alive.
void logLine(const String& text, LogMessageLevel lml = MESSAGE_NORMAL) {
    if (LogManager* lm = LogManager::getSingletonPtr()) lm->logMessage(text, lml);
}

} // namespace

NullRenderSystem::NullRenderSystem() {
    initConfigOptions();
    mEventNames.push_back("DeviceLost");
    mEventNames.push_back("DeviceRestored");
}

// Calling shutdown again after an explicit one is expected: the manager pointers are null by then,
// and deleting null does nothing. The GLSL factory is deleted here and not in shutdown, because a
// later _initialise registers the same object again.
NullRenderSystem::~NullRenderSystem() {
    shutdown();
    delete mGlslFactory;
}

const String& NullRenderSystem::getName() const { return kName; }

// The values set here are the defaults that _initialise reads when it creates the window itself:
// "800 x 600" gives a window 800 wide and 600 high, not full screen. Options are stored under
// their own names, so setConfigOption can find them.
void NullRenderSystem::initConfigOptions() {
    ConfigOption mode;
    mode.name = kVideoMode;
    mode.currentValue = "800 x 600";
    mode.possibleValues = {"640 x 480", "800 x 600", "1024 x 768", "1280 x 720", "1920 x 1080"};
    mOptions[mode.name] = mode;

    ConfigOption vsync;
    vsync.name = kVSync;
    vsync.currentValue = "Yes";
    vsync.possibleValues = {"Yes", "No"};
    mOptions[vsync.name] = vsync;

    ConfigOption fullScreen;
    fullScreen.name = kFullScreen;
    fullScreen.currentValue = "No";
    fullScreen.possibleValues = {"Yes", "No"};
    mOptions[fullScreen.name] = fullScreen;
}

void NullRenderSystem::setConfigOption(const String& name, const String& value) {
    // The video mode takes any text here and is checked by validateConfigOptions.
    ConfigOption& opt = checkConfigOption(mOptions, name, value, "NullRenderSystem::setConfigOption");
    // Reached only if checkConfigOption does not throw, so a refused value changes neither the
    // option nor the journal.
    opt.currentValue = value;
    // VSync is applied at once. The video mode and full screen options are just stored, and are
    // read when _initialise creates a window.
    if (name == kVSync) setWaitForVerticalBlank(value == "Yes");
    record("setConfigOption", name, value);
}

// An empty result means that the options can be used; otherwise it is the text that _initialise
// puts into its exception.
String NullRenderSystem::validateConfigOptions() {
    return videoModeProblem(mOptions);
}

// Returns a new object that belongs to the caller. _initialise keeps it in mRealCapabilities, and
// shutdown deletes it.
RenderSystemCapabilities* NullRenderSystem::createRenderSystemCapabilities() const {
    RenderSystemCapabilities* caps = new RenderSystemCapabilities();
    caps->setRenderSystemName(kName);
    caps->setDeviceName("Null Device");
    caps->setVendor(GPU_UNKNOWN);
    DriverVersion version;
    version.major = 1;
    caps->setDriverVersion(version);

    // A capable device, so that the library takes its full paths when drawing through it.
    const Capabilities supported[] = {
        RSC_FIXED_FUNCTION,     RSC_AUTOMIPMAP,          RSC_BLENDING,           RSC_ANISOTROPY,
        RSC_DOT3,               RSC_CUBEMAPPING,         RSC_HWSTENCIL,          RSC_TWO_SIDED_STENCIL,
        RSC_STENCIL_WRAP,       RSC_VBO,                 RSC_SCISSOR_TEST,       RSC_HWOCCLUSION,
        RSC_USER_CLIP_PLANES,   RSC_VERTEX_FORMAT_UBYTE4, RSC_INFINITE_FAR_PLANE, RSC_HWRENDER_TO_TEXTURE,
        RSC_TEXTURE_FLOAT,      RSC_NON_POWER_OF_2_TEXTURES, RSC_TEXTURE_3D,    RSC_POINT_SPRITES,
        RSC_POINT_EXTENDED_PARAMETERS, RSC_MIPMAP_LOD_BIAS, RSC_MRT_DIFFERENT_BIT_DEPTHS, RSC_VERTEX_PROGRAM,
        RSC_FRAGMENT_PROGRAM,
    };
    // The GL plug-in's program syntaxes, so that the same materials are supported here.
    caps->addShaderProfile("arbvp1");
    caps->addShaderProfile("arbfp1");
    caps->addShaderProfile("glsl");
    for (Capabilities c : supported) caps->setCapability(c);
    caps->setNumTextureUnits(16);
    caps->setStencilBufferBitDepth(8);
    caps->setNumWorldMatrices(0);
    caps->setNumVertexBlendMatrices(0);
    caps->setNumMultiRenderTargets(4);
    caps->setMaxPointSize(64.0f);
    return caps;
}

// Capabilities come first, since the log output and the texture manager need them, then the
// managers, and the window last. Each manager is created only if no singleton of its kind exists.
// Where another one is in place, the member here is left alone, so shutdown does not delete what
// this object did not make. Returns null when no window is asked for.
RenderWindow* NullRenderSystem::_initialise(bool autoCreateWindow, const String& windowTitle) {
    record("_initialise", autoCreateWindow, windowTitle);
    RenderSystem::_initialise(autoCreateWindow, windowTitle);

    // Existing capabilities are kept, so a second call without a shutdown in between does not leak
    // the first object.
    if (!mRealCapabilities) mRealCapabilities = createRenderSystemCapabilities();
    // Custom capabilities take precedence: the real ones are still created, but do not replace
    // them.
    if (!mUseCustomCapabilities) mCurrentCapabilities = mRealCapabilities;
    if (LogManager* lm = LogManager::getSingletonPtr()) {
        if (Log* log = lm->getDefaultLog()) mCurrentCapabilities->log(log);
    }

    // Only the active render system may own the buffer manager singleton.
    if (!HardwareBufferManager::getSingletonPtr()) mHardwareBufferManager = new DefaultHardwareBufferManager();
    // Likewise the texture manager, which needs the capabilities.
    if (!TextureManager::getSingletonPtr()) mTextureManager = new NullTextureManager(*this);
    if (!GpuProgramManager::getSingletonPtr()) mGpuProgramManager = new NullGpuProgramManager();
    // The factory can only be registered if the high level manager exists. One left from before a
    // shutdown is used again, as shutdown merely removes it from the manager.
    if (HighLevelGpuProgramManager* hl = HighLevelGpuProgramManager::getSingletonPtr()) {
        if (!mGlslFactory) mGlslFactory = new NullHighLevelGpuProgramFactory();
        hl->addFactory(mGlslFactory);
    }
    // Set before the window is attempted. If the options turn out to be bad, the exception leaves
    // the managers in place, and shutdown still releases them and logs its message.
    mInitialised = true;

    if (!autoCreateWindow) return nullptr;
    // The check has to happen here because setConfigOption lets any video mode text through.
    String problem = validateConfigOptions();
    if (!problem.empty())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, problem, "NullRenderSystem::_initialise");
    unsigned int w = 0, h = 0;
    parseVideoMode(mOptions[kVideoMode].currentValue, w, h);
    return _createRenderWindow(windowTitle, w, h, mOptions[kFullScreen].currentValue == "Yes");
}

// Releases what _initialise created, and may run more than once. Each pointer is cleared after its
// delete, so a repeated call finds nothing to free and a later _initialise builds new objects.
void NullRenderSystem::shutdown() {
    record("shutdown");
    // Textures first: their render targets go with them, before the base deletes the rest.
    delete mTextureManager;
    mTextureManager = nullptr;
    RenderSystem::shutdown();
    // Drops this object's references to the bound parameters before the program manager is
    // deleted.
    mActiveVertexGpuProgramParameters.setNull();
    mActiveGeometryGpuProgramParameters.setNull();
    mActiveFragmentGpuProgramParameters.setNull();
    if (mGlslFactory) {
        // Only unregistered, not deleted: the manager must not keep a pointer to a factory that
        // the destructor is about to free.
        if (HighLevelGpuProgramManager* hl = HighLevelGpuProgramManager::getSingletonPtr()) hl->removeFactory(mGlslFactory);
    }
    delete mGpuProgramManager;
    mGpuProgramManager = nullptr;
    delete mHardwareBufferManager;
    mHardwareBufferManager = nullptr;
    delete mRealCapabilities;
    mRealCapabilities = nullptr;
    // Without custom capabilities this pointer refers to the object just deleted, so it has to be
    // cleared. Custom ones were not created here and stay as they are.
    if (!mUseCustomCapabilities) mCurrentCapabilities = nullptr;
    // The flag keeps the message to one per initialisation: the destructor's call after an
    // explicit shutdown logs nothing more.
    if (mInitialised) logLine("*** Null Render System shut down ***");
    mInitialised = false;
}

// For the control attribute, pData must be the address of a NullRenderSystemControl pointer. The
// assignment converts this object to that base, so reading the result through a pointer of another
// type would not be valid. Other names go to the base class.
void NullRenderSystem::getCustomAttribute(const String& name, void* pData) {
    if (name == attributeName()) {
        *static_cast<NullRenderSystemControl**>(pData) = this;
        return;
    }
    RenderSystem::getCustomAttribute(name, pData);
}

HardwareOcclusionQuery* NullRenderSystem::createHardwareOcclusionQuery() {
    record("createHardwareOcclusionQuery");
    HardwareOcclusionQuery* q = new NullHardwareOcclusionQuery(*this);
    // The query is listed here as well as returned, so the caller's pointer is not the only one.
    mHwOcclusionQueries.push_back(q);
    return q;
}

// All kinds of target are looked up in the same map, so a window called "main" also rules out a
// render texture called "main". The creating methods call this before they allocate anything,
// which leaves nothing to undo when it throws. The source argument names the method that the
// exception reports.
void NullRenderSystem::checkNameIsFree(const String& name, const char* source) const {
    if (mRenderTargets.count(name))
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "A render target of the same name '" + name + "' already exists.", source);
}

RenderWindow* NullRenderSystem::_createRenderWindow(const String& name, unsigned int width, unsigned int height,
                                                    bool fullScreen, const NameValuePairList* miscParams) {
    // Recorded ahead of the checks, so a refused request shows up in the journal too.
    record("_createRenderWindow", name, width, height, fullScreen);
    checkNameIsFree(name, "NullRenderSystem::_createRenderWindow");
    // One zero side is enough to refuse: 0 x 600 throws just as 0 x 0 does.
    if (width == 0 || height == 0)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "NullRenderSystem::_createRenderWindow: window '" + name + "' needs a size, got " +
                        StringConverter::toString(width) + " x " + StringConverter::toString(height),
                    "NullRenderSystem::_createRenderWindow");
    NullRenderWindow* win = new NullRenderWindow(*this);
    // The window gets its name and size here, not in its constructor, so this must come before it
    // is attached.
    win->create(name, width, height, fullScreen, miscParams);
    attachRenderTarget(*win);
    return win;
}

bool NullRenderSystem::_createRenderWindows(const RenderWindowDescriptionList& descs, RenderWindowList& created) {
    RenderSystem::_createRenderWindows(descs, created);
    // Windows are made in the order of the descriptions and appended one by one. If one of them
    // throws, those before it remain attached and listed in created.
    for (const RenderWindowDescription& d : descs)
        created.push_back(_createRenderWindow(d.name, d.width, d.height, d.useFullScreen, &d.miscParams));
    return true;
}

MultiRenderTarget* NullRenderSystem::createMultiRenderTarget(const String& name) {
    record("createMultiRenderTarget", name);
    checkNameIsFree(name, "NullRenderSystem::createMultiRenderTarget");
    // A multi render target is made from a name alone, so there is no size or format to check.
    NullMultiRenderTarget* mrt = new NullMultiRenderTarget(*this, name);
    attachRenderTarget(*mrt);
    return mrt;
}

RenderTexture* NullRenderSystem::createRenderTexture(const String& name, unsigned int width, unsigned int height,
                                                     PixelFormat format) {
    record("createRenderTexture", name, width, height, static_cast<int>(format));
    checkNameIsFree(name, "NullRenderSystem::createRenderTexture");
    // This target gets a size and format of its own, so they are checked here;
    // createBufferRenderTexture works on an existing buffer and has no such check.
    if (width == 0 || height == 0 || !PixelUtil::isAccessible(format))
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "NullRenderSystem::createRenderTexture: '" + name + "' needs a size and an accessible format, got " +
                        StringConverter::toString(width) + " x " + StringConverter::toString(height) + " " +
                        PixelUtil::getFormatName(format),
                    "NullRenderSystem::createRenderTexture");
    NullRenderTexture* rt = new NullRenderTexture(*this, name, width, height, format);
    attachRenderTarget(*rt);
    return rt;
}

// Makes a target that draws into one slice of an existing pixel buffer, which must not be null.
// The journal entry has the same name and form as that of createRenderTexture, so the two read
// alike, and it gives the width, height and format of the buffer, not those of the slice.
NullRenderTexture* NullRenderSystem::createBufferRenderTexture(const String& name, HardwarePixelBuffer* buffer,
                                                              size_t zoffset, const PixelBox& slice) {
    record("createRenderTexture", name, buffer->getWidth(), buffer->getHeight(),
           static_cast<int>(buffer->getFormat()));
    checkNameIsFree(name, "NullRenderSystem::createRenderTexture");
    NullRenderTexture* rt = new NullRenderTexture(*this, name, buffer, zoffset, slice);
    attachRenderTarget(*rt);
    return rt;
}

String NullRenderSystem::getErrorDescription(long errorNumber) const {
    return "The null render system has no device errors (code " + StringConverter::toString(errorNumber) + ")";
}

// ---- state: recorded, and stored where the base reads it back -----------------------------

void NullRenderSystem::setAmbientLight(float r, float g, float b) { record("setAmbientLight", r, g, b); }
void NullRenderSystem::setShadingType(ShadeOptions so) { record("setShadingType", so); }
void NullRenderSystem::setLightingEnabled(bool enabled) { record("setLightingEnabled", enabled); }
void NullRenderSystem::_useLights(const LightList& lights, unsigned short limit) {
    // Only the number of lights is written, followed by the limit; the lights themselves leave no
    // trace in the journal.
    record("_useLights", static_cast<unsigned long>(lights.size()), limit);
}
void NullRenderSystem::_setWorldMatrix(const Matrix4& m) { record("_setWorldMatrix", m); }
void NullRenderSystem::_setViewMatrix(const Matrix4& m) { record("_setViewMatrix", m); }
void NullRenderSystem::_setProjectionMatrix(const Matrix4& m) { record("_setProjectionMatrix", m); }
void NullRenderSystem::_setSurfaceParams(const ColourValue& ambient, const ColourValue& diffuse,
                                         const ColourValue& specular, const ColourValue& emissive, Real shininess,
                                         TrackVertexColourType tracking) {
    record("_setSurfaceParams", ambient, diffuse, specular, emissive, shininess, tracking);
}
void NullRenderSystem::_setPointSpritesEnabled(bool enabled) { record("_setPointSpritesEnabled", enabled); }
void NullRenderSystem::_setPointParameters(Real size, bool attenuationEnabled, Real constant, Real linear,
                                           Real quadratic, Real minSize, Real maxSize) {
    record("_setPointParameters", size, attenuationEnabled, constant, linear, quadratic, minSize, maxSize);
}
void NullRenderSystem::_setTexture(size_t unit, bool enabled, const TexturePtr& texPtr) {
    // The entry tells whether a texture was given, not which one, so swapping one texture for
    // another on the same unit leaves the text unchanged.
    record("_setTexture", unit, enabled, texPtr.isNull() ? "none" : "texture");
}
// Recorded before the unit's own calls, so a journal shows which layer they came from.
void NullRenderSystem::_setTextureUnitSettings(size_t texUnit, TextureUnitState& tl) {
    record("_setTextureUnitSettings", texUnit);
    RenderSystem::_setTextureUnitSettings(texUnit, tl);
}
void NullRenderSystem::_disableTextureUnitsFrom(size_t texUnit) {
    // Recorded before the base runs, so whatever calls the base makes for single units appear
    // after this entry.
    record("_disableTextureUnitsFrom", texUnit);
    RenderSystem::_disableTextureUnitsFrom(texUnit);
}
void NullRenderSystem::_setTextureCoordSet(size_t unit, size_t index) { record("_setTextureCoordSet", unit, index); }
void NullRenderSystem::_setTextureCoordCalculation(size_t unit, TexCoordCalcMethod m, const Frustum* frustum) {
    // As with textures, only the presence of a frustum is noted.
    record("_setTextureCoordCalculation", unit, m, frustum ? "frustum" : "none");
}
void NullRenderSystem::_setTextureBlendMode(size_t unit, const LayerBlendModeEx& bm) {
    record("_setTextureBlendMode", unit, bm.blendType, bm.operation, bm.source1, bm.source2, bm.colourArg1,
           bm.colourArg2, bm.alphaArg1, bm.alphaArg2, bm.factor);
}
void NullRenderSystem::_setTextureUnitFiltering(size_t unit, FilterType ftype, FilterOptions filter) {
    record("_setTextureUnitFiltering", unit, ftype, filter);
}
void NullRenderSystem::_setTextureLayerAnisotropy(size_t unit, unsigned int maxAnisotropy) {
    record("_setTextureLayerAnisotropy", unit, maxAnisotropy);
}
void NullRenderSystem::_setTextureAddressingMode(size_t unit, const UVWAddressingMode& uvw) {
    record("_setTextureAddressingMode", unit, uvw.u, uvw.v, uvw.w);
}
void NullRenderSystem::_setTextureBorderColour(size_t unit, const ColourValue& colour) {
    record("_setTextureBorderColour", unit, colour);
}
void NullRenderSystem::_setTextureMipmapBias(size_t unit, float bias) { record("_setTextureMipmapBias", unit, bias); }
void NullRenderSystem::_setTextureMatrix(size_t unit, const Matrix4& xform) { record("_setTextureMatrix", unit, xform); }
void NullRenderSystem::_setSceneBlending(SceneBlendFactor sourceFactor, SceneBlendFactor destFactor,
                                         SceneBlendOperation op) {
    record("_setSceneBlending", sourceFactor, destFactor, op);
}
void NullRenderSystem::_setSeparateSceneBlending(SceneBlendFactor sourceFactor, SceneBlendFactor destFactor,
                                                 SceneBlendFactor sourceFactorAlpha, SceneBlendFactor destFactorAlpha,
                                                 SceneBlendOperation op, SceneBlendOperation alphaOp) {
    record("_setSeparateSceneBlending", sourceFactor, destFactor, sourceFactorAlpha, destFactorAlpha, op, alphaOp);
}
void NullRenderSystem::_setAlphaRejectSettings(CompareFunction func, unsigned char value, bool alphaToCoverage) {
    // The reference value is widened so that it is written as a number from 0 to 255 and not as a
    // character.
    record("_setAlphaRejectSettings", func, static_cast<unsigned int>(value), alphaToCoverage);
}
void NullRenderSystem::_beginFrame() { record("_beginFrame"); }
void NullRenderSystem::_endFrame() { record("_endFrame"); }
void NullRenderSystem::_setViewport(Viewport* vp) {
    record("_setViewport", static_cast<const Viewport*>(vp));
    // Viewport and target are changed together, so the active target is that of the active
    // viewport. A null viewport clears both, after which clearFrameBuffer is recorded but fills
    // nothing.
    mActiveViewport = vp;
    mActiveRenderTarget = vp ? vp->getTarget() : nullptr;
}
void NullRenderSystem::_setCullingMode(CullingMode mode) {
    record("_setCullingMode", mode);
    // Kept as well as recorded, unlike the depth and blending settings around it, which exist only
    // as journal entries.
    mCullingMode = mode;
}
void NullRenderSystem::_setDepthBufferParams(bool depthTest, bool depthWrite, CompareFunction depthFunction) {
    record("_setDepthBufferParams", depthTest, depthWrite, depthFunction);
}
void NullRenderSystem::_setDepthBufferCheckEnabled(bool enabled) { record("_setDepthBufferCheckEnabled", enabled); }
void NullRenderSystem::_setDepthBufferWriteEnabled(bool enabled) { record("_setDepthBufferWriteEnabled", enabled); }
void NullRenderSystem::_setDepthBufferFunction(CompareFunction func) { record("_setDepthBufferFunction", func); }
void NullRenderSystem::_setColourBufferWriteEnabled(bool red, bool green, bool blue, bool alpha) {
    record("_setColourBufferWriteEnabled", red, green, blue, alpha);
}
void NullRenderSystem::_setDepthBias(float constantBias, float slopeScaleBias) {
    record("_setDepthBias", constantBias, slopeScaleBias);
}
void NullRenderSystem::_setFog(FogMode mode, const ColourValue& colour, Real expDensity, Real linearStart,
                               Real linearEnd) {
    record("_setFog", mode, colour, expDensity, linearStart, linearEnd);
}
void NullRenderSystem::_convertProjectionMatrix(const Matrix4& matrix, Matrix4& dest, bool forGpuProgram) {
    // The engine's own depth range is the device's: nothing to convert.
    record("_convertProjectionMatrix", forGpuProgram);
    // forGpuProgram makes no difference to the result; it is only noted in the journal.
    dest = matrix;
}
void NullRenderSystem::_setPolygonMode(PolygonMode level) { record("_setPolygonMode", level); }
void NullRenderSystem::setStencilCheckEnabled(bool enabled) { record("setStencilCheckEnabled", enabled); }
void NullRenderSystem::setStencilBufferParams(CompareFunction func, uint32 refValue, uint32 mask,
                                              StencilOperation stencilFailOp, StencilOperation depthFailOp,
                                              StencilOperation passOp, bool twoSidedOperation) {
    record("setStencilBufferParams", func, refValue, mask, stencilFailOp, depthFailOp, passOp, twoSidedOperation);
}
void NullRenderSystem::setNormaliseNormals(bool normalise) { record("setNormaliseNormals", normalise); }

// The base does its work first, so anything it records comes before the "_render" entry. The count
// is that of the indices for an indexed operation and of the vertices otherwise: a quad with 4
// vertices and 6 indices gives 6 when indexed and 4 when not. Missing index or vertex data counts
// as 0.
void NullRenderSystem::_render(const RenderOperation& op) {
    RenderSystem::_render(op);
    if (mRecording) {
        unsigned long count = op.useIndexes ? (op.indexData ? op.indexData->indexCount : 0)
                                            : (op.vertexData ? op.vertexData->vertexCount : 0);
        record("_render", op.operationType, op.useIndexes, count);
    }
}

void NullRenderSystem::bindGpuProgram(GpuProgram* prg) {
    // Null is accepted for the journal and appears as "none" with type -1, a value that stands
    // apart from the real program types.
    record("bindGpuProgram", prg ? prg->getName() : String("none"), prg ? int(prg->getType()) : -1);
    RenderSystem::bindGpuProgram(prg);
}

void NullRenderSystem::unbindGpuProgram(GpuProgramType gptype) {
    record("unbindGpuProgram", gptype);
    RenderSystem::unbindGpuProgram(gptype);
}

// A bind can leave two entries: the bind itself, and then the upload with the float values. Null
// parameters are still recorded and passed to the base, but there is nothing to upload.
void NullRenderSystem::bindGpuProgramParameters(GpuProgramType gptype, const GpuProgramParametersSharedPtr& params,
                                                uint16 variabilityMask) {
    record("bindGpuProgramParameters", gptype, params.isNull() ? "none" : "parameters", variabilityMask);
    RenderSystem::bindGpuProgramParameters(gptype, params, variabilityMask);
    if (params.isNull()) return;
    // Shared parameters are copied in before the values are read. Otherwise the upload entry would
    // show what the program's own list held before the latest shared values.
    params->_copySharedParams();
    // The upload: every float value, as a device would receive it.
    if (mRecording) {
        String values;
        // The whole float list is written whatever the variability mask says. Values are joined by
        // commas without spaces, so 1, 0, 0 becomes "1,0,0" and stays a single argument in an
        // entry whose arguments are parted by spaces.
        for (float f : params->getFloatConstantList()) values += (values.empty() ? "" : ",") + StringConverter::toString(f);
        record("uploadGpuProgramParameters", gptype, values);
    }
}
void NullRenderSystem::bindGpuProgramPassIterationParameters(GpuProgramType gptype) {
    // Recorded only: no values are uploaded, so no "uploadGpuProgramParameters" entry follows.
    record("bindGpuProgramPassIterationParameters", gptype);
}
void NullRenderSystem::setScissorTest(bool enabled, size_t left, size_t top, size_t right, size_t bottom) {
    record("setScissorTest", enabled, left, top, right, bottom);
}

// Fills the part of the active target that the viewport covers. With a viewport over the right
// half of an 800 x 600 window, the fill starts at 400 and is 400 wide, and the left half keeps its
// pixels. The call is recorded even if nothing is filled, which happens when the colour bit is not
// set or no viewport is active.
void NullRenderSystem::clearFrameBuffer(unsigned int buffers, const ColourValue& colour, Real depth,
                                        unsigned short stencil) {
    record("clearFrameBuffer", buffers, colour, depth, stencil);
    // Only colour is kept: the surfaces have no depth or stencil planes to look at.
    if (!(buffers & FBT_COLOUR) || !mActiveViewport) return;
    Viewport* vp = mActiveViewport;
    NullSurface* surface = nullptr;
    if (NullRenderWindow* w = dynamic_cast<NullRenderWindow*>(vp->getTarget()))
        surface = &w->getSurface();
    else if (NullRenderTexture* t = dynamic_cast<NullRenderTexture*>(vp->getTarget()))
        surface = &t->getSurface();
    // The surface stays null for a target that is neither a null window nor a null render texture.
    // A multi render target is such a case, so clearing through it changes no pixels.
    if (surface)
        surface->fill(colour, vp->getActualLeft(), vp->getActualTop(), vp->getActualWidth(), vp->getActualHeight());
}

void NullRenderSystem::setClipPlanesImpl(const PlaneList& clipPlanes) {
    // Only the number of planes is written, not their equations.
    record("setClipPlanesImpl", static_cast<unsigned long>(clipPlanes.size()));
}

// ---- journal argument forms ----------------------------------------------------------------

void NullRenderSystem::appendArg(String& entry, bool v) { entry += v ? " true" : " false"; }
// Unscoped enums and short integers have no form of their own and get here, or to the unsigned
// form, by promotion. A blend factor or compare function is therefore written as its number, not
// its name.
void NullRenderSystem::appendArg(String& entry, int v) { entry += " " + StringConverter::toString(v); }
void NullRenderSystem::appendArg(String& entry, unsigned int v) { entry += " " + StringConverter::toString(v); }
void NullRenderSystem::appendArg(String& entry, unsigned long v) { entry += " " + StringConverter::toString(v); }
void NullRenderSystem::appendArg(String& entry, float v) { entry += " " + StringConverter::toString(v); }
// Needed for literals such as "none": without this overload they would convert to bool rather than
// to String, and the journal would read "true". The pointer must not be null.
void NullRenderSystem::appendArg(String& entry, const char* v) { entry += String(" ") + v; }
// Text is added without quotes, so a window title of two words looks like two arguments.
void NullRenderSystem::appendArg(String& entry, const String& v) { entry += " " + v; }
void NullRenderSystem::appendArg(String& entry, const ColourValue& v) { entry += " " + StringConverter::toString(v); }
void NullRenderSystem::appendArg(String& entry, const Vector3& v) { entry += " " + StringConverter::toString(v); }
void NullRenderSystem::appendArg(String& entry, const Matrix4& v) { entry += " " + StringConverter::toString(v); }
// A viewport is written as its target's name and its z order, so one with z order 0 on a target
// called "main" reads "main:0". A null viewport is allowed and reads "none", but one that is given
// must have a target.
void NullRenderSystem::appendArg(String& entry, const Viewport* v) {
    if (!v) {
        entry += " none";
        return;
    }
    entry += " " + v->getTarget()->getName() + ":" + StringConverter::toString(v->getZOrder());
}

} // namespace Zorv
