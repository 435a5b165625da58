// Shared pieces of the script tests: a quiet log, an error-recording listener and tree helpers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ZorvLogManager.h"
#include "ZorvScriptCompiler.h"
#include "ZorvTestSupport.h"

namespace ZorvTest {

/// A default log that writes no file; its messages are caught by `listener`.
class ScriptLog {
public:
    ScriptLog() {
        if (!Zorv::LogManager::getSingletonPtr()) mOwned.reset(new Zorv::LogManager());
        mLog = Zorv::LogManager::getSingleton().createLog("script-test.log", true, false, true);
        mLog->addListener(&listener);
    }
    ~ScriptLog() {
        mLog->removeListener(&listener);
        Zorv::LogManager::getSingleton().destroyLog(mLog);
    }
    CapturingLogListener listener;

private:
    std::unique_ptr<Zorv::LogManager> mOwned;
    Zorv::Log* mLog = nullptr;
};

/// Records "code@file:line message" for every error.
class RecordingListener : public Zorv::ScriptCompilerListener {
public:
    void handleError(Zorv::ScriptCompiler*, Zorv::uint32 code, const Zorv::String& file, int line,
                     const Zorv::String& msg) override {
        errors.push_back(std::to_string(code) + "@" + file + ":" + std::to_string(line) + " " + msg);
    }
    std::vector<std::string> errors;
};

/// "value" per node, objects as cls name(values):bases{children}, variable accesses as $name.
std::string show(const Zorv::AbstractNodeList& nodes);

inline Zorv::ObjectAbstractNode* object(const Zorv::AbstractNodePtr& node) {
    return node && node->type == Zorv::ANT_OBJECT ? static_cast<Zorv::ObjectAbstractNode*>(node.get()) : nullptr;
}

} // namespace ZorvTest
