/*
 * Connects the script compiler to resource loading: it registers as loader for a set of file
 * patterns, compiles the streams it is handed and finds the translator for a node among the
 * registered managers. One compiler serves all these scripts, so a listener set here applies to
 * each of them.
 */
#include "ZorvScriptCompiler.h"

#include <algorithm>

#include "ZorvDataStream.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvScriptTranslator.h"

namespace Zorv {

// Null until a manager exists, which ScriptCompiler::translate tests before use.
template <> ScriptCompilerManager* Singleton<ScriptCompilerManager>::msSingleton = nullptr;

ScriptCompilerManager& ScriptCompilerManager::getSingleton() { return Singleton<ScriptCompilerManager>::getSingleton(); }
ScriptCompilerManager* ScriptCompilerManager::getSingletonPtr() { return msSingleton; }

ScriptCompilerManager::ScriptCompilerManager()
    : mScriptPatterns{"*.program", "*.material", "*.particle", "*.compositor", "*.os"},
      mBuiltinTranslatorManager(std::make_unique<BuiltinScriptTranslatorManager>()) {
    // Added first and therefore asked last, so managers added later can take over a node.
    addTranslatorManager(mBuiltinTranslatorManager.get());
    if (ResourceGroupManager* rgm = ResourceGroupManager::getSingletonPtr()) rgm->_registerScriptLoader(this);
}

ScriptCompilerManager::~ScriptCompilerManager() {
    if (ResourceGroupManager* rgm = ResourceGroupManager::getSingletonPtr()) rgm->_unregisterScriptLoader(this);
}

void ScriptCompilerManager::setListener(ScriptCompilerListener* listener) { mCompiler.setListener(listener); }

ScriptCompilerListener* ScriptCompilerManager::getListener() const { return mCompiler.getListener(); }

void ScriptCompilerManager::addTranslatorManager(ScriptTranslatorManager* man) {
    if (man) mManagers.push_back(man);
}

void ScriptCompilerManager::removeTranslatorManager(ScriptTranslatorManager* man) {
    mManagers.erase(std::remove(mManagers.begin(), mManagers.end(), man), mManagers.end());
}

// Drops the built-in manager from the search too, although mBuiltinTranslatorManager keeps the
// object alive.
void ScriptCompilerManager::clearTranslatorManagers() { mManagers.clear(); }

ScriptTranslator* ScriptCompilerManager::getTranslator(const AbstractNodePtr& node) {
    for (auto it = mManagers.rbegin(); it != mManagers.rend(); ++it)
        if (ScriptTranslator* translator = (*it)->getTranslator(node)) return translator;
    return nullptr;
}

void ScriptCompilerManager::parseScript(DataStreamPtr& stream, const String& groupName) {
    if (!stream) return;
    const String text = stream->getAsString();
    // The result is dropped; errors show only through the listener, the log or the compiler's
    // error list.
    mCompiler.compile(text, stream->getName(), groupName);
}

} // namespace Zorv
