/**
 * @file ZorvOverlayManager.h
 * @brief Owns overlays and overlay elements, parses ".overlay" scripts and queues overlays per frame.
 */
#ifndef ZORV_OVERLAYMANAGER_H
#define ZORV_OVERLAYMANAGER_H

#include "ZorvPrerequisites.h"

#include "ZorvIteratorWrappers.h"
#include "ZorvScriptLoader.h"
#include "ZorvSingleton.h"

#include <map>
#include <set>

namespace Zorv {

class Overlay;
class OverlayContainer;
class OverlayElement;
class OverlayElementFactory;
class RenderQueue;

/**
 * @brief The registry of overlays, elements, element templates and element factories.
 *
 * Owns every overlay and every element (instances and templates, in two maps); the factories
 * are not owned. Registers itself as the script loader of "*.overlay" files (loading order
 * 1100) while it lives. Script problems are logged and the line skipped, never thrown.
 */
class ZORV_EXPORT OverlayManager : public ScriptLoader, public Singleton<OverlayManager> {
public:
    typedef std::map<String, Overlay*> OverlayMap;
    typedef MapIterator<OverlayMap> OverlayMapIterator;
    typedef std::map<String, OverlayElement*> ElementMap;
    typedef std::map<String, OverlayElementFactory*> FactoryMap;

    OverlayManager();
    /// Destroys the instance elements, the templates and then the overlays.
    ~OverlayManager() override;

    // ScriptLoader
    const StringVector& getScriptPatterns() const override { return mScriptPatterns; }
    void parseScript(DataStreamPtr& stream, const String& groupName) override;
    Real getLoadingOrder() const override { return 1100; }

    /// @throws ItemIdentityException when an overlay of that name exists.
    Overlay* create(const String& name);
    /// The overlay of that name, or null.
    Overlay* getByName(const String& name);
    /// @throws ItemIdentityException when there is no overlay of that name.
    void destroy(const String& name);
    /// @throws ItemIdentityException when the overlay is not this manager's.
    void destroy(Overlay* overlay);
    /// Destroys every overlay and forgets which scripts were parsed.
    void destroyAll();
    /// The overlays in name order.
    OverlayMapIterator getOverlayIterator();

    /**
     * @brief Creates an element through the factory of `typeName`.
     * @throws ItemIdentityException when the name is taken in that map or no factory has the type.
     */
    OverlayElement* createOverlayElement(const String& typeName, const String& instanceName,
                                         bool isTemplate = false);
    /// @throws ItemIdentityException when the element or template does not exist.
    OverlayElement* getOverlayElement(const String& name, bool isTemplate = false);
    bool hasOverlayElement(const String& name, bool isTemplate = false);
    /// @throws ItemIdentityException when the element or its factory does not exist.
    void destroyOverlayElement(const String& instanceName, bool isTemplate = false);
    /// @throws ItemIdentityException when the element or its factory does not exist.
    void destroyOverlayElement(OverlayElement* pInstance, bool isTemplate = false);
    /// @throws ItemIdentityException when the factory of an element's type is missing.
    void destroyAllOverlayElements(bool isTemplate = false);

    /// Registers (or replaces) the factory under its type name.
    void addOverlayElementFactory(OverlayElementFactory* elemFactory);
    const FactoryMap& getElementFactoryMap() const { return mFactories; }

    /**
     * @brief Creates an element and copies the template `templateName` into it.
     *
     * An empty template name creates a plain element; an empty type takes the template's.
     * @throws ItemIdentityException when the template does not exist.
     */
    OverlayElement* createOverlayElementFromTemplate(const String& templateName, const String& typeName,
                                                     const String& instanceName, bool isTemplate = false);
    /// The template's clone named `instanceName` + "/" + template name.
    OverlayElement* cloneOverlayElementFromTemplate(const String& templateName, const String& instanceName);

    /// Queues every overlay, in name order, for the camera's view of the viewport.
    void _queueOverlaysForRendering(Camera* cam, RenderQueue* pQueue, Viewport* vp);
    /// Whether the viewport size changed at the last `_queueOverlaysForRendering`.
    bool hasViewportChanged() const { return mViewportDimensionsChanged; }
    int getViewportWidth() const { return mLastViewportWidth; }
    int getViewportHeight() const { return mLastViewportHeight; }
    Real getViewportAspectRatio() const;
    /// @throws UnimplementedException always.
    int getViewportOrientationMode() const;

private:
    ElementMap& getElementMap(bool isTemplate) { return isTemplate ? mTemplates : mInstances; }
    OverlayElement* getOverlayElementImpl(const String& name, ElementMap& elementMap);
    void destroyOverlayElementImpl(OverlayElement* pInstance, ElementMap& elementMap);
    /// Clears every element's pointer to a template that is going away.
    void forgetTemplate(const OverlayElement* templ);

    // The line-based script reader.
    bool parseChildren(DataStreamPtr& chunk, const String& line, Overlay* pOverlay, bool isTemplate,
                       OverlayContainer* parent);
    void parseNewElement(DataStreamPtr& chunk, const String& elemType, const String& elemName, bool isContainer,
                         Overlay* pOverlay, bool isTemplate, const String& templateName, OverlayContainer* container);
    void parseAttrib(const String& line, Overlay* pOverlay);
    void parseElementAttrib(const String& line, Overlay* pOverlay, OverlayElement* pElement);
    void skipToNextCloseBrace(DataStreamPtr& chunk);
    void skipToNextOpenBrace(DataStreamPtr& chunk);

    StringVector mScriptPatterns;
    OverlayMap mOverlayMap;
    ElementMap mInstances;
    ElementMap mTemplates;
    FactoryMap mFactories;
    std::set<String> mLoadedScripts;
    int mLastViewportWidth = 0;
    int mLastViewportHeight = 0;
    bool mViewportDimensionsChanged = false;
};

} // namespace Zorv

#endif
