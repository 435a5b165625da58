/*
 * Starts the engine's central object, runs it and takes it down again. The constructor builds the
 * managers and factories in dependency order and then loads the listed plug-ins, which register
 * render systems, scene manager factories and the like. A render system is then chosen, directly
 * or from the saved settings, and initialise() or the first window creation runs the one-time
 * setup that needs a window. shutdown() stops what is running, and releaseAll() follows it by
 * destroying the managers in a fixed order. Much of the remaining code forwards to the active
 * render system, the scene manager enumerator or the resource group manager, and depends on the
 * flags mIsInitialised, mFirstTimePostWindowInit and mIsShutDown.
 */
#include "ZorvRoot.h"

#include <algorithm>
#include <fstream>
#include <sys/stat.h>

#include "ZorvArchiveManager.h"
#include "ZorvBillboardChain.h"
#include "ZorvBillboardSet.h"
#include "ZorvConfigFile.h"
#include "ZorvCompositorManager.h"
#include "ZorvControllerManager.h"
#include "ZorvDDSCodec.h"
#include "ZorvDataStream.h"
#include "ZorvDefaultWorkQueue.h"
#include "ZorvDynLib.h"
#include "ZorvDynLibManager.h"
#include "ZorvException.h"
#include "ZorvFileSystem.h"
#include "ZorvFontManager.h"
#include "ZorvFreeImageCodec.h"
#include "ZorvHardwareBufferManager.h"
#include "ZorvExternalTextureSource.h"
#include "ZorvHighLevelGpuProgramManager.h"
#include "ZorvEntity.h"
#include "ZorvLight.h"
#include "ZorvLodStrategyManager.h"
#include "ZorvLogManager.h"
#include "ZorvMaterialManager.h"
#include "ZorvPass.h"
#include "ZorvMeshManager.h"
#include "ZorvOverlayElementFactory.h"
#include "ZorvOverlayManager.h"
#include "ZorvSkeletonManager.h"
#include "ZorvTextAreaOverlayElement.h"
#include "ZorvParticleSystemManager.h"
#include "ZorvParticleSystem.h"
#include "ZorvMovableObject.h"
#include "ZorvPlatformInformation.h"
#include "ZorvPlugin.h"
#include "ZorvRenderQueueInvocation.h"
#include "ZorvRibbonTrail.h"
#include "ZorvRenderSystem.h"
#include "ZorvRenderSystemCapabilities.h"
#include "ZorvRenderSystemCapabilitiesManager.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvScriptCompiler.h"
#include "ZorvStringInterface.h"
#include "ZorvStringUtil.h"
#include "ZorvTextureManager.h"
#include "ZorvTimer.h"
#include "ZorvZip.h"

namespace Zorv {

// Starts out null, so getSingletonPtr() gives null while no Root has been built.
template <> Root* Singleton<Root>::msSingleton = nullptr;
Root& Root::getSingleton() { return Singleton<Root>::getSingleton(); }
Root* Root::getSingletonPtr() { return msSingleton; }

namespace {

// The plug-in entry points are looked up by name and cast to these types without any check, so a
// library must export them as functions that take no arguments and return nothing.
typedef void (*DLL_START_PLUGIN)();
typedef void (*DLL_STOP_PLUGIN)();

// Drops the message when no log manager exists. releaseAll() relies on this, because it destroys
// mLogManager while further teardown steps are still to come.
void logLine(const String& text, LogMessageLevel lml = MESSAGE_NORMAL) {
    if (LogManager* lm = LogManager::getSingletonPtr()) lm->logMessage(text, lml);
}

// Destructors and shutdown paths must finish even when one step fails.
template <typename F> void guarded(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        // The step name goes into the message: with what = "shutdown" the line reads "Root: error
        // during shutdown: " followed by the exception text.
        logLine(String("Root: error during ") + what + ": " + e.what(), MESSAGE_CRITICAL);
    } catch (...) {
        // Plug-in code can throw types that do not derive from std::exception, and those must not
        // escape a destructor either.
        logLine(String("Root: unknown error during ") + what, MESSAGE_CRITICAL);
    }
}

} // namespace

Root::Root(const String& pluginFileName, const String& configFileName, const String& logFileName)
    : mConfigFileName(configFileName) {
    // With major 1, minor 2, patch 3, suffix "rc" and name "Foo" this gives "1.2.3rc (Foo)". The
    // suffix follows the patch number with no separator, so any separator has to be part of the
    // suffix itself.
    mVersion = std::to_string(ZORV_VERSION_MAJOR) + "." + std::to_string(ZORV_VERSION_MINOR) + "." +
               std::to_string(ZORV_VERSION_PATCH) + ZORV_VERSION_SUFFIX + " " + "(" + ZORV_VERSION_NAME + ")";

    // A failure anywhere below (a plug-in list naming a missing library, a plug-in whose start
    // throws) must leave no manager and no singleton behind, or the next Root could not start.
    try {
        // An application may have made its own log manager first. mLogManager then stays empty,
        // logFileName is not used, and releaseAll() leaves the application's manager alone.
        if (!LogManager::getSingletonPtr()) {
            mLogManager = std::make_unique<LogManager>();
            mLogManager->createLog(logFileName, true, true, false);
        }

        mDynLibManager = std::make_unique<DynLibManager>();
        mArchiveManager = std::make_unique<ArchiveManager>();
        mResourceGroupManager = std::make_unique<ResourceGroupManager>();

        // The queue is only configured here. It is started in oneTimePostWindowInit(), once the
        // first window exists.
        auto defaultQueue = std::make_unique<DefaultWorkQueue>("Root");
        defaultQueue->setResponseProcessingTimeLimit(10);
        defaultQueue->setWorkersCanAccessRenderSystem(false);
        mWorkQueue = std::move(defaultQueue);

        mSceneManagerEnum = std::make_unique<SceneManagerEnumerator>();
        mRenderSystemCapabilitiesManager = std::make_unique<RenderSystemCapabilitiesManager>();
        mMaterialManager = std::make_unique<MaterialManager>();
        mMeshManager = std::make_unique<MeshManager>();
        mSkeletonManager = std::make_unique<SkeletonManager>();
        mParticleManager = std::make_unique<ParticleSystemManager>();
        mTimer = std::make_unique<Timer>();
        mOverlayManager = std::make_unique<OverlayManager>();
        // The overlay manager receives plain pointers while Root keeps ownership, so each factory
        // must outlive the manager. releaseAll() therefore resets mOverlayManager before the three
        // factories.
        mPanelFactory = std::make_unique<PanelOverlayElementFactory>();
        mOverlayManager->addOverlayElementFactory(mPanelFactory.get());
        mBorderPanelFactory = std::make_unique<BorderPanelOverlayElementFactory>();
        mOverlayManager->addOverlayElementFactory(mBorderPanelFactory.get());
        mTextAreaFactory = std::make_unique<TextAreaOverlayElementFactory>();
        mOverlayManager->addOverlayElementFactory(mTextAreaFactory.get());
        mFontManager = std::make_unique<FontManager>();

        mLodStrategyManager = std::make_unique<LodStrategyManager>();

        // The same ownership rule holds for archives: Root owns both factories and destroys them
        // only after mArchiveManager.
        mFileSystemArchiveFactory = std::make_unique<FileSystemArchiveFactory>();
        mArchiveManager->addArchiveFactory(mFileSystemArchiveFactory.get());
        mZipArchiveFactory = std::make_unique<ZipArchiveFactory>();
        mArchiveManager->addArchiveFactory(mZipArchiveFactory.get());

        // Set before the startups rather than after them, so that if FreeImageCodec::startup()
        // throws, releaseAll() still shuts down the DDS codec that had already started.
        mImageCodecsStarted = true;
        DDSCodec::startup();
        FreeImageCodec::startup();

        mHighLevelGpuProgramManager = std::make_unique<HighLevelGpuProgramManager>();
        mCompilerManager = std::make_unique<ScriptCompilerManager>();
        mExternalTextureSourceManager = std::make_unique<ExternalTextureSourceManager>();
        mCompositorManager = std::make_unique<CompositorManager>();

        mAutoWindow = nullptr;

        // Factories that request type flags get the next free bit as they are registered, so
        // reordering these calls changes which flag each movable type ends up with.
        mEntityFactory = std::make_unique<EntityFactory>();
        addMovableObjectFactory(mEntityFactory.get());
        mLightFactory = std::make_unique<LightFactory>();
        addMovableObjectFactory(mLightFactory.get());
        mBillboardSetFactory = std::make_unique<BillboardSetFactory>();
        addMovableObjectFactory(mBillboardSetFactory.get());
        mBillboardChainFactory = std::make_unique<BillboardChainFactory>();
        addMovableObjectFactory(mBillboardChainFactory.get());
        mRibbonTrailFactory = std::make_unique<RibbonTrailFactory>();
        addMovableObjectFactory(mRibbonTrailFactory.get());
        addMovableObjectFactory(mParticleManager->_getFactory());

        // Plug-ins load last because their start functions run at once and may register with the
        // managers created above.
        if (!pluginFileName.empty()) loadPlugins(pluginFileName);
    } catch (...) {
        // C++ does not run the destructor of an object whose constructor threw, so the cleanup has
        // to be called by hand before the exception is passed on.
        releaseAll();
        throw;
    }

    logLine("*-*-* ZORV Initialising");
    logLine("*-*-* Version " + mVersion);

    mNextFrame = 0;
    mFirstTimePostWindowInit = false;
}

Root::~Root() { releaseAll(); }

// Serves both the destructor and a constructor that failed halfway, so it must cope with members
// that were never created: resetting an empty pointer does nothing, and calls through a manager
// are guarded by null checks. The order of the steps matters more than it seems to, as the notes
// between them explain.
void Root::releaseAll() {
    guarded("shutdown", [this] { shutdown(); });

    // From here on the enumerator is null while plug-ins are still to be unloaded. That is why
    // removeRenderSystem(), removeSceneManagerFactory() and destroySceneManager() test it before
    // use.
    mSceneManagerEnum.reset();
    // Overlay elements hold materials and buffers of the render system's plug-in.
    mOverlayManager.reset();
    mPanelFactory.reset();
    mBorderPanelFactory.reset();
    mTextAreaFactory.reset();
    // Templates hand their emitters and affectors back to the plug-ins' factories.
    if (mParticleManager) {
        // Unregistering asks the factory for its type name, so it has to happen while the particle
        // manager that supplies the factory still exists.
        removeMovableObjectFactory(mParticleManager->_getFactory());
        mParticleManager.reset();
    }
    mRenderSystemCapabilitiesManager.reset();
    destroyAllRenderQueueInvocationSequences();

    if (mImageCodecsStarted)
        guarded("image codec shutdown", [] {
            // Shut down in the reverse order of their startup.
            FreeImageCodec::shutdown();
            DDSCodec::shutdown();
        });
    mImageCodecsStarted = false;

    // The archive manager goes before the factories it was given pointers to.
    mArchiveManager.reset();
    mZipArchiveFactory.reset();
    mFileSystemArchiveFactory.reset();
    // Meshes hold their skeletons: they go first.
    mMeshManager.reset();
    mSkeletonManager.reset();
    mLodStrategyManager.reset();
    mControllerManager.reset();
    // Compositors hold render textures and materials: before the plug-ins and the material manager.
    mCompositorManager.reset();
    mHighLevelGpuProgramManager.reset();
    // Loaded fonts hold materials and textures made by the render system's texture manager.
    mFontManager.reset();

    // By now the objects that may contain plug-in code or live in plug-in resources are gone;
    // destroying them after their library is unmapped would run code that is no longer in memory.
    // The material manager, the movable object factories and the library manager are still alive
    // for the plug-ins' own cleanup.
    guarded("unloading plug-ins", [this] { unloadPlugins(); });

    mMaterialManager.reset();
    // Passes waiting in the graveyard outlive their materials until now.
    Pass::processPendingPassUpdates();

    mResourceGroupManager.reset();
    mEntityFactory.reset();
    mLightFactory.reset();
    mBillboardSetFactory.reset();
    mBillboardChainFactory.reset();
    mRibbonTrailFactory.reset();
    // Cleared after the plug-ins are unloaded, so a plug-in that unregisters its own factory on
    // the way out still finds a valid map. The map owns nothing; the built-in factories were
    // released through their own pointers.
    mMovableObjectFactoryMap.clear();

    mWorkQueue.reset();
    mTimer.reset();
    // unloadPlugins() unloads each library through this manager, so it cannot go any earlier.
    mDynLibManager.reset();
    mLogManager.reset();
    mExternalTextureSourceManager.reset();
    mCompilerManager.reset(); // tolerates the resource group manager being gone

    mAutoWindow = nullptr;
    mFirstTimePostWindowInit = false;
    StringInterface::cleanupDictionary();
}

// ---- configuration ---------------------------------------------------------------------

void Root::saveConfig() {
    // An empty file name means settings are not kept at all: saving does nothing and
    // restoreConfig() reports success.
    if (mConfigFileName.empty()) return;
    std::ofstream of(mConfigFileName.c_str(), std::ios::out | std::ios::trunc);
    if (!of) ZORV_EXCEPT(Exception::ERR_CANNOT_WRITE_FILE, "Cannot create settings file.", "Root::saveConfig");

    // Written ahead of the first [section] so that it belongs to no render system. restoreConfig()
    // reads it back with a plain getSetting("Render System"). With no active renderer the value is
    // empty, which later restores as "none chosen".
    of << "Render System=" << (mActiveRenderer ? mActiveRenderer->getName() : String()) << '\n';
    // Options are written for each registered render system, not just the active one, so switching
    // renderers does not lose the settings of the others. A system named "GL" with option "VSync"
    // set to "Yes" produces the section [GL] with the line VSync=Yes.
    for (RenderSystem* rs : mRenderers) {
        of << '\n' << '[' << rs->getName() << ']' << '\n';
        for (const auto& opt : rs->getConfigOptions()) of << opt.first << '=' << opt.second.currentValue << '\n';
    }
    // Writes are buffered, so a full disk may show up only when the file is closed. The stream is
    // tested after close() for that reason.
    of.close();
    if (!of)
        ZORV_EXCEPT(Exception::ERR_CANNOT_WRITE_FILE, "Cannot create settings file.", "Root::saveConfig");
}

bool Root::restoreConfig() {
    // Success here does not mean that a render system is selected, which is why showConfigDialog()
    // also checks mActiveRenderer.
    if (mConfigFileName.empty()) return true;

    ConfigFile cfg;
    try {
        cfg.load(mConfigFileName, "\t:=", false);
    } catch (const Exception& e) {
        // A missing file is the normal first run and is reported as false. Any other load error is
        // passed to the caller.
        if (e.getNumber() == Exception::ERR_FILE_NOT_FOUND) return false;
        throw;
    }

    ConfigFile::SectionIterator sections = cfg.getSectionIterator();
    while (sections.hasMoreElements()) {
        // The name is read before getNext(), which moves the iterator on to the following section.
        const String& sectionName = sections.peekNextKey();
        ConfigFile::SettingsMultiMap* settings = sections.getNext();
        RenderSystem* rs = getRenderSystemByName(sectionName);
        // Skips the unnamed section, because getRenderSystemByName() gives null for an empty name,
        // as well as sections for render systems whose plug-in is not loaded now.
        if (!rs) continue;
        for (const auto& kv : *settings) rs->setConfigOption(kv.first, kv.second);
    }

    // The choice is made after all options have been applied, so validation sees the restored
    // values. When false is returned the options stay set on the render systems, but the active
    // one is unchanged.
    RenderSystem* chosen = getRenderSystemByName(cfg.getSetting("Render System"));
    if (!chosen) return false;
    if (!chosen->validateConfigOptions().empty()) return false;
    setRenderSystem(chosen);
    return true;
}

bool Root::showConfigDialog() {
    // No configuration dialog exists on this platform: the saved configuration is the answer.
    bool ok = restoreConfig() && mActiveRenderer && mActiveRenderer->validateConfigOptions().empty();
    // Writing the file back adds sections for render systems that have been registered since it
    // was last saved.
    if (ok) saveConfig();
    return ok;
}

// ---- render systems --------------------------------------------------------------------

void Root::addRenderSystem(RenderSystem* newRend) { mRenderers.push_back(newRend); }

// Called when a render system's plug-in goes away. An unknown pointer is ignored, and removing a
// system that is not active only takes it off the list.
void Root::removeRenderSystem(RenderSystem* rs) {
    auto it = std::find(mRenderers.begin(), mRenderers.end(), rs);
    if (it == mRenderers.end()) return;
    mRenderers.erase(it);
    if (rs != mActiveRenderer) return;
    // Scenes and resources Root started may live in its buffers and windows: when Root runs on
    // it, Root shuts down as a whole (the render system last). After Root's own shutdown (the
    // destructor unloading plug-ins) it is down already.
    if (!mIsShutDown && (mIsInitialised || mFirstTimePostWindowInit))
        shutdown();
    else if (!mIsShutDown)
        guarded("render system shutdown", [rs] { rs->shutdown(); });
    // Cleared after the shutdown above, since Root::shutdown() reaches the render system through
    // mActiveRenderer.
    mActiveRenderer = nullptr;
    mAutoWindow = nullptr;
    if (mSceneManagerEnum) mSceneManagerEnum->setRenderSystem(nullptr);
}

// Returns null for an unknown name instead of throwing. Names are compared exactly, including
// case.
RenderSystem* Root::getRenderSystemByName(const String& name) const {
    if (name.empty()) return nullptr;
    for (RenderSystem* rs : mRenderers)
        if (rs->getName() == name) return rs;
    return nullptr;
}

TextureManager* Root::getTextureManager() const { return TextureManager::getSingletonPtr(); }

void Root::setRenderSystem(RenderSystem* system) {
    // Switching shuts the previous system down first, while selecting the one already active
    // leaves it running. Passing null deselects, after which requireRenderSystem() throws.
    if (mActiveRenderer && mActiveRenderer != system) mActiveRenderer->shutdown();
    mActiveRenderer = system;
    if (mSceneManagerEnum) mSceneManagerEnum->setRenderSystem(system);
}

// Guards the calls that go straight through mActiveRenderer, turning a null pointer into an
// ERR_INVALID_STATE exception that names the calling method.
void Root::requireRenderSystem(const char* description, const char* source) const {
    if (!mActiveRenderer) ZORV_EXCEPT(Exception::ERR_INVALID_STATE, description, source);
}

// Starts the selected render system, optionally with capabilities read from a file, and returns
// the automatic window, or whatever the render system gave when none was requested. Plug-ins must
// be loaded and setRenderSystem() called beforehand. With autoCreateWindow false, the one-time
// setup waits for createRenderWindow() or createRenderWindows().
RenderWindow* Root::initialise(bool autoCreateWindow, const String& windowTitle, const String& customCapabilitiesConfig) {
    requireRenderSystem("Cannot initialise - no render system has been selected.", "Root::initialise");
    // Keeps a controller manager that already exists, whether it is the application's own or one
    // left from an earlier initialise().
    if (!ControllerManager::getSingletonPtr()) mControllerManager = std::make_unique<ControllerManager>();
    if (!customCapabilitiesConfig.empty()) {
        ConfigFile cfg;
        cfg.load(customCapabilitiesConfig, "\t:=", false);
        ConfigFile::SectionIterator sections = cfg.getSectionIterator();
        while (sections.hasMoreElements()) {
            // Compared before getNext() moves on. Only this section lists archives; the name of
            // the set to use is looked up separately once all archives are parsed.
            bool isDatabase = sections.peekNextKey() == "Capabilities Database";
            ConfigFile::SettingsMultiMap* settings = sections.getNext();
            if (!isDatabase) continue;
            // Each setting is an archive: its type is the key, its location the value.
            for (const auto& kv : *settings)
                mRenderSystemCapabilitiesManager->parseCapabilitiesFromArchive(kv.second, kv.first, true);
        }
        String capsName = cfg.getSetting("Custom Capabilities");
        RenderSystemCapabilities* rsc = mRenderSystemCapabilitiesManager->loadParsedCapabilities(capsName);
        if (!rsc)
            ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Cannot load a RenderSystemCapability named " + capsName,
                        "Root::initialise");
        // Handed over before _initialise(), so the render system already has the custom set when
        // it starts.
        useCustomRenderSystemCapabilities(rsc);
    }

    PlatformInformation::log(LogManager::getSingleton().getDefaultLog());

    mAutoWindow = mActiveRenderer->_initialise(autoCreateWindow, windowTitle);

    // The flag test matters when a window was created by hand before initialise(): the setup has
    // then run and a primary window has been marked.
    if (autoCreateWindow && !mFirstTimePostWindowInit) {
        oneTimePostWindowInit();
        if (mAutoWindow) mAutoWindow->_setPrimary();
    }

    // Restarts the clock so that the time spent on setup is not counted.
    mTimer->reset();
    mIsInitialised = true;
    // Makes shutdown() effective again after an earlier shutdown, as it returns at once while this
    // flag is set.
    mIsShutDown = false;
    return mAutoWindow;
}

// Prepares what needs a live render window. Callers run it after the window is created and before
// marking it primary.
void Root::oneTimePostWindowInit() {
    if (mFirstTimePostWindowInit) return;
    mWorkQueue->startup(true);
    mMaterialManager->initialise();
    mParticleManager->_initialise();
    // The prefab meshes live in the render system's buffers; a render system without a buffer
    // manager can draw no meshes, so there is nothing to prepare for it.
    if (HardwareBufferManager::getSingletonPtr())
        mMeshManager->_initialise();
    else
        logLine("Root: the render system has no hardware buffer manager; prefab meshes not created");
    initialisePlugins();
    // Set last, so if a step above throws, the next window creation tries the whole setup again.
    mFirstTimePostWindowInit = true;
}

// Stops activity first, then releases content, then the render system. Each step is guarded on its
// own, so one failure does not prevent the later ones, and the managers themselves stay alive
// until releaseAll().
void Root::shutdown() {
    // A second call (the destructor after an explicit shutdown) must not shut plug-ins down twice.
    if (mIsShutDown) return;
    // Set before any step runs. A plug-in that removes its render system while being shut down
    // gets into removeRenderSystem(), which sees the flag and does not start a second shutdown.
    mIsShutDown = true;

    // The queue stops first so that background work is not still running against scenes and
    // resources as they are taken apart.
    if (mWorkQueue) guarded("work queue shutdown", [this] { mWorkQueue->shutdown(); });
    if (mSceneManagerEnum) guarded("scene shutdown", [this] { mSceneManagerEnum->shutdownAll(); });
    guarded("plug-in shutdown", [this] { shutdownPlugins(); });
    // Chains hold render textures and listen to windows: they go while both still exist.
    if (mCompositorManager) guarded("compositor shutdown", [this] { mCompositorManager->removeAll(); });
    // Overlay elements hold materials (and through them textures) and buffers of the render system:
    // they go before the resources and the render system do.
    if (mOverlayManager)
        guarded("overlay shutdown", [this] {
            mOverlayManager->destroyAllOverlayElements(false);
            mOverlayManager->destroyAllOverlayElements(true);
            mOverlayManager->destroyAll();
        });
    if (mResourceGroupManager) guarded("resource shutdown", [this] { mResourceGroupManager->shutdownAll(); });

    // The render system goes last: the resources released above live in it. Only a render
    // system Root started (initialised, or asked for windows) is shut down here.
    if (mActiveRenderer && (mIsInitialised || mFirstTimePostWindowInit))
        guarded("render system shutdown", [this] { mActiveRenderer->shutdown(); });
    mAutoWindow = nullptr;

    // Cleared only now because the render system test above reads it. From here on
    // uninstallPlugin() skips the plug-in's shutdown(), which has already been called.
    mIsInitialised = false;
    logLine("*-*-* ZORV Shutdown");
}

// ---- render targets --------------------------------------------------------------------

RenderWindow* Root::createRenderWindow(const String& name, unsigned int width, unsigned int height, bool fullScreen,
                                       const NameValuePairList* miscParams) {
    requireRenderSystem("Cannot create window - no render system has been selected.", "Root::createRenderWindow");
    RenderWindow* ret = mActiveRenderer->_createRenderWindow(name, width, height, fullScreen, miscParams);
    // The first window made by any route triggers the one-time setup and becomes the primary one.
    // Later windows skip both steps.
    if (ret && !mFirstTimePostWindowInit) {
        oneTimePostWindowInit();
        ret->_setPrimary();
    }
    return ret;
}

bool Root::createRenderWindows(const RenderWindowDescriptionList& descs, RenderWindowList& createdWindows) {
    requireRenderSystem("Cannot create render windows - no render system has been selected.",
                        "Root::createRenderWindows");
    // If creation fails, the one-time setup stays pending and runs with the next successful
    // window.
    bool success = mActiveRenderer->_createRenderWindows(descs, createdWindows);
    if (success && !mFirstTimePostWindowInit) {
        oneTimePostWindowInit();
        // Mark a window primary only when one was created.
        if (!createdWindows.empty() && createdWindows.front()) createdWindows.front()->_setPrimary();
    }
    return success;
}

RenderTarget* Root::getRenderTarget(const String& name) {
    requireRenderSystem("Cannot get target - no render system has been selected.", "Root::getRenderTarget");
    return mActiveRenderer->getRenderTarget(name);
}

// Takes the target out of the render system without deleting it, leaving that to the caller. A
// null target gives null, which lets destroyRenderTarget() pass the result straight to delete.
RenderTarget* Root::detachRenderTarget(RenderTarget* target) {
    requireRenderSystem("Cannot detach target - no render system has been selected.", "Root::detachRenderTarget");
    return target ? mActiveRenderer->detachRenderTarget(target->getName()) : nullptr;
}

RenderTarget* Root::detachRenderTarget(const String& name) {
    requireRenderSystem("Cannot detach target - no render system has been selected.", "Root::detachRenderTarget");
    return mActiveRenderer->detachRenderTarget(name);
}

void Root::destroyRenderTarget(RenderTarget* target) {
    RenderTarget* detached = detachRenderTarget(target);
    // If the target was the automatic window, the stored pointer is dropped before the delete so
    // that it does not dangle.
    if (detached == mAutoWindow) mAutoWindow = nullptr;
    delete detached;
}

void Root::destroyRenderTarget(const String& name) {
    RenderTarget* detached = detachRenderTarget(name);
    if (detached == mAutoWindow) mAutoWindow = nullptr;
    delete detached;
}

unsigned int Root::getDisplayMonitorCount() const {
    requireRenderSystem("Cannot get display monitor count No render system has been selected.",
                        "Root::getDisplayMonitorCount");
    return mActiveRenderer->getDisplayMonitorCount();
}

void Root::convertColourValue(const ColourValue& colour, uint32* pDest) {
    requireRenderSystem("Cannot convert a colour - no render system has been selected.",
                        "Root::convertColourValue");
    mActiveRenderer->convertColourValue(colour, pDest);
}

void Root::useCustomRenderSystemCapabilities(RenderSystemCapabilities* capabilities) {
    requireRenderSystem("Cannot use custom capabilities - no render system has been selected.",
                        "Root::useCustomRenderSystemCapabilities");
    mActiveRenderer->useCustomRenderSystemCapabilities(capabilities);
}

String Root::getErrorDescription(long errorNumber) {
    // Unlike its neighbours this does not throw without a render system; it returns an empty text.
    return mActiveRenderer ? mActiveRenderer->getErrorDescription(errorNumber) : String();
}

// ---- plug-ins --------------------------------------------------------------------------

void Root::loadPlugins(const String& pluginsfile) {
    // Reads the plug-in list and loads each entry in file order. A list that cannot be loaded
    // merely turns automatic loading off, but a plug-in that fails to load throws out of here and
    // makes the constructor fail.
    ConfigFile cfg;
    try {
        cfg.load(pluginsfile, "\t:=", true);
    } catch (const Exception&) {
        logLine(pluginsfile + " not found, automatic plugin loading disabled.");
        return;
    }

    String pluginDir = cfg.getSetting("PluginFolder");
    if (pluginDir.empty()) pluginDir = ".";
    char last = pluginDir.back();
    if (last != '/' && last != '\\') pluginDir += '/';

    for (const String& plugin : cfg.getMultiSetting("Plugin")) loadPlugin(pluginDir + plugin);
}

void Root::loadPlugin(const String& pluginName) {
    DynLib* lib = mDynLibManager->load(pluginName);
    // A library that is already listed is not started again, so its plug-in is not registered
    // twice. This works when the library manager hands back the same object for a repeated load.
    if (std::find(mPluginLibs.begin(), mPluginLibs.end(), lib) != mPluginLibs.end()) return;
    // Listed before its start function is looked up or called. If either fails, unloadPlugins()
    // still finds the library and unloads it.
    mPluginLibs.push_back(lib);

    DLL_START_PLUGIN pFunc = reinterpret_cast<DLL_START_PLUGIN>(lib->getSymbol("dllStartPlugin"));
    if (!pFunc)
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Cannot find symbol dllStartPlugin in library " + pluginName,
                    "Root::loadPlugin");
    pFunc();
}

namespace {

// A library without "dllStopPlugin" is still unloaded; its absence is only logged.
void stopPluginLibrary(DynLib* lib) {
    DLL_STOP_PLUGIN pFunc = reinterpret_cast<DLL_STOP_PLUGIN>(lib->getSymbol("dllStopPlugin"));
    if (pFunc)
        pFunc();
    else
        logLine("Cannot find symbol dllStopPlugin in library " + lib->getName() + "; unloading it anyway",
                MESSAGE_CRITICAL);
}

} // namespace

// The name is compared with the library's own getName(), and an unknown name is ignored.
void Root::unloadPlugin(const String& pluginName) {
    auto it = std::find_if(mPluginLibs.begin(), mPluginLibs.end(),
                           [&](DynLib* lib) { return lib->getName() == pluginName; });
    if (it == mPluginLibs.end()) return;
    DynLib* lib = *it;
    mPluginLibs.erase(it);
    // The stop function is code inside the library, so it has to finish before the library is
    // unloaded.
    stopPluginLibrary(lib);
    mDynLibManager->unload(lib);
}

void Root::unloadPlugins() {
    // Works from the last loaded library back to the first, so one that builds on an earlier
    // library goes before it. Each is popped before it is stopped, so the loop makes progress even
    // when a step fails.
    while (!mPluginLibs.empty()) {
        DynLib* lib = mPluginLibs.back();
        mPluginLibs.pop_back();
        // Stopping and unloading have separate guards, so a stop function that throws does not
        // keep its library loaded.
        guarded("stopping a plug-in library", [lib] { stopPluginLibrary(lib); });
        guarded("unloading a plug-in library", [this, lib] { mDynLibManager->unload(lib); });
    }
    // Plug-ins installed directly by the application are only uninstalled.
    for (auto it = mPlugins.rbegin(); it != mPlugins.rend(); ++it) {
        Plugin* p = *it;
        guarded("uninstalling a plug-in", [p] { p->uninstall(); });
    }
    // The list holds plain pointers; the plug-in objects are not deleted here.
    mPlugins.clear();
}

void Root::installPlugin(Plugin* plugin) {
    logLine("Installing plugin: " + plugin->getName());
    mPlugins.push_back(plugin);
    // A plug-in that failed to install is not listed, so nothing later shuts down or
    // uninstalls what it never finished registering.
    try {
        plugin->install();
    } catch (...) {
        // Looked up again instead of popping the last entry, because install() may have changed
        // the list in the meantime.
        auto it = std::find(mPlugins.begin(), mPlugins.end(), plugin);
        if (it != mPlugins.end()) mPlugins.erase(it);
        throw;
    }
    // Before Root is initialised the plug-in is only installed, and initialisePlugins() starts it
    // with the rest. Afterwards that moment may have passed, so it is initialised on the spot.
    if (mIsInitialised) {
        try {
            plugin->initialise();
        } catch (...) {
            // Installation succeeded but initialisation did not, so the registrations made by
            // install() are undone before the error is passed on.
            guarded("uninstalling a plug-in that failed to initialise", [plugin] { plugin->uninstall(); });
            auto it = std::find(mPlugins.begin(), mPlugins.end(), plugin);
            if (it != mPlugins.end()) mPlugins.erase(it);
            throw;
        }
    }
    logLine("Plugin successfully installed");
}

void Root::uninstallPlugin(Plugin* plugin) {
    logLine("Uninstalling plugin: " + plugin->getName());
    auto it = std::find(mPlugins.begin(), mPlugins.end(), plugin);
    if (it != mPlugins.end()) {
        // Shut down only while Root is running; before initialise() or after shutdown() the
        // plug-in just gets uninstalled.
        if (mIsInitialised) plugin->shutdown();
        // Off the list before uninstalling: removing a render system may shut Root down, which
        // must not shut this plug-in down a second time.
        mPlugins.erase(it);
        plugin->uninstall();
    }
    logLine("Plugin successfully uninstalled");
}

void Root::initialisePlugins() {
    for (Plugin* p : mPlugins) p->initialise();
}

// Runs opposite to the installation order used by initialisePlugins(), so a plug-in is shut down
// before the ones it may build on.
void Root::shutdownPlugins() {
    for (auto it = mPlugins.rbegin(); it != mPlugins.rend(); ++it) (*it)->shutdown();
}

// ---- scene managers --------------------------------------------------------------------

void Root::addSceneManagerFactory(SceneManagerFactory* fact) { mSceneManagerEnum->addFactory(fact); }

void Root::removeSceneManagerFactory(SceneManagerFactory* fact) {
    // Plug-ins uninstall after the enumerator is gone during destruction.
    if (mSceneManagerEnum) mSceneManagerEnum->removeFactory(fact);
}

const SceneManagerMetaData* Root::getSceneManagerMetaData(const String& typeName) const {
    return mSceneManagerEnum->getMetaData(typeName);
}

SceneManagerEnumerator::MetaDataIterator Root::getSceneManagerMetaDataIterator() const {
    return mSceneManagerEnum->getMetaDataIterator();
}

SceneManager* Root::createSceneManager(const String& typeName, const String& instanceName) {
    return mSceneManagerEnum->createSceneManager(typeName, instanceName);
}

SceneManager* Root::createSceneManager(SceneTypeMask typeMask, const String& instanceName) {
    return mSceneManagerEnum->createSceneManager(typeMask, instanceName);
}

void Root::destroySceneManager(SceneManager* sm) {
    // Scene managers died with the enumerator, so a late call during destruction has nothing left
    // to do.
    if (mSceneManagerEnum) mSceneManagerEnum->destroySceneManager(sm);
}

SceneManager* Root::getSceneManager(const String& instanceName) const {
    return mSceneManagerEnum->getSceneManager(instanceName);
}

bool Root::hasSceneManager(const String& instanceName) const {
    return mSceneManagerEnum->hasSceneManager(instanceName);
}

SceneManagerEnumerator::SceneManagerIterator Root::getSceneManagerIterator() {
    return mSceneManagerEnum->getSceneManagerIterator();
}

// Current scene managers form a stack, so rendering one scene from within another returns to the
// outer one afterwards. The stack does not own its entries.
void Root::_pushCurrentSceneManager(SceneManager* sm) { mSceneManagerStack.push_back(sm); }

void Root::_popCurrentSceneManager(SceneManager* sm) {
    // Pops only when sm is on top: with A below B, popping A changes nothing, while popping B
    // makes A current again.
    if (!mSceneManagerStack.empty() && mSceneManagerStack.back() == sm) mSceneManagerStack.pop_back();
}

SceneManager* Root::_getCurrentSceneManager() const {
    return mSceneManagerStack.empty() ? nullptr : mSceneManagerStack.back();
}

// ---- movable object factories ----------------------------------------------------------

void Root::addMovableObjectFactory(MovableObjectFactory* fact, bool overrideExisting) {
    auto existing = mMovableObjectFactoryMap.find(fact->getType());
    if (!overrideExisting && existing != mMovableObjectFactoryMap.end())
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM, "A factory of type '" + fact->getType() + "' already exists.",
                    "Root::addMovableObjectFactory");

    // A factory that replaces another takes over its type flag, so query masks already built with
    // that flag keep matching and no bit is used up. Otherwise a new bit is allocated; if none is
    // left the exception leaves the map unchanged.
    if (fact->requestTypeFlags()) {
        if (existing != mMovableObjectFactoryMap.end() && existing->second->requestTypeFlags())
            fact->_notifyTypeFlags(existing->second->getTypeFlags());
        else
            fact->_notifyTypeFlags(_allocateNextMovableObjectTypeFlag());
    }

    // Only the pointer is stored. The caller keeps ownership and must keep the factory alive while
    // it is registered; a replaced factory is not deleted.
    mMovableObjectFactoryMap[fact->getType()] = fact;
    logLine("MovableObjectFactory for type '" + fact->getType() + "' registered.");
}

void Root::removeMovableObjectFactory(MovableObjectFactory* fact) {
    // Entries are found by type name. The type flag does not go back to the pool, so registering
    // the type again later takes a new bit.
    auto it = mMovableObjectFactoryMap.find(fact->getType());
    if (it != mMovableObjectFactoryMap.end()) mMovableObjectFactoryMap.erase(it);
}

bool Root::hasMovableObjectFactory(const String& typeName) const {
    return mMovableObjectFactoryMap.count(typeName) != 0;
}

// Throws for an unknown type; hasMovableObjectFactory() is the way to ask without an exception.
MovableObjectFactory* Root::getMovableObjectFactory(const String& typeName) {
    auto it = mMovableObjectFactoryMap.find(typeName);
    if (it == mMovableObjectFactoryMap.end())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "MovableObjectFactory of type " + typeName + " does not exist",
                    "Root::getMovableObjectFactory");
    return it->second;
}

Root::MovableObjectFactoryIterator Root::getMovableObjectFactoryIterator() const {
    return MovableObjectFactoryIterator(mMovableObjectFactoryMap.begin(), mMovableObjectFactoryMap.end());
}

uint32 Root::_allocateNextMovableObjectTypeFlag() {
    // The limit itself is never handed out. The equality test relies on it being a single bit that
    // the shifting below lands on exactly.
    if (mNextMovableObjectTypeFlag == SceneManager::USER_TYPE_MASK_LIMIT)
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM,
                    "Cannot allocate a type flag since all the available flags have been used.",
                    "Root::_allocateNextMovableObjectTypeFlag");
    uint32 ret = mNextMovableObjectTypeFlag;
    // Each flag is one bit: if the next flag is 4, this call returns 4 and leaves 8 for the
    // following one.
    mNextMovableObjectTypeFlag <<= 1;
    return ret;
}

// ---- render queue invocation sequences -------------------------------------------------

RenderQueueInvocationSequence* Root::createRenderQueueInvocationSequence(const String& name) {
    if (mRQSequenceMap.count(name))
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM,
                    "RenderQueueInvocationSequence with the name " + name + " already exists.",
                    "Root::createRenderQueueInvocationSequence");
    // Root owns the sequence through a raw pointer in the map. It lives until one of the two
    // destroy methods is called or releaseAll() runs.
    RenderQueueInvocationSequence* ret = new RenderQueueInvocationSequence(name);
    mRQSequenceMap[name] = ret;
    return ret;
}

RenderQueueInvocationSequence* Root::getRenderQueueInvocationSequence(const String& name) {
    auto it = mRQSequenceMap.find(name);
    if (it == mRQSequenceMap.end())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "RenderQueueInvocationSequence with the name " + name + " not found.",
                    "Root::getRenderQueueInvocationSequence");
    return it->second;
}

void Root::destroyRenderQueueInvocationSequence(const String& name) {
    auto it = mRQSequenceMap.find(name);
    if (it == mRQSequenceMap.end()) return;
    // Pointers obtained earlier from the create or get method are invalid after this. An unknown
    // name was already ignored above.
    delete it->second;
    mRQSequenceMap.erase(it);
}

void Root::destroyAllRenderQueueInvocationSequences() {
    for (auto& entry : mRQSequenceMap) delete entry.second;
    mRQSequenceMap.clear();
}

// ---- resources -----------------------------------------------------------------------

void Root::addResourceLocation(const String& name, const String& locType, const String& groupName, bool recursive) {
    mResourceGroupManager->addResourceLocation(name, locType, groupName, recursive);
}

void Root::removeResourceLocation(const String& name, const String& groupName) {
    mResourceGroupManager->removeResourceLocation(name, groupName);
}

DataStreamPtr Root::createFileStream(const String& fileName, const String& groupName, bool overwrite,
                                     const String& locationPattern) {
    String base, path;
    StringUtil::splitFilename(fileName, base, path);
    // Only a bare name such as a.txt is offered to the resource group. A name with a directory,
    // such as cache/a.txt, goes straight to the file system.
    if (path.empty()) {
        try {
            DataStreamPtr stream =
                mResourceGroupManager->createResource(fileName, groupName, overwrite, locationPattern);
            // A null stream is treated like a missing writable location and falls through to the
            // file system.
            if (stream) return stream;
        } catch (const Exception& e) {
            // The group refused to replace an existing file: never truncate it behind its back.
            if (e.getNumber() == Exception::ERR_DUPLICATE_ITEM)
                ZORV_EXCEPT(Exception::ERR_CANNOT_WRITE_FILE, "Cannot overwrite existing file " + fileName,
                            "Root::createFileStream");
            // No writable location: fall back to the file system.
        }
    }

    struct stat st;
    // The file system path needs its own check, because opening with trunc below would empty an
    // existing file.
    if (!overwrite && ::stat(fileName.c_str(), &st) == 0)
        ZORV_EXCEPT(Exception::ERR_CANNOT_WRITE_FILE, "Cannot overwrite existing file " + fileName,
                    "Root::createFileStream");

    std::fstream* rwStream = new std::fstream();
    rwStream->open(fileName.c_str(), std::ios::out | std::ios::binary | std::ios::trunc);
    if (!*rwStream) {
        // The stream object has not been handed to a data stream yet, so it must be deleted here
        // before throwing.
        delete rwStream;
        ZORV_EXCEPT(Exception::ERR_CANNOT_WRITE_FILE, "Can't open " + fileName + " for writing", "createFileStream");
    }
    return DataStreamPtr(new FileStreamDataStream(fileName, rwStream));
}

DataStreamPtr Root::openFileStream(const String& fileName, const String& groupName, const String& locationPattern) {
    (void)locationPattern; // the groups search all their locations
    // The resource group takes precedence; a file of the same name on disk is opened only when the
    // group does not have it.
    if (mResourceGroupManager->resourceExists(groupName, fileName))
        return mResourceGroupManager->openResource(fileName, groupName);

    std::ifstream* roStream = new std::ifstream();
    roStream->open(fileName.c_str(), std::ios::in | std::ios::binary);
    if (!*roStream) {
        // As in createFileStream(), nothing else owns the stream yet when the open fails.
        delete roStream;
        ZORV_EXCEPT(Exception::ERR_FILE_NOT_FOUND, "'" + fileName + "' file not found!", "openFileStream");
    }
    return DataStreamPtr(new FileStreamDataStream(fileName, roStream));
}

// ---- work queue ------------------------------------------------------------------------

void Root::setWorkQueue(WorkQueue* queue) {
    // Root takes ownership of the queue. Passing the current one must return early, since reset()
    // with the same pointer would delete it and keep the dangling address.
    if (mWorkQueue.get() == queue) return;
    mWorkQueue.reset(queue);
    // Once Root is initialised the replacement is started right away. A queue set before
    // initialise() is only stored here, and null just removes the old one.
    if (mIsInitialised && mWorkQueue) mWorkQueue->startup(true);
}

} // namespace Zorv
