/*
 * Owns the cameras and scene nodes of a scene and keeps the pointers between them valid. Objects
 * are registered by name on creation, and destroying one first cuts what still refers to it:
 * viewports, tracking nodes, tracking cameras or a sky. The root node and the render queue are
 * made on first use and live outside the name maps. For a frame, the graph is updated from the
 * root before the visibility walk fills the queue and the camera's bounds.
 */
#include "ZorvSceneManager.h"

#include "ZorvCamera.h"
#include "ZorvException.h"
#include "ZorvRenderQueue.h"
#include "ZorvRenderSystem.h"
#include "ZorvRoot.h"
#include "ZorvSceneNode.h"
#include "ZorvViewport.h"
#include "ZorvVisibleObjectsBoundsInfo.h"

namespace Zorv {

// Frees whatever the maps still hold. After the manager's own destructor has cleared nodes and
// cameras, that is chiefly the root node and the render queue, either of which may be null if it
// was never asked for.
SceneManager::SceneGraphStore::~SceneGraphStore() {
    // Cameras first: they may hang on nodes, and each side unlinks itself from the other anyway.
    for (auto& cam : cameras) delete cam.second;
    for (auto& node : sceneNodes) delete node.second;
    delete rootNode;
    delete renderQueue;
    for (auto& bounds : cameraVisibleBounds) delete bounds.second;
}

// Fills two maps: the camera by name and its visible bounds by pointer. Whatever removes a camera
// has to clear both entries.
Camera* SceneManager::createCamera(const String& name) {
    if (mSceneGraph.cameras.count(name)) {
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM, "A camera with the name " + name + " already exists",
                    "SceneManager::createCamera");
    }
    Camera* c = new Camera(name, this);
    c->_notifyManager(this);
    mSceneGraph.cameras.emplace(name, c);
    mSceneGraph.cameraVisibleBounds.emplace(c, new VisibleObjectsBoundsInfo());
    return c;
}

Camera* SceneManager::getCamera(const String& name) const {
    auto it = mSceneGraph.cameras.find(name);
    if (it == mSceneGraph.cameras.end()) {
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Cannot find Camera with name " + name, "SceneManager::getCamera");
    }
    return it->second;
}

bool SceneManager::hasCamera(const String& name) const { return mSceneGraph.cameras.count(name) != 0; }

void SceneManager::destroyCamera(Camera* cam) {
    if (cam) destroyCamera(cam->getName());
}

// An unknown name is ignored, whereas getCamera throws. The name may refer to the string inside
// the camera, so it must not be read once the camera is deleted.
void SceneManager::destroyCamera(const String& name) {
    auto it = mSceneGraph.cameras.find(name);
    if (it == mSceneGraph.cameras.end()) return;
    Camera* cam = it->second;
    auto bounds = mSceneGraph.cameraVisibleBounds.find(cam);
    if (bounds != mSceneGraph.cameraVisibleBounds.end()) {
        delete bounds->second;
        mSceneGraph.cameraVisibleBounds.erase(bounds);
    }
    // Clears the manager's own pointer, which would otherwise dangle after the delete below.
    if (mCameraInProgress == cam) mCameraInProgress = nullptr;
    // Viewports of the render system's targets may still look through this camera.
    if (mDestRenderSystem) mDestRenderSystem->_notifyCameraRemoved(cam);
    mSceneGraph.cameras.erase(it);
    delete cam;
}

void SceneManager::destroyAllCameras() {
    CameraList cameras;
    // Swapped out first, so lookups made while the cameras are being deleted find an empty map and
    // not half-destroyed entries.
    cameras.swap(mSceneGraph.cameras);
    for (auto& cam : cameras) {
        if (mDestRenderSystem) mDestRenderSystem->_notifyCameraRemoved(cam.second);
        delete cam.second;
    }
    for (auto& bounds : mSceneGraph.cameraVisibleBounds) delete bounds.second;
    mSceneGraph.cameraVisibleBounds.clear();
    mCameraInProgress = nullptr;
}

// Only builds the node. The caller registers it in the node map or, for the root, keeps it
// separately.
SceneNode* SceneManager::createSceneNodeImpl() { return new SceneNode(this); }

SceneNode* SceneManager::createSceneNodeImpl(const String& name) { return new SceneNode(this, name); }

SceneNode* SceneManager::createSceneNode() {
    SceneNode* sn = createSceneNodeImpl();
    // A generated name can still collide with one an application chose.
    if (!mSceneGraph.sceneNodes.emplace(sn->getName(), sn).second) {
        // Copied because the message needs the name after the node that holds it is deleted.
        const String name = sn->getName();
        delete sn;
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM, "A scene node with the name " + name + " already exists",
                    "SceneManager::createSceneNode");
    }
    return sn;
}

SceneNode* SceneManager::createSceneNode(const String& name) {
    if (mSceneGraph.sceneNodes.count(name)) {
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM, "A scene node with the name " + name + " already exists",
                    "SceneManager::createSceneNode");
    }
    SceneNode* sn = createSceneNodeImpl(name);
    mSceneGraph.sceneNodes.emplace(name, sn);
    return sn;
}

// Cuts every link this manager keeps to the node before deleting it: tracking by nodes and
// cameras, use as a sky node, and its place under a parent. An unknown name throws, in contrast to
// destroyCamera.
void SceneManager::destroySceneNode(const String& name) {
    auto it = mSceneGraph.sceneNodes.find(name);
    if (it == mSceneGraph.sceneNodes.end()) {
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "SceneNode '" + name + "' not found.",
                    "SceneManager::destroySceneNode");
    }
    SceneNode* sn = it->second;

    // Nothing may keep tracking a node that is gone, and the node itself leaves the tracking set.
    auto& tracking = mSceneGraph.autoTrackingSceneNodes;
    for (auto ti = tracking.begin(); ti != tracking.end();) {
        SceneNode* n = *ti;
        if (n == sn) {
            ti = tracking.erase(ti);
        } else if (n->getAutoTrackTarget() == sn) {
            ++ti; // switching tracking off erases n from the set
            n->setAutoTracking(false);
        } else {
            ++ti;
        }
    }
    // Comes before the delete, as the sky's entities must be detached while the node is still
    // alive.
    forgetSkyNode(sn);
    for (auto& cam : mSceneGraph.cameras) {
        if (cam.second->getAutoTrackTarget() == sn) cam.second->setAutoTracking(false);
    }

    if (Node* parent = sn->getParent()) parent->removeChild(sn);
    mSceneGraph.sceneNodes.erase(it);
    delete sn;
}

void SceneManager::destroySceneNode(SceneNode* sn) {
    if (sn) destroySceneNode(sn->getName());
}

// Created on first use and not entered in the node map, so clearSceneNodes can delete all mapped
// nodes and still keep the root.
SceneNode* SceneManager::getRootSceneNode() {
    if (!mSceneGraph.rootNode) {
        mSceneGraph.rootNode = createSceneNodeImpl("Zorv/SceneRoot");
        mSceneGraph.rootNode->_notifyRootNode();
    }
    return mSceneGraph.rootNode;
}

SceneNode* SceneManager::getSceneNode(const String& name) const {
    auto it = mSceneGraph.sceneNodes.find(name);
    if (it == mSceneGraph.sceneNodes.end()) {
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "SceneNode '" + name + "' not found.",
                    "SceneManager::getSceneNode");
    }
    return it->second;
}

bool SceneManager::hasSceneNode(const String& name) const { return mSceneGraph.sceneNodes.count(name) != 0; }

void SceneManager::_notifyAutotrackingSceneNode(SceneNode* node, bool autoTrack) {
    if (autoTrack)
        mSceneGraph.autoTrackingSceneNodes.insert(node);
    else
        mSceneGraph.autoTrackingSceneNodes.erase(node);
}

// Empties the root first so that it holds no pointers to nodes about to be deleted. The swap
// leaves the map empty while the deletes run, and the tracking set is cleared afterwards because
// its members are gone.
void SceneManager::clearSceneNodes() {
    if (mSceneGraph.rootNode) {
        mSceneGraph.rootNode->removeAllChildren();
        mSceneGraph.rootNode->detachAllObjects();
    }
    SceneNodeList nodes;
    nodes.swap(mSceneGraph.sceneNodes);
    for (auto& node : nodes) delete node.second;
    mSceneGraph.autoTrackingSceneNodes.clear();
    // Cameras survive a cleared scene, but not their targets (the root alone is kept).
    for (auto& cam : mSceneGraph.cameras) {
        // This pointer may already be dead, so it is only compared and not followed. A camera
        // tracking the root keeps its target.
        SceneNode* target = cam.second->getAutoTrackTarget();
        if (target && target != mSceneGraph.rootNode) cam.second->setAutoTracking(false);
    }
}

// Queued node updates are processed before the walk, so the same pass carries them through the
// graph. The camera plays no part here.
void SceneManager::_updateSceneGraph(Camera* /*cam*/) {
    Node::processQueuedUpdates();
    getRootSceneNode()->_update(true, false);
}

// Relies on _updateSceneGraph having brought the nodes up to date. Visible objects go to the
// queue, which getRenderQueue creates if this is the first use.
void SceneManager::_findVisibleObjects(Camera* cam, VisibleObjectsBoundsInfo* visibleBounds,
                                       bool onlyShadowCasters) {
    getRootSceneNode()->_findVisibleObjects(cam, getRenderQueue(), visibleBounds, true, mDisplayNodes,
                                            onlyShadowCasters);
}

RenderQueue* SceneManager::getRenderQueue() {
    if (!mSceneGraph.renderQueue) initRenderQueue();
    return mSceneGraph.renderQueue;
}

void SceneManager::initRenderQueue() { mSceneGraph.renderQueue = new RenderQueue(); }


// A camera this manager does not know gets a shared empty result instead of an error. For a known
// one the reference lasts only as long as the camera, since destroyCamera deletes the bounds with
// it.
const VisibleObjectsBoundsInfo& SceneManager::getVisibleObjectsBoundsInfo(const Camera* cam) const {
    static const VisibleObjectsBoundsInfo nothingSeen;
    auto it = mSceneGraph.cameraVisibleBounds.find(cam);
    return it == mSceneGraph.cameraVisibleBounds.end() ? nothingSeen : *it->second;
}

} // namespace Zorv
