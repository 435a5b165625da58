#include "ZorvMovableObject.h"

namespace Zorv {

MovableObject::MovableObject() = default;
MovableObject::MovableObject(const String& name) : mName(name) {}
MovableObject::~MovableObject() = default;

uint32 MovableObject::getTypeFlags() const { return mCreator ? mCreator->getTypeFlags() : 0xFFFFFFFF; }

MovableObjectFactory::MovableObjectFactory() = default;
MovableObjectFactory::~MovableObjectFactory() = default;

MovableObject* MovableObjectFactory::createInstance(const String& name, SceneManager* manager,
                                                    const NameValuePairList* params) {
    MovableObject* m = createInstanceImpl(name, params);
    m->_notifyCreator(this);
    m->_notifyManager(manager);
    return m;
}

} // namespace Zorv
