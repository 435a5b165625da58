/**
 * @file ZorvMovableObject.h
 * @brief Objects attachable to scene nodes, and the factories that make them.
 */
#ifndef ZORV_MOVABLEOBJECT_H
#define ZORV_MOVABLEOBJECT_H

#include "ZorvPrerequisites.h"

namespace Zorv {

/**
 * @brief Something that can be attached to a scene node and add renderables to the render queue.
 *
 * Created and destroyed through a scene manager and the factory registered for its type.
 */
class ZORV_EXPORT MovableObject {
public:
    MovableObject();
    explicit MovableObject(const String& name);
    virtual ~MovableObject();
    MovableObject(const MovableObject&) = delete;
    MovableObject& operator=(const MovableObject&) = delete;

    /// Called by the factory that made this object.
    virtual void _notifyCreator(MovableObjectFactory* fact) { mCreator = fact; }
    MovableObjectFactory* _getCreator() const { return mCreator; }
    /// Called by the scene manager that owns this object.
    virtual void _notifyManager(SceneManager* man) { mManager = man; }
    SceneManager* _getManager() const { return mManager; }

    const String& getName() const { return mName; }
    /// The type name, which is also its factory's type name.
    virtual const String& getMovableType() const = 0;
    /// The creator factory's type flag, or 0xFFFFFFFF without a creator.
    virtual uint32 getTypeFlags() const;

protected:
    String mName;
    MovableObjectFactory* mCreator = nullptr;
    SceneManager* mManager = nullptr;
};

/**
 * @brief Creates movable objects of one type; registered with `Root::addMovableObjectFactory`.
 */
class ZORV_EXPORT MovableObjectFactory {
public:
    MovableObjectFactory();
    virtual ~MovableObjectFactory();
    /// The type name of the objects this factory creates.
    virtual const String& getType() const = 0;
    /// Creates an object and tells it its creator and manager.
    virtual MovableObject* createInstance(const String& name, SceneManager* manager,
                                          const NameValuePairList* params = nullptr);
    virtual void destroyInstance(MovableObject* obj) = 0;
    /// Whether the factory wants a query type flag of its own.
    virtual bool requestTypeFlags() const { return false; }

    /// Set by `Root` when the factory asked for a type flag.
    void _notifyTypeFlags(uint32 flag) { mTypeFlag = flag; }
    uint32 getTypeFlags() const { return mTypeFlag; }

protected:
    virtual MovableObject* createInstanceImpl(const String& name, const NameValuePairList* params = nullptr) = 0;

    uint32 mTypeFlag = 0xFFFFFFFF;
};

} // namespace Zorv

#endif
