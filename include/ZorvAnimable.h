/**
 * @file ZorvAnimable.h
 * @brief Values that animation tracks can drive, and the mix-in through which objects publish them.
 */
#ifndef ZORV_ANIMABLE_H
#define ZORV_ANIMABLE_H

#include "ZorvPrerequisites.h"

#include "ZorvSharedPtr.h"

#include <map>

namespace Zorv {

class ColourValue;
class Degree;
class Quaternion;
class Radian;
class Vector2;
class Vector3;
class Vector4;

/**
 * @brief One animatable property of an object, seen through a typed setter.
 *
 * Subclasses override the typed `setValue` / `applyDeltaValue` of their type; the others do
 * nothing. The base value is what `resetToBaseValue` goes back to.
 */
class ZORV_EXPORT AnimableValue {
public:
    /// The type of the value; the numbers are part of the interface.
    enum ValueType {
        INT = 0,
        REAL = 1,
        VECTOR2 = 2,
        VECTOR3 = 3,
        VECTOR4 = 4,
        QUATERNION = 5,
        COLOUR = 6,
        RADIAN = 7,
        DEGREE = 8
    };

    explicit AnimableValue(ValueType t) : mType(t) {}
    virtual ~AnimableValue();

    ValueType getType() const { return mType; }

    /// Takes the property's present value as the base value.
    virtual void setCurrentStateAsBaseValue() = 0;

    virtual void setValue(int) {}
    virtual void setValue(Real) {}
    virtual void setValue(const Vector2&) {}
    virtual void setValue(const Vector3&) {}
    virtual void setValue(const Vector4&) {}
    virtual void setValue(const Quaternion&) {}
    virtual void setValue(const ColourValue&) {}
    virtual void setValue(const Radian&) {}
    virtual void setValue(const Degree&) {}
    /// Sets the value from an `Any` holding this value's type.
    virtual void setValue(const Any& val);

    /// Sets the property back to the base value.
    virtual void resetToBaseValue();

    virtual void applyDeltaValue(int) {}
    virtual void applyDeltaValue(Real) {}
    virtual void applyDeltaValue(const Vector2&) {}
    virtual void applyDeltaValue(const Vector3&) {}
    virtual void applyDeltaValue(const Vector4&) {}
    virtual void applyDeltaValue(const Quaternion&) {}
    virtual void applyDeltaValue(const ColourValue&) {}
    virtual void applyDeltaValue(const Degree&) {}
    virtual void applyDeltaValue(const Radian&) {}
    /// Adds a delta held in an `Any` of this value's type.
    virtual void applyDeltaValue(const Any& val);

    /// Stores the base value from an `Any` holding this value's type.
    virtual void setAsBaseValue(const Any& val);

protected:
    void setAsBaseValue(int val);
    void setAsBaseValue(Real val);
    void setAsBaseValue(const Vector2& val);
    void setAsBaseValue(const Vector3& val);
    void setAsBaseValue(const Vector4& val);
    void setAsBaseValue(const Quaternion& val);
    void setAsBaseValue(const ColourValue& val);
    void setAsBaseValue(const Radian& val);
    void setAsBaseValue(const Degree& val);

    ValueType mType;
    // Angles are kept in radians whatever their type.
    union {
        int mBaseValueInt;
        Real mBaseValueReal[4];
    };
};

typedef SharedPtr<AnimableValue> AnimableValuePtr;

/**
 * @brief Mix-in for objects that publish named animatable values.
 *
 * Each class keeps one list of names, filled by `initialiseAnimableDictionary` on first request
 * and shared by all its instances under the class's dictionary name.
 */
class ZORV_EXPORT AnimableObject {
public:
    AnimableObject();
    virtual ~AnimableObject();

    /// The names that `createAnimableValue` accepts; empty for classes with no animable values.
    const StringVector& getAnimableValueNames() const;
    /**
     * @brief Makes a value that drives the property `valueName`.
     * @throws ItemIdentityException when this object has no such value.
     */
    virtual AnimableValuePtr createAnimableValue(const String& valueName);

protected:
    typedef std::map<String, StringVector> AnimableDictionaryMap;
    /// Value names per dictionary name.
    static AnimableDictionaryMap msAnimableDictionary;

    /// The key of this class's names; the empty name means "no animable values".
    virtual const String& getAnimableDictionaryName() const;
    /// Fills the name list the first time a class is asked for it.
    virtual void initialiseAnimableDictionary(StringVector&) const {}
    void createAnimableDictionary() const;
    StringVector* _getAnimableValueNames();
};

} // namespace Zorv

#endif
