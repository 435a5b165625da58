/*
 * Brings up one Root with its GL render system for the whole test process and supplies the
 * drawing, read-back and comparison helpers. A googletest environment, registered during static
 * initialisation, fills the shared set-up before the first test; if no usable context results, it
 * stores a skip reason that the fixture acts on. For a test that runs, the fixture resets the
 * render state, opens a frame and clears; the test then draws with Mesh or TexturedQuad and
 * compares pixels from the back buffer. Drawing and reading go through gl(), so they need a set-up
 * that succeeded.
 */
#include "GLTestEnvironment.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include "ZorvTestPaths.h"

namespace ZorvGLTest {

using namespace Zorv;

namespace {

// Stays allocated after a failed start, when rs, window or viewport may still be null; a non-empty
// gSkipReason is what tells tests not to use it.
GLSetup* gSetup = nullptr;
// Why the GL tests cannot run on this machine; empty when they can.
std::string gSkipReason;

void skipAll(const std::string& reason) {
    gSkipReason = "GL tests skipped: " + reason;
    std::fprintf(stderr, "%s\n", gSkipReason.c_str());
}

// Keeps every library loaded so far (the plug-in, the EGL and GL drivers) mapped until the
// process exits, so that LeakSanitizer's report names their frames: the driver's own
// leftovers can then be suppressed by library while leaks in engine code still show.
void pinLoadedLibraries() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) -> int {
            // RTLD_NOLOAD maps nothing new: it reaches the copy already loaded, and RTLD_NODELETE
            // marks that copy to stay through later dlclose calls. An entry with an empty name,
            // such as the main program's, has no path to reopen and is passed over.
            if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

class GLEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Headless whatever the machine has (no X server is needed and none is used), unless
        // the run asks for real X11 windows (ctest runs the drawing tests that way under Xvfb).
        const char* x11 = std::getenv("ZORV_GL_TEST_X11");
        const bool useX11 = x11 && std::string(x11) == "1";
        if (!useX11) unsetenv("DISPLAY");
        // Mesa's shader cache writes from a thread of its own; LeakSanitizer's exit-time scan
        // crashes on it now and then, and tests have no business filling the user's cache.
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        // Allocated before anything below can fail, so that TearDown can still delete the files
        // and release whatever was built when SetUp returns early.
        gSetup = new GLSetup();
        GLSetup& s = *gSetup;
        s.logs.reset(new LogManager());
        s.logs->createLog("ZorvGLTests.log", true, false, true)->addListener(&s.log);
        // ctest runs the tests as parallel processes: each writes files of its own, so that
        // none reads another's half-written plug-in list.
        const std::string suffix = "_" + std::to_string(getpid()) + ".cfg";
        const std::string pluginFile = std::string(ZORV_TEST_BINARY_DIR) + "/gl_plugins" + suffix;
        // The temporary stream closes at the end of this statement, so the list is complete on
        // disk before Root is given its path.
        std::ofstream(pluginFile) << "PluginFolder=" << ZORV_TEST_PLUGIN_DIR << "\nPlugin=RenderSystem_GL\n";
        s.pluginFile = pluginFile;
        s.configFile = std::string(ZORV_TEST_BINARY_DIR) + "/gl_test_zorv" + suffix;
        std::remove(s.configFile.c_str());
        // A machine without EGL or a GL driver cannot run these tests: skip them all and say
        // why, rather than fail as if the engine were broken.
        try {
            s.root.reset(new Root(pluginFile, s.configFile, "ZorvGLTests.log"));
            s.rs = s.root->getRenderSystemByName("GL Render System");
            if (!s.rs) return skipAll("the GL render system plug-in registered no render system");
            s.root->setRenderSystem(s.rs);
            s.rs->setConfigOption("Headless", useX11 ? "No" : "Yes");
            // Must agree with kWidth and kHeight, from which readWindow sizes its buffer. The
            // options are set before initialise because that call creates the window.
            s.rs->setConfigOption("Video Mode", "64 x 64");
            s.rs->setConfigOption("VSync", "No");
            s.window = s.root->initialise(true, "GL test window");
        } catch (const std::exception& e) {
            return skipAll(std::string("no usable GL context (EGL or driver missing?): ") + e.what());
        }
        if (!s.window) return skipAll("the GL render system created no window");
        s.viewport = s.window->addViewport(nullptr);
        pinLoadedLibraries();
    }
    void TearDown() override {
        if (gSetup) {
            std::remove(gSetup->pluginFile.c_str());
            std::remove(gSetup->configFile.c_str());
        }
        // Members are destroyed in reverse order of declaration: Root goes first, while the log
        // listener and the LogManager are still alive to take its last messages.
        delete gSetup;
        gSetup = nullptr;
    }
};

// googletest takes ownership of the environment and runs its SetUp before the tests and its
// TearDown after them, so nothing here deletes it.
const ::testing::Environment* const gEnv = ::testing::AddGlobalTestEnvironment(new GLEnvironment());

} // namespace

GLSetup& gl() { return *gSetup; }

// PF_A8B8G8R8 has red in the lowest bits, so on a little-endian machine a pixel's bytes lie in the
// order r, g, b, a that readPixel relies on. Reading the back buffer needs no swap first.
std::vector<uint8_t> readWindow() {
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    PixelBox box(kWidth, kHeight, 1, PF_A8B8G8R8, pixels.data());
    gl().window->copyContentsToMemory(box, RenderTarget::FRAME_BUFFER_BACK);
    return pixels;
}

// Copies the whole window for one pixel, so readWindow is cheaper for checking many. x and y must
// be below 64, as nothing checks them; (8, 56) starts at byte (56 * 64 + 8) * 4 = 14368.
Pixel readPixel(unsigned int x, unsigned int y) {
    const std::vector<uint8_t> pixels = readWindow();
    const uint8_t* p = pixels.data() + (size_t(y) * kWidth + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

::testing::AssertionResult colourNear(const Pixel& actual, const ColourValue& expected, int tolerance) {
    // Rounded rather than cut: 0.25 * 255 = 63.75 becomes 64, which with a tolerance of 2 accepts
    // 62 to 66. Alpha takes no part in the comparison.
    const int e[3] = {int(std::lround(expected.r * 255)), int(std::lround(expected.g * 255)),
                      int(std::lround(expected.b * 255))};
    const int a[3] = {actual.r, actual.g, actual.b};
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - e[i]) > tolerance)
            return ::testing::AssertionFailure()
                   << "got (" << actual.r << ", " << actual.g << ", " << actual.b << ") expected (" << e[0] << ", "
                   << e[1] << ", " << e[2] << ") within " << tolerance;
    return ::testing::AssertionSuccess();
}

// Interleaves the chosen attributes in one buffer while offset grows into the stride: 12 bytes for
// the position, 12 for a normal, 4 for a colour, so 16 by default and 28 with normals added.
Mesh::Mesh(const std::vector<Vertex>& vertices, bool withNormals, bool withColours,
           RenderOperation::OperationType type) {
    mVertexData = new VertexData();
    VertexDeclaration* decl = mVertexData->vertexDeclaration;
    size_t offset = 0;
    decl->addElement(0, offset, VET_FLOAT3, SEM_POSITION);
    offset += 12;
    if (withNormals) {
        decl->addElement(0, offset, VET_FLOAT3, SEM_NORMAL);
        offset += 12;
    }
    const VertexElement* colourElem = nullptr;
    if (withColours) {
        colourElem = &decl->addElement(0, offset, VET_COLOUR, SEM_DIFFUSE);
        offset += 4;
    }
    const size_t stride = offset;
    std::vector<uint8_t> data(stride * vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        uint8_t* v = data.data() + i * stride;
        const float pos[3] = {vertices[i].x, vertices[i].y, vertices[i].z};
        std::memcpy(v, pos, 12);
        if (withNormals) {
            const float n[3] = {vertices[i].nx, vertices[i].ny, vertices[i].nz};
            std::memcpy(v + 12, n, 12);
        }
        if (colourElem) {
            const uint32_t packed = VertexElement::convertColourValue(vertices[i].colour, colourElem->getType());
            std::memcpy(v + colourElem->getOffset(), &packed, 4);
        }
    }
    HardwareVertexBufferSharedPtr vb = HardwareBufferManager::getSingleton().createVertexBuffer(
        stride, vertices.size(), HardwareBuffer::USAGE_STATIC_WRITE_ONLY);
    vb->writeData(0, data.size(), data.data());
    mVertexData->vertexBufferBinding->setBinding(0, vb);
    mVertexData->vertexCount = vertices.size();
    mOp.vertexData = mVertexData;
    mOp.operationType = type;
    mOp.useIndexes = false;
}

Mesh::~Mesh() {
    delete mIndexData;
    delete mVertexData;
}

void Mesh::setIndices(const std::vector<uint32_t>& indices, HardwareIndexBuffer::IndexType type) {
    delete mIndexData;
    mIndexData = new IndexData();
    mIndexData->indexBuffer =
        HardwareBufferManager::getSingleton().createIndexBuffer(type, indices.size(), HardwareBuffer::USAGE_STATIC);
    if (type == HardwareIndexBuffer::INDEX_16BIT) {
        // The conversion keeps the low 16 bits, so 65536 would turn into 0: callers must keep
        // indices below that for this type.
        std::vector<uint16_t> narrow(indices.begin(), indices.end());
        mIndexData->indexBuffer->writeData(0, narrow.size() * 2, narrow.data());
    } else {
        mIndexData->indexBuffer->writeData(0, indices.size() * 4, indices.data());
    }
    mIndexData->indexCount = indices.size();
    mOp.indexData = mIndexData;
    mOp.useIndexes = true;
}

// The winding is anticlockwise when x0 < x1 and y0 < y1. Reversing one of the two pairs makes the
// triangles clockwise, and the culling mode set in GLTest::SetUp then drops them.
std::vector<Mesh::Vertex> quad(float x0, float y0, float x1, float y1, float z, const ColourValue& c) {
    return {{x0, y0, z, c}, {x1, y0, z, c}, {x1, y1, z, c}, {x0, y0, z, c}, {x1, y1, z, c}, {x0, y1, z, c}};
}

std::vector<Mesh::Vertex> triangle(float z, const ColourValue& c, bool clockwise) {
    std::vector<Mesh::Vertex> v = {{-0.5f, -0.5f, z, c}, {0.5f, -0.5f, z, c}, {0.0f, 0.5f, z, c}};
    if (clockwise) std::swap(v[1], v[2]);
    return v;
}

TexturedQuad::TexturedQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                           Options options) {
    VertexDeclaration* decl = mData.vertexDeclaration;
    size_t offset = 0;
    decl->addElement(0, offset, VET_FLOAT3, SEM_POSITION);
    offset += 12;
    decl->addElement(0, offset, VET_FLOAT3, SEM_NORMAL);
    offset += 12;
    decl->addElement(0, offset, VET_FLOAT2, SEM_TEXTURE_COORDINATES, 0);
    offset += 8;
    if (options.secondSet) {
        decl->addElement(0, offset, VET_FLOAT2, SEM_TEXTURE_COORDINATES, 1);
        offset += 8;
    }
    // Carries the bits of the packed colour, not a number, so that one float vector can hold
    // complete vertices; it must be copied as it is, without arithmetic.
    float packed = 0;
    if (options.diffuse) {
        const VertexElement& e = decl->addElement(0, offset, VET_COLOUR, SEM_DIFFUSE);
        const uint32_t word = VertexElement::convertColourValue(*options.diffuse, e.getType());
        std::memcpy(&packed, &word, 4);
        offset += 4;
    }
    // Top left, bottom left, bottom right; top left, bottom right, top right (anticlockwise).
    const float corners[6][4] = {{x0, y1, u0, v0}, {x0, y0, u0, v1}, {x1, y0, u1, v1},
                                 {x0, y1, u0, v0}, {x1, y0, u1, v1}, {x1, y1, u1, v0}};
    std::vector<float> v;
    for (const auto& c : corners) {
        v.insert(v.end(), {c[0], c[1], 0.0f, 0.0f, 0.0f, 1.0f, c[2], c[3]});
        // Values are appended in the order the elements were declared. Mirroring keeps the range:
        // with u from 0 to 2, a corner at 2 gets 0 in set 1.
        if (options.secondSet) v.insert(v.end(), {u0 + u1 - c[2], c[3]});
        if (options.diffuse) v.push_back(packed);
    }
    upload(v, offset);
}

TexturedQuad::TexturedQuad(float dx, float dy, float dz) {
    mData.vertexDeclaration->addElement(0, 0, VET_FLOAT3, SEM_POSITION);
    mData.vertexDeclaration->addElement(0, 12, VET_FLOAT3, SEM_TEXTURE_COORDINATES, 0);
    const float corners[6][2] = {{-1, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    std::vector<float> v;
    for (const auto& c : corners) v.insert(v.end(), {c[0], c[1], 0.0f, dx, dy, dz});
    upload(v, 24);
}

// v must hold exactly six vertices of stride bytes; the plain layout has 48 floats, which is 192
// bytes or 6 * 32.
void TexturedQuad::upload(const std::vector<float>& v, size_t stride) {
    HardwareVertexBufferSharedPtr vb =
        HardwareBufferManager::getSingleton().createVertexBuffer(stride, 6, HardwareBuffer::USAGE_STATIC_WRITE_ONLY);
    vb->writeData(0, v.size() * 4, v.data());
    mData.vertexBufferBinding->setBinding(0, vb);
    mData.vertexCount = 6;
}

void TexturedQuad::draw() {
    RenderOperation op;
    op.vertexData = &mData;
    op.operationType = RenderOperation::OP_TRIANGLE_LIST;
    op.useIndexes = false;
    gl().rs->_render(op);
}

void GLTest::SetUp() {
    // GTEST_SKIP returns from this function, but googletest still calls TearDown, which is why
    // that tests the same string before ending a frame.
    if (!gSkipReason.empty()) GTEST_SKIP() << gSkipReason;
    RenderSystem* rs = gl().rs;
    gl().viewport->setDimensions(0, 0, 1, 1);
    rs->_setViewport(gl().viewport);
    rs->_beginFrame();
    // With identity matrices, vertex positions are device coordinates: x = 0.25 lands at pixel
    // (0.25 + 1) / 2 * 64 = 40.
    rs->_setWorldMatrix(Matrix4::IDENTITY);
    rs->_setViewMatrix(Matrix4::IDENTITY);
    rs->_setProjectionMatrix(Matrix4::IDENTITY);
    rs->setLightingEnabled(false);
    rs->setShadingType(SO_GOURAUD);
    rs->_setSceneBlending(SBF_ONE, SBF_ZERO);
    rs->_setAlphaRejectSettings(CMPF_ALWAYS_PASS, 0, false);
    // LESS_EQUAL lets a test draw again at the same depth and see the later colour without
    // clearing in between.
    rs->_setDepthBufferParams(true, true, CMPF_LESS_EQUAL);
    rs->_setColourBufferWriteEnabled(true, true, true, true);
    rs->_setDepthBias(0, 0);
    rs->_setCullingMode(CULL_CLOCKWISE);
    rs->setInvertVertexWinding(false);
    rs->_setPolygonMode(PM_SOLID);
    rs->setStencilCheckEnabled(false);
    rs->setStencilBufferParams();
    rs->setScissorTest(false);
    rs->_setFog(FOG_NONE);
    rs->resetClipPlanes();
    rs->setCurrentPassIterationCount(1);
    // Comes last because a GL clear obeys the scissor and the write masks, which an earlier test
    // may have changed.
    clear();
}

void GLTest::TearDown() {
    if (gSkipReason.empty()) gl().rs->_endFrame();
}

void GLTest::clear(const ColourValue& colour) {
    gl().rs->clearFrameBuffer(FBT_COLOUR | FBT_DEPTH | FBT_STENCIL, colour, 1.0f, 0);
}

} // namespace ZorvGLTest
