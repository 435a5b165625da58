/**
 * @file ZorvParticleSystemRenderer.h
 * @brief The interface that turns a particle system's live particles into renderables.
 */
#ifndef ZORV_PARTICLESYSTEMRENDERER_H
#define ZORV_PARTICLESYSTEMRENDERER_H

#include "ZorvPrerequisites.h"

#include "ZorvParticle.h"
#include "ZorvRenderable.h"
#include "ZorvStringInterface.h"

namespace Zorv {

/// How particles (and billboards) are ordered for drawing; the values are fixed.
enum SortMode {
    /// Along the camera's view direction.
    SM_DIRECTION = 0,
    /// By distance from the camera's position.
    SM_DISTANCE = 1
};

/**
 * @brief Draws the live particles of one particle system.
 *
 * The system owns its renderer (made and destroyed through `ParticleSystemManager`), configures
 * it once before the first update and forwards the notifications below. Renderer parameters are
 * set by name like the system's own, so particle scripts can reach them.
 */
class ZORV_EXPORT ParticleSystemRenderer : public StringInterface {
public:
    ParticleSystemRenderer() {}
    virtual ~ParticleSystemRenderer() {}

    /// The type name, which is also the factory's.
    virtual const String& getType() const = 0;
    /// Adds renderables for `currentParticles` to the queue.
    virtual void _updateRenderQueue(RenderQueue* queue, ParticleList& currentParticles, bool cullIndividually) = 0;
    /// The material every particle is drawn with.
    virtual void _setMaterial(MaterialPtr& mat) = 0;
    virtual void _notifyCurrentCamera(Camera* cam) = 0;
    /// The system's node (null when detached).
    virtual void _notifyAttached(Node* parent, bool isTagPoint = false) = 0;
    /// Some particle has a rotation of its own now.
    virtual void _notifyParticleRotated() = 0;
    /// Some particle has a size of its own now.
    virtual void _notifyParticleResized() = 0;
    /// The pool holds `quota` particles.
    virtual void _notifyParticleQuota(size_t quota) = 0;
    /// The size of particles without their own.
    virtual void _notifyDefaultDimensions(Real width, Real height) = 0;
    virtual void _notifyParticleEmitted(Particle*) {}
    virtual void _notifyParticleExpired(Particle*) {}
    virtual void _notifyParticleMoved(ParticleList&) {}
    virtual void _notifyParticleCleared(ParticleList&) {}
    /// Data for one pool slot, or null when the renderer keeps none.
    virtual ParticleVisualData* _createVisualData() { return nullptr; }
    virtual void _destroyVisualData(ParticleVisualData*) {}
    virtual void setRenderQueueGroup(uint8 queueID) = 0;
    /// Whether particle positions are in the node's space rather than the world's.
    virtual void setKeepParticlesInLocalSpace(bool keepLocal) = 0;
    /// The order the system sorts its particles in when sorting is on.
    virtual SortMode _getSortMode() const = 0;
    virtual void visitRenderables(Renderable::Visitor* visitor, bool debugRenderables = false) = 0;
};

/**
 * @brief Makes renderers of one type; registered with `ParticleSystemManager::addRendererFactory`.
 */
class ZORV_EXPORT ParticleSystemRendererFactory {
public:
    ParticleSystemRendererFactory() {}
    virtual ~ParticleSystemRendererFactory() {}
    /// The type name of the renderers this factory makes.
    virtual const String& getType() const = 0;
    virtual ParticleSystemRenderer* createInstance(const String& name) = 0;
    virtual void destroyInstance(ParticleSystemRenderer* renderer) = 0;
};

} // namespace Zorv

#endif
