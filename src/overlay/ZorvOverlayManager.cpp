/*
 * Owns the overlays and their elements, and starts the queuing of all overlays for each viewport.
 * Elements live in two maps, instances and templates, so one name may exist in both; a factory
 * found by type name creates and deletes them. Templates are referred to by plain pointers, so
 * destroying one first notifies the remaining elements through forgetTemplate. The viewport size
 * recorded while queuing is what elements later use to turn pixels into screen fractions.
 */
#include "ZorvOverlayManager.h"

#include "ZorvDataStream.h"
#include "ZorvException.h"
#include "ZorvLogManager.h"
#include "ZorvOverlay.h"
#include "ZorvOverlayContainer.h"
#include "ZorvOverlayElement.h"
#include "ZorvOverlayElementFactory.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvStringUtil.h"
#include "ZorvViewport.h"

namespace Zorv {

template <> OverlayManager* Singleton<OverlayManager>::msSingleton = nullptr;

namespace {

void overlayLog(const String& message) {
    // Without a log manager the message is silently dropped, so the overlay system can run with no
    // log.
    if (LogManager* lm = LogManager::getSingletonPtr()) lm->logMessage(message, MESSAGE_NORMAL);
}

} // namespace

OverlayManager::OverlayManager() {
    mScriptPatterns.push_back("*.overlay");
    if (ResourceGroupManager* rgm = ResourceGroupManager::getSingletonPtr()) rgm->_registerScriptLoader(this);
}

OverlayManager::~OverlayManager() {
    // Elements first: each detaches itself from its parent and its overlay as it goes. A type
    // whose factory is gone is one of the built-in kinds or its plug-in is still loaded, so
    // deleting it directly is the only way left not to leak it.
    for (bool isTemplate : {false, true}) {
        ElementMap& elements = getElementMap(isTemplate);
        while (!elements.empty()) {
            OverlayElement* element = elements.begin()->second;
            // The entry goes before the object does, so the loop makes progress and forgetTemplate
            // does not visit the element being destroyed.
            elements.erase(elements.begin());
            if (isTemplate) forgetTemplate(element);
            auto fact = mFactories.find(element->getTypeName());
            if (fact != mFactories.end())
                fact->second->destroyOverlayElement(element);
            else
                delete element;
        }
    }
    // Overlays must outlive the elements, which may still reach them while detaching.
    destroyAll();
    if (ResourceGroupManager* rgm = ResourceGroupManager::getSingletonPtr()) rgm->_unregisterScriptLoader(this);
}

Overlay* OverlayManager::create(const String& name) {
    // Checked before anything is allocated, so a duplicate name leaves nothing to undo.
    if (mOverlayMap.find(name) != mOverlayMap.end())
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM, "Overlay with name '" + name + "' already exists!",
                    "OverlayManager::create");
    Overlay* ret = new Overlay(name);
    mOverlayMap.insert(OverlayMap::value_type(name, ret));
    return ret;
}

Overlay* OverlayManager::getByName(const String& name) {
    auto it = mOverlayMap.find(name);
    return it == mOverlayMap.end() ? nullptr : it->second;
}

void OverlayManager::destroy(const String& name) {
    auto it = mOverlayMap.find(name);
    if (it == mOverlayMap.end())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Overlay with name '" + name + "' not found.",
                    "OverlayManager::destroy");
    Overlay* overlay = it->second;
    // Erased by iterator and before the delete, and the name is not read afterwards, so passing a
    // reference to the overlay's own name works.
    mOverlayMap.erase(it);
    delete overlay;
}

void OverlayManager::destroy(Overlay* overlay) {
    // Searches by address, so the pointer is compared but not followed until it is known to be
    // registered. The cost grows with the number of overlays.
    for (auto it = mOverlayMap.begin(); it != mOverlayMap.end(); ++it) {
        if (it->second == overlay) {
            mOverlayMap.erase(it);
            delete overlay;
            return;
        }
    }
    ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Overlay not found.", "OverlayManager::destroy");
}

void OverlayManager::destroyAll() {
    OverlayMap overlays;
    // The member map is emptied first, so code run by an overlay's destructor finds no entries for
    // overlays that are being deleted.
    overlays.swap(mOverlayMap);
    for (auto& entry : overlays) delete entry.second;
    mLoadedScripts.clear();
}

OverlayManager::OverlayMapIterator OverlayManager::getOverlayIterator() {
    // Walks the live map rather than a copy, so overlays should not be created or destroyed while
    // the iterator is in use.
    return OverlayMapIterator(mOverlayMap.begin(), mOverlayMap.end());
}

OverlayElement* OverlayManager::createOverlayElement(const String& typeName, const String& instanceName,
                                                     bool isTemplate) {
    ElementMap& elementMap = getElementMap(isTemplate);
    // Both checks come before the factory is called, so a taken name or an unknown type throws
    // without creating an element. The name only has to be unique within the chosen map.
    if (elementMap.find(instanceName) != elementMap.end())
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM, "OverlayElement with name " + instanceName + " already exists.",
                    "OverlayManager::createOverlayElement");
    auto fact = mFactories.find(typeName);
    if (fact == mFactories.end())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Cannot locate factory for element type " + typeName,
                    "OverlayManager::createOverlayElement");
    OverlayElement* newElem = fact->second->createOverlayElement(instanceName);
    elementMap.insert(ElementMap::value_type(instanceName, newElem));
    return newElem;
}

OverlayElement* OverlayManager::createOverlayElementFromTemplate(const String& templateName, const String& typeName,
                                                                 const String& instanceName, bool isTemplate) {
    // No template means a plain element, and then typeName must name a registered factory.
    if (templateName.empty()) return createOverlayElement(typeName, instanceName, isTemplate);
    OverlayElement* templ = getOverlayElementImpl(templateName, mTemplates);
    // An explicit type wins over the template's; the parameters are copied either way.
    const String typeToCreate = typeName.empty() ? templ->getTypeName() : typeName;
    OverlayElement* newObj = createOverlayElement(typeToCreate, instanceName, isTemplate);
    try {
        newObj->copyFromTemplate(templ);
    } catch (...) {
        // No half-made element stays behind (its copied children have names of their own).
        destroyOverlayElement(newObj, isTemplate);
        throw;
    }
    return newObj;
}

OverlayElement* OverlayManager::cloneOverlayElementFromTemplate(const String& templateName,
                                                                const String& instanceName) {
    // The result is not named instanceName alone: clone appends the template's name, so "Hud" and
    // "Bar" give "Hud/Bar".
    return getOverlayElementImpl(templateName, mTemplates)->clone(instanceName);
}

OverlayElement* OverlayManager::getOverlayElement(const String& name, bool isTemplate) {
    return getOverlayElementImpl(name, getElementMap(isTemplate));
}

// Throws instead of returning null, so callers use the result unchecked. Ask hasOverlayElement
// first when absence is normal.
OverlayElement* OverlayManager::getOverlayElementImpl(const String& name, ElementMap& elementMap) {
    auto it = elementMap.find(name);
    if (it == elementMap.end())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "OverlayElement with name " + name + " not found.",
                    "OverlayManager::getOverlayElementImpl");
    return it->second;
}

bool OverlayManager::hasOverlayElement(const String& name, bool isTemplate) {
    const ElementMap& elementMap = getElementMap(isTemplate);
    return elementMap.find(name) != elementMap.end();
}

void OverlayManager::destroyOverlayElement(const String& instanceName, bool isTemplate) {
    ElementMap& elementMap = getElementMap(isTemplate);
    auto it = elementMap.find(instanceName);
    if (it == elementMap.end())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "OverlayElement with name " + instanceName + " not found.",
                    "OverlayManager::destroyOverlayElement");
    destroyOverlayElementImpl(it->second, elementMap);
}

void OverlayManager::destroyOverlayElement(OverlayElement* pInstance, bool isTemplate) {
    ElementMap& elementMap = getElementMap(isTemplate);
    auto it = elementMap.find(pInstance->getName());
    // Comparing the address as well guards against a wrong isTemplate: a template and an instance
    // may both be called "Bar", and the name alone would then destroy the other one.
    if (it == elementMap.end() || it->second != pInstance)
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "OverlayElement with name " + pInstance->getName() + " not found.",
                    "OverlayManager::destroyOverlayElement");
    destroyOverlayElementImpl(pInstance, elementMap);
}

void OverlayManager::destroyOverlayElementImpl(OverlayElement* pInstance, ElementMap& elementMap) {
    // Looked up before anything changes, so a missing factory throws with the element still
    // registered and intact.
    auto fact = mFactories.find(pInstance->getTypeName());
    if (fact == mFactories.end())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Cannot locate factory for element type " + pInstance->getTypeName(),
                    "OverlayManager::destroyOverlayElement");
    // The name is read from the element, so this must come before the factory deletes it.
    elementMap.erase(pInstance->getName());
    if (&elementMap == &mTemplates) forgetTemplate(pInstance);
    fact->second->destroyOverlayElement(pInstance);
}

void OverlayManager::forgetTemplate(const OverlayElement* templ) {
    // Both maps are walked because a template can itself be copied from another template. It must
    // run while the dying template's address is still its own, since that address identifies it.
    for (auto& entry : mInstances) entry.second->_notifyTemplateDestroyed(templ);
    for (auto& entry : mTemplates) entry.second->_notifyTemplateDestroyed(templ);
}

void OverlayManager::destroyAllOverlayElements(bool isTemplate) {
    ElementMap& elementMap = getElementMap(isTemplate);
    // Takes the first entry afresh each round, so no iterator is held while an element is
    // destroyed. A missing factory stops the loop with an exception: earlier elements are gone,
    // this one and the rest stay. The destructor instead deletes such elements directly.
    while (!elementMap.empty()) {
        OverlayElement* element = elementMap.begin()->second;
        auto fact = mFactories.find(element->getTypeName());
        if (fact == mFactories.end())
            ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Cannot locate factory for element " + element->getTypeName(),
                        "OverlayManager::destroyAllOverlayElements");
        elementMap.erase(elementMap.begin());
        if (isTemplate) forgetTemplate(element);
        fact->second->destroyOverlayElement(element);
    }
}

void OverlayManager::addOverlayElementFactory(OverlayElementFactory* elemFactory) {
    // Registering a type again replaces the earlier factory, which then no longer destroys the
    // elements it made. The manager does not delete factories, so the caller must keep them alive
    // while elements of their type exist.
    mFactories[elemFactory->getTypeName()] = elemFactory;
    overlayLog("OverlayElementFactory for type " + elemFactory->getTypeName() + " registered.");
}

void OverlayManager::_queueOverlaysForRendering(Camera* cam, RenderQueue* pQueue, Viewport* vp) {
    // The flag describes this call only and must be set before the overlays are visited, since
    // elements ask for it in _update. After 800 x 600, a call with 1024 x 768 sets it and a second
    // one of that size clears it. Alternating between viewports of different sizes sets it each
    // time.
    if (vp->getActualWidth() != mLastViewportWidth || vp->getActualHeight() != mLastViewportHeight) {
        mViewportDimensionsChanged = true;
        mLastViewportWidth = vp->getActualWidth();
        mLastViewportHeight = vp->getActualHeight();
    } else {
        mViewportDimensionsChanged = false;
    }
    for (auto& entry : mOverlayMap) entry.second->_findVisibleObjects(cam, pQueue);
}

Real OverlayManager::getViewportAspectRatio() const {
    // Before the first viewport is queued the height may be 0; a square is assumed rather than
    // dividing by it.
    if (mLastViewportHeight == 0) return 1;
    // Both sides are converted first because whole-number division would turn 800 / 600 into 1
    // instead of about 1.33.
    return static_cast<Real>(mLastViewportWidth) / static_cast<Real>(mLastViewportHeight);
}

int OverlayManager::getViewportOrientationMode() const {
    ZORV_EXCEPT(Exception::ERR_NOT_IMPLEMENTED, "Getting ViewPort orientation mode is not supported",
                "getViewportOrientationMode");
}

} // namespace Zorv
