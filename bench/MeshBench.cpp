// Reading a 100,000-vertex mesh file from memory beside a memcpy of the same bytes, and from a file
// in a folder archive beside reading the same file whole with stdio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

#include "ZorvArchiveManager.h"
#include "ZorvDataStream.h"
#include "ZorvDefaultHardwareBufferManager.h"
#include "ZorvFileSystem.h"
#include "ZorvHardwareIndexBuffer.h"
#include "ZorvHardwareVertexBuffer.h"
#include "ZorvLogManager.h"
#include "ZorvMesh.h"
#include "ZorvMeshManager.h"
#include "ZorvMeshSerializer.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvVertexIndexData.h"

using namespace Zorv;
namespace fs = std::filesystem;

namespace {

// Sizes the test mesh and also serves as the item count of each run, so items per second in the
// four benchmarks here means vertices per second.
const size_t VERTICES = 100000;

// Builds one mesh through the engine, exports it to disk and keeps the same bytes in memory, so
// the memory and folder benchmarks read identical data. Member order matters: logs is declared
// first and so is destroyed last, after the destructor body has deleted the managers.
struct Fixture {
    LogManager logs;
    ResourceGroupManager* groups = nullptr;
    DefaultHardwareBufferManager* buffers = nullptr;
    MeshManager* meshes = nullptr;
    ArchiveManager* archives = nullptr;
    FileSystemArchiveFactory folders;
    std::vector<unsigned char> file;
    // The process id in the name keeps two runs at the same time from sharing a folder, which the
    // destructor deletes whole.
    fs::path dir = fs::temp_directory_path() / ("zorv-mesh-bench-" + std::to_string(::getpid()));

    Fixture() {
        logs.createLog("mesh-bench.log", true, false, true)->setLogDetail(LL_LOW);
        groups = new ResourceGroupManager();
        archives = new ArchiveManager();
        // Registered by address: the factory is a member, so it is still alive when the destructor
        // deletes the archive manager.
        archives->addArchiveFactory(&folders);
        buffers = new DefaultHardwareBufferManager();
        meshes = new MeshManager();

        // Position, normal and texture coordinates; a grid's worth of 32-bit triangle indices.
        MeshPtr mesh = meshes->createManual("bench.mesh", "General");
        mesh->sharedVertexData = new VertexData();
        VertexData* vd = mesh->sharedVertexData;
        vd->vertexCount = VERTICES;
        // Offsets are in bytes: 3 floats end at 12, 3 more at 24, and 2 more at 32. That gives the
        // 8 floats per vertex in verts and the vertex size of 32 passed to createVertexBuffer; all
        // three must change together.
        vd->vertexDeclaration->addElement(0, 0, VET_FLOAT3, SEM_POSITION);
        vd->vertexDeclaration->addElement(0, 12, VET_FLOAT3, SEM_NORMAL);
        vd->vertexDeclaration->addElement(0, 24, VET_FLOAT2, SEM_TEXTURE_COORDINATES);
        std::vector<float> verts(VERTICES * 8);
        // Values run from 0 to 976 * 0.01 = 9.76. As 977 is not a multiple of 8, the pattern
        // shifts from one vertex to the next.
        for (size_t i = 0; i < verts.size(); ++i) verts[i] = static_cast<float>(i % 977) * 0.01f;
        HardwareVertexBufferSharedPtr vb =
            buffers->createVertexBuffer(32, VERTICES, HardwareBuffer::USAGE_STATIC_WRITE_ONLY, false);
        // 32 * 100,000 = 3,200,000 bytes, exactly what the 800,000 floats hold.
        vb->writeData(0, vb->getSizeInBytes(), verts.data(), true);
        vd->vertexBufferBinding->setBinding(0, vb);
        SubMesh* sm = mesh->createSubMesh("grid");
        sm->setMaterialName("Bench");
        std::vector<uint32> idx;
        // The last pass has i = 99,997 and adds 99,997, 99,998 and 99,999, so no index passes the
        // last vertex. The result is 99,998 triangles, or 299,994 indices; those above 65,535 are
        // why the buffer needs 32-bit indices.
        for (uint32 i = 0; i + 2 < VERTICES; ++i) {
            idx.push_back(i);
            idx.push_back(i + 1);
            idx.push_back(i + 2);
        }
        sm->indexData->indexBuffer = buffers->createIndexBuffer(HardwareIndexBuffer::INDEX_32BIT, idx.size(),
                                                                HardwareBuffer::USAGE_STATIC_WRITE_ONLY, false);
        sm->indexData->indexBuffer->writeData(0, idx.size() * 4, idx.data(), true);
        sm->indexData->indexCount = idx.size();
        // Set by hand; the box holds every position, since no coordinate exceeds 9.76.
        mesh->_setBounds(AxisAlignedBox(0, 0, 0, 10, 10, 10), false);

        fs::create_directories(dir);
        const fs::path path = dir / "bench.mesh";
        MeshSerializer().exportMesh(mesh.get(), path.string());
        // Binary mode keeps the bytes exactly as exported. The file stays on disk for the two
        // benchmarks that read it from there.
        std::ifstream in(path, std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        meshes->remove(mesh->getName());
        // Added once bench.mesh exists, under the group name that BM_MeshImportFromFolder passes
        // to openResource.
        groups->addResourceLocation(dir.string(), "FileSystem", "MeshBench");
    }
    // Meshes go before the buffer manager, as they can still hold its buffers. The error_code
    // overload keeps a failed removal from throwing out of a destructor.
    ~Fixture() {
        delete meshes;
        delete buffers;
        delete groups;
        delete archives;
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Built on the first call and shared afterwards. Each benchmark calls it ahead of its timed loop,
// so the set-up cost stays out of the results.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_MeshImportFromMemory(benchmark::State& state) {
    Fixture& f = fixture();
    MeshSerializer ser;
    for (auto _ : state) {
        DataStreamPtr stream(new MemoryDataStream(f.file.data(), f.file.size(), false, true));
        // A local object instead of one made through the manager, so the same name serves every
        // iteration. Its destruction falls inside the timed loop.
        Mesh mesh(f.meshes, "bench-read.mesh", 0, "General");
        ser.importMesh(stream, &mesh);
        benchmark::DoNotOptimize(mesh.sharedVertexData);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.file.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * VERTICES));
}
BENCHMARK(BM_MeshImportFromMemory)->Unit(benchmark::kMicrosecond);

// Baseline: copying the file's bytes once, the least any reader must do.
void BM_MemcpyFileBytes(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<unsigned char> dest(f.file.size());
    for (auto _ : state) {
        std::memcpy(dest.data(), f.file.data(), f.file.size());
        // Makes the compiler treat the copied bytes as read, so it can't drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.file.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * VERTICES));
}
BENCHMARK(BM_MemcpyFileBytes)->Unit(benchmark::kMicrosecond);

// From a file in a folder archive as a mesh load reads it: opened through the resource group and
// read whole into memory, then imported.
void BM_MeshImportFromFolder(benchmark::State& state) {
    Fixture& f = fixture();
    MeshSerializer ser;
    for (auto _ : state) {
        // Opening is part of each iteration, as fopen is in the stdio baseline.
        DataStreamPtr file = f.groups->openResource("bench.mesh", "MeshBench");
        DataStreamPtr stream(new MemoryDataStream("bench.mesh", file));
        Mesh mesh(f.meshes, "bench-read.mesh", 0, "General");
        ser.importMesh(stream, &mesh);
        benchmark::DoNotOptimize(mesh.sharedVertexData);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.file.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * VERTICES));
}
BENCHMARK(BM_MeshImportFromFolder)->Unit(benchmark::kMicrosecond);

// Baseline for the folder: opening the file and reading it whole into memory kept between runs.
void BM_FreadFileBytes(benchmark::State& state) {
    Fixture& f = fixture();
    const std::string path = (f.dir / "bench.mesh").string();
    std::vector<unsigned char> dest(f.file.size());
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        // The null test comes first, so fread never gets a null file. dest has the size of the
        // in-memory copy, so a shorter file counts as a failure too.
        if (!file || std::fread(dest.data(), 1, dest.size(), file) != dest.size()) state.SkipWithError("read failed");
        if (file) std::fclose(file);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.file.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * VERTICES));
}
BENCHMARK(BM_FreadFileBytes)->Unit(benchmark::kMicrosecond);

} // namespace

