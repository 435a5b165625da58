// zorv-scriptcheck: compiles material, program and other script files as the engine would and
// prints every error with its file, line and code. Exit status 1 when any file has an error.
#include <algorithm>
#include <filesystem>
#include <iostream>

#include "Zorv.h"
#include "ZorvToolSupport.h"

using namespace Zorv;
namespace fs = std::filesystem;

namespace {

const char* const kUsage =
    "usage: zorv-scriptcheck [--plugin LIBRARY]... FILE...\n"
    "Compiles script files (.program, .material, ...) in the order of their kinds (programs first)\n"
    "and prints each error as FILE:LINE: error CODE (TEXT): MESSAGE. Exit status 1 on any error.\n"
    "  --plugin LIBRARY  load a plug-in first (particle scripts need the one of their emitters and\n"
    "                    affectors, e.g. Plugin_ParticleEffects)\n";

/// Programs checked without a device: they are declared and never compiled for a GPU.
class CheckProgram : public GpuProgram {
public:
    CheckProgram(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
                 bool isManual, ManualResourceLoader* loader)
        : GpuProgram(creator, name, handle, group, isManual, loader) {}

protected:
    void loadFromSource() override {}
};

/// Accepts every syntax: the check is of the scripts, not of the machine running it.
class CheckProgramManager : public GpuProgramManager {
public:
    bool isSyntaxSupported(const String&) const override { return true; }

protected:
    Resource* createImpl(const String& name, ResourceHandle handle, const String& group, bool isManual,
                         ManualResourceLoader* loader, GpuProgramType gptype, const String& syntaxCode) override {
        CheckProgram* p = new CheckProgram(this, name, handle, group, isManual, loader);
        p->setType(gptype);
        p->setSyntaxCode(syntaxCode);
        return p;
    }
    using GpuProgramManager::createImpl;
};

class Reporter : public ScriptCompilerListener {
public:
    void handleError(ScriptCompiler*, uint32 code, const String& file, int line, const String& msg) override {
        std::cout << file << ":" << line << ": error " << code << " (" << ScriptCompiler::formatErrorCode(code) << ")"
                  << (msg.empty() ? String() : ": " + msg) << "\n";
        ++errors;
    }
    size_t errors = 0;
};

int kindOrder(const String& file) {
    const StringVector& patterns = ScriptCompilerManager::getSingleton().getScriptPatterns();
    const String ext = "*" + fs::path(file).extension().string();
    auto it = std::find(patterns.begin(), patterns.end(), ext);
    return int(it - patterns.begin());
}

} // namespace

int main(int argc, char** argv) {
    std::vector<String> files, plugins;
    for (int i = 1; i < argc; ++i) {
        const String arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--plugin") {
            if (i + 1 == argc) {
                std::cerr << kUsage;
                return 2;
            }
            plugins.push_back(argv[++i]);
            continue;
        }
        files.push_back(arg);
    }
    if (files.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    try {
        LogManager logs;
        logs.createLog("zorv-scriptcheck.log", true, false, true);
        Root root("", "", "zorv-scriptcheck.log");
        CheckProgramManager programs;
        for (const String& plugin : plugins) root.loadPlugin(plugin);
        // Root does this when its first window opens; without it particle renderers (and so their
        // script settings) do not exist yet.
        ParticleSystemManager::getSingleton()._initialise();
        std::stable_sort(files.begin(), files.end(),
                         [](const String& a, const String& b) { return kindOrder(a) < kindOrder(b); });
        // Imports are looked up beside the files.
        ResourceGroupManager& rgm = ResourceGroupManager::getSingleton();
        std::vector<String> dirs;
        for (const String& f : files) {
            String dir = fs::path(f).parent_path().string();
            if (dir.empty()) dir = ".";
            if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) {
                dirs.push_back(dir);
                rgm.addResourceLocation(dir, "FileSystem", "General");
            }
        }
        Reporter reporter;
        ScriptCompiler* compiler = ScriptCompilerManager::getSingleton().getCompiler();
        compiler->setListener(&reporter);
        size_t failures = 0;
        for (const String& f : files) {
            String text;
            try {
                text = Tools::readWholeFile(f);
            } catch (const std::exception& e) {
                std::cout << f << ": error: cannot read (" << e.what() << ")\n";
                ++failures;
                continue;
            }
            try {
                compiler->compile(text, f, "General");
            } catch (const Exception& e) {
                // Text that cannot be read at all (an unclosed quote or brace), or an object defined twice.
                std::cout << f << ": error: " << e.getDescription() << "\n";
                ++failures;
            }
        }
        compiler->setListener(nullptr);
        return reporter.errors || failures ? 1 : 0;
    } catch (const Exception& e) {
        std::cerr << "zorv-scriptcheck: " << e.getDescription() << "\n";
        return 1;
    }
}
