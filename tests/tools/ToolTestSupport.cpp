/*
 * Runs a tool through the shell and turns what it leaves behind into plain values that tests can
 * compare. Output is captured in files next to the test's folder, read back and deleted, so a
 * folder listing shows just what the tool and the test wrote. The mesh helpers copy whole buffers
 * out and then pick values by start, stride and offset.
 */
#include "ToolTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/wait.h>

#include "ZorvHardwareIndexBuffer.h"
#include "ZorvHardwareVertexBuffer.h"
#include "ZorvVertexDeclaration.h"
#include "ZorvVertexIndexData.h"

using namespace Zorv;
namespace fs = std::filesystem;

namespace ZorvTest {

namespace {
// Within single quotes the shell leaves all but the quote itself alone, so that one closes the
// string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}
} // namespace

ToolRun runTool(const std::string& tool, const std::vector<std::string>& args, const TempDir& dir) {
    static int counter = 0;
    // The running number keeps the capture files of successive runs apart.
    const std::string tag = std::to_string(++counter);
    const std::string outFile = dir.path() + "/../tool-" + tag + "-" + fs::path(dir.path()).filename().string() + ".out";
    const std::string errFile = outFile + ".err";
    std::string cmd = shellQuote(tool);
    for (const std::string& a : args) cmd += " " + shellQuote(a);
    cmd += " >" + shellQuote(outFile) + " 2>" + shellQuote(errFile);
    const int raw = std::system(cmd.c_str());
    ToolRun run;
    // A status that is no normal exit becomes -1, a value no tool can return itself.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readFile(outFile);
    run.err = readFile(errFile);
    fs::remove(outFile);
    fs::remove(errFile);
    return run;
}

std::vector<std::string> listFolder(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path)) names.push_back(e.path().filename().string());
    // Directory order is unspecified; sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::vector<float>> elementFloats(const VertexData* vd, VertexElementSemantic sem, unsigned short index) {
    std::vector<std::vector<float>> out;
    const VertexElement* e = vd->vertexDeclaration->findElementBySemantic(sem, index);
    // A missing element gives an empty list, not an error.
    if (!e) return out;
    const HardwareVertexBufferSharedPtr& buf = vd->vertexBufferBinding->getBuffer(e->getSource());
    std::vector<unsigned char> raw(buf->getSizeInBytes());
    buf->readData(0, raw.size(), raw.data());
    const size_t n = VertexElement::getTypeCount(e->getType());
    for (size_t v = 0; v < vd->vertexCount; ++v) {
        std::vector<float> f(n);
        // Copies n four-byte values, so the element must be of a float type.
        std::memcpy(f.data(), raw.data() + (vd->vertexStart + v) * buf->getVertexSize() + e->getOffset(), n * 4);
        out.push_back(f);
    }
    return out;
}

std::vector<uint32> indexValues(const IndexData* data) {
    std::vector<uint32> out;
    if (!data || data->indexBuffer.isNull()) return out;
    std::vector<unsigned char> raw(data->indexBuffer->getSizeInBytes());
    data->indexBuffer->readData(0, raw.size(), raw.data());
    const size_t k = data->indexBuffer->getIndexSize();
    for (size_t i = 0; i < data->indexCount; ++i) {
        uint32 v = 0;
        // The k bytes fill the low end of a zeroed value, which widens 16-bit indices on a
        // little-endian host.
        std::memcpy(&v, raw.data() + (data->indexStart + i) * k, k);
        out.push_back(v);
    }
    return out;
}

} // namespace ZorvTest
