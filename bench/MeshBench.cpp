// Reading a 100,000-vertex mesh file from memory, beside a memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

#include "ZorvArchiveManager.h"
#include "ZorvDataStream.h"
#include "ZorvDefaultHardwareBufferManager.h"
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

// Above 65,535, so the triangle indices need 32 bits. It is also the item count both benchmarks
// report.
const size_t VERTICES = 100000;

// Builds one mesh, exports it to a temporary file and keeps only the bytes. The managers stay
// alive afterwards because the import case still creates meshes against them.
struct Fixture {
    LogManager logs;
    ResourceGroupManager* groups = nullptr;
    DefaultHardwareBufferManager* buffers = nullptr;
    MeshManager* meshes = nullptr;
    std::vector<unsigned char> file;

    Fixture() {
        // The log is set up before the managers are constructed, so it is already there for
        // anything they write.
        logs.createLog("mesh-bench.log", true, false, true)->setLogDetail(LL_LOW);
        groups = new ResourceGroupManager();
        buffers = new DefaultHardwareBufferManager();
        meshes = new MeshManager();

        // Position, normal and texture coordinates; a grid's worth of 32-bit triangle indices.
        MeshPtr mesh = meshes->createManual("bench.mesh", "General");
        mesh->sharedVertexData = new VertexData();
        VertexData* vd = mesh->sharedVertexData;
        vd->vertexCount = VERTICES;
        // Offsets follow the packed layout: 12 bytes of position, 12 of normal and 8 of texture
        // coordinates. The total, 32 bytes or 8 floats, must match the buffer's vertex size and
        // the length of verts.
        vd->vertexDeclaration->addElement(0, 0, VET_FLOAT3, SEM_POSITION);
        vd->vertexDeclaration->addElement(0, 12, VET_FLOAT3, SEM_NORMAL);
        vd->vertexDeclaration->addElement(0, 24, VET_FLOAT2, SEM_TEXTURE_COORDINATES);
        std::vector<float> verts(VERTICES * 8);
        // Values repeat every 977 floats and run from 0 to 9.76, which keeps positions inside the
        // bounds set below.
        for (size_t i = 0; i < verts.size(); ++i) verts[i] = static_cast<float>(i % 977) * 0.01f;
        HardwareVertexBufferSharedPtr vb =
            buffers->createVertexBuffer(32, VERTICES, HardwareBuffer::USAGE_STATIC_WRITE_ONLY, false);
        vb->writeData(0, vb->getSizeInBytes(), verts.data(), true);
        vd->vertexBufferBinding->setBinding(0, vb);
        SubMesh* sm = mesh->createSubMesh("grid");
        sm->setMaterialName("Bench");
        std::vector<uint32> idx;
        // Each vertex but the last two starts a triangle with its two successors, giving 99,998
        // triangles and 299,994 indices. Writing i + 2 < VERTICES keeps the highest index at
        // 99,999.
        for (uint32 i = 0; i + 2 < VERTICES; ++i) {
            idx.push_back(i);
            idx.push_back(i + 1);
            idx.push_back(i + 2);
        }
        sm->indexData->indexBuffer = buffers->createIndexBuffer(HardwareIndexBuffer::INDEX_32BIT, idx.size(),
                                                                HardwareBuffer::USAGE_STATIC_WRITE_ONLY, false);
        sm->indexData->indexBuffer->writeData(0, idx.size() * 4, idx.data(), true);
        sm->indexData->indexCount = idx.size();
        // Set by hand to enclose the generated positions; change it together with the value
        // pattern.
        mesh->_setBounds(AxisAlignedBox(0, 0, 0, 10, 10, 10), false);

        // The process id keeps runs in parallel from overwriting each other's file.
        const fs::path path = fs::temp_directory_path() / ("zorv-mesh-bench-" + std::to_string(::getpid()) + ".mesh");
        MeshSerializer().exportMesh(mesh.get(), path.string());
        std::ifstream in(path, std::ios::binary);
        // Stream buffer iterators copy every byte, including those that formatted input would skip
        // as white space.
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // The stream is still open here; POSIX allows removing the name of an open file.
        fs::remove(path);
        meshes->remove(mesh->getName());
    }
    // Managers go in the reverse order of their creation, and the logs member outlives them
    // because members are destroyed after this body.
    ~Fixture() {
        delete meshes;
        delete buffers;
        delete groups;
    }
};

// The first caller pays for the export, before its timed loop starts.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_MeshImportFromMemory(benchmark::State& state) {
    Fixture& f = fixture();
    MeshSerializer ser;
    for (auto _ : state) {
        // Reading moves the stream's position, so each iteration needs a new one. The bytes still
        // belong to the fixture and must survive for the next pass.
        DataStreamPtr stream(new MemoryDataStream(f.file.data(), f.file.size(), false, true));
        // A fresh mesh per iteration means its construction and destruction are timed along with
        // the import.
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
    // Filling the vector with zeros touches its memory before timing begins, so first-use page
    // costs stay out of the baseline.
    std::vector<unsigned char> dest(f.file.size());
    for (auto _ : state) {
        std::memcpy(dest.data(), f.file.data(), f.file.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.file.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * VERTICES));
}
BENCHMARK(BM_MemcpyFileBytes)->Unit(benchmark::kMicrosecond);

} // namespace

