/**
 * @file ZorvStringInterface.h
 * @brief Setting and reading an object's properties by parameter name, as text.
 */
#ifndef ZORV_STRINGINTERFACE_H
#define ZORV_STRINGINTERFACE_H

#include "ZorvPrerequisites.h"

#include <map>

namespace Zorv {

/// What kind of value a parameter holds; descriptive only, nothing checks it.
enum ParameterType {
    PARAM_TYPE_BOOL = 0,
    PARAM_TYPE_REAL = 1,
    PARAM_TYPE_INT = 2,
    PARAM_TYPE_UNSIGNED_INT = 3,
    PARAM_TYPE_SHORT = 4,
    PARAM_TYPE_UNSIGNED_SHORT = 5,
    PARAM_TYPE_LONG = 6,
    PARAM_TYPE_UNSIGNED_LONG = 7,
    PARAM_TYPE_STRING = 8,
    PARAM_TYPE_VECTOR3 = 9,
    PARAM_TYPE_MATRIX3 = 10,
    PARAM_TYPE_MATRIX4 = 11,
    PARAM_TYPE_QUATERNION = 12,
    PARAM_TYPE_COLOURVALUE = 13
};

/// The name, description and type of one parameter.
class ZORV_EXPORT ParameterDef {
public:
    String name;
    String description;
    ParameterType paramType;

    ParameterDef(const String& newName, const String& newDescription, ParameterType newType)
        : name(newName), description(newDescription), paramType(newType) {}
};
typedef std::vector<ParameterDef> ParameterList;

/**
 * @brief Reads and writes one parameter of an object as text.
 *
 * Commands are stateless, usually one static instance per parameter per class: they cast the target to
 * their class and convert with `StringConverter`. The target is the object's `StringInterface` part, so
 * a class that exposes parameters names `StringInterface` as its first base.
 */
class ZORV_EXPORT ParamCommand {
public:
    virtual String doGet(const void* target) const = 0;
    virtual void doSet(void* target, const String& val) = 0;
    virtual ~ParamCommand() {}
};
typedef std::map<String, ParamCommand*> ParamCommandMap;

/// The parameters of one class: their definitions in the order added and the commands (not owned).
class ZORV_EXPORT ParamDictionary {
public:
    ParamDictionary();
    ~ParamDictionary();

    /// Appends the definition and maps its name to `paramCmd`, replacing an earlier command of that name.
    void addParameter(const ParameterDef& paramDef, ParamCommand* paramCmd);
    /// The definitions in the order they were added.
    const ParameterList& getParameters() const { return mParamDefs; }

protected:
    friend class StringInterface;

    ParamCommand* getParamCommand(const String& name);
    const ParamCommand* getParamCommand(const String& name) const;

    ParameterList mParamDefs;
    ParamCommandMap mParamCommands;
};
typedef std::map<String, ParamDictionary> ParamDictionaryMap;

/**
 * @brief Base of objects whose properties can be set and read by name from text.
 *
 * Every instance of a class shares the class's dictionary, kept in one process-wide map. Single
 * threaded: the map is not locked.
 */
class ZORV_EXPORT StringInterface {
public:
    StringInterface();
    virtual ~StringInterface();

    /// Sets a parameter; false when there is no dictionary or no parameter of that name.
    virtual bool setParameter(const String& name, const String& value);
    /// `setParameter` for every pair, in key order; the results are ignored.
    virtual void setParameterList(const NameValuePairList& paramList);
    /// The parameter's value as text, or an empty string when it is unknown.
    virtual String getParameter(const String& name) const;
    /// Sets each of this object's parameters, in definition order, on `dest`.
    virtual void copyParametersTo(StringInterface* dest) const;

    /// This object's dictionary, or null when it has none.
    ParamDictionary* getParamDictionary();
    const ParamDictionary* getParamDictionary() const;
    /// The definitions of the dictionary, or an empty list.
    const ParameterList& getParameters() const;

    /// Removes every dictionary of the process; objects that used one then have none.
    static void cleanupDictionary();

protected:
    /**
     * @brief Attaches this object to the dictionary `className`, creating it if needed.
     * @return true when the dictionary was created now, so the caller must add its parameters
     */
    bool createParamDictionary(const String& className);

    /// Every class's dictionary, by dictionary name.
    static ParamDictionaryMap msDictionary;

private:
    /// Counts `cleanupDictionary` calls, so that a pointer into a cleared map is never used.
    static unsigned long msDictionaryGeneration;

    String mParamDictName;
    mutable ParamDictionary* mParamDict;
    mutable unsigned long mDictGeneration;
};

} // namespace Zorv

#endif
