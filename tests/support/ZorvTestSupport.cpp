/*
 * Test helpers: substring search over captured log messages, scratch folders tied to an object's
 * lifetime, and whole-file reads and writes in binary mode.
 */
#include "ZorvTestSupport.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ZorvTest {

bool CapturingLogListener::contains(const std::string& text) const {
    for (const Entry& e : entries)
        if (e.message.find(text) != std::string::npos) return true;
    return false;
}

TempDir::TempDir(const std::string& tag) {
    static int counter = 0;
    // The process id separates test executables running side by side, the counter separates
    // folders within one process: tag "io" in process 812 gives "io_812_1", then "io_812_2".
    mPath = std::string(ZORV_TEST_BINARY_DIR) + "/tmp/" + tag + "_" + std::to_string(::getpid()) + "_" +
            std::to_string(++counter);
    fs::remove_all(mPath);
    fs::create_directories(mPath);
}

TempDir::~TempDir() {
    // With an error_code, a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(mPath, ec);
}

std::string TempDir::write(const std::string& name, const std::string& content) const {
    std::string full = file(name);
    fs::create_directories(fs::path(full).parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out << content;
    return full;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace ZorvTest
