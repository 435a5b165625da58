// The scene manager's scene animations and skies.
#include "ZorvSceneManager.h"

#include "ZorvAnimable.h"
#include "ZorvAnimation.h"
#include "ZorvAnimationTrack.h"
#include "ZorvCamera.h"
#include "ZorvEntity.h"
#include "ZorvException.h"
#include "ZorvHardwareBufferManager.h"
#include "ZorvLogManager.h"
#include "ZorvMaterial.h"
#include "ZorvMaterialManager.h"
#include "ZorvMesh.h"
#include "ZorvMeshManager.h"
#include "ZorvPass.h"
#include "ZorvRenderQueue.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvRoot.h"
#include "ZorvSceneNode.h"
#include "ZorvStringConverter.h"
#include "ZorvSubEntity.h"
#include "ZorvSubMesh.h"
#include "ZorvTechnique.h"
#include "ZorvTextureUnitState.h"
#include "ZorvVertexIndexData.h"

namespace Zorv {

// ---- scene animations ---------------------------------------------------------------------

Animation* SceneManager::createAnimation(const String& name, Real length) {
    // Checked before anything is allocated: a duplicate throws with nothing to free. Without the
    // check the assignment below would overwrite the old pointer and leak that animation.
    if (mAnimationsList.count(name))
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM, "An animation with the name " + name + " already exists",
                    "SceneManager::createAnimation");
    Animation* anim = new Animation(name, length);
    mAnimationsList[name] = anim;
    return anim;
}

// Throws instead of returning null, which is why createAnimationState and _applySceneAnimations
// use the result unchecked.
Animation* SceneManager::getAnimation(const String& name) const {
    auto it = mAnimationsList.find(name);
    if (it == mAnimationsList.end())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Cannot find animation with name " + name,
                    "SceneManager::getAnimation");
    return it->second;
}

bool SceneManager::hasAnimation(const String& name) const { return mAnimationsList.count(name) != 0; }

// An unknown name throws before anything is changed. The manager owns the animation, so pointers
// handed out by createAnimation or getAnimation are dead after this call.
void SceneManager::destroyAnimation(const String& name) {
    auto it = mAnimationsList.find(name);
    if (it == mAnimationsList.end())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Cannot find animation with name " + name,
                    "SceneManager::destroyAnimation");
    // A state left behind would name an animation that no longer exists at the next frame.
    if (mAnimationStates.hasAnimationState(name)) mAnimationStates.removeAnimationState(name);
    delete it->second;
    mAnimationsList.erase(it);
}

// States go before the animations they name, the same order as in destroyAnimation. With no
// animations it does nothing harmful, so clearSceneContents can call it on an empty scene.
void SceneManager::destroyAllAnimations() {
    mAnimationStates.removeAllAnimationStates();
    for (auto& a : mAnimationsList) delete a.second;
    mAnimationsList.clear();
}

// The state refers to its animation by name and copies its length at this moment, starting at time
// 0. The lookup throws for an unknown animation, so no state can be made here for one that does
// not exist.
AnimationState* SceneManager::createAnimationState(const String& animName) {
    Animation* anim = getAnimation(animName);
    return mAnimationStates.createAnimationState(animName, 0, anim->getLength());
}

AnimationState* SceneManager::getAnimationState(const String& animName) const {
    return mAnimationStates.getAnimationState(animName);
}

bool SceneManager::hasAnimationState(const String& name) const { return mAnimationStates.hasAnimationState(name); }

// Drops the playback state only; the animation itself stays in the list and can be given a new
// state later.
void SceneManager::destroyAnimationState(const String& name) { mAnimationStates.removeAnimationState(name); }

void SceneManager::destroyAllAnimationStates() { mAnimationStates.removeAllAnimationStates(); }

// Works in two passes over the enabled states. Say two states with weight 0.5 each move the same
// node: the first pass puts the node back to its initial state, the second lets both apply on top
// of that. Resetting and applying in one loop would make the second state's reset wipe out what
// the first had just applied. Targets used only by disabled states are not reset here.
void SceneManager::_applySceneAnimations() {
    const AnimationStateSet::EnabledAnimationStateList& enabled = mAnimationStates.getEnabledAnimationStates();
    // Every target goes back to its start first, so states blending on one node add up afresh.
    for (AnimationState* state : enabled) {
        Animation* anim = getAnimation(state->getAnimationName());
        // A track may have no node or animable associated with it; such a track has nothing to
        // reset and is passed over.
        for (auto& t : anim->_getNodeTrackList())
            if (Node* n = t.second->getAssociatedNode()) n->resetToInitialState();
        for (auto& t : anim->_getNumericTrackList())
            if (const AnimableValuePtr& v = t.second->getAssociatedAnimable()) v->resetToBaseValue();
    }
    for (AnimationState* state : enabled)
        getAnimation(state->getAnimationName())->apply(state->getTimePosition(), state->getWeight(), 1);
}

// ---- skies --------------------------------------------------------------------------------

namespace {

/// Sky objects stay out of the collections: the scene manager alone makes and destroys them.
Entity* createSkyEntity(SceneManager* sm, const String& name, const String& meshName) {
    // The mesh reaches the factory by name, so each caller creates its mesh before asking for the
    // entity.
    NameValuePairList params;
    params["mesh"] = meshName;
    MovableObjectFactory* factory = Root::getSingleton().getMovableObjectFactory(EntityFactory::FACTORY_TYPE_NAME);
    Entity* ent = static_cast<Entity*>(factory->createInstance(name, sm, &params));
    ent->setCastShadows(false);
    return ent;
}

// Makes room for a new mesh of the same name when a sky is set again. On the first call there is
// no such mesh and nothing happens. Entities using the old mesh have to be destroyed beforehand.
void removeMesh(const String& name, const String& group) {
    MeshManager& mm = MeshManager::getSingleton();
    ResourcePtr old = mm.getByName(name, group);
    if (!old.isNull()) mm.remove(old);
}

// Turns a missing material into an exception, so callers get a usable pointer. The last two
// arguments serve the message only: "box" gives "Sky box material '...' not found." The sky
// setters call this before they destroy the old entities, so a wrong name does not tear down the
// existing sky.
MaterialPtr skyMaterial(const String& materialName, const String& groupName, const char* what, const char* source) {
    MaterialPtr m = MaterialManager::getSingleton().getByName(materialName, groupName).staticCast<Material>();
    if (m.isNull())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    String("Sky ") + what + " material '" + materialName + "' not found.", source);
    return m;
}

/// Adds the visible sub-entities of visible sky entities to a queue group.
void queueSkyEntities(const std::vector<Entity*>& entities, RenderQueue* queue, uint8 group, bool firstOnly) {
    for (Entity* e : entities) {
        if (!e->isVisible()) continue;
        const unsigned int n = firstOnly ? 1u : e->getNumSubEntities();
        // The second bound matters when firstOnly is set: n is then 1 even for an entity without
        // sub-entities, and getSubEntity(0) would be out of range.
        for (unsigned int i = 0; i < n && i < e->getNumSubEntities(); ++i) {
            SubEntity* sub = e->getSubEntity(i);
            if (sub->isVisible()) queue->addRenderable(sub, group, 100);
        }
    }
}

} // namespace

// Detaches each entity from its node before handing it back to the factory type that made it, so
// the node keeps no pointer to a dead object. The node itself is left alone.
void SceneManager::destroySkyEntities(SkyState& sky) {
    // Returns before Root is asked for a factory, so a manager that has no sky entities can be
    // cleared or destroyed without needing Root here.
    if (sky.entities.empty()) return;
    MovableObjectFactory* factory = Root::getSingleton().getMovableObjectFactory(EntityFactory::FACTORY_TYPE_NAME);
    for (Entity* e : sky.entities) {
        e->detachFromParent();
        factory->destroyInstance(e);
    }
    sky.entities.clear();
}

// Called when a node is about to be deleted, since the application can destroy a sky node like any
// other. The sky using it loses its entities, its pointer and its enabled flag, while deleting the
// node remains the caller's job. For an ordinary node no sky matches and nothing changes.
void SceneManager::forgetSkyNode(SceneNode* node) {
    for (SkyState* sky : {&mSkyPlane, &mSkyBox, &mSkyDome}) {
        if (sky->node != node) continue;
        destroySkyEntities(*sky);
        sky->node = nullptr;
        sky->enabled = false;
    }
}

// Has to run before clearSceneNodes, as clearScene does it: the sky entities are detached from
// nodes that must still exist. A sky without a node passes null here, which only resets skies that
// have no node either.
void SceneManager::clearSceneContents() {
    destroyAllAnimations();
    // The sky nodes are in the node map and go with the other nodes.
    for (SkyState* sky : {&mSkyPlane, &mSkyBox, &mSkyDome}) forgetSkyNode(sky->node);
}

// Reduces drawFirst to one of two queue groups: before the scene or after it. Callers wanting
// another group use the underscore version directly.
void SceneManager::setSkyPlane(bool enable, const Plane& plane, const String& materialName, Real scale, Real tiling,
                               bool drawFirst, Real bow, int xsegments, int ysegments, const String& groupName) {
    _setSkyPlane(enable, plane, materialName, scale, tiling, drawFirst ? QUEUE_GROUP_SKIES_EARLY : QUEUE_GROUP_SKIES_LATE,
                 bow, xsegments, ysegments, groupName);
}

// Enabling rebuilds the mesh and entity from scratch, whereas disabling only clears the flag and
// keeps mesh, entity and node. The generation parameters are stored in both cases, so a call that
// disables the sky also overwrites them.
void SceneManager::_setSkyPlane(bool enable, const Plane& plane, const String& materialName, Real scale, Real tiling,
                                uint8 renderQueue, Real bow, int xsegments, int ysegments, const String& groupName) {
    if (enable) {
        const String meshName = mName + "SkyPlane";
        mSkyPlanePlane = plane;
        MaterialPtr m = skyMaterial(materialName, groupName, "plane", "SceneManager::setSkyPlane");
        // A plane that wrote depth could hide scene objects lying beyond it. The flag is set on
        // the shared material itself, not on a copy, so other users of this material see the
        // change too.
        m->setDepthWriteEnabled(false);
        m->load();
        mSkyPlane.renderQueue = renderQueue;
        // The old entity goes before its mesh.
        destroySkyEntities(mSkyPlane);
        removeMesh(meshName, groupName);
        // Any vector lying in the plane serves as up. A normal of (0,1,0) crossed with X gives
        // (0,0,-1). A normal of (1,0,0) is parallel to X and gives zero, so the second product is
        // used, here (0,1,0).
        Vector3 up = plane.normal.crossProduct(Vector3::UNIT_X);
        if (up == Vector3::ZERO) up = plane.normal.crossProduct(-Vector3::UNIT_Z);
        MeshManager& mm = MeshManager::getSingleton();
        // One unit of scale is 100 world units: scale 1000 makes a plane 100000 wide. The bow is a
        // fraction of that size, so 0.5 passes 50000 to the curved version; zero or a negative bow
        // gives a flat plane.
        const Real size = scale * 100;
        if (bow > 0)
            mm.createCurvedPlane(meshName, groupName, plane, size, size, bow * size, xsegments, ysegments, false, 1,
                                 tiling, tiling, up, HardwareBuffer::USAGE_STATIC_WRITE_ONLY,
                                 HardwareBuffer::USAGE_STATIC_WRITE_ONLY, true, true);
        else
            mm.createPlane(meshName, groupName, plane, size, size, xsegments, ysegments, false, 1, tiling, tiling, up,
                           HardwareBuffer::USAGE_STATIC_WRITE_ONLY, HardwareBuffer::USAGE_STATIC_WRITE_ONLY, true,
                           true);
        Entity* ent = createSkyEntity(this, meshName, meshName);
        ent->setMaterialName(materialName, groupName);
        mSkyPlane.entities.push_back(ent);
        // The node is created once and reused by later calls, because a second createSceneNode
        // with the same name would throw.
        if (mSkyPlane.node)
            mSkyPlane.node->detachAllObjects();
        else
            mSkyPlane.node = createSceneNode(meshName + "Node");
        mSkyPlane.node->attachObject(ent);
    }
    mSkyPlane.enabled = enable;
    mSkyPlaneGenParameters.skyPlaneScale = scale;
    mSkyPlaneGenParameters.skyPlaneTiling = tiling;
    mSkyPlaneGenParameters.skyPlaneBow = bow;
    mSkyPlaneGenParameters.skyPlaneXSegments = xsegments;
    mSkyPlaneGenParameters.skyPlaneYSegments = ysegments;
}

void SceneManager::setSkyBox(bool enable, const String& materialName, Real distance, bool drawFirst,
                             const Quaternion& orientation, const String& groupName) {
    _setSkyBox(enable, materialName, distance, drawFirst ? QUEUE_GROUP_SKIES_EARLY : QUEUE_GROUP_SKIES_LATE,
               orientation, groupName);
}

// Resolves the material first, then builds one manual mesh whose faces surround the camera. A
// cubic texture needs a single sub-mesh with three-part texture coordinates; any other texture
// gets six sub-meshes, each with its own copy of the material. Disabling leaves the mesh and
// entity in place and only clears the flag.
void SceneManager::_setSkyBox(bool enable, const String& materialName, Real distance, uint8 renderQueue,
                              const Quaternion& orientation, const String& groupName) {
    if (enable) {
        MaterialPtr m = skyMaterial(materialName, groupName, "box", "SceneManager::setSkyBox");
        m->load();
        Technique* best = m->getBestTechnique();
        // A material with no technique or no passes falls back to the default settings, so a sky
        // is still drawn, with a warning in the log.
        if (!best || best->getNumPasses() == 0) {
            LogManager::getSingleton().logMessage("Warning, skybox material " + materialName +
                                                  " is not supported, defaulting.");
            m = MaterialManager::getSingleton().getDefaultSettings();
            best = m->getBestTechnique();
        }
        // A missing first unit means a texture per face, not a crash.
        const Pass* pass = best ? best->getPass(0) : nullptr;
        const TextureUnitState* unit =
            pass && pass->getNumTextureUnitStates() > 0 ? pass->getTextureUnitState(0) : nullptr;
        const bool cubic = unit && (unit->isCubic() || unit->getTextureType() == TEX_TYPE_CUBE_MAP);
        mSkyBox.renderQueue = renderQueue;
        if (!mSkyBox.node) mSkyBox.node = createSceneNode("SkyBoxNode");

        // One mesh, a sub-mesh per face (one in all for a cubic texture), drawn by one entity.
        const String meshName = mName + "SkyBox";
        // Detaches the old entity as well, so the kept node is empty before the new one is
        // attached at the end. The mesh goes second because the entity uses it.
        destroySkyEntities(mSkyBox);
        removeMesh(meshName, groupName);
        MeshPtr mesh = MeshManager::getSingleton().createManual(meshName, groupName);
        // Each row holds the direction of a face's middle, its up and its right, all seen from
        // inside the box. The row index is also the frame number chosen below, so reordering rows
        // would put pictures on the wrong faces.
        static const Vector3 faces[6][3] = {
            {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},  {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}, {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
            {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {0, 0, -1}, {1, 0, 0}}};
        const int sections = cubic ? 1 : 6;
        for (int s = 0; s < sections; ++s) {
            // Cubic: one section covering faces 0 to 5, giving 24 vertices and 36 indices.
            // Otherwise section s holds face s alone, with 4 vertices and 6 indices.
            const int firstFace = cubic ? 0 : s, faceCount = cubic ? 6 : 1;
            SubMesh* sub = mesh->createSubMesh();
            sub->useSharedVertices = false;
            sub->vertexData = new VertexData();
            VertexDeclaration* decl = sub->vertexData->vertexDeclaration;
            decl->addElement(0, 0, VET_FLOAT3, SEM_POSITION);
            // The offset 12 is the three position floats of 4 bytes each. Adding three or two
            // texture floats gives the stride of 24 or 20, which must match the order in which
            // values are appended to the vertex list.
            decl->addElement(0, 12, cubic ? VET_FLOAT3 : VET_FLOAT2, SEM_TEXTURE_COORDINATES, 0);
            const size_t stride = cubic ? 24 : 20;
            std::vector<float> vertices;
            std::vector<uint16> indices;
            for (int f = firstFace; f < firstFace + faceCount; ++f) {
                // The orientation is worked into the vertex positions here, so changing it means
                // building the mesh again. With no rotation and distance 100, face 0 has its
                // middle at (0,0,-100) and its first corner at (-100,100,-100).
                const Vector3 middle = orientation * (faces[f][0] * distance);
                const Vector3 up = orientation * (faces[f][1] * distance);
                const Vector3 right = orientation * (faces[f][2] * distance);
                const Vector3 corners[4] = {middle + up - right, middle - up - right, middle - up + right,
                                            middle + up + right};
                static const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
                // Vertices already written, counted through bytes. For the second face of a cubic
                // box the list holds 24 floats: 24 * 4 / 24 = 4, so its triangles use 4,5,6 and
                // 4,6,7. It must be read before this face's corners are appended.
                const uint16 base = static_cast<uint16>(vertices.size() * sizeof(float) / stride);
                for (int c = 0; c < 4; ++c) {
                    vertices.insert(vertices.end(), {corners[c].x, corners[c].y, corners[c].z});
                    if (cubic) {
                        // A cube map is sampled by direction, so the corner itself supplies the
                        // coordinates. The z sign flips because cube maps use a left-handed frame
                        // while the scene is right-handed.
                        Vector3 t = corners[c].normalisedCopy();
                        vertices.insert(vertices.end(), {t.x, t.y, -t.z});
                    } else {
                        vertices.insert(vertices.end(), {uv[c][0], uv[c][1]});
                    }
                }
                for (uint16 i : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<uint16>(base + i));
            }
            const size_t vertexCount = vertices.size() * sizeof(float) / stride;
            sub->vertexData->vertexCount = vertexCount;
            HardwareVertexBufferSharedPtr vbuf = HardwareBufferManager::getSingleton().createVertexBuffer(
                stride, vertexCount, HardwareBuffer::USAGE_STATIC_WRITE_ONLY, true);
            vbuf->writeData(0, vbuf->getSizeInBytes(), vertices.data(), true);
            sub->vertexData->vertexBufferBinding->setBinding(0, vbuf);
            sub->indexData->indexCount = indices.size();
            sub->indexData->indexBuffer = HardwareBufferManager::getSingleton().createIndexBuffer(
                HardwareIndexBuffer::INDEX_16BIT, indices.size(), HardwareBuffer::USAGE_STATIC_WRITE_ONLY, true);
            sub->indexData->indexBuffer->writeData(0, sub->indexData->indexBuffer->getSizeInBytes(), indices.data(),
                                                    true);
            if (cubic) {
                // The sky is always behind the scene: it writes no depth.
                m->setDepthWriteEnabled(false);
                sub->setMaterialName(m->getName(), m->getGroup());
                continue;
            }
            // One material per face, since each has to show its own frame. On a later call the
            // clone already exists under this name and is overwritten in place, which avoids
            // cloning to a name that is taken.
            const String faceMaterial = mName + "SkyBoxPlane" + StringConverter::toString(s);
            MaterialPtr fm = MaterialManager::getSingleton().getByName(faceMaterial, groupName).staticCast<Material>();
            if (fm.isNull())
                fm = m->clone(faceMaterial, true, groupName);
            else
                m->copyDetailsTo(fm);
            fm->load();
            fm->setDepthWriteEnabled(false);
            for (unsigned short t = 0; t < fm->getNumSupportedTechniques(); ++t) {
                Pass* p = fm->getSupportedTechnique(t)->getNumPasses() ? fm->getSupportedTechnique(t)->getPass(0)
                                                                       : nullptr;
                if (!p || p->getNumTextureUnitStates() == 0) continue;
                TextureUnitState* tus = p->getTextureUnitState(0);
                // With wrapping, filtering at a face's border would blend in texels from the
                // opposite edge and show a seam along the box edges.
                tus->setTextureAddressingMode(TAM_CLAMP);
                // A six-frame texture shows one frame a face; one with fewer frames keeps its own.
                if (unsigned(s) < tus->getNumFrames()) tus->setCurrentFrame(unsigned(s));
            }
            sub->setMaterialName(faceMaterial, groupName);
        }
        // The factor is the square root of 3: a corner of a box with half-size 100 lies about
        // 173.2 from the centre. Rotation does not change that length, so these bounds hold for
        // any orientation.
        const Real d = distance * 1.7320508f;
        mesh->_setBounds(AxisAlignedBox(-d, -d, -d, d, d, d), false);
        mesh->_setBoundingSphereRadius(d);
        mesh->load();
        Entity* ent = createSkyEntity(this, "SkyBox", meshName);
        ent->setRenderQueueGroup(renderQueue);
        mSkyBox.entities.push_back(ent);
        mSkyBox.node->attachObject(ent);
    }
    mSkyBox.enabled = enable;
    mSkyBoxGenParameters.skyBoxDistance = distance;
}

void SceneManager::setSkyDome(bool enable, const String& materialName, Real curvature, Real tiling, Real distance,
                              bool drawFirst, const Quaternion& orientation, int xsegments, int ysegments,
                              int ysegments_keep, const String& groupName) {
    _setSkyDome(enable, materialName, curvature, tiling, distance,
                drawFirst ? QUEUE_GROUP_SKIES_EARLY : QUEUE_GROUP_SKIES_LATE, orientation, xsegments, ysegments,
                ysegments_keep, groupName);
}

// Builds up to five curved planes, one mesh and one entity each, all on one node. They share the
// given material, so its depth writing is switched off for other users too. As with the other
// skies, disabling only clears the flag, yet the parameters are stored either way.
void SceneManager::_setSkyDome(bool enable, const String& materialName, Real curvature, Real tiling, Real distance,
                               uint8 renderQueue, const Quaternion& orientation, int xsegments, int ysegments,
                               int ysegments_keep, const String& groupName) {
    if (enable) {
        MaterialPtr m = skyMaterial(materialName, groupName, "dome", "SceneManager::setSkyDome");
        m->setDepthWriteEnabled(false);
        m->load();
        mSkyDome.renderQueue = renderQueue;
        if (mSkyDome.node)
            mSkyDome.node->detachAllObjects();
        else
            mSkyDome.node = createSceneNode("SkyDomeNode");
        // Entities from an earlier call go first, because createSkydomePlane removes the meshes
        // they use before making new ones of the same names.
        destroySkyEntities(mSkyDome);
        for (int face = 0; face < 5; ++face) {
            const BoxPlane bp = static_cast<BoxPlane>(face);
            // The top plane gets -1 in place of ysegments_keep, so the caller's choice of how many
            // rows to keep applies to the side planes only.
            const String plane = createSkydomePlane(bp, curvature, tiling, distance, orientation, xsegments, ysegments,
                                               bp == BP_UP ? -1 : ysegments_keep, groupName);
            Entity* ent = createSkyEntity(this, "SkyDomePlane" + StringConverter::toString(face), plane);
            ent->setMaterialName(m->getName(), groupName);
            mSkyDome.entities.push_back(ent);
            mSkyDome.node->attachObject(ent);
        }
    }
    mSkyDome.enabled = enable;
    mSkyDomeGenParameters.skyDomeCurvature = curvature;
    mSkyDomeGenParameters.skyDomeTiling = tiling;
    mSkyDomeGenParameters.skyDomeDistance = distance;
    mSkyDomeGenParameters.skyDomeXSegments = xsegments;
    mSkyDomeGenParameters.skyDomeYSegments = ysegments;
    mSkyDomeGenParameters.skyDomeYSegments_keep = ysegments_keep;
}

// Makes the mesh for one side of the dome and returns its name, replacing any earlier mesh of that
// name in the group. The downward side has no mesh and yields an empty string, before anything is
// removed or created.
String SceneManager::createSkydomePlane(BoxPlane bp, Real curvature, Real tiling, Real distance,
                                       const Quaternion& orientation, int xsegments, int ysegments,
                                       int ySegmentsToKeep, const String& groupName) {
    Plane plane;
    plane.d = distance;
    Vector3 up = Vector3::UNIT_Y;
    const char* word = nullptr;
    switch (bp) {
    case BP_FRONT:
        plane.normal = Vector3::UNIT_Z;
        word = "Front";
        break;
    case BP_BACK:
        plane.normal = -Vector3::UNIT_Z;
        word = "Back";
        break;
    case BP_LEFT:
        plane.normal = Vector3::UNIT_X;
        word = "Left";
        break;
    case BP_RIGHT:
        plane.normal = -Vector3::UNIT_X;
        word = "Right";
        break;
    case BP_UP:
        plane.normal = -Vector3::UNIT_Y;
        // The top plane's normal runs along Y, so the usual up vector would be parallel to it and
        // could not orient the plane; Z is used instead.
        up = Vector3::UNIT_Z;
        word = "Up";
        break;
    case BP_DOWN:
        return String();
    }
    // Normal and up are turned together, which keeps them perpendicular to each other.
    plane.normal = orientation * plane.normal;
    up = orientation * up;
    const String meshName = mName + "SkyDomePlane_" + word;
    removeMesh(meshName, groupName);
    // Each plane is twice as wide as it is far away: at distance 4000 it spans 8000, reaching 4000
    // to either side, just where the neighbouring planes stand, so the edges meet.
    MeshManager::getSingleton().createCurvedIllusionPlane(
        meshName, groupName, plane, distance * 2, distance * 2, curvature, xsegments, ysegments, false, 1, tiling,
        tiling, up, orientation, HardwareBuffer::USAGE_DYNAMIC_WRITE_ONLY, HardwareBuffer::USAGE_STATIC_WRITE_ONLY,
        false, false, ySegmentsToKeep);
    return meshName;
}

// The sky nodes are created without a parent, so the update and visibility walks from the root do
// not reach them. This method therefore moves and updates them itself and puts their sub-entities
// in the queue directly. Only the position follows the camera, so turning the view still sweeps
// across the sky.
void SceneManager::_queueSkiesForRendering(Camera* cam) {
    // The skies move with the camera, so they never come nearer.
    for (SkyState* sky : {&mSkyPlane, &mSkyBox, &mSkyDome}) {
        if (!sky->node) continue;
        sky->node->setPosition(cam->getDerivedPosition());
        sky->node->_update(true, false);
    }
    RenderQueue* queue = getRenderQueue();
    // Plane and dome entities contribute their first sub-entity only; the box needs all of its
    // own, since there may be one per face.
    if (mSkyPlane.enabled) queueSkyEntities(mSkyPlane.entities, queue, mSkyPlane.renderQueue, true);
    if (mSkyBox.enabled) queueSkyEntities(mSkyBox.entities, queue, mSkyBox.renderQueue, false);
    if (mSkyDome.enabled) queueSkyEntities(mSkyDome.entities, queue, mSkyDome.renderQueue, true);
}

} // namespace Zorv
