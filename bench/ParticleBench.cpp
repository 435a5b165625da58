// A frame of a particle system with 100,000 live particles, a force and a colour fade: the
// system's update (expiry, affectors, motion, bounds) plus the billboard renderer building four
// camera-facing vertices per particle; beside a hand-written structure-of-arrays loop doing the
// same arithmetic into a vertex array of the same layout.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ZorvCamera.h"
#include "ZorvControllerManager.h"
#include "ZorvLogManager.h"
#include "ZorvParticleAffector.h"
#include "ZorvParticleEmitter.h"
#include "ZorvParticleSystem.h"
#include "ZorvRenderQueue.h"
#include "ZorvRenderSystem.h"
#include "ZorvRoot.h"
#include "ZorvSceneManager.h"
#include "ZorvSceneNode.h"

using namespace Zorv;

namespace {

constexpr size_t kParticles = 100000;
constexpr Real kStep = 1.0f / 60;

// Root on the null render system with the effects plug-in, a camera and one particle system
// filled to 100,000 particles that live for the whole run.
class ParticleScene {
public:
    ParticleScene() {
        mLogs.createLog("bench-particles.log", true, false, true)->setLogDetail(LL_LOW);
        const String list = "bench-particle-plugins.cfg";
        {
            std::FILE* f = std::fopen(list.c_str(), "w");
            std::fprintf(f, "PluginFolder=%s\nPlugin=RenderSystem_Null\nPlugin=Plugin_ParticleEffects\n",
                         ZORV_BENCH_PLUGIN_DIR);
            std::fclose(f);
        }
        mRoot = std::make_unique<Root>(list, "", "");
        RenderSystem* rs = mRoot->getRenderSystemByName("Null Render System");
        if (!rs) throw std::runtime_error("the null render system plug-in was not found in " ZORV_BENCH_PLUGIN_DIR);
        mRoot->setRenderSystem(rs);
        mRoot->initialise(true, "bench");
        sm = mRoot->createSceneManager("DefaultSceneManager", "bench");
        camera = sm->createCamera("camera");
        sm->getRootSceneNode()->createChildSceneNode(Vector3(0, 0, 50))->attachObject(camera);
        camera->lookAt(Vector3::ZERO);

        NameValuePairList params{{"quota", "100000"}};
        ps = static_cast<ParticleSystem*>(sm->createMovableObject("bench", ParticleSystemFactory::FACTORY_TYPE_NAME, &params));
        ps->setDefaultDimensions(0.5f, 0.5f);
        sm->getRootSceneNode()->attachObject(ps);
        ParticleEmitter* e = ps->addEmitter("box");
        e->setParameter("width", "20");
        e->setParameter("height", "20");
        e->setParameter("depth", "20");
        e->setAngle(Degree(30));
        e->setParticleVelocity(0.5f, 1.0f);
        e->setTimeToLive(1e9f);
        e->setEmissionRate(1e6f);
        ps->addAffector("force")->setParameter("acceleration", "0 -0.5 0");
        ps->addAffector("colour_fade")->setParameter("rate", "-0.01 -0.02 -0.03 -0.01");
        // 65,535 at most per step: two steps fill the pool, then emission stops.
        while (ps->getNumParticles() < kParticles) ps->_update(0.1f);
        ps->setEmitting(false);
        if (!ps->getRenderer()) throw std::runtime_error("no billboard renderer");
    }
    ~ParticleScene() {
        mRoot->destroySceneManager(sm);
        mRoot->shutdown();
    }

    SceneManager* sm = nullptr;
    Camera* camera = nullptr;
    ParticleSystem* ps = nullptr;

private:
    LogManager mLogs;
    std::unique_ptr<Root> mRoot;
};

void BM_ParticleSystemFrame(benchmark::State& state) {
    std::unique_ptr<ParticleScene> made;
    try {
        made = std::make_unique<ParticleScene>();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    ParticleScene& scene = *made;
    RenderQueue* queue = scene.sm->getRenderQueue();
    for (auto _ : state) {
        scene.ps->_update(kStep);
        scene.ps->_notifyCurrentCamera(scene.camera);
        scene.ps->_updateRenderQueue(queue);
        queue->clear();
    }
    if (scene.ps->getNumParticles() != kParticles) state.SkipWithError("particles died");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_ParticleSystemFrame)->Unit(benchmark::kMillisecond);

// The same frame as flat arrays: time to live, force, colour fade with clamping, motion, bounds
// with the half size, and four vertices of position, packed colour and texture coordinates.
void BM_ParticleSoABaseline(benchmark::State& state) {
    const size_t n = kParticles;
    std::vector<float> px(n), py(n), pz(n), vx(n), vy(n), vz(n), cr(n, 1), cg(n, 1), cb(n, 1), ca(n, 1), ttl(n, 1e9f);
    for (size_t i = 0; i < n; ++i) {
        px[i] = float(i % 97) * 0.2f - 10;
        py[i] = float(i % 89) * 0.2f - 10;
        pz[i] = float(i % 83) * 0.2f - 10;
        vx[i] = 0.1f;
        vy[i] = 0.7f;
        vz[i] = -0.2f;
    }
    struct Vertex {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    std::vector<Vertex> vertices(n * 4);
    const float ax = 0, ay = -0.5f, az = 0;
    const float fr = -0.01f, fg = -0.02f, fb = -0.03f, fa = -0.01f;
    const float half = 0.25f;
    // Camera right and up scaled by the half size, as the billboard set uses them.
    const float rx = half, ry = 0, rz = 0, ux = 0, uy = half, uz = 0;
    auto clamp01 = [](float c) { return c < 0 ? 0.0f : (c > 1 ? 1.0f : c); };
    auto pack = [](float c) { return uint32_t(c * 255.0f + 0.5f); };
    for (auto _ : state) {
        const float dt = kStep;
        float minX = INFINITY, minY = INFINITY, minZ = INFINITY, maxX = -INFINITY, maxY = -INFINITY, maxZ = -INFINITY;
        for (size_t i = 0; i < n; ++i) {
            ttl[i] -= dt;
            vx[i] += ax * dt;
            vy[i] += ay * dt;
            vz[i] += az * dt;
            cr[i] = clamp01(cr[i] + fr * dt);
            cg[i] = clamp01(cg[i] + fg * dt);
            cb[i] = clamp01(cb[i] + fb * dt);
            ca[i] = clamp01(ca[i] + fa * dt);
            px[i] += vx[i] * dt;
            py[i] += vy[i] * dt;
            pz[i] += vz[i] * dt;
            minX = std::min(minX, px[i] - half);
            minY = std::min(minY, py[i] - half);
            minZ = std::min(minZ, pz[i] - half);
            maxX = std::max(maxX, px[i] + half);
            maxY = std::max(maxY, py[i] + half);
            maxZ = std::max(maxZ, pz[i] + half);
        }
        for (size_t i = 0; i < n; ++i) {
            const uint32_t colour = pack(cr[i]) | pack(cg[i]) << 8 | pack(cb[i]) << 16 | pack(ca[i]) << 24;
            Vertex* v = &vertices[i * 4];
            v[0] = {px[i] - rx + ux, py[i] - ry + uy, pz[i] - rz + uz, colour, 0, 0};
            v[1] = {px[i] + rx + ux, py[i] + ry + uy, pz[i] + rz + uz, colour, 1, 0};
            v[2] = {px[i] - rx - ux, py[i] - ry - uy, pz[i] - rz - uz, colour, 0, 1};
            v[3] = {px[i] + rx - ux, py[i] + ry - uy, pz[i] + rz - uz, colour, 1, 1};
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(minX + minY + minZ + maxX + maxY + maxZ);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}
BENCHMARK(BM_ParticleSoABaseline)->Unit(benchmark::kMillisecond);

} // namespace
