// What a compositor chain of greyscale then blur (media/zorv.compositor) adds to a frame on GL
// at 800x600, against the same work done with raw GL: the greyscale, blur-across and blur-down
// quads with the same GLSL sources, each from one 800x600 texture into another (the chain's
// scene render only moves from the window into a texture). Every iteration ends with glFinish.
//
// The figure is (BM_FrameGreyscaleBlur - BM_FramePlain) / BM_RawGreyscaleBlurPasses, per frame
// (target: at most 1.2). On a shared machine compare medians of repetitions:
//   bench_compositor --benchmark_repetitions=5
// The raw benchmark runs last and puts back the GL state it changes behind the engine's state
// tracker (random interleaving of the three has hung on llvmpipe: not recommended).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <fstream>
#include <limits.h>
#include <memory>
#include <sstream>
#include <unistd.h>

#include "Zorv.h"

namespace {

constexpr unsigned int kWidth = 800;
constexpr unsigned int kHeight = 600;

Zorv::String folderOfExecutable() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return ".";
    Zorv::String path(buf, static_cast<size_t>(n));
    return path.substr(0, path.find_last_of('/'));
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Frame {
    std::unique_ptr<Zorv::LogManager> logs;
    std::unique_ptr<Zorv::Root> root;
    Zorv::RenderWindow* window = nullptr;
    Zorv::Viewport* viewport = nullptr;

    Frame() {
        logs.reset(new Zorv::LogManager());
        logs->createLog("bench_compositor.log", true, false, true);
        const std::string pluginFile = folderOfExecutable() + "/bench_compositor_plugins.cfg";
        std::ofstream(pluginFile) << "PluginFolder=" << ZORV_BENCH_PLUGIN_DIR << "\nPlugin=RenderSystem_GL\n";
        root.reset(new Zorv::Root(pluginFile, "", "bench_compositor.log"));
        Zorv::RenderSystem* rs = root->getRenderSystemByName("GL Render System");
        if (!rs) throw std::runtime_error("the GL render system plug-in did not load");
        root->setRenderSystem(rs);
        rs->setConfigOption("Headless", "Yes");
        rs->setConfigOption("Video Mode", "800 x 600");
        window = root->initialise(true, "bench");
        Zorv::ResourceGroupManager& rgm = Zorv::ResourceGroupManager::getSingleton();
        rgm.addResourceLocation(ZORV_BENCH_MEDIA_DIR, "FileSystem", "General");
        rgm.initialiseAllResourceGroups();

        Zorv::SceneManager* sm = root->createSceneManager("DefaultSceneManager", "bench");
        sm->setAmbientLight(Zorv::ColourValue(0.5f, 0.5f, 0.5f));
        Zorv::Camera* camera = sm->createCamera("camera");
        camera->setPosition(0, 2, 8);
        camera->lookAt(Zorv::Vector3::ZERO);
        camera->setNearClipDistance(0.5f);
        camera->setAspectRatio(Zorv::Real(kWidth) / kHeight);
        sm->getRootSceneNode()->attachObject(sm->createEntity("sphere", "sphere.mesh"));
        viewport = window->addViewport(camera);
        viewport->setBackgroundColour(Zorv::ColourValue(0.1f, 0.2f, 0.4f));
        if (viewport->getActualWidth() != int(kWidth) || viewport->getActualHeight() != int(kHeight))
            throw std::runtime_error("the window is not 800x600");
    }
    void render() {
        window->update(false);
        glFinish();
    }
};

Frame& frame() {
    static Frame f;
    return f;
}

void setChain(bool on) {
    Zorv::Viewport* vp = frame().viewport; // first: it starts the engine
    Zorv::CompositorManager& cm = Zorv::CompositorManager::getSingleton();
    if (!on) {
        cm.removeCompositorChain(vp);
        return;
    }
    if (cm.hasCompositorChain(vp)) return;
    for (const char* name : {"Zorv/Greyscale", "Zorv/Blur"}) {
        Zorv::CompositorInstance* i = cm.addCompositor(vp, name);
        if (!i) throw std::runtime_error(std::string("no compositor ") + name);
        i->setEnabled(true);
    }
}

void BM_FramePlain(benchmark::State& state) {
    setChain(false);
    frame().render();
    for (auto _ : state) frame().render();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FramePlain)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FrameGreyscaleBlur(benchmark::State& state) {
    setChain(true);
    frame().render(); // compiles the chain
    for (auto _ : state) frame().render();
    state.SetItemsProcessed(state.iterations());
    setChain(false);
}
BENCHMARK(BM_FrameGreyscaleBlur)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The chain's added work in raw GL.
struct RawPasses {
    GLuint textures[4] = {};
    GLuint framebuffers[4] = {};
    GLuint greyscale = 0, blur = 0, quad = 0;
    GLint blurDirection = -1;

    static GLuint compile(GLenum type, const std::string& source) {
        GLuint s = glCreateShader(type);
        const char* text = source.c_str();
        glShaderSource(s, 1, &text, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) throw std::runtime_error("a benchmark shader did not compile");
        return s;
    }
    static GLuint link(const std::string& vs, const std::string& fs) {
        GLuint p = glCreateProgram();
        glAttachShader(p, compile(GL_VERTEX_SHADER, vs));
        glAttachShader(p, compile(GL_FRAGMENT_SHADER, fs));
        glBindAttribLocation(p, 0, "position");
        glBindAttribLocation(p, 1, "uv0");
        glLinkProgram(p);
        GLint ok = 0;
        glGetProgramiv(p, GL_LINK_STATUS, &ok);
        if (!ok) throw std::runtime_error("a benchmark program did not link");
        glUseProgram(p);
        const GLfloat identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        glUniformMatrix4fv(glGetUniformLocation(p, "worldViewProj"), 1, GL_FALSE, identity);
        return p;
    }

    RawPasses() {
        const std::string media = ZORV_BENCH_MEDIA_DIR;
        const std::string vs = readFile(media + "/zorv_quad.vert");
        greyscale = link(vs, readFile(media + "/zorv_greyscale.frag"));
        glUniform1i(glGetUniformLocation(greyscale, "sceneMap"), 0);
        blur = link(vs, readFile(media + "/zorv_blur.frag"));
        glUniform1i(glGetUniformLocation(blur, "sourceMap"), 0);
        glUniform4f(glGetUniformLocation(blur, "texelSize"), 1.0f / kWidth, 1.0f / kHeight, kWidth, kHeight);
        blurDirection = glGetUniformLocation(blur, "direction");

        glGenTextures(4, textures);
        glGenFramebuffers(4, framebuffers);
        for (int i = 0; i < 4; ++i) {
            glBindTexture(GL_TEXTURE_2D, textures[i]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[i], 0);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
                throw std::runtime_error("a benchmark framebuffer is incomplete");
        }
        // Position (x, y, z) and texture coordinates of a strip over the whole target.
        const GLfloat vertices[] = {-1, 1, -1, 0, 0, -1, -1, -1, 0, 1, 1, 1, -1, 1, 0, 1, -1, -1, 1, 1};
        glGenBuffers(1, &quad);
        glBindBuffer(GL_ARRAY_BUFFER, quad);
        glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
    }

    void pass(GLuint program, GLuint source, GLuint target) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[target]);
        glViewport(0, 0, kWidth, kHeight);
        glUseProgram(program);
        glBindTexture(GL_TEXTURE_2D, textures[source]);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

    // The plain frame clears and draws the scene as well: only the three quads are added work.
    void run() {
        pass(greyscale, 0, 1);
        glUseProgram(blur);
        glUniform2f(blurDirection, 1, 0);
        pass(blur, 1, 2);
        glUniform2f(blurDirection, 0, 1);
        pass(blur, 2, 3);
        glFinish();
    }
};

/// The GL state the raw passes change, saved and put back so that the engine's tracker stays true.
struct GLStateSnapshot {
    GLint program = 0, drawFramebuffer = 0, readFramebuffer = 0, activeTexture = 0, texture0 = 0, sampler0 = 0,
          vao = 0, arrayBuffer = 0, viewport[4] = {};
    GLboolean depthTest = GL_FALSE, blend = GL_FALSE, cull = GL_FALSE, depthMask = GL_TRUE;
    GLfloat clearColour[4] = {};

    void save() {
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture0);
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler0);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        glGetIntegerv(GL_VIEWPORT, viewport);
        depthTest = glIsEnabled(GL_DEPTH_TEST);
        blend = glIsEnabled(GL_BLEND);
        cull = glIsEnabled(GL_CULL_FACE);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    }
    void restore() const {
        glUseProgram(GLuint(program));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFramebuffer));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, GLuint(texture0));
        glBindSampler(0, GLuint(sampler0));
        glActiveTexture(GLenum(activeTexture));
        glBindVertexArray(GLuint(vao));
        glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        (depthTest ? glEnable : glDisable)(GL_DEPTH_TEST);
        (blend ? glEnable : glDisable)(GL_BLEND);
        (cull ? glEnable : glDisable)(GL_CULL_FACE);
        glDepthMask(depthMask);
        glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    }
};

void BM_RawGreyscaleBlurPasses(benchmark::State& state) {
    frame().render(); // the engine's context is current, its state as a frame leaves it
    GLStateSnapshot engineState;
    engineState.save();
    static std::unique_ptr<RawPasses> raw;
    static GLuint vao = 0;
    if (!raw) {
        raw.reset(new RawPasses());
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, raw->quad);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(GLfloat), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(GLfloat),
                              reinterpret_cast<const void*>(3 * sizeof(GLfloat)));
        glBindFramebuffer(GL_FRAMEBUFFER, raw->framebuffers[0]);
        glClearColor(0.1f, 0.2f, 0.4f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // What the engine's quads run with: no depth test, no blending, no culling.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glBindVertexArray(vao);
    glActiveTexture(GL_TEXTURE0);
    // The textures' own nearest sampling, as the quad materials ask ("filtering none").
    glBindSampler(0, 0);
    raw->run();
    // The baseline must do the work: the cleared scene, greyscaled and blurred, is in the last texture.
    GLubyte pixel[4] = {};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, raw->framebuffers[3]);
    glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    const int grey = int((0.299f * 0.1f + 0.587f * 0.2f + 0.114f * 0.4f) * 255 + 0.5f);
    if (std::abs(pixel[0] - grey) > 2 || std::abs(pixel[1] - grey) > 2 || std::abs(pixel[2] - grey) > 2) {
        state.SkipWithError("the raw passes did not produce the greyscale scene");
        engineState.restore();
        return;
    }
    for (auto _ : state) raw->run();
    state.SetItemsProcessed(state.iterations());
    engineState.restore();
}
BENCHMARK(BM_RawGreyscaleBlurPasses)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
