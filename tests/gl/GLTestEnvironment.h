// One headless GL render system for the whole test executable: Root loads the plug-in from the
// build tree, the render system is initialised with a 64x64 window, and the helpers below
// draw vertex-coloured geometry and read pixels back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

// Not Zorv.h: its Zorv::Mesh would make this file's Mesh ambiguous under using-directives.
#include "ZorvAny.h"
#include "ZorvAssert.h"
#include "ZorvConfigFile.h"
#include "ZorvConfigOptionMap.h"
#include "ZorvController.h"
#include "ZorvControllerManager.h"
#include "ZorvDefaultWorkQueue.h"
#include "ZorvDynLib.h"
#include "ZorvDynLibManager.h"
#include "ZorvException.h"
#include "ZorvFrameListener.h"
#include "ZorvHardwareBufferManager.h"
#include "ZorvHardwarePixelBuffer.h"
#include "ZorvIteratorWrappers.h"
#include "ZorvLog.h"
#include "ZorvLogManager.h"
#include "ZorvMaterial.h"
#include "ZorvMaterialManager.h"
#include "ZorvMovableObject.h"
#include "ZorvPass.h"
#include "ZorvPlatformInformation.h"
#include "ZorvPlugin.h"
#include "ZorvPredefinedControllers.h"
#include "ZorvPrerequisites.h"
#include "ZorvRenderQueueInvocation.h"
#include "ZorvRenderSystem.h"
#include "ZorvRenderTarget.h"
#include "ZorvRenderWindow.h"
#include "ZorvRoot.h"
#include "ZorvSceneManager.h"
#include "ZorvSceneManagerEnumerator.h"
#include "ZorvSharedPtr.h"
#include "ZorvSingleton.h"
#include "ZorvStringConverter.h"
#include "ZorvStringInterface.h"
#include "ZorvStringUtil.h"
#include "ZorvTechnique.h"
#include "ZorvTexture.h"
#include "ZorvTextureManager.h"
#include "ZorvTextureUnitState.h"
#include "ZorvTimer.h"
#include "ZorvWorkQueue.h"
#include "ZorvTestSupport.h"
#include "ZorvHardwareBufferManager.h"
#include "ZorvHardwareOcclusionQuery.h"
#include "ZorvPixelBox.h"
#include "ZorvRenderOperation.h"
#include "ZorvVertexIndexData.h"
#include "ZorvViewport.h"

namespace ZorvGLTest {

constexpr unsigned int kWidth = 64;
constexpr unsigned int kHeight = 64;

struct GLSetup {
    std::unique_ptr<Zorv::LogManager> logs;
    /// Every message of the default log since start-up.
    ZorvTest::CapturingLogListener log;
    std::unique_ptr<Zorv::Root> root;
    Zorv::RenderSystem* rs = nullptr;
    Zorv::RenderWindow* window = nullptr;
    Zorv::Viewport* viewport = nullptr;
    std::string pluginFile;
    std::string configFile;
};

/// The shared set-up; created by the environment before the first test.
GLSetup& gl();

/// 8-bit colour read back from the window.
struct Pixel {
    int r, g, b, a;
};
/// Reads one pixel (x from the left, y from the top) of the window's back buffer.
Pixel readPixel(unsigned int x, unsigned int y);
/// Reads the whole window top-down as Pixel bytes.
std::vector<uint8_t> readWindow();
/// Expects every channel of `actual` within `tolerance` of `expected` (0..1 floats).
::testing::AssertionResult colourNear(const Pixel& actual, const Zorv::ColourValue& expected, int tolerance = 2);

/// Vertex-coloured geometry in one GL vertex buffer, optionally with normals and indices.
class Mesh {
public:
    struct Vertex {
        float x, y, z;
        Zorv::ColourValue colour;
        float nx = 0, ny = 0, nz = 1;
    };
    explicit Mesh(const std::vector<Vertex>& vertices, bool withNormals = false, bool withColours = true,
                  Zorv::RenderOperation::OperationType type = Zorv::RenderOperation::OP_TRIANGLE_LIST);
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    /// Draws through indices of the given width instead of the vertices in order.
    void setIndices(const std::vector<uint32_t>& indices, Zorv::HardwareIndexBuffer::IndexType type);
    Zorv::RenderOperation& op() { return mOp; }
    Zorv::VertexData& vertexData() { return *mVertexData; }
    void draw() { gl().rs->_render(mOp); }

private:
    Zorv::VertexData* mVertexData;
    Zorv::IndexData* mIndexData = nullptr;
    Zorv::RenderOperation mOp;
};

/// An axis-aligned quad of two anticlockwise triangles at depth z (normalised device coordinates).
std::vector<Mesh::Vertex> quad(float x0, float y0, float x1, float y1, float z, const Zorv::ColourValue& c);
/// One anticlockwise (front-facing) triangle; `clockwise` reverses it.
std::vector<Mesh::Vertex> triangle(float z, const Zorv::ColourValue& c, bool clockwise = false);

/**
 * A textured quad from (x0, y0) to (x1, y1) in device coordinates, with texture coordinates
 * (u0, v0) at its top left and (u1, v1) at its bottom right, a normal (0, 0, 1) and optionally
 * a diffuse colour and a second coordinate set (set 1, u mirrored). The other form gives every
 * vertex the same three coordinates (cube map lookups).
 */
class TexturedQuad {
public:
    struct Options {
        bool secondSet = false;
        const Zorv::ColourValue* diffuse = nullptr;
    };
    TexturedQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Options options);
    TexturedQuad(float x0, float y0, float x1, float y1, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1)
        : TexturedQuad(x0, y0, x1, y1, u0, v0, u1, v1, Options()) {}
    TexturedQuad(float dx, float dy, float dz);
    void draw();

private:
    void upload(const std::vector<float>& v, size_t stride);
    Zorv::VertexData mData;
};

/// Resets the render state a test may have changed and clears the window to `clear`.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void clear(const Zorv::ColourValue& colour = Zorv::ColourValue::Black);
};

} // namespace ZorvGLTest
