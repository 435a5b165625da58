// 10,000 small triangles per iteration through RenderSystem::_render (each with its own world
// matrix, and the render state a pass sets) against the same draws made with raw GL calls,
// on the GL render system's headless context. Each iteration ends with glFinish, so both
// sides include the driver's work for the draws they issue.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <fstream>
#include <limits.h>
#include <memory>
#include <unistd.h>
#include <vector>

#include "Zorv.h"
#include "ZorvHardwareBufferManager.h"
#include "ZorvRenderOperation.h"
#include "ZorvVertexIndexData.h"
#include "ZorvViewport.h"

namespace {

constexpr int kDraws = 10000;

struct Vertex {
    float x, y, z;
    Zorv::uint32 colour;
};

Zorv::String folderOfExecutable() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return ".";
    Zorv::String path(buf, static_cast<size_t>(n));
    return path.substr(0, path.find_last_of('/'));
}

/// The engine, its GL render system on a 256x256 headless window, and the triangles.
struct Scene {
    std::unique_ptr<Zorv::LogManager> logs;
    std::unique_ptr<Zorv::Root> root;
    Zorv::RenderSystem* rs = nullptr;
    Zorv::Viewport* vp = nullptr;
    std::vector<std::unique_ptr<Zorv::VertexData>> data;
    std::vector<Zorv::RenderOperation> ops;
    std::vector<Zorv::Matrix4> worlds;
    std::vector<GLuint> rawBuffers;
    std::vector<GLfloat> rawMatrices; // the same world matrices, column-major

    Scene() {
        logs.reset(new Zorv::LogManager());
        logs->createLog("bench_gl.log", true, false, true);
        const std::string pluginFile = folderOfExecutable() + "/bench_gl_plugins.cfg";
        std::ofstream(pluginFile) << "PluginFolder=" << ZORV_BENCH_PLUGIN_DIR << "\nPlugin=RenderSystem_GL\n";
        root.reset(new Zorv::Root(pluginFile, "", "bench_gl.log"));
        rs = root->getRenderSystemByName("GL Render System");
        if (!rs) throw std::runtime_error("the GL render system plug-in did not load");
        root->setRenderSystem(rs);
        rs->setConfigOption("Headless", "Yes");
        rs->setConfigOption("Video Mode", "256 x 256");
        Zorv::RenderWindow* win = root->initialise(true, "bench");
        vp = win->addViewport(nullptr);

        const Zorv::uint32 white = Zorv::VertexElement::convertColourValue(Zorv::ColourValue::White, Zorv::VET_COLOUR_ABGR);
        for (int i = 0; i < kDraws; ++i) {
            // A triangle of about two pixels somewhere on the window.
            const float x = -0.9f + 1.8f * float(i % 100) / 100.0f, y = -0.9f + 1.8f * float(i / 100) / 100.0f;
            const Vertex v[3] = {{0, 0, 0, white}, {0.015f, 0, 0, white}, {0, 0.015f, 0, white}};
            std::unique_ptr<Zorv::VertexData> vd(new Zorv::VertexData());
            vd->vertexDeclaration->addElement(0, 0, Zorv::VET_FLOAT3, Zorv::SEM_POSITION);
            vd->vertexDeclaration->addElement(0, 12, Zorv::VET_COLOUR, Zorv::SEM_DIFFUSE);
            Zorv::HardwareVertexBufferSharedPtr vb = Zorv::HardwareBufferManager::getSingleton().createVertexBuffer(
                sizeof(Vertex), 3, Zorv::HardwareBuffer::USAGE_STATIC_WRITE_ONLY);
            vb->writeData(0, sizeof(v), v);
            vd->vertexBufferBinding->setBinding(0, vb);
            vd->vertexCount = 3;
            Zorv::RenderOperation op;
            op.vertexData = vd.get();
            op.operationType = Zorv::RenderOperation::OP_TRIANGLE_LIST;
            op.useIndexes = false;
            ops.push_back(op);
            data.push_back(std::move(vd));
            Zorv::Matrix4 world = Zorv::Matrix4::IDENTITY;
            world.setTrans(Zorv::Vector3(x, y, 0));
            worlds.push_back(world);

            GLuint id = 0;
            glGenBuffers(1, &id);
            glBindBuffer(GL_ARRAY_BUFFER, id);
            glBufferData(GL_ARRAY_BUFFER, sizeof(v), v, GL_STATIC_DRAW);
            rawBuffers.push_back(id);
            for (int col = 0; col < 4; ++col)
                for (int row = 0; row < 4; ++row) rawMatrices.push_back(world[row][col]);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    ~Scene() {
        glDeleteBuffers(static_cast<GLsizei>(rawBuffers.size()), rawBuffers.data());
        ops.clear();
        data.clear();
        root.reset();
        logs.reset();
    }

    void beginFrame() {
        rs->_setViewport(vp);
        rs->_beginFrame();
        rs->_setViewMatrix(Zorv::Matrix4::IDENTITY);
        rs->_setProjectionMatrix(Zorv::Matrix4::IDENTITY);
        rs->clearFrameBuffer(Zorv::FBT_COLOUR | Zorv::FBT_DEPTH);
    }
    /// What the scene manager sets for a simple unlit, opaque pass.
    void setPass() {
        rs->setLightingEnabled(false);
        rs->_setSceneBlending(Zorv::SBF_ONE, Zorv::SBF_ZERO);
        rs->_setAlphaRejectSettings(Zorv::CMPF_ALWAYS_PASS, 0, false);
        rs->_setDepthBufferParams(true, true, Zorv::CMPF_LESS_EQUAL);
        rs->_setDepthBias(0, 0);
        rs->_setColourBufferWriteEnabled(true, true, true, true);
        rs->_setCullingMode(Zorv::CULL_CLOCKWISE);
        rs->_setPolygonMode(Zorv::PM_SOLID);
        rs->setCurrentPassIterationCount(1);
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

// Passes every `range(0)` draws: 1 is a pass per renderable, kDraws one pass for all.
void BM_EngineRender(benchmark::State& state) {
    Scene& s = scene();
    const int passEvery = static_cast<int>(state.range(0));
    for (auto _ : state) {
        s.beginFrame();
        for (int i = 0; i < kDraws; ++i) {
            if (i % passEvery == 0) s.setPass();
            s.rs->_setWorldMatrix(s.worlds[size_t(i)]);
            s.rs->_render(s.ops[size_t(i)]);
        }
        s.rs->_endFrame();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_EngineRender)->Arg(1)->Arg(kDraws)->Unit(benchmark::kMillisecond);

// The same triangles with raw GL: the minimum a hand-written fixed-function loop would issue.
void BM_RawGL(benchmark::State& state) {
    Scene& s = scene();
    const int passEvery = static_cast<int>(state.range(0));
    for (auto _ : state) {
        s.beginFrame();
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glMatrixMode(GL_MODELVIEW);
        for (int i = 0; i < kDraws; ++i) {
            if (i % passEvery == 0) {
                glDisable(GL_LIGHTING);
                glDisable(GL_BLEND);
                glDisable(GL_ALPHA_TEST);
                glEnable(GL_DEPTH_TEST);
                glDepthMask(GL_TRUE);
                glDepthFunc(GL_LEQUAL);
                glDisable(GL_POLYGON_OFFSET_FILL);
                glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                glEnable(GL_CULL_FACE);
                glCullFace(GL_BACK);
                glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            }
            glLoadMatrixf(&s.rawMatrices[size_t(i) * 16]);
            glBindBuffer(GL_ARRAY_BUFFER, s.rawBuffers[size_t(i)]);
            glVertexPointer(3, GL_FLOAT, sizeof(Vertex), nullptr);
            glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), reinterpret_cast<const void*>(uintptr_t(12)));
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        s.rs->_endFrame();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_RawGL)->Arg(1)->Arg(kDraws)->Unit(benchmark::kMillisecond);

} // namespace
