// The import tool's path: a model file read by assimp (text formats chosen by the first byte), the
// mesh and material script built from it, the mesh written by the engine's writer and read back.
// PLY is left out: assimp's PLY reader hangs on small files (tests/fuzz/known/meshimport-ply-hang).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "ZorvException.h"
#include "ZorvFuzzSupport.h"
#include "ZorvMesh.h"
#include "ZorvMeshImporter.h"
#include "ZorvMeshManager.h"
#include "ZorvMeshSerializer.h"
#include "ZorvResourceGroupManager.h"

// assimp's own readers lose a few blocks on some malformed files; they are its leaks, not ours.
// Anything lost in engine or tool code is still reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:libassimp.so\n"; }

namespace {

std::string tempPath(const char* ext) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/zorv-fuzz-import-" + std::to_string(getpid()) + ext;
}

bool writeFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = (size == 0 || std::fwrite(data, 1, size, f) == size);
    return std::fclose(f) == 0 && ok;
}

struct RemoveFiles {
    std::string a, b;
    ~RemoveFiles() {
        std::remove(a.c_str());
        std::remove(b.c_str());
    }
};

} // namespace

ZORV_FUZZ_TARGET(data, size) {
    if (size < 1) return;
    ZorvFuzz::environment();
    static const char* const kExtensions[] = {".obj", ".stl", ".off"};
    const std::string model = tempPath(kExtensions[data[0] % 3]);
    const std::string written = tempPath(".mesh");
    RemoveFiles cleanup{model, written};
    if (!writeFile(model, data + 1, size - 1)) return;

    Zorv::Tools::MeshImporter importer;
    if (!importer.readFile(model, Zorv::Tools::MeshImportOptions())) return;
    Zorv::MeshManager& meshes = Zorv::MeshManager::getSingleton();
    const Zorv::String group = Zorv::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME;
    Zorv::MeshPtr built = meshes.createManual("fuzz-import.mesh", group);
    Zorv::MeshPtr reread = meshes.createManual("fuzz-reread.mesh", group);
    struct Remove {
        Zorv::ResourceHandle a, b;
        ~Remove() {
            Zorv::MeshManager::getSingleton().remove(a);
            Zorv::MeshManager::getSingleton().remove(b);
        }
    } remove{built->getHandle(), reread->getHandle()};
    importer.buildMesh(built.get());
    importer.buildMaterialScript("materials", "fuzz");

    Zorv::MeshSerializer serializer;
    serializer.exportMesh(built.get(), written);
    FILE* f = std::fopen(written.c_str(), "rb");
    if (!f) __builtin_trap(); // the writer reported success without a file
    std::string bytes;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) bytes.append(buf, n);
    std::fclose(f);
    Zorv::DataStreamPtr in = ZorvFuzz::stream(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // What the engine wrote it must read back.
    try {
        serializer.importMesh(in, reread.get());
    } catch (const Zorv::Exception&) {
        __builtin_trap();
    }
}
