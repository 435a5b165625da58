// Helpers shared by the test executables.
#pragma once

#include <string>
#include <vector>

#include "ZorvLog.h"
#include "ZorvTestPaths.h"

namespace ZorvTest {

/// Collects every message a log lets through.
class CapturingLogListener : public Zorv::LogListener {
public:
    struct Entry {
        std::string message;
        Zorv::LogMessageLevel level;
        bool maskDebug;
        std::string logName;
    };
    void messageLogged(const std::string& message, Zorv::LogMessageLevel lml, bool maskDebug,
                       const std::string& logName) override {
        entries.push_back({message, lml, maskDebug, logName});
    }
    bool contains(const std::string& text) const;
    std::vector<Entry> entries;
};

/// A fresh, empty folder under the test binary folder, removed when the object goes.
class TempDir {
public:
    explicit TempDir(const std::string& tag = "tmp");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return mPath; }
    /// path() + "/" + name
    std::string file(const std::string& name) const { return mPath + "/" + name; }
    /// Writes a file (creating its folders) and returns its full path.
    std::string write(const std::string& name, const std::string& content) const;

private:
    std::string mPath;
};

/// The whole content of a file, or an empty string when it cannot be read.
std::string readFile(const std::string& path);

} // namespace ZorvTest
