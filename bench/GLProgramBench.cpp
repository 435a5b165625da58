// Binding a GLSL program's parameters for 10,000 draws through
// RenderSystem::bindGpuProgramParameters, against raw glUniform* calls that send the same values
// to the same program object. Each draw has its own world-view-projection matrix (written into
// the parameters on the engine side, read from the same table on the raw side); both sides end
// with glFinish. The ratio engine / raw is the figure (target: at most 1.3).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstring>
#include <fstream>
#include <limits.h>
#include <memory>
#include <unistd.h>
#include <vector>

#include "Zorv.h"
#include "ZorvGpuProgramManager.h"
#include "ZorvHighLevelGpuProgramManager.h"

namespace {

constexpr int kDraws = 10000;

// Gives the folder of the running binary, so the plug-in list is written beside it whatever the
// working directory is. For /opt/b/bench it returns /opt/b. If the link can't be read it returns
// ".", which makes the path relative to the working directory.
Zorv::String folderOfExecutable() {
    char buf[PATH_MAX];
    // readlink adds no terminating null, so the string below is built from the returned length n
    // rather than from buf alone.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return ".";
    Zorv::String path(buf, static_cast<size_t>(n));
    return path.substr(0, path.find_last_of('/'));
}

// Owns the engine and both sides' inputs. Members are destroyed in reverse order, so the
// declaration order matters: the programs and parameters are released before root, and root before
// logs.
struct Scene {
    std::unique_ptr<Zorv::LogManager> logs;
    std::unique_ptr<Zorv::Root> root;
    Zorv::RenderSystem* rs = nullptr;
    Zorv::HighLevelGpuProgramPtr vs, fs;
    Zorv::GpuProgramParametersSharedPtr vsParams, fsParams;
    std::vector<Zorv::Matrix4> wvps;
    GLuint program = 0;
    GLint wvpLoc = -1, worldLoc = -1, eyeLoc = -1, lightLoc = -1, tintLoc = -1, scaleLoc = -1;
    size_t wvpIndex = 0;

    Scene() {
        logs.reset(new Zorv::LogManager());
        logs->createLog("bench_gl_programs.log", true, false, true);
        const std::string pluginFile = folderOfExecutable() + "/bench_gl_programs_plugins.cfg";
        // The stream is a temporary, destroyed at the end of this statement. The file is therefore
        // flushed and closed before Root is given its path on the next line.
        std::ofstream(pluginFile) << "PluginFolder=" << ZORV_BENCH_PLUGIN_DIR << "\nPlugin=RenderSystem_GL\n";
        root.reset(new Zorv::Root(pluginFile, "", "bench_gl_programs.log"));
        rs = root->getRenderSystemByName("GL Render System");
        if (!rs) throw std::runtime_error("the GL render system plug-in did not load");
        root->setRenderSystem(rs);
        // Both options are set before initialise, so they are already in place when it runs.
        rs->setConfigOption("Headless", "Yes");
        rs->setConfigOption("Video Mode", "64 x 64");
        root->initialise(true, "bench");

        Zorv::HighLevelGpuProgramManager& hl = Zorv::HighLevelGpuProgramManager::getSingleton();
        vs = hl.createProgram("bench vs", "General", "glsl", Zorv::GPT_VERTEX_PROGRAM);
        // Every uniform in the two shaders contributes to an output. GL may drop a uniform that
        // has no effect, and its location would then be -1.
        vs->setSource("#version 120\nattribute vec4 position;\nuniform mat4 wvp;\nuniform mat4 world;\n"
                      "uniform vec4 eye;\nuniform vec4 lightPos;\nvarying float shade;\n"
                      "void main() { vec4 p = world * position; shade = dot(normalize(lightPos - p), eye);\n"
                      "gl_Position = wvp * position; }\n");
        fs = hl.createProgram("bench fs", "General", "glsl", Zorv::GPT_FRAGMENT_PROGRAM);
        fs->setSource("#version 120\nuniform vec4 tint;\nuniform float scale;\nvarying float shade;\n"
                      "void main() { gl_FragColor = tint * scale * shade; }\n");
        vs->load();
        fs->load();
        if (!vs->isSupported() || !fs->isSupported()) throw std::runtime_error("the benchmark shaders did not compile");
        vsParams = vs->createParameters();
        fsParams = fs->createParameters();
        // These five constants are set once and stay the same for all draws. Only wvp is rewritten
        // in the timed loop.
        vsParams->setNamedConstant("world", Zorv::Matrix4::IDENTITY);
        vsParams->setNamedConstant("eye", Zorv::Vector4(0, 0, 1, 1));
        vsParams->setNamedConstant("lightPos", Zorv::Vector4(5, 5, 5, 1));
        fsParams->setNamedConstant("tint", Zorv::ColourValue(1, 0.5f, 0.25f, 1));
        fsParams->setNamedConstant("scale", Zorv::Real(0.75f));
        // The position of wvp is looked up by name once, here, so the timed loop can write by
        // index without a name lookup per draw.
        wvpIndex = vsParams->getConstantDefinition("wvp").physicalIndex;
        // Translations in x run from 0 to 0.99 and repeat every 100 draws: draw 250 gets 0.5.
        // Neighbouring draws always differ, so no draw sends the same matrix as the one before it.
        for (int i = 0; i < kDraws; ++i) wvps.push_back(Zorv::Matrix4::getTrans(float(i % 100) * 0.01f, 0, 0));

        // Both stages and a set of parameters are bound before GL is asked for its current
        // program. That program object is then the one the raw benchmark uses, so both sides set
        // uniforms on the same linked program.
        rs->bindGpuProgram(vs.get());
        rs->bindGpuProgram(fs.get());
        rs->bindGpuProgramParameters(Zorv::GPT_VERTEX_PROGRAM, vsParams, Zorv::GPV_ALL);
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        program = static_cast<GLuint>(current);
        wvpLoc = glGetUniformLocation(program, "wvp");
        worldLoc = glGetUniformLocation(program, "world");
        eyeLoc = glGetUniformLocation(program, "eye");
        lightLoc = glGetUniformLocation(program, "lightPos");
        tintLoc = glGetUniformLocation(program, "tint");
        scaleLoc = glGetUniformLocation(program, "scale");
        // One uniform of each stage is tested. GL silently ignores glUniform calls at location -1,
        // so without this check the raw side could time calls that set nothing.
        if (wvpLoc < 0 || tintLoc < 0) throw std::runtime_error("the benchmark program has no uniforms");
    }
};

// The scene is built on the first call, inside whichever benchmark runs first, and then shared by
// both. If the constructor throws, the static stays unbuilt and the next call tries again.
Scene& scene() {
    static Scene s;
    return s;
}

// Per draw, as a scene manager does: the new matrix goes into the parameters, then both stages' parameters are bound.
void BM_BindGlslParameters(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        for (int i = 0; i < kDraws; ++i) {
            // Writes all 16 floats of the draw's matrix at the cached index. This has to come
            // before the vertex bind below, which is what passes the values on.
            s.vsParams->_writeRawConstant(s.wvpIndex, s.wvps[size_t(i)], 16);
            s.rs->bindGpuProgramParameters(Zorv::GPT_VERTEX_PROGRAM, s.vsParams, Zorv::GPV_ALL);
            s.rs->bindGpuProgramParameters(Zorv::GPT_FRAGMENT_PROGRAM, s.fsParams, Zorv::GPV_ALL);
        }
        // Waits until GL has finished the queued commands, so their cost falls inside this
        // iteration instead of leaking into the next.
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_BindGlslParameters)->Unit(benchmark::kMillisecond);

// The same values straight from memory with glUniform*, the program made current once.
void BM_BindGlslParametersRaw(benchmark::State& state) {
    Scene& s = scene();
    // glUniform* acts on the current program, so it is selected here, outside the timed loop.
    glUseProgram(s.program);
    const Zorv::FloatConstantList& v = s.vsParams->getFloatConstantList();
    const Zorv::FloatConstantList& f = s.fsParams->getFloatConstantList();
    const Zorv::GpuNamedConstants& vn = s.vsParams->getConstantDefinitions();
    const Zorv::GpuNamedConstants& fn = s.fsParams->getConstantDefinitions();
    // physicalIndex is an offset in floats into the parameters' own list, so these pointers read
    // the very values the engine side binds. They are taken before timing starts and rely on the
    // lists not being resized during the loop; at() throws if a name is absent.
    const float* world = v.data() + vn.map.at("world").physicalIndex;
    const float* eye = v.data() + vn.map.at("eye").physicalIndex;
    const float* light = v.data() + vn.map.at("lightPos").physicalIndex;
    const float* tint = f.data() + fn.map.at("tint").physicalIndex;
    const float* scale = f.data() + fn.map.at("scale").physicalIndex;
    for (auto _ : state) {
        for (int i = 0; i < kDraws; ++i) {
            // GL_TRUE tells GL that the 16 floats are stored row by row. With GL_FALSE the matrix
            // would arrive transposed, and the translation would end up in the wrong place.
            glUniformMatrix4fv(s.wvpLoc, 1, GL_TRUE, &s.wvps[size_t(i)].m[0][0]);
            glUniformMatrix4fv(s.worldLoc, 1, GL_TRUE, world);
            glUniform4fv(s.eyeLoc, 1, eye);
            glUniform4fv(s.lightLoc, 1, light);
            glUniform4fv(s.tintLoc, 1, tint);
            glUniform1fv(s.scaleLoc, 1, scale);
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_BindGlslParametersRaw)->Unit(benchmark::kMillisecond);

} // namespace
