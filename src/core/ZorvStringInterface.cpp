/*
 * Lets objects be read and configured through named text parameters that are described once per
 * class name. The dictionaries sit in a static map shared by all instances, while an object keeps
 * its class name, a pointer to its dictionary and the generation in which it got that pointer.
 * createParamDictionary has to run before parameters can be used. Setting or getting then finds
 * the command by name and hands it the object to work on.
 */
#include "ZorvStringInterface.h"

namespace Zorv {

ParamDictionaryMap StringInterface::msDictionary;
// Raised by cleanupDictionary. An object whose own number differs knows that its dictionary
// pointer is stale.
unsigned long StringInterface::msDictionaryGeneration = 0;

ParamDictionary::ParamDictionary() {}

ParamDictionary::~ParamDictionary() {}

// The command pointer is stored as given and the destructor does not delete it, so the command
// must outlive the dictionary.
void ParamDictionary::addParameter(const ParameterDef& paramDef, ParamCommand* paramCmd) {
    mParamDefs.push_back(paramDef);
    mParamCommands[paramDef.name] = paramCmd;
}

ParamCommand* ParamDictionary::getParamCommand(const String& name) {
    ParamCommandMap::iterator i = mParamCommands.find(name);
    return i == mParamCommands.end() ? nullptr : i->second;
}

const ParamCommand* ParamDictionary::getParamCommand(const String& name) const {
    ParamCommandMap::const_iterator i = mParamCommands.find(name);
    return i == mParamCommands.end() ? nullptr : i->second;
}

StringInterface::StringInterface() : mParamDict(nullptr), mDictGeneration(msDictionaryGeneration) {}

StringInterface::~StringInterface() {}

// True means the dictionary has just been made and is still empty, so the caller should add its
// parameters; later instances of the class get false.
bool StringInterface::createParamDictionary(const String& className) {
    mParamDictName = className;
    mDictGeneration = msDictionaryGeneration;
    ParamDictionaryMap::iterator it = msDictionary.find(className);
    if (it == msDictionary.end()) {
        mParamDict = &msDictionary[className];
        return true;
    }
    mParamDict = &it->second;
    return false;
}

const ParamDictionary* StringInterface::getParamDictionary() const {
    // After cleanupDictionary the remembered pointer dangles. Look the name up again instead: the
    // dictionary is either gone or was made anew by a later instance of the class.
    if (mDictGeneration != msDictionaryGeneration || (!mParamDict && !mParamDictName.empty())) {
        mDictGeneration = msDictionaryGeneration;
        ParamDictionaryMap::iterator it = msDictionary.find(mParamDictName);
        // The end test comes before the dereference, so a missing entry gives null.
        mParamDict = mParamDictName.empty() || it == msDictionary.end() ? nullptr : &it->second;
    }
    return mParamDict;
}

ParamDictionary* StringInterface::getParamDictionary() {
    return const_cast<ParamDictionary*>(static_cast<const StringInterface*>(this)->getParamDictionary());
}

const ParameterList& StringInterface::getParameters() const {
    // Static because a reference is returned, which must outlive the call.
    static const ParameterList emptyList;
    const ParamDictionary* dict = getParamDictionary();
    return dict ? dict->getParameters() : emptyList;
}

bool StringInterface::setParameter(const String& name, const String& value) {
    ParamDictionary* dict = getParamDictionary();
    if (!dict) return false;
    ParamCommand* cmd = dict->getParamCommand(name);
    if (!cmd) return false;
    cmd->doSet(this, value);
    // True says that the command ran, not that it accepted the value.
    return true;
}

void StringInterface::setParameterList(const NameValuePairList& paramList) {
    // Results are ignored, so unknown names are skipped.
    for (const NameValuePairList::value_type& param : paramList) setParameter(param.first, param.second);
}

String StringInterface::getParameter(const String& name) const {
    const ParamDictionary* dict = getParamDictionary();
    if (!dict) return String();
    const ParamCommand* cmd = dict->getParamCommand(name);
    // An unknown name gives the same empty text as a parameter whose value is empty.
    return cmd ? cmd->doGet(this) : String();
}

void StringInterface::copyParametersTo(StringInterface* dest) const {
    const ParamDictionary* dict = getParamDictionary();
    if (!dict) return;
    // Values travel as text, and names that dest does not know are passed over.
    for (const ParameterDef& def : dict->getParameters()) dest->setParameter(def.name, getParameter(def.name));
}

void StringInterface::cleanupDictionary() {
    msDictionary.clear();
    ++msDictionaryGeneration;
}

} // namespace Zorv
