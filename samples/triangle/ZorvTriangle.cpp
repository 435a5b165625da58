// Zorv triangle: starts the GL render system (headless unless asked for a window), draws one
// triangle with a colour at each corner through a perspective projection, and writes the
// frame to a binary PPM file.
//
//   zorv-triangle [output.ppm] [--window] [--size WxH]
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits.h>
#include <unistd.h>
#include <vector>

#include "Zorv.h"
#include "ZorvHardwareBufferManager.h"
#include "ZorvPixelBox.h"
#include "ZorvRenderOperation.h"
#include "ZorvVertexIndexData.h"
#include "ZorvViewport.h"

namespace {

Zorv::String executableFolder() {
    char buf[PATH_MAX];
    // One byte of the buffer is left spare, and the returned length is used below because
    // readlink() adds no terminator.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return ".";
    Zorv::String path(buf, static_cast<size_t>(n));
    return path.substr(0, path.find_last_of('/'));
}

/// A right-handed perspective projection with depth mapped to -1..1.
Zorv::Matrix4 perspective(float fovY, float aspect, float nearDist, float farDist) {
    // These are half the height and half the width of the near plane. The near distance cancels
    // out in the two scales below: a 60 degree fovY gives m[1][1] = 1 / tan(30°) = 1.732, and an
    // aspect of 4:3 gives m[0][0] = 1.299.
    const float t = std::tan(fovY / 2) * nearDist, r = t * aspect;
    Zorv::Matrix4 m = Zorv::Matrix4::ZERO;
    m[0][0] = nearDist / r;
    m[1][1] = nearDist / t;
    // With the -1 in the last row, this pair maps view depth z = -nearDist to -1 and z = -farDist
    // to 1 after the division by w. The two distances must differ.
    m[2][2] = -(farDist + nearDist) / (farDist - nearDist);
    m[2][3] = -2 * farDist * nearDist / (farDist - nearDist);
    // Makes w equal to -z, the distance in front of a camera that looks down the negative z axis.
    m[3][2] = -1;
    return m;
}

bool writePPM(const Zorv::String& file, unsigned int w, unsigned int h, const std::vector<unsigned char>& rgb) {
    std::ofstream out(file, std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    Zorv::String output = "triangle.ppm";
    bool window = false;
    unsigned int width = 640, height = 480;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--window") == 0) {
            window = true;
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            // Both numbers must be read and be non-zero: "800x600" passes, while "800" and "0x600"
            // are refused.
            if (std::sscanf(argv[++i], "%ux%u", &width, &height) != 2 || !width || !height) {
                std::cerr << "zorv-triangle: --size wants WxH, got '" << argv[i] << "'\n";
                return 2;
            }
        } else {
            // An argument that is not a known option names the output file, and the last such
            // argument wins.
            output = argv[i];
        }
    }

    try {
        // Declared before root so that it is destroyed after it and the log stays available during
        // Root's teardown.
        Zorv::LogManager logs;
        logs.createLog("zorv-triangle.log", true, false, false);
        Zorv::Root root(executableFolder() + "/triangle_plugins.cfg", "", "zorv-triangle.log");
        Zorv::RenderSystem* rs = root.getRenderSystemByName("GL Render System");
        if (!rs) {
            std::cerr << "zorv-triangle: the GL render system plug-in did not load\n";
            return 1;
        }
        root.setRenderSystem(rs);
        // The options go in after the render system is selected and before initialise(), which
        // creates the window from them. The video mode is written with spaces, as in "640 x 480",
        // unlike the --size argument.
        rs->setConfigOption("Headless", window ? "No" : "Yes");
        rs->setConfigOption("Video Mode", std::to_string(width) + " x " + std::to_string(height));
        rs->setConfigOption("FSAA", "4");
        Zorv::RenderWindow* win = root.initialise(true, "Zorv triangle");
        // The viewport has no camera, so the projection and view matrices are set by hand further
        // down.
        Zorv::Viewport* vp = win->addViewport(nullptr);

        // Position (x, y, z) and a packed colour per corner.
        struct Vertex {
            float x, y, z;
            Zorv::uint32 colour;
        };
        // The render system decides how a packed colour is laid out, so the same type must be used
        // to convert the colours and to declare the vertex element.
        const Zorv::VertexElementType colourType = rs->getColourVertexElementType();
        const Vertex vertices[3] = {
            {-1.0f, -0.8f, 0.0f, Zorv::VertexElement::convertColourValue(Zorv::ColourValue::Red, colourType)},
            {1.0f, -0.8f, 0.0f, Zorv::VertexElement::convertColourValue(Zorv::ColourValue::Green, colourType)},
            {0.0f, 0.9f, 0.0f, Zorv::VertexElement::convertColourValue(Zorv::ColourValue::Blue, colourType)}};
        {
            // The inner block drops the vertex data and its buffer reference while the render
            // system is still alive.
            Zorv::VertexData data;
            data.vertexDeclaration->addElement(0, 0, Zorv::VET_FLOAT3, Zorv::SEM_POSITION);
            // The colour starts at byte 12, after three 4-byte floats. This offset and the
            // buffer's vertex size must follow any change to Vertex.
            data.vertexDeclaration->addElement(0, 12, colourType, Zorv::SEM_DIFFUSE);
            Zorv::HardwareVertexBufferSharedPtr vb = Zorv::HardwareBufferManager::getSingleton().createVertexBuffer(
                sizeof(Vertex), 3, Zorv::HardwareBuffer::USAGE_STATIC_WRITE_ONLY);
            vb->writeData(0, sizeof(vertices), vertices);
            data.vertexBufferBinding->setBinding(0, vb);
            data.vertexCount = 3;
            Zorv::RenderOperation op;
            // The operation only points at data, which therefore has to live until _render()
            // returns.
            op.vertexData = &data;
            op.operationType = Zorv::RenderOperation::OP_TRIANGLE_LIST;
            op.useIndexes = false;

            // The viewport is set first because it selects where the clear and the draw go; both
            // then take place between _beginFrame() and _endFrame().
            rs->_setViewport(vp);
            rs->_beginFrame();
            rs->clearFrameBuffer(Zorv::FBT_COLOUR | Zorv::FBT_DEPTH, Zorv::ColourValue(0.1f, 0.1f, 0.15f));
            Zorv::Matrix4 proj;
            // perspective() uses a depth range of -1 to 1, and this call adapts the matrix to what
            // the render system expects.
            rs->_convertProjectionMatrix(perspective(Zorv::Math::PI / 3, float(width) / float(height), 0.1f, 100.0f),
                                         proj);
            rs->_setProjectionMatrix(proj);
            Zorv::Matrix4 view = Zorv::Matrix4::IDENTITY;
            // At this distance the 60 degree view reaches 2.5 * 0.577 = 1.44 units up and down
            // and, at 640 x 480, 1.92 to each side, so the whole triangle is in view.
            view.setTrans(Zorv::Vector3(0, 0, -2.5f)); // the camera 2.5 units in front of the triangle
            rs->_setViewMatrix(view);
            rs->_setWorldMatrix(Zorv::Matrix4::IDENTITY);
            // With lighting off, the corner colours reach the picture unshaded.
            rs->setLightingEnabled(false);
            // Without culling, the order of the corners cannot make the triangle vanish.
            rs->_setCullingMode(Zorv::CULL_NONE);
            rs->_render(op);
            rs->_endFrame();
        }
        // Read before presenting: a window system's front buffer need not be readable.
        std::vector<unsigned char> rgb(size_t(win->getWidth()) * win->getHeight() * 3);
        // The size comes from the window and not from --size, so the buffer, the box and the file
        // header agree. The format puts red first in memory on little-endian machines, which is
        // the byte order PPM wants.
        win->copyContentsToMemory(Zorv::PixelBox(win->getWidth(), win->getHeight(), 1, Zorv::PF_B8G8R8, rgb.data()),
                                  Zorv::RenderTarget::FRAME_BUFFER_BACK);
        win->swapBuffers(false);
        if (!writePPM(output, win->getWidth(), win->getHeight(), rgb)) {
            std::cerr << "zorv-triangle: cannot write " << output << "\n";
            return 1;
        }
        std::cout << "wrote " << output << " (" << win->getWidth() << "x" << win->getHeight() << ", "
                  << rs->_getFaceCount() << " triangle)\n";
    } catch (const Zorv::Exception& e) {
        std::cerr << "zorv-triangle: " << e.getFullDescription() << "\n";
        return 1;
    }
    return 0;
}
