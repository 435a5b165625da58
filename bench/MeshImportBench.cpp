// Importing a generated 1,000,000-triangle OBJ: assimp's read (with the importer's post-processing)
// beside the importer's own writing side (building the mesh and writing the mesh file).
// The writing side should add at most half of assimp's read time.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "ZorvMesh.h"
#include "ZorvMeshImporter.h"
#include "ZorvMeshSerializer.h"
#include "ZorvToolSupport.h"

using namespace Zorv;
using namespace Zorv::Tools;
namespace fs = std::filesystem;

namespace {

// 708 x 708 quads of a rippled grid with texture coordinates: 1,002,528 triangles.
const int CELLS = 708;
// Counts two triangles per quad. The 64-bit type carries over into the product with the iteration
// count.
const int64_t TRIANGLES = int64_t(CELLS) * CELLS * 2;

// Writes the OBJ once into a folder named after the process and removes that folder at exit. dir
// must stay declared before obj, whose initialiser uses it.
struct Fixture {
    ToolEnvironment env;
    fs::path dir = fs::temp_directory_path() / ("zorv-meshimport-bench-" + std::to_string(::getpid()));
    std::string obj = (dir / "grid.obj").string();

    Fixture() {
        fs::create_directories(dir);
        std::ofstream out(obj);
        // 708 cells need 709 points per side, so 502,681 positions are written.
        const int n = CELLS + 1;
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                out << "v " << x << " " << ((x * 7 + y * 3) % 5) * 0.1 << " " << y << "\n";
                // One texture coordinate follows each position, so both lists share the same
                // numbering and a face can use one index for both.
                out << "vt " << double(x) / CELLS << " " << double(y) / CELLS << "\n";
            }
        }
        for (int y = 0; y < CELLS; ++y) {
            for (int x = 0; x < CELLS; ++x) {
                // OBJ indices start at 1. The first cell gives a = 1, b = 2, c = 711, d = 710,
                // which goes round the quad without crossing it.
                const int a = y * n + x + 1, b = a + 1, c = a + n + 1, d = a + n;
                out << "f " << a << "/" << a << " " << b << "/" << b << " " << c << "/" << c << " " << d << "/" << d
                    << "\n";
            }
        }
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_AssimpRead(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        // A new importer each time, so no pass can reuse an earlier read; its construction and
        // destruction are timed too.
        MeshImporter importer;
        if (!importer.readFile(f.obj, MeshImportOptions())) state.SkipWithError(importer.getErrorString().c_str());
    }
    state.SetItemsProcessed(state.iterations() * TRIANGLES);
}
// A fixed count of three passes, instead of letting the library repeat such a long read until it
// has enough time.
BENCHMARK(BM_AssimpRead)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BuildAndWriteMesh(benchmark::State& state) {
    Fixture& f = fixture();
    MeshImporter importer;
    // Read once before the loop, with the same default options as BM_AssimpRead, so only building
    // and writing are timed. On failure it returns before the loop, as there is nothing to build
    // from.
    if (!importer.readFile(f.obj, MeshImportOptions())) {
        state.SkipWithError(importer.getErrorString().c_str());
        return;
    }
    const std::string out = (f.dir / "grid.mesh").string();
    for (auto _ : state) {
        MeshPtr mesh = f.env.createMesh("grid");
        importer.buildMesh(mesh.get());
        // Every pass writes to the same path, so only one mesh file is left for the fixture to
        // remove.
        MeshSerializer().exportMesh(mesh.get(), out);
    }
    state.SetItemsProcessed(state.iterations() * TRIANGLES);
}
BENCHMARK(BM_BuildAndWriteMesh)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
