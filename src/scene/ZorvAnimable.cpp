/*
 * Holds the type-independent part of animating properties: storing, restoring and dispatching
 * values by type, and publishing which value names an object offers. An AnimableValue keeps a base
 * value in mBaseValueInt or in the leading elements of mBaseValueReal, and mType decides how it is
 * read back. The overloads taking Any unpack it by mType and pass it on to the typed overloads.
 * AnimableObject keeps its name lists in one static dictionary, filled on first use and shared by
 * objects that return the same dictionary name.
 */
#include "ZorvAnimable.h"

#include "ZorvAny.h"
#include "ZorvColourValue.h"
#include "ZorvException.h"
#include "ZorvMath.h"
#include "ZorvQuaternion.h"
#include "ZorvStringUtil.h"
#include "ZorvVector2.h"
#include "ZorvVector3.h"
#include "ZorvVector4.h"

namespace Zorv {

// ---- AnimableValue ---------------------------------------------------------------------

AnimableValue::~AnimableValue() = default;

// The typed overloads do not look at mType, so the one called must agree with it;
// resetToBaseValue() reads just the storage that mType names.
void AnimableValue::setAsBaseValue(int val) { mBaseValueInt = val; }

void AnimableValue::setAsBaseValue(Real val) { mBaseValueReal[0] = val; }

void AnimableValue::setAsBaseValue(const Vector2& val) {
    mBaseValueReal[0] = val.x;
    mBaseValueReal[1] = val.y;
}

void AnimableValue::setAsBaseValue(const Vector3& val) {
    mBaseValueReal[0] = val.x;
    mBaseValueReal[1] = val.y;
    mBaseValueReal[2] = val.z;
}

void AnimableValue::setAsBaseValue(const Vector4& val) {
    mBaseValueReal[0] = val.x;
    mBaseValueReal[1] = val.y;
    mBaseValueReal[2] = val.z;
    mBaseValueReal[3] = val.w;
}

// Stored with w first, matching the argument order in which resetToBaseValue() rebuilds the
// quaternion. Vector4 differs, as its w goes last.
void AnimableValue::setAsBaseValue(const Quaternion& val) {
    mBaseValueReal[0] = val.w;
    mBaseValueReal[1] = val.x;
    mBaseValueReal[2] = val.y;
    mBaseValueReal[3] = val.z;
}

void AnimableValue::setAsBaseValue(const ColourValue& val) {
    mBaseValueReal[0] = val.r;
    mBaseValueReal[1] = val.g;
    mBaseValueReal[2] = val.b;
    mBaseValueReal[3] = val.a;
}

void AnimableValue::setAsBaseValue(const Radian& val) { mBaseValueReal[0] = val.valueRadians(); }

void AnimableValue::setAsBaseValue(const Degree& val) { mBaseValueReal[0] = val.valueRadians(); }

// mType selects the type requested from the Any, not the other way round, so the caller has to
// pack the value in that type. The typed result then picks the matching overload instead of this
// one.
void AnimableValue::setAsBaseValue(const Any& val) {
    switch (mType) {
    case INT: setAsBaseValue(val.get<int>()); break;
    case REAL: setAsBaseValue(val.get<Real>()); break;
    case VECTOR2: setAsBaseValue(val.get<Vector2>()); break;
    case VECTOR3: setAsBaseValue(val.get<Vector3>()); break;
    case VECTOR4: setAsBaseValue(val.get<Vector4>()); break;
    case QUATERNION: setAsBaseValue(val.get<Quaternion>()); break;
    case COLOUR: setAsBaseValue(val.get<ColourValue>()); break;
    case RADIAN: setAsBaseValue(val.get<Radian>()); break;
    case DEGREE: setAsBaseValue(val.get<Degree>()); break;
    }
}

// Goes through setValue() so that the restored value reaches the animated property in the same way
// as any other. Elements beyond the type's size are not read, so leftovers from a wider type do no
// harm.
void AnimableValue::resetToBaseValue() {
    const Real* b = mBaseValueReal;
    switch (mType) {
    case INT: setValue(mBaseValueInt); break;
    case REAL: setValue(b[0]); break;
    case VECTOR2: setValue(Vector2(b[0], b[1])); break;
    case VECTOR3: setValue(Vector3(b[0], b[1], b[2])); break;
    case VECTOR4: setValue(Vector4(b[0], b[1], b[2], b[3])); break;
    case QUATERNION: setValue(Quaternion(b[0], b[1], b[2], b[3])); break;
    case COLOUR: setValue(ColourValue(b[0], b[1], b[2], b[3])); break;
    case RADIAN: setValue(Radian(b[0])); break;
    // The stored number is in radians, so it must pass through Radian; building the Degree from it
    // directly would take 3.14159 as degrees.
    case DEGREE: setValue(Degree(Radian(b[0]))); break;
    }
}

void AnimableValue::setValue(const Any& val) {
    switch (mType) {
    case INT: setValue(val.get<int>()); break;
    case REAL: setValue(val.get<Real>()); break;
    case VECTOR2: setValue(val.get<Vector2>()); break;
    case VECTOR3: setValue(val.get<Vector3>()); break;
    case VECTOR4: setValue(val.get<Vector4>()); break;
    case QUATERNION: setValue(val.get<Quaternion>()); break;
    case COLOUR: setValue(val.get<ColourValue>()); break;
    case RADIAN: setValue(val.get<Radian>()); break;
    case DEGREE: setValue(val.get<Degree>()); break;
    }
}

// Unpacks as setValue() does, but hands over to the overloads that apply a change. A new value
// type needs a case in each of these switches.
void AnimableValue::applyDeltaValue(const Any& val) {
    switch (mType) {
    case INT: applyDeltaValue(val.get<int>()); break;
    case REAL: applyDeltaValue(val.get<Real>()); break;
    case VECTOR2: applyDeltaValue(val.get<Vector2>()); break;
    case VECTOR3: applyDeltaValue(val.get<Vector3>()); break;
    case VECTOR4: applyDeltaValue(val.get<Vector4>()); break;
    case QUATERNION: applyDeltaValue(val.get<Quaternion>()); break;
    case COLOUR: applyDeltaValue(val.get<ColourValue>()); break;
    case RADIAN: applyDeltaValue(val.get<Radian>()); break;
    case DEGREE: applyDeltaValue(val.get<Degree>()); break;
    }
}

// ---- AnimableObject --------------------------------------------------------------------

AnimableObject::AnimableDictionaryMap AnimableObject::msAnimableDictionary;

AnimableObject::AnimableObject() = default;
AnimableObject::~AnimableObject() = default;

// The name is the key into msAnimableDictionary, so objects with different value names must return
// different dictionary names.
const String& AnimableObject::getAnimableDictionaryName() const { return StringUtil::BLANK; }

// The list is built in a local vector and stored once complete, so an exception while filling it
// leaves no partial entry that later calls would accept. An existing entry is kept as it is.
void AnimableObject::createAnimableDictionary() const {
    if (msAnimableDictionary.find(getAnimableDictionaryName()) == msAnimableDictionary.end()) {
        StringVector vec;
        initialiseAnimableDictionary(vec);
        msAnimableDictionary[getAnimableDictionaryName()] = vec;
    }
}

// Unlike getAnimableValueNames(), this does not create the list and returns null if it has not
// been built yet.
StringVector* AnimableObject::_getAnimableValueNames() {
    AnimableDictionaryMap::iterator i = msAnimableDictionary.find(getAnimableDictionaryName());
    return i == msAnimableDictionary.end() ? nullptr : &i->second;
}

const StringVector& AnimableObject::getAnimableValueNames() const {
    createAnimableDictionary();
    // The look-up needs no test for a miss because the call above has made sure that the entry
    // exists.
    return msAnimableDictionary.find(getAnimableDictionaryName())->second;
}

// This version knows no values, so any name ends in an exception.
AnimableValuePtr AnimableObject::createAnimableValue(const String& valueName) {
    ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "No animable value named '" + valueName + "' present.",
                "AnimableObject::createAnimableValue");
}

} // namespace Zorv
