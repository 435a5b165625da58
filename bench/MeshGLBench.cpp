// Importing a 100,000-vertex mesh file from memory into buffers of the GL render system (headless,
// llvmpipe on the build machines), beside uploading the same vertex and index bytes with raw GL
// calls into two fresh buffers. Both sides end with glFinish, so both include the driver's copy.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits.h>
#include <memory>
#include <unistd.h>
#include <vector>

#include "Zorv.h"
#include "ZorvHardwareBufferManager.h"
#include "ZorvMeshSerializer.h"
#include "ZorvVertexIndexData.h"

using namespace Zorv;
namespace fs = std::filesystem;

namespace {

// Must equal the count in the memory benchmark for the two sets of results to be comparable.
const size_t VERTICES = 100000;
const size_t INDICES = (VERTICES - 2) * 3;

// Resolves the running program's path through /proc, so it works on Linux only. For /opt/bench/run
// it returns /opt/bench; if the link can't be read it returns the current folder.
String folderOfExecutable() {
    char buf[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return ".";
    String path(buf, static_cast<size_t>(n));
    return path.substr(0, path.find_last_of('/'));
}

/// The engine on a headless GL window, and the mesh file in memory with its raw vertex and index bytes.
struct Fixture {
    std::unique_ptr<LogManager> logs;
    std::unique_ptr<Root> root;
    std::vector<unsigned char> file;
    std::vector<float> vertices;
    std::vector<uint32> indices;

    Fixture() {
        logs.reset(new LogManager());
        logs->createLog("bench_mesh_gl.log", true, false, true)->setLogDetail(LL_LOW);
        const std::string pluginFile = folderOfExecutable() + "/bench_mesh_gl_plugins.cfg";
        // The temporary stream closes at the end of this statement, so the plug-in list is
        // complete on disk before Root reads it.
        std::ofstream(pluginFile) << "PluginFolder=" << ZORV_BENCH_PLUGIN_DIR << "\nPlugin=RenderSystem_GL\n";
        root.reset(new Root(pluginFile, "", "bench_mesh_gl.log"));
        RenderSystem* rs = root->getRenderSystemByName("GL Render System");
        if (!rs) throw std::runtime_error("the GL render system plug-in did not load");
        // The render system is chosen and its options set before initialise, which opens the
        // window with them.
        root->setRenderSystem(rs);
        rs->setConfigOption("Headless", "Yes");
        rs->setConfigOption("Video Mode", "64 x 64");
        root->initialise(true, "bench");

        // The same layout as the memory benchmark's: position, normal, texture coordinates.
        vertices.resize(VERTICES * 8);
        // These arrays outlive the constructor because the raw upload benchmark sends them to GL
        // directly.
        for (size_t i = 0; i < vertices.size(); ++i) vertices[i] = static_cast<float>(i % 977) * 0.01f;
        // Each triple starts one vertex after the last: 99,998 triangles, 299,994 indices.
        for (uint32 i = 0; i + 2 < VERTICES; ++i) indices.insert(indices.end(), {i, i + 1, i + 2});
        MeshPtr mesh = MeshManager::getSingleton().createManual("bench.mesh", "General");
        mesh->sharedVertexData = new VertexData();
        VertexData* vd = mesh->sharedVertexData;
        vd->vertexCount = VERTICES;
        vd->vertexDeclaration->addElement(0, 0, VET_FLOAT3, SEM_POSITION);
        vd->vertexDeclaration->addElement(0, 12, VET_FLOAT3, SEM_NORMAL);
        vd->vertexDeclaration->addElement(0, 24, VET_FLOAT2, SEM_TEXTURE_COORDINATES);
        // Fetched only after initialise, so the buffers below come from the running render system.
        HardwareBufferManager& buffers = HardwareBufferManager::getSingleton();
        HardwareVertexBufferSharedPtr vb =
            buffers.createVertexBuffer(32, VERTICES, HardwareBuffer::USAGE_STATIC_WRITE_ONLY, false);
        vb->writeData(0, vb->getSizeInBytes(), vertices.data(), true);
        vd->vertexBufferBinding->setBinding(0, vb);
        SubMesh* sm = mesh->createSubMesh("grid");
        sm->setMaterialName("BaseWhite");
        sm->indexData->indexBuffer = buffers.createIndexBuffer(HardwareIndexBuffer::INDEX_32BIT, indices.size(),
                                                               HardwareBuffer::USAGE_STATIC_WRITE_ONLY, false);
        sm->indexData->indexBuffer->writeData(0, indices.size() * 4, indices.data(), true);
        sm->indexData->indexCount = indices.size();
        mesh->_setBounds(AxisAlignedBox(0, 0, 0, 10, 10, 10), false);
        const fs::path path = fs::temp_directory_path() / ("zorv-mesh-gl-bench-" + std::to_string(::getpid()) + ".mesh");
        MeshSerializer().exportMesh(mesh.get(), path.string());
        std::ifstream in(path, std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Only the in-memory copy is read from here on, so the file need not outlast the
        // constructor.
        fs::remove(path);
        MeshManager::getSingleton().remove(mesh->getName());
    }
};

// The first call starts the engine and opens the window, before any timed loop. If the constructor
// throws, the static stays unbuilt and the next call tries again.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_MeshImportToGLBuffers(benchmark::State& state) {
    Fixture& f = fixture();
    MeshSerializer ser;
    for (auto _ : state) {
        DataStreamPtr stream(new MemoryDataStream(f.file.data(), f.file.size(), false, true));
        Mesh mesh(MeshManager::getSingletonPtr(), "bench-read.mesh", 0, "General");
        ser.importMesh(stream, &mesh);
        // Waits for the driver while the mesh still exists. The mesh is destroyed after this,
        // still inside the iteration, just as the baseline deletes its buffers after its own
        // glFinish.
        glFinish();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.file.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * VERTICES));
}
BENCHMARK(BM_MeshImportToGLBuffers)->Unit(benchmark::kMicrosecond);

// Baseline: two fresh GL buffers filled with the same bytes by glBufferData, the least an upload does.
void BM_RawGLUploadOfTheSameBytes(benchmark::State& state) {
    // Has to come before the GL calls below, since it is what creates the context they need.
    Fixture& f = fixture();
    GLint previousArray = 0, previousElements = 0;
    // Saved because the loop changes both bindings: deleting a bound buffer resets its binding to
    // 0, so they would otherwise be left at 0.
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousArray);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &previousElements);
    for (auto _ : state) {
        GLuint buffers[2];
        glGenBuffers(2, buffers);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        // 800,000 floats of 4 bytes make 3,200,000 bytes; the indices add 299,994 * 4 = 1,199,976.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(f.vertices.size() * 4), f.vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(f.indices.size() * 4), f.indices.data(), GL_STATIC_DRAW);
        // Blocks until GL has carried out the uploads; without it an iteration could end with work
        // still queued.
        glFinish();
        glDeleteBuffers(2, buffers);
    }
    // The render system's record of the bindings stays true.
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(previousArray));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GLuint(previousElements));
    // Uses the mesh file's size, as the import does, not the slightly different size of the raw
    // arrays, so the two rates differ only by time.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.file.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * VERTICES));
}
BENCHMARK(BM_RawGLUploadOfTheSameBytes)->Unit(benchmark::kMicrosecond);

} // namespace

// Defines main, which runs the benchmarks that the BENCHMARK lines registered during static
// initialisation.
BENCHMARK_MAIN();
