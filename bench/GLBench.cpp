// 10,000 small triangles per iteration through RenderSystem::_render (each with its own world
// matrix, and the render state a pass sets) against the same draws made with raw GL calls,
// on the GL render system's headless context. Each iteration ends with glFinish, so both
// sides include the driver's work for the draws they issue, and each benchmark reads the frame
// back afterwards: "lit_pixels" must be the same on both sides (the same triangles were drawn).
//
// The raw loops issue the minimum a hand-written fixed-function loop would: the pass's GL state
// before every draw where the engine side sets a pass before every draw, and with two passes
// taking turns only the GL calls in which they differ. They save and restore the GL state they
// touch (and draw from the default vertex array object), so that the render system's record of
// the GL state stays true whatever the order of the benchmarks.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits.h>
#include <memory>
#include <unistd.h>
#include <vector>

#include "Zorv.h"
#include "ZorvHardwareBufferManager.h"
#include "ZorvImage.h"
#include "ZorvTextureManager.h"
#include "ZorvPixelBox.h"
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
    Zorv::RenderWindow* window = nullptr;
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
        window = root->initialise(true, "bench");
        vp = window->addViewport(nullptr);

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
    /// What the scene manager sets for a simple unlit pass: opaque, or see-through (alpha
    /// blended, no depth writes, both faces).
    void setPass(bool seeThrough) {
        rs->setLightingEnabled(false);
        if (seeThrough)
            rs->_setSceneBlending(Zorv::SBF_SOURCE_ALPHA, Zorv::SBF_ONE_MINUS_SOURCE_ALPHA);
        else
            rs->_setSceneBlending(Zorv::SBF_ONE, Zorv::SBF_ZERO);
        rs->_setAlphaRejectSettings(Zorv::CMPF_ALWAYS_PASS, 0, false);
        rs->_setDepthBufferParams(true, !seeThrough, Zorv::CMPF_LESS_EQUAL);
        rs->_setDepthBias(0, 0);
        rs->_setColourBufferWriteEnabled(true, true, true, true);
        rs->_setCullingMode(seeThrough ? Zorv::CULL_NONE : Zorv::CULL_CLOCKWISE);
        rs->_setPolygonMode(Zorv::PM_SOLID);
        rs->setCurrentPassIterationCount(1);
    }

    /// The same frame start in raw GL (the viewport and scissor are the window's already).
    static void beginRawFrame() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    static void setRawOpaquePass() {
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
    void drawRaw(int i) {
        glLoadMatrixf(&rawMatrices[size_t(i) * 16]);
        glBindBuffer(GL_ARRAY_BUFFER, rawBuffers[size_t(i)]);
        glVertexPointer(3, GL_FLOAT, sizeof(Vertex), nullptr);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), reinterpret_cast<const void*>(uintptr_t(12)));
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }

    /// Pixels of the frame drawn by the last iteration that are lit (the triangles are white).
    size_t litPixels() {
        std::vector<Zorv::uint8> pixels(256 * 256 * 4);
        Zorv::PixelBox box(256, 256, 1, Zorv::PF_A8B8G8R8, pixels.data());
        window->copyContentsToMemory(box, Zorv::RenderTarget::FRAME_BUFFER_BACK);
        size_t lit = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) lit += pixels[i] > 128 ? 1 : 0;
        return lit;
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

/// Puts the window's viewport in place through the render system and saves the GL state a
/// raw loop changes behind it, for `restoreAfterRaw`.
GLint gEngineVertexArray = 0;

void saveBeforeRaw(Scene& s) {
    s.rs->_setViewport(s.vp);
    s.rs->_beginFrame();
    // The raw loop sets its arrays in the context's default vertex array object, not in the
    // last one the render system drew with.
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &gEngineVertexArray);
    glBindVertexArray(0);
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_POLYGON_BIT | GL_TRANSFORM_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
}
void restoreAfterRaw(Scene& s) {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopClientAttrib();
    glPopAttrib();
    glBindVertexArray(static_cast<GLuint>(gEngineVertexArray));
    s.rs->_endFrame();
}

// How often the pass changes: every draw, once for all draws, or two passes taking turns (so
// that the state really changes before every draw).
constexpr int64_t kPassPerDraw = 1;
constexpr int64_t kOnePass = kDraws;
constexpr int64_t kTwoPasses = 0;

void engineFrame(Scene& s, int64_t passes) {
    s.beginFrame();
    for (int i = 0; i < kDraws; ++i) {
        if (passes == kTwoPasses)
            s.setPass(i % 2 == 1);
        else if (i % passes == 0)
            s.setPass(false);
        s.rs->_setWorldMatrix(s.worlds[size_t(i)]);
        s.rs->_render(s.ops[size_t(i)]);
    }
    s.rs->_endFrame();
    glFinish();
}

// The same triangles with raw GL: the minimum a hand-written fixed-function loop would issue.
// With `readVertexData`, each draw also reads what any render system must read of the engine's
// data to honour its edits (the vertex data, its declaration's and binding's versions), so
// that the cost of reaching them is seen apart from the render system's own.
void rawFrame(Scene& s, int64_t passes, bool readVertexData = false) {
    Zorv::uint64 versions = 0;
    Scene::beginRawFrame();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    if (passes == kTwoPasses) {
        Scene::setRawOpaquePass();
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    for (int i = 0; i < kDraws; ++i) {
        if (passes != kTwoPasses) {
            if (i % passes == 0) Scene::setRawOpaquePass();
        } else if (i % 2 == 1) {
            glEnable(GL_BLEND);
            glDepthMask(GL_FALSE);
            glDisable(GL_CULL_FACE);
        } else if (i > 0) {
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
            glEnable(GL_CULL_FACE);
        }
        if (readVertexData) {
            const Zorv::VertexData* vd = s.ops[size_t(i)].vertexData;
            versions += vd->vertexDeclaration->getVersion() + vd->vertexBufferBinding->getVersion() + vd->vertexCount;
        }
        s.drawRaw(i);
    }
    glFinish();
    benchmark::DoNotOptimize(versions);
}

void finish(benchmark::State& state, Scene& s) {
    state.SetItemsProcessed(state.iterations() * kDraws);
    const size_t lit = s.litPixels();
    state.counters["lit_pixels"] = static_cast<double>(lit);
    // Each triangle covers about two pixels: far fewer means draws went missing.
    if (lit < size_t(kDraws)) state.SkipWithError("the frame lacks most of the triangles");
}

void passArgs(benchmark::internal::Benchmark* b) {
    b->ArgName("passes")->Arg(kPassPerDraw)->Arg(kOnePass)->Arg(kTwoPasses)->Unit(benchmark::kMillisecond);
}

void BM_EngineRender(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) engineFrame(s, state.range(0));
    finish(state, s);
}
BENCHMARK(BM_EngineRender)->Apply(passArgs);

void BM_RawGL(benchmark::State& state) {
    Scene& s = scene();
    saveBeforeRaw(s);
    for (auto _ : state) rawFrame(s, state.range(0));
    restoreAfterRaw(s);
    finish(state, s);
}
BENCHMARK(BM_RawGL)->Apply(passArgs);

void BM_RawGLReadingVertexData(benchmark::State& state) {
    Scene& s = scene();
    saveBeforeRaw(s);
    for (auto _ : state) rawFrame(s, state.range(0), true);
    restoreAfterRaw(s);
    finish(state, s);
}
BENCHMARK(BM_RawGLReadingVertexData)->Apply(passArgs);

// An engine frame and a raw frame in every iteration, each timed on its own: on a shared,
// noisy machine both see the same load, so "ratio" (engine time over raw time, summed over
// the iterations) drifts far less than the quotient of two separate benchmarks. The iteration
// time is both frames together.
void BM_EngineOverRaw(benchmark::State& state) {
    Scene& s = scene();
    double engine = 0, raw = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        engineFrame(s, state.range(0));
        auto t1 = std::chrono::steady_clock::now();
        saveBeforeRaw(s);
        auto t2 = std::chrono::steady_clock::now();
        rawFrame(s, state.range(0));
        auto t3 = std::chrono::steady_clock::now();
        restoreAfterRaw(s);
        engine += std::chrono::duration<double>(t1 - t0).count();
        raw += std::chrono::duration<double>(t3 - t2).count();
    }
    finish(state, s);
    state.SetItemsProcessed(state.iterations() * kDraws * 2);
    state.counters["ratio"] = raw > 0 ? engine / raw : 0;
}
BENCHMARK(BM_EngineOverRaw)->Apply(passArgs);

// The CPU cost of a draw apart from llvmpipe's rasterising: the same paired frames with
// rasterisation discarded on both sides, so what is left is the engine's (or the raw loop's)
// calls and the driver's per-draw set-up and vertex work. "engine_ns_per_draw" and
// "raw_ns_per_draw" are each side's time over its draws; "engine_extra_ns_per_draw" is their
// difference, the render system's own cost per draw; "ratio" as above. A last frame drawn with
// rasterisation on checks that the triangles are still there.
void BM_EngineOverRawRasterDiscarded(benchmark::State& state) {
    Scene& s = scene();
    double engine = 0, raw = 0;
    for (auto _ : state) {
        // Outside the render system's state tracker: no engine call reads or sets this switch.
        glEnable(GL_RASTERIZER_DISCARD);
        auto t0 = std::chrono::steady_clock::now();
        engineFrame(s, state.range(0));
        auto t1 = std::chrono::steady_clock::now();
        saveBeforeRaw(s);
        auto t2 = std::chrono::steady_clock::now();
        rawFrame(s, state.range(0));
        auto t3 = std::chrono::steady_clock::now();
        restoreAfterRaw(s);
        glDisable(GL_RASTERIZER_DISCARD);
        engine += std::chrono::duration<double>(t1 - t0).count();
        raw += std::chrono::duration<double>(t3 - t2).count();
    }
    engineFrame(s, state.range(0));
    finish(state, s);
    const double draws = static_cast<double>(state.iterations()) * kDraws;
    state.SetItemsProcessed(state.iterations() * kDraws * 2);
    state.counters["ratio"] = raw > 0 ? engine / raw : 0;
    state.counters["engine_ns_per_draw"] = engine * 1e9 / draws;
    state.counters["raw_ns_per_draw"] = raw * 1e9 / draws;
    state.counters["engine_extra_ns_per_draw"] = (engine - raw) * 1e9 / draws;
}
BENCHMARK(BM_EngineOverRawRasterDiscarded)->Apply(passArgs);

// loadImage of a 2048 x 2048 A8R8G8B8 image (no mipmaps) through the GL texture manager against
// a raw glTexImage2D of the same bytes, each ending with glFinish and deleting its texture; both
// timed in every iteration, as above. "ratio" is the engine's time over the raw one.
void BM_GLLoadImageOverRaw(benchmark::State& state) {
    scene(); // the render system and its texture manager
    constexpr Zorv::uint32 kSide = 2048;
    std::vector<Zorv::uint32> pixels(size_t(kSide) * kSide);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | Zorv::uint32(i * 2654435761u >> 8);
    Zorv::Image img;
    img.loadDynamicImage(reinterpret_cast<Zorv::uchar*>(pixels.data()), kSide, kSide, Zorv::PF_A8R8G8B8);
    Zorv::TextureManager& tm = *Zorv::TextureManager::getSingletonPtr();
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    double engine = 0, raw = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        Zorv::TexturePtr tex = tm.loadImage("bench_texture", "General", img, Zorv::TEX_TYPE_2D, 0);
        glFinish();
        auto t1 = std::chrono::steady_clock::now();
        tex.reset();
        tm.remove("bench_texture");
        auto t2 = std::chrono::steady_clock::now();
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
        glFinish();
        auto t3 = std::chrono::steady_clock::now();
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        glDeleteTextures(1, &id);
        engine += std::chrono::duration<double>(t1 - t0).count();
        raw += std::chrono::duration<double>(t3 - t2).count();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(pixels.size() * 4) * 2);
    state.counters["ratio"] = raw > 0 ? engine / raw : 0;
}
BENCHMARK(BM_GLLoadImageOverRaw)->Unit(benchmark::kMillisecond);

// What a textured pass sets on its unit before every renderable (filtering, anisotropy, mipmap
// bias, addressing), the same values each time as in most frames, 10,000 times; with the
// one-pixel draw after each that makes them take effect. Items are passes.
void BM_UnitSamplerSettings(benchmark::State& state) {
    Scene& s = scene();
    Zorv::TextureManager& tm = *Zorv::TextureManager::getSingletonPtr();
    Zorv::uint32 texel = 0xFFFFFFFFu;
    Zorv::Image img;
    img.loadDynamicImage(reinterpret_cast<Zorv::uchar*>(&texel), 1, 1, Zorv::PF_A8R8G8B8);
    Zorv::TexturePtr tex = tm.loadImage("bench_unit_texture", "General", img, Zorv::TEX_TYPE_2D, 0);
    const Zorv::UVWAddressingMode wrap{Zorv::TAM_WRAP, Zorv::TAM_WRAP, Zorv::TAM_WRAP};
    for (auto _ : state) {
        s.beginFrame();
        s.setPass(false);
        for (int i = 0; i < kDraws; ++i) {
            s.rs->_setTexture(0, true, tex);
            s.rs->_setTextureUnitFiltering(0, Zorv::FO_LINEAR, Zorv::FO_LINEAR, Zorv::FO_POINT);
            s.rs->_setTextureLayerAnisotropy(0, 1);
            s.rs->_setTextureMipmapBias(0, 0);
            s.rs->_setTextureAddressingMode(0, wrap);
            s.rs->_setWorldMatrix(s.worlds[size_t(i)]);
            s.rs->_render(s.ops[size_t(i)]);
        }
        s.rs->_setTexture(0, false, tex);
        s.rs->_endFrame();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
    tex.reset();
    tm.remove("bench_unit_texture");
}
BENCHMARK(BM_UnitSamplerSettings)->Unit(benchmark::kMillisecond);

} // namespace
