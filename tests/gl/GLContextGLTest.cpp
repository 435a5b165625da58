// One owner of the GL state per context: reading a window back between draws does not move
// the drawing elsewhere, GL objects outliving their context never delete the names of a newer
// one, and X11 windows notice that they were closed.
#include "GLTestEnvironment.h"

#include <cstring>

#include "ZorvGLContext.h"
#include "ZorvMeshManager.h"
#include "ZorvTextureManager.h"
#include "ZorvRenderWindow.h"

#if defined(ZORV_GL_TEST_HAS_X11)
#include <X11/Xlib.h>
#endif

using namespace Zorv;
using namespace ZorvGLTest;

namespace {

const ColourValue kRed(1, 0, 0, 1);
const ColourValue kGreen(0, 1, 0, 1);

class GLContextTest : public GLTest {};

Pixel pixelOf(RenderWindow* window, unsigned int x, unsigned int y) {
    std::vector<uint8_t> pixels(size_t(window->getWidth()) * window->getHeight() * 4);
    PixelBox box(window->getWidth(), window->getHeight(), 1, PF_A8B8G8R8, pixels.data());
    window->copyContentsToMemory(box, RenderTarget::FRAME_BUFFER_BACK);
    const uint8_t* p = pixels.data() + (size_t(y) * window->getWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST_F(GLContextTest, ReadingAnotherWindowBackBetweenDrawsLeavesTheDrawingOnTheFirst) {
    RenderSystem* rs = gl().rs;
    NameValuePairList misc;
    misc["hidden"] = "true";
    RenderWindow* b = rs->_createRenderWindow("second window", 32, 32, false, &misc);
    Viewport* bView = b->addViewport(nullptr);
    rs->_setViewport(bView);
    rs->clearFrameBuffer(FBT_COLOUR | FBT_DEPTH, ColourValue(0, 0, 1, 1));

    // The first window's viewport, cleared red; then the second window read back; then a
    // clear meant for the first window again (its viewport is still the render system's).
    rs->_setViewport(gl().viewport);
    rs->_beginFrame();
    clear(kRed);
    EXPECT_TRUE(colourNear(pixelOf(b, 16, 16), ColourValue(0, 0, 1, 1)));
    clear(kGreen);
    ZorvGLTest::Mesh tri(triangle(0, kRed));
    tri.draw();
    EXPECT_TRUE(colourNear(readPixel(2, 2), kGreen)) << "the clear after the read-back went to the first window";
    EXPECT_TRUE(colourNear(readPixel(32, 37), kRed)) << "the draw after the read-back went to the first window";
    EXPECT_TRUE(colourNear(pixelOf(b, 16, 16), ColourValue(0, 0, 1, 1))) << "the second window was left alone";
    EXPECT_TRUE(colourNear(pixelOf(b, 1, 1), ColourValue(0, 0, 1, 1)));

    // Swapping the second window does not move the drawing either.
    b->swapBuffers(false);
    clear(kRed);
    EXPECT_TRUE(colourNear(readPixel(2, 2), kRed));
    EXPECT_TRUE(colourNear(pixelOf(b, 16, 16), ColourValue(0, 0, 1, 1)));
    rs->_endFrame();
    rs->destroyRenderWindow("second window");
}

bool onX11Window() {
    unsigned long id = 0;
    try {
        gl().window->getCustomAttribute("WINDOW", &id);
    } catch (const Exception&) {
    }
    return id != 0;
}

TEST_F(GLContextTest, BufferKeptAcrossShutdownDoesNotDeleteTheNextContextsBuffer) {
    // A new context on X11 means a new connection to the virtual server, which parallel test
    // runs on this machine may have replaced meanwhile (xvfb-run picks display numbers racily).
    if (onX11Window()) GTEST_SKIP() << "checked in the headless run";
    RenderSystem* rs = gl().rs;
    rs->_endFrame();
    const float oldData[4] = {1, 2, 3, 4};
    HardwareVertexBufferSharedPtr survivor = HardwareBufferManager::getSingleton().createVertexBuffer(
        16, 1, HardwareBuffer::USAGE_STATIC);
    survivor->writeData(0, 16, oldData);
    // So is a texture: it loses its GL object with the context and its manager.
    TexturePtr oldTexture = TextureManager::getSingleton().createManual(
        "zorv_survivor", "General", TEX_TYPE_2D, 4, 4, 0, PF_A8R8G8B8, TU_STATIC);

    // A new context, which may hand out the same buffer names again. Meshes hold vertex data
    // whose declarations the buffer manager owns, and the manager goes with the render system.
    MeshManager::getSingleton().removeAll();
    rs->shutdown();
    RenderWindow* window = nullptr;
    ASSERT_NO_THROW(window = rs->_initialise(true, "GL test window"));
    ASSERT_NE(window, nullptr);
    gl().window = window;
    gl().viewport = window->addViewport(nullptr);

    std::vector<HardwareVertexBufferSharedPtr> fresh;
    for (int i = 0; i < 8; ++i) {
        const float data[4] = {float(10 * i), float(10 * i + 1), float(10 * i + 2), float(10 * i + 3)};
        fresh.push_back(HardwareBufferManager::getSingleton().createVertexBuffer(16, 1, HardwareBuffer::USAGE_STATIC));
        fresh.back()->writeData(0, 16, data);
    }
    // The old buffer goes now: its name is dead with its context, whatever uses it today.
    survivor.reset();
    EXPECT_THROW(oldTexture->getBuffer(), InvalidParametersException);
    EXPECT_THROW(oldTexture->createInternalResources(), InvalidStateException) << "its manager is gone";
    oldTexture.reset();
    for (int i = 0; i < 8; ++i) {
        float back[4] = {};
        fresh[size_t(i)]->readData(0, 16, back);
        EXPECT_EQ(back[0], float(10 * i)) << "buffer " << i;
        EXPECT_EQ(back[3], float(10 * i + 3)) << "buffer " << i;
    }

    // And drawing on the new context works from its own buffers.
    GLTest::SetUp();
    ZorvGLTest::Mesh tri(triangle(0, kRed));
    tri.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 37), kRed));
}

#if defined(ZORV_GL_TEST_HAS_X11)
TEST_F(GLContextTest, X11WindowClosedByTheWindowManagerReportsClosed) {
    RenderSystem* rs = gl().rs;
    if (!onX11Window()) GTEST_SKIP() << "headless run: no X11 window to close";
    RenderWindow* w = rs->_createRenderWindow("closing window", 16, 16, false, nullptr);
    unsigned long id = 0;
    Display* dpy = nullptr;
    w->getCustomAttribute("WINDOW", &id);
    w->getCustomAttribute("DISPLAY", &dpy);
    ASSERT_NE(id, 0u);
    EXPECT_FALSE(w->isClosed());
    // What a window manager sends when the user closes the window.
    XEvent ev{};
    ev.type = ClientMessage;
    ev.xclient.window = id;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    XSendEvent(dpy, id, False, NoEventMask, &ev);
    XSync(dpy, False);
    EXPECT_TRUE(w->isClosed());
    EXPECT_FALSE(w->isActive());
    rs->destroyRenderWindow("closing window");
    // Drawing goes on in the test window.
    rs->_setViewport(gl().viewport);
    clear(kGreen);
    EXPECT_TRUE(colourNear(readPixel(5, 5), kGreen));
}
#endif

} // namespace

namespace {

GLuint compileShader(GLenum type, const char* text) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    EXPECT_TRUE(ok) << "shader did not compile";
    return s;
}

TEST_F(GLContextTest, ProgramInUseReadsEveryElementAsItsGenericAttribute) {
    // A program that shows one attribute as the colour: the tangent (slot 6), then the blend
    // weights (slot 1), elements the fixed-function pipeline has no array for.
    GLContext* context = nullptr;
    gl().window->getCustomAttribute("GLCONTEXT", &context);
    ASSERT_NE(context, nullptr);
    const GLuint vs = compileShader(GL_VERTEX_SHADER,
                                    "#version 120\n"
                                    "attribute vec3 position; attribute vec3 shown; varying vec3 c;\n"
                                    "void main() { c = shown; gl_Position = vec4(position, 1.0); }\n");
    const GLuint fs = compileShader(GL_FRAGMENT_SHADER,
                                    "#version 120\nvarying vec3 c; void main() { gl_FragColor = vec4(c, 1.0); }\n");
    auto link = [&](GLuint slot) {
        GLuint p = glCreateProgram();
        glAttachShader(p, vs);
        glAttachShader(p, fs);
        glBindAttribLocation(p, 0, "position");
        glBindAttribLocation(p, slot, "shown");
        glLinkProgram(p);
        GLint ok = 0;
        glGetProgramiv(p, GL_LINK_STATUS, &ok);
        EXPECT_TRUE(ok) << "program did not link";
        return p;
    };
    const GLuint showTangent = link(6), showWeights = link(1);

    VertexData data;
    data.vertexDeclaration->addElement(0, 0, VET_FLOAT3, SEM_POSITION);
    data.vertexDeclaration->addElement(0, 12, VET_FLOAT3, SEM_TANGENT);
    data.vertexDeclaration->addElement(0, 24, VET_FLOAT3, SEM_BLEND_WEIGHTS);
    const std::vector<ZorvGLTest::Mesh::Vertex> corners = quad(-1, -1, 1, 1, 0, kRed);
    std::vector<float> floats;
    for (const auto& v : corners) floats.insert(floats.end(), {v.x, v.y, v.z, 0.0f, 0.5f, 1.0f, 1.0f, 0.25f, 0.0f});
    HardwareVertexBufferSharedPtr vb = HardwareBufferManager::getSingleton().createVertexBuffer(
        36, corners.size(), HardwareBuffer::USAGE_STATIC_WRITE_ONLY);
    vb->writeData(0, floats.size() * 4, floats.data());
    data.vertexBufferBinding->setBinding(0, vb);
    data.vertexCount = corners.size();
    RenderOperation op;
    op.vertexData = &data;
    op.operationType = RenderOperation::OP_TRIANGLE_LIST;
    op.useIndexes = false;

    context->getState().useProgram(showTangent);
    gl().rs->_render(op);
    EXPECT_TRUE(colourNear(readPixel(32, 32), ColourValue(0.0f, 0.5f, 1.0f)));
    context->getState().useProgram(showWeights);
    gl().rs->_render(op);
    EXPECT_TRUE(colourNear(readPixel(32, 32), ColourValue(1.0f, 0.25f, 0.0f)));
    // Back to the fixed-function pipeline: the same data draws white (no colour element).
    context->getState().useProgram(0);
    gl().rs->_render(op);
    EXPECT_TRUE(colourNear(readPixel(32, 32), ColourValue::White));
    glDeleteProgram(showTangent);
    glDeleteProgram(showWeights);
    glDeleteShader(vs);
    glDeleteShader(fs);

    // An ARB vertex program reads both: the position array and the tangent's attribute.
    if (!epoxy_has_gl_extension("GL_ARB_vertex_program")) return;
    const char* text = "!!ARBvp1.0\nMOV result.position, vertex.position;\nMOV result.color, vertex.attrib[6];\nEND\n";
    GLuint arb = 0;
    glGenProgramsARB(1, &arb);
    GLStateTracker& state = context->getState();
    state.bindProgramARB(GL_VERTEX_PROGRAM_ARB, arb);
    glProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(std::strlen(text)), text);
    state.setProgramARBEnabled(GL_VERTEX_PROGRAM_ARB, true);
    clear();
    gl().rs->_render(op);
    EXPECT_TRUE(colourNear(readPixel(32, 32), ColourValue(0.0f, 0.5f, 1.0f))) << "ARB program";
    state.setProgramARBEnabled(GL_VERTEX_PROGRAM_ARB, false);
    state.bindProgramARB(GL_VERTEX_PROGRAM_ARB, 0);
    state.forgetProgramARB(arb);
    glDeleteProgramsARB(1, &arb);
    clear();
    gl().rs->_render(op);
    EXPECT_TRUE(colourNear(readPixel(32, 32), ColourValue::White)) << "fixed-function again";
}

// Programs written for the compatibility profile read the built-in inputs (gl_Normal,
// gl_MultiTexCoord0); they must be fed as well as the generic attributes.
TEST_F(GLContextTest, ProgramInUseReadsTheBuiltInNormalAndTextureCoordinates) {
    GLContext* context = nullptr;
    gl().window->getCustomAttribute("GLCONTEXT", &context);
    ASSERT_NE(context, nullptr);
    const GLuint fs = compileShader(GL_FRAGMENT_SHADER,
                                    "#version 120\nvarying vec3 c; void main() { gl_FragColor = vec4(c, 1.0); }\n");
    auto program = [&](const char* shown) {
        const GLuint vs = compileShader(GL_VERTEX_SHADER, (std::string("#version 120\nvarying vec3 c;\n"
                                                                       "void main() { c = ") +
                                                           shown + "; gl_Position = gl_Vertex; }\n")
                                                              .c_str());
        GLuint p = glCreateProgram();
        glAttachShader(p, vs);
        glAttachShader(p, fs);
        glLinkProgram(p);
        glDeleteShader(vs);
        GLint ok = 0;
        glGetProgramiv(p, GL_LINK_STATUS, &ok);
        EXPECT_TRUE(ok) << "program did not link";
        return p;
    };
    const GLuint showNormal = program("gl_Normal"), showUv = program("vec3(gl_MultiTexCoord0.xy, 0.0)");

    VertexData data;
    data.vertexDeclaration->addElement(0, 0, VET_FLOAT3, SEM_POSITION);
    data.vertexDeclaration->addElement(0, 12, VET_FLOAT3, SEM_NORMAL);
    data.vertexDeclaration->addElement(0, 24, VET_FLOAT2, SEM_TEXTURE_COORDINATES);
    const std::vector<ZorvGLTest::Mesh::Vertex> corners = quad(-1, -1, 1, 1, 0, kRed);
    std::vector<float> floats;
    for (const auto& v : corners) floats.insert(floats.end(), {v.x, v.y, v.z, 0.0f, 0.5f, 1.0f, 0.75f, 0.25f});
    HardwareVertexBufferSharedPtr vb = HardwareBufferManager::getSingleton().createVertexBuffer(
        32, corners.size(), HardwareBuffer::USAGE_STATIC_WRITE_ONLY);
    vb->writeData(0, floats.size() * 4, floats.data());
    data.vertexBufferBinding->setBinding(0, vb);
    data.vertexCount = corners.size();
    RenderOperation op;
    op.vertexData = &data;
    op.operationType = RenderOperation::OP_TRIANGLE_LIST;
    op.useIndexes = false;

    context->getState().useProgram(showNormal);
    clear();
    gl().rs->_render(op);
    EXPECT_TRUE(colourNear(readPixel(32, 32), ColourValue(0.0f, 0.5f, 1.0f))) << "normal";
    context->getState().useProgram(showUv);
    clear();
    gl().rs->_render(op);
    EXPECT_TRUE(colourNear(readPixel(32, 32), ColourValue(0.75f, 0.25f, 0.0f))) << "texture coordinates";
    context->getState().useProgram(0);
    context->getState().forgetProgram(showNormal);
    context->getState().forgetProgram(showUv);
    glDeleteProgram(showNormal);
    glDeleteProgram(showUv);
    glDeleteShader(fs);
}

} // namespace
