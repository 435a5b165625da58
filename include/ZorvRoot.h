/**
 * @file ZorvRoot.h
 * @brief The object an application constructs first and destroys last.
 */
#ifndef ZORV_ROOT_H
#define ZORV_ROOT_H

#include "ZorvFrameListener.h"
#include "ZorvIteratorWrappers.h"
#include "ZorvRenderWindow.h"
#include "ZorvSceneManagerEnumerator.h"
#include "ZorvSingleton.h"

#include <deque>
#include <memory>
#include <set>

namespace Zorv {

class ColourValue;
class RenderSystemCapabilities;
class RenderSystemCapabilitiesManager;
class LodStrategyManager;
class ExternalTextureSourceManager;
class CompositorManager;
class SkeletonManager;
class OverlayManager;
class ParticleSystemManager;
class OverlayElementFactory;

typedef std::vector<RenderSystem*> RenderSystemList;

/**
 * @brief Owns the library's managers, loads plug-ins, selects the render system and runs frames.
 *
 * Typical use:
 * @code
 * Zorv::Root root("plugins.cfg", "zorv.cfg", "zorv.log");
 * root.setRenderSystem(root.getRenderSystemByName("Null Render System"));
 * root.initialise(true, "My window");
 * Zorv::SceneManager* sm = root.createSceneManager("DefaultSceneManager", "main");
 * root.startRendering(); // until a frame listener returns false
 * @endcode
 *
 * Root and everything it owns are used from one thread, the one that constructed Root
 * (see ZorvPrerequisites.h).
 */
class ZORV_EXPORT Root : public Singleton<Root> {
public:
    /// Which queue of frame event times `calculateEventTime` uses.
    enum FrameEventTimeType {
        FETT_ANY = 0,
        FETT_STARTED = 1,
        FETT_QUEUED = 2,
        FETT_ENDED = 3,
        FETT_COUNT = 4
    };
    static const FrameEventTimeType EVENT_TIME_ANY = FETT_ANY;
    static const FrameEventTimeType EVENT_TIME_STARTED = FETT_STARTED;
    static const FrameEventTimeType EVENT_TIME_QUEUED = FETT_QUEUED;
    static const FrameEventTimeType EVENT_TIME_ENDED = FETT_ENDED;

    typedef std::map<String, MovableObjectFactory*> MovableObjectFactoryMap;
    typedef ConstMapIterator<MovableObjectFactoryMap> MovableObjectFactoryIterator;
    typedef std::map<String, RenderQueueInvocationSequence*> RenderQueueInvocationSequenceMap;
    typedef std::vector<Plugin*> PluginInstanceList;
    typedef std::vector<DynLib*> PluginLibList;

    /**
     * @brief Creates every manager, registers the built-in factories and loads the plug-ins.
     * @param pluginFileName plug-in list file; empty loads no plug-ins
     * @param configFileName render system configuration file; empty disables save and restore
     * @param logFileName the default log, unless a `LogManager` exists already
     */
    Root(const String& pluginFileName = "plugins.cfg", const String& configFileName = "zorv.cfg",
         const String& logFileName = "Zorv.log");
    /// Shuts down (if not done yet) and deletes the managers; the constructor does the same
    /// before rethrowing when it fails, so a failed start leaves no singleton behind.
    ~Root();
    Root(const Root&) = delete;
    Root& operator=(const Root&) = delete;

    /// "1.7.4 (Vintrel)"
    const String& getVersion() const { return mVersion; }

    // ---- configuration -----------------------------------------------------------------
    /// Writes the active render system and every render system's options to the configuration file.
    void saveConfig();
    /// Reads the configuration file and selects the render system it names; false when impossible.
    bool restoreConfig();
    /// Restores the saved configuration; no configuration dialog exists on this platform, so the
    /// answer is whether a usable render system is now selected.
    bool showConfigDialog();

    // ---- render systems ----------------------------------------------------------------
    void addRenderSystem(RenderSystem* newRend);
    /**
     * @brief Forgets a render system, before whoever owns it deletes it (a plug-in's `uninstall`).
     *
     * When it is the active render system it is shut down first and no render system is active
     * afterwards, so a later frame throws instead of using the deleted object. Unknown: nothing happens.
     */
    void removeRenderSystem(RenderSystem* rs);
    const RenderSystemList& getAvailableRenderers() const { return mRenderers; }
    /// The first render system of exactly that name, or null.
    RenderSystem* getRenderSystemByName(const String& name) const;
    /// Shuts down a different active render system first.
    void setRenderSystem(RenderSystem* system);
    RenderSystem* getRenderSystem() const { return mActiveRenderer; }

    /**
     * @brief Initialises the active render system, optionally creating the first window.
     * @throws InvalidStateException without an active render system
     */
    RenderWindow* initialise(bool autoCreateWindow, const String& windowTitle = "Zorv Render Window",
                             const String& customCapabilitiesConfig = "");
    bool isInitialised() const { return mIsInitialised; }
    /// Shuts down queues, scenes, plug-ins and resource groups. Safe to call more than once.
    void shutdown();

    // ---- render targets ----------------------------------------------------------------
    RenderWindow* createRenderWindow(const String& name, unsigned int width, unsigned int height, bool fullScreen,
                                     const NameValuePairList* miscParams = nullptr);
    bool createRenderWindows(const RenderWindowDescriptionList& renderWindowDescriptions,
                             RenderWindowList& createdWindows);
    RenderTarget* getRenderTarget(const String& name);
    RenderTarget* detachRenderTarget(RenderTarget* pWin);
    RenderTarget* detachRenderTarget(const String& name);
    void destroyRenderTarget(RenderTarget* target);
    void destroyRenderTarget(const String& name);
    RenderWindow* getAutoCreatedWindow() const { return mAutoWindow; }
    unsigned int getDisplayMonitorCount() const;
    /// The active render system's text for an error number, or empty without one.
    String getErrorDescription(long errorNumber);
    /**
     * @brief Packs a colour in the active render system's vertex colour layout.
     * @throws InvalidStateException without an active render system
     */
    void convertColourValue(const ColourValue& colour, uint32* pDest);
    /**
     * @brief Makes the active render system use a capability set instead of its device's.
     * @throws InvalidStateException without an active render system
     * @throws InternalErrorException once the render system is initialised
     */
    void useCustomRenderSystemCapabilities(RenderSystemCapabilities* capabilities);

    // ---- frames ------------------------------------------------------------------------
    /// Adds a listener, or cancels its pending removal.
    void addFrameListener(FrameListener* newListener);
    /// Removes a listener at the start of the next dispatch.
    void removeFrameListener(FrameListener* oldListener);
    /// Renders frames until a listener returns false or `queueEndRendering` is called.
    void startRendering();
    /// One frame: started, update all targets (queued), ended.
    bool renderOneFrame();
    /// One frame with the time since the last frame given by the caller, in seconds.
    bool renderOneFrame(Real timeSinceLastFrame);
    void queueEndRendering(bool state = true) { mQueuedEnd = state; }
    bool endRenderingQueued() const { return mQueuedEnd; }

    bool _fireFrameStarted(FrameEvent& evt);
    bool _fireFrameRenderingQueued(FrameEvent& evt);
    bool _fireFrameEnded(FrameEvent& evt);
    bool _fireFrameStarted();
    bool _fireFrameRenderingQueued();
    bool _fireFrameEnded();
    /// Renders every target without swapping, fires rendering-queued, swaps, handles LOD events.
    bool _updateAllRenderTargets();
    bool _updateAllRenderTargets(FrameEvent& evt);

    void populateFrameEvent(FrameEventTimeType type, FrameEvent& evtToUpdate);
    /// Seconds between the oldest kept and the newest time stamp of that kind, per frame.
    Real calculateEventTime(unsigned long now, FrameEventTimeType type);
    void clearEventTimes();
    /// Frame times are averaged over this many seconds (0: no smoothing).
    void setFrameSmoothingPeriod(Real period) { mFrameSmoothingTime = period; }
    Real getFrameSmoothingPeriod() const { return mFrameSmoothingTime; }
    /// The number of the next frame; advances once per frame.
    unsigned long getNextFrameNumber() const { return mNextFrame; }
    Timer* getTimer() { return mTimer.get(); }
    /// The mesh manager Root created.
    MeshManager* getMeshManager() const { return mMeshManager.get(); }
    /// The texture manager of the render system that has started (null before one has).
    TextureManager* getTextureManager() const;

    void setRemoveRenderQueueStructuresOnClear(bool r) { mRemoveQueueStructuresOnClear = r; }
    bool getRemoveRenderQueueStructuresOnClear() const { return mRemoveQueueStructuresOnClear; }

    // ---- plug-ins ----------------------------------------------------------------------
    /// Loads every "Plugin" of a plug-in list file from its "PluginFolder".
    void loadPlugins(const String& pluginsfile = "plugins.cfg");
    void initialisePlugins();
    void shutdownPlugins();
    void unloadPlugins();
    /// Loads a plug-in library and calls its "dllStartPlugin" (once per library).
    void loadPlugin(const String& pluginName);
    /// Calls "dllStopPlugin" (when present) and unloads the library.
    void unloadPlugin(const String& pluginName);
    /// Lists and installs a plug-in; one whose `install` (or `initialise`) throws is not left listed.
    void installPlugin(Plugin* plugin);
    void uninstallPlugin(Plugin* plugin);
    const PluginInstanceList& getInstalledPlugins() const { return mPlugins; }

    // ---- scene managers ----------------------------------------------------------------
    void addSceneManagerFactory(SceneManagerFactory* fact);
    void removeSceneManagerFactory(SceneManagerFactory* fact);
    const SceneManagerMetaData* getSceneManagerMetaData(const String& typeName) const;
    SceneManagerEnumerator::MetaDataIterator getSceneManagerMetaDataIterator() const;
    SceneManager* createSceneManager(const String& typeName, const String& instanceName = "");
    SceneManager* createSceneManager(SceneTypeMask typeMask, const String& instanceName = "");
    void destroySceneManager(SceneManager* sm);
    SceneManager* getSceneManager(const String& instanceName) const;
    bool hasSceneManager(const String& instanceName) const;
    SceneManagerEnumerator::SceneManagerIterator getSceneManagerIterator();

    void _pushCurrentSceneManager(SceneManager* sm);
    void _popCurrentSceneManager(SceneManager* sm);
    /// The top of the current scene manager stack, or null.
    SceneManager* _getCurrentSceneManager() const;

    // ---- movable object factories ------------------------------------------------------
    /// Registers a factory; throws `ItemIdentityException` for a taken type unless overriding.
    void addMovableObjectFactory(MovableObjectFactory* fact, bool overrideExisting = false);
    void removeMovableObjectFactory(MovableObjectFactory* fact);
    bool hasMovableObjectFactory(const String& typeName) const;
    /// Throws `ItemIdentityException` when no factory has that type.
    MovableObjectFactory* getMovableObjectFactory(const String& typeName);
    MovableObjectFactoryIterator getMovableObjectFactoryIterator() const;
    /// 0x1, 0x2, ... 0x02000000; throws `ItemIdentityException` once all 26 are used.
    uint32 _allocateNextMovableObjectTypeFlag();

    // ---- render queue invocation sequences ---------------------------------------------
    RenderQueueInvocationSequence* createRenderQueueInvocationSequence(const String& name);
    RenderQueueInvocationSequence* getRenderQueueInvocationSequence(const String& name);
    void destroyRenderQueueInvocationSequence(const String& name);
    void destroyAllRenderQueueInvocationSequences();

    // ---- resources ---------------------------------------------------------------------
    /// Adds a folder or archive to a resource group (see `ResourceGroupManager`).
    void addResourceLocation(const String& name, const String& locType, const String& groupName = "General",
                             bool recursive = false);
    void removeResourceLocation(const String& name, const String& groupName = "General");
    /**
     * @brief Opens a file for writing: through the group's writable locations for a bare file name,
     * else directly on the file system.
     * @throws IOException when the file exists and `overwrite` is false, or cannot be opened
     */
    DataStreamPtr createFileStream(const String& filename, const String& groupName = "General",
                                   bool overwrite = false, const String& locationPattern = "");
    /**
     * @brief Opens a file for reading: from the group when it holds the name, else directly.
     * @throws FileNotFoundException when neither has it
     */
    DataStreamPtr openFileStream(const String& filename, const String& groupName = "General",
                                 const String& locationPattern = "");

    // ---- work queue --------------------------------------------------------------------
    /// Adopts a new work queue, deleting the previous one; starts it when `Root` is initialised.
    void setWorkQueue(WorkQueue* queue);
    WorkQueue* getWorkQueue() const { return mWorkQueue.get(); }

    static Root& getSingleton();
    static Root* getSingletonPtr();

private:
    void oneTimePostWindowInit();
    /// Shuts down and releases everything the constructor made; safe on a half-built Root.
    void releaseAll();
    void requireRenderSystem(const char* description, const char* source) const;

    String mVersion;
    String mConfigFileName;
    RenderSystemList mRenderers;
    RenderSystem* mActiveRenderer = nullptr;
    std::vector<SceneManager*> mSceneManagerStack;

    // Managers, in creation order. The constructor and the destructor release them through
    // `releaseAll` (whose order is the dependency order); should anything be left, the members'
    // own destruction releases it in reverse creation order. Add a new manager to both places.
    std::unique_ptr<LogManager> mLogManager; // only when Root created it
    std::unique_ptr<DynLibManager> mDynLibManager;
    std::unique_ptr<ArchiveManager> mArchiveManager;
    std::unique_ptr<ResourceGroupManager> mResourceGroupManager;
    std::unique_ptr<WorkQueue> mWorkQueue;
    std::unique_ptr<SceneManagerEnumerator> mSceneManagerEnum;
    std::unique_ptr<RenderSystemCapabilitiesManager> mRenderSystemCapabilitiesManager;
    std::unique_ptr<MaterialManager> mMaterialManager;
    std::unique_ptr<MeshManager> mMeshManager;
    std::unique_ptr<SkeletonManager> mSkeletonManager;
    std::unique_ptr<ParticleSystemManager> mParticleManager;
    std::unique_ptr<Timer> mTimer;
    std::unique_ptr<OverlayManager> mOverlayManager;
    std::unique_ptr<OverlayElementFactory> mPanelFactory;
    std::unique_ptr<OverlayElementFactory> mBorderPanelFactory;
    std::unique_ptr<OverlayElementFactory> mTextAreaFactory;
    std::unique_ptr<FontManager> mFontManager;
    std::unique_ptr<LodStrategyManager> mLodStrategyManager;
    std::unique_ptr<ArchiveFactory> mFileSystemArchiveFactory;
    std::unique_ptr<ArchiveFactory> mZipArchiveFactory;
    bool mImageCodecsStarted = false;
    std::unique_ptr<HighLevelGpuProgramManager> mHighLevelGpuProgramManager;
    std::unique_ptr<ScriptCompilerManager> mCompilerManager;
    std::unique_ptr<ExternalTextureSourceManager> mExternalTextureSourceManager;
    std::unique_ptr<CompositorManager> mCompositorManager;
    std::unique_ptr<MovableObjectFactory> mEntityFactory;
    std::unique_ptr<MovableObjectFactory> mLightFactory;
    std::unique_ptr<MovableObjectFactory> mBillboardSetFactory;
    std::unique_ptr<MovableObjectFactory> mBillboardChainFactory;
    std::unique_ptr<MovableObjectFactory> mRibbonTrailFactory;
    std::unique_ptr<ControllerManager> mControllerManager; // made by initialise

    PluginLibList mPluginLibs;
    PluginInstanceList mPlugins;

    std::set<FrameListener*> mFrameListeners;
    std::set<FrameListener*> mRemovedFrameListeners;
    std::deque<unsigned long> mEventTimes[FETT_COUNT];
    Real mFrameSmoothingTime = 0;
    unsigned long mNextFrame = 0;
    bool mRemoveQueueStructuresOnClear = false;

    bool mQueuedEnd = false;
    bool mIsInitialised = false;
    bool mFirstTimePostWindowInit = false;
    bool mIsShutDown = false;
    RenderWindow* mAutoWindow = nullptr;

    MovableObjectFactoryMap mMovableObjectFactoryMap;
    uint32 mNextMovableObjectTypeFlag = 1;
    RenderQueueInvocationSequenceMap mRQSequenceMap;
};

template <> Root* Singleton<Root>::msSingleton;

} // namespace Zorv

#endif
