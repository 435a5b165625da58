// Textures on the GL render system: each check draws textured geometry (or reads a texture
// back) and compares pixels with colours worked out by hand from the texels, the filter and
// addressing rules, and the DXT1 block rules.
#include "GLTestEnvironment.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "ZorvGLContext.h"
#include "ZorvHardwarePixelBuffer.h"
#include "ZorvImage.h"
#include "ZorvRenderTexture.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvTexture.h"
#include "ZorvTextureManager.h"

using namespace Zorv;
using namespace ZorvGLTest;

namespace {

const ColourValue kRed(1, 0, 0, 1);
const ColourValue kGreen(0, 1, 0, 1);
const ColourValue kBlue(0, 0, 1, 1);
const ColourValue kGrey(0.25f, 0.25f, 0.25f, 1);

uint32 argb(int r, int g, int b, int a = 255) { return uint32(a) << 24 | uint32(r) << 16 | uint32(g) << 8 | uint32(b); }

ColourValue colourOf(uint32 word) {
    return ColourValue(float((word >> 16) & 255) / 255, float((word >> 8) & 255) / 255, float(word & 255) / 255,
                       float(word >> 24) / 255);
}

class GLTextureTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        rs = gl().rs;
        tm = TextureManager::getSingletonPtr();
        ASSERT_NE(tm, nullptr);
        pointSampling(0);
        rs->_setTextureAddressingMode(0, UVWAddressingMode{TAM_CLAMP, TAM_CLAMP, TAM_CLAMP});
        rs->_setTextureMatrix(0, Matrix4::IDENTITY);
        rs->_setTextureCoordSet(0, 0);
        rs->_setTextureMipmapBias(0, 0);
        clear(kGrey);
    }
    void TearDown() override {
        rs->_disableTextureUnitsFrom(0);
        for (const String& name : mTextures) tm->remove(name);
        GLTest::TearDown();
    }
    void pointSampling(size_t unit, FilterOptions mip = FO_NONE) {
        rs->_setTextureUnitFiltering(unit, FO_POINT, FO_POINT, mip);
    }
    /// A texture made from an image, remembered for removal.
    TexturePtr fromImage(const String& name, const Image& img, TextureType type = TEX_TYPE_2D, int mips = 0) {
        mTextures.push_back(name);
        return tm->loadImage(name, "General", img, type, mips);
    }
    TexturePtr manual(const String& name, TextureType type, uint w, uint h, uint d, int mips, PixelFormat f,
                      int usage = TU_DEFAULT, uint fsaa = 0) {
        mTextures.push_back(name);
        return tm->createManual(name, "General", type, w, h, d, mips, f, usage, nullptr, false, fsaa);
    }

    RenderSystem* rs = nullptr;
    TextureManager* tm = nullptr;
    std::vector<String> mTextures;
};

TEST_F(GLTextureTest, TexturedQuadShowsEachTexelAtItsPlaceFromAFileLoadedByName) {
    // A 4 x 4 image of distinct colours, saved as PNG and loaded by name through a resource group.
    std::vector<uint32> texels(16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) texels[size_t(y * 4 + x)] = argb(x * 80, y * 80, 200 - 40 * x);
    Image img;
    img.loadDynamicImage(reinterpret_cast<uchar*>(texels.data()), 4, 4, PF_A8R8G8B8);
    const String folder = String(ZORV_TEST_BINARY_DIR) + "/gl_textures_" + std::to_string(getpid());
    std::system(("mkdir -p " + folder).c_str());
    img.save(folder + "/zorv_texels.png");
    ResourceGroupManager::getSingleton().addResourceLocation(folder, "FileSystem", "GLTextureFiles");
    TexturePtr tex = tm->load("zorv_texels.png", "GLTextureFiles", TEX_TYPE_2D, 0);
    ASSERT_TRUE(tex->isLoaded());
    EXPECT_EQ(tex->getWidth(), 4u);
    EXPECT_EQ(tex->getHeight(), 4u);

    rs->_setTexture(0, true, tex);
    TexturedQuad q(-1, -1, 1, 1);
    q.draw();
    // Each texel covers 16 x 16 pixels; texel row 0 (the image's first) is at the top.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_TRUE(colourNear(readPixel(unsigned(x * 16 + 8), unsigned(y * 16 + 8)),
                                   colourOf(texels[size_t(y * 4 + x)])))
                << "texel " << x << ", " << y;

    // The texture matrix moves the lookup: a quarter to the right shows the next column.
    Matrix4 shift = Matrix4::IDENTITY;
    shift.setTrans(Vector3(0.25f, 0, 0));
    rs->_setTextureMatrix(0, shift);
    q.draw();
    EXPECT_TRUE(colourNear(readPixel(8, 8), colourOf(texels[1])));
    rs->_setTextureMatrix(0, Matrix4::IDENTITY);

    // Unit 0 reading coordinate set 1 (u mirrored) shows the columns the other way round.
    TexturedQuad::Options two;
    two.secondSet = true;
    TexturedQuad mirrored(-1, -1, 1, 1, 0, 0, 1, 1, two);
    // Drawn once reading set 0, then again after only the unit's set changed: the second draw
    // of the very same vertex data must read the other set.
    mirrored.draw();
    EXPECT_TRUE(colourNear(readPixel(8, 8), colourOf(texels[0])));
    rs->_setTextureCoordSet(0, 1);
    mirrored.draw();
    EXPECT_TRUE(colourNear(readPixel(8, 8), colourOf(texels[3])));
    EXPECT_TRUE(colourNear(readPixel(56, 8), colourOf(texels[0])));
    rs->_setTextureCoordSet(0, 0);

    // A disabled unit draws the geometry untextured (white, no colours in it).
    rs->_setTexture(0, false, tex);
    q.draw();
    EXPECT_TRUE(colourNear(readPixel(8, 8), ColourValue::White));

    tex.reset();
    tm->remove("zorv_texels.png");
    ResourceGroupManager::getSingleton().destroyResourceGroup("GLTextureFiles");
    std::system(("rm -rf " + folder).c_str());
}

TEST_F(GLTextureTest, CubeMapLookupPicksTheFaceOfTheDirection) {
    // Six solid faces, +X, -X, +Y, -Y, +Z, -Z, from one image carrying all six.
    const uint32 faces[6] = {argb(255, 0, 0), argb(0, 255, 0), argb(0, 0, 255),
                             argb(255, 255, 0), argb(0, 255, 255), argb(255, 0, 255)};
    uchar* data = new uchar[6 * 4 * 4 * 4];
    for (int f = 0; f < 6; ++f)
        for (int i = 0; i < 16; ++i) std::memcpy(data + (f * 16 + i) * 4, &faces[f], 4);
    Image img;
    img.loadDynamicImage(data, 4, 4, 1, PF_A8R8G8B8, true, 6, 0);
    TexturePtr cube = fromImage("zorv_cube", img, TEX_TYPE_CUBE_MAP);
    ASSERT_EQ(cube->getNumFaces(), 6u);
    rs->_setTexture(0, true, cube);
    const float dirs[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f) {
        clear(kGrey);
        TexturedQuad q(dirs[f][0], dirs[f][1], dirs[f][2]);
        q.draw();
        EXPECT_TRUE(colourNear(readPixel(32, 32), colourOf(faces[f]))) << "face " << f;
    }
    // A face reads back what was uploaded to it.
    uint32 back[16] = {};
    cube->getBuffer(3, 0)->blitToMemory(PixelBox(4, 4, 1, PF_A8R8G8B8, back));
    EXPECT_EQ(back[5], faces[3]);
}

TEST_F(GLTextureTest, MinifiedQuadSamplesTheMipLevelOfItsScale) {
    // 32 x 32 with its own levels, each one solid colour: 32 red, 16 green, 8 blue, 4 white, 2 and 1 black.
    const uint32 levelColours[6] = {argb(255, 0, 0), argb(0, 255, 0), argb(0, 0, 255),
                                    argb(255, 255, 255), argb(0, 0, 0), argb(0, 0, 0)};
    const size_t size = Image::calculateSize(5, 1, 32, 32, 1, PF_A8R8G8B8);
    uchar* data = new uchar[size];
    size_t offset = 0;
    for (int level = 0, e = 32; level < 6; ++level, e /= 2)
        for (int i = 0; i < e * e; ++i, offset += 4) std::memcpy(data + offset, &levelColours[level], 4);
    Image img;
    img.loadDynamicImage(data, 32, 32, 1, PF_A8R8G8B8, true, 1, 5);
    TexturePtr tex = fromImage("zorv_mips", img, TEX_TYPE_2D, 5);
    EXPECT_EQ(tex->getNumMipmaps(), 5u);
    rs->_setTexture(0, true, tex);
    pointSampling(0, FO_POINT);
    // 32 texels over 32 pixels: level 0; over 16 pixels: level 1; over 8: level 2.
    const struct {
        float half; // half the quad's side in device units (64 pixels = 2 units)
        float bias;
        int level;
    } cases[] = {{0.5f, 0, 0}, {0.25f, 0, 1}, {0.125f, 0, 2}, {0.25f, 1.0f, 2}, {0.5f, 2.0f, 2}};
    for (const auto& c : cases) {
        clear(kGrey);
        rs->_setTextureMipmapBias(0, c.bias);
        TexturedQuad q(-c.half, -c.half, c.half, c.half);
        q.draw();
        EXPECT_TRUE(colourNear(readPixel(32, 32), colourOf(levelColours[c.level])))
            << "quad of " << c.half * 64 << " pixels, bias " << c.bias;
    }
}

TEST_F(GLTextureTest, AddressingModesDecideWhatLiesPastTheEdge) {
    // Two columns: red then green; the quad runs u from 0 to 2, so the right half is past the edge.
    const uint32 texels[4] = {argb(255, 0, 0), argb(0, 255, 0), argb(255, 0, 0), argb(0, 255, 0)};
    Image img;
    img.loadDynamicImage(reinterpret_cast<uchar*>(const_cast<uint32*>(texels)), 2, 2, PF_A8R8G8B8);
    TexturePtr tex = fromImage("zorv_edges", img);
    rs->_setTexture(0, true, tex);
    TexturedQuad q(-1, -1, 1, 1, 0, 0, 2, 1);
    // Pixel 40 is at u = 2 x 40.5 / 64 = 1.27: wrapped 0.27 (red), clamped 1 (green), mirrored
    // 0.73 (green), past the edge for border (its colour).
    const struct {
        TextureAddressingMode mode;
        ColourValue expected;
    } cases[] = {{TAM_WRAP, kRed}, {TAM_CLAMP, kGreen}, {TAM_MIRROR, kGreen}, {TAM_BORDER, kBlue}};
    for (const auto& c : cases) {
        clear(kGrey);
        rs->_setTextureAddressingMode(0, UVWAddressingMode{c.mode, c.mode, c.mode});
        rs->_setTextureBorderColour(0, kBlue);
        q.draw();
        EXPECT_TRUE(colourNear(readPixel(40, 32), c.expected)) << "mode " << c.mode;
        // Inside the texture every mode agrees: pixel 8 is at u = 0.27.
        EXPECT_TRUE(colourNear(readPixel(8, 32), kRed)) << "mode " << c.mode;
    }
}

TEST_F(GLTextureTest, DXT1TextureIsDrawnFromItsBlock) {
    if (!rs->getCapabilities()->hasCapability(RSC_TEXTURE_COMPRESSION_DXT)) GTEST_SKIP() << "no S3TC";
    // One 4 x 4 block: colour 0 pure red (565: 0xF800), colour 1 pure blue (0x001F); colour 0 is
    // the greater, so the block has four colours: red, blue, 2/3 red + 1/3 blue, 1/3 red + 2/3
    // blue. Row y uses index y for every texel (two bits a texel, first texel lowest).
    uchar* block = new uchar[8]{0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0xAA, 0xFF};
    Image img;
    img.loadDynamicImage(block, 4, 4, 1, PF_DXT1, true);
    TexturePtr tex = fromImage("zorv_dxt1", img);
    EXPECT_EQ(tex->getFormat(), PF_DXT1) << "kept compressed";
    // Asked for generated mipmaps, which GL cannot make from blocks: none, not unfilled ones.
    Image again;
    again.loadDynamicImage(new uchar[8]{0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0xAA, 0xFF}, 4, 4, 1, PF_DXT1, true);
    EXPECT_EQ(fromImage("zorv_dxt1_automip", again, TEX_TYPE_2D, -1)->getNumMipmaps(), 0u);
    rs->_setTexture(0, true, tex);
    TexturedQuad q(-1, -1, 1, 1);
    q.draw();
    const ColourValue rows[4] = {kRed, kBlue, ColourValue(2 / 3.0f, 0, 1 / 3.0f), ColourValue(1 / 3.0f, 0, 2 / 3.0f)};
    for (int y = 0; y < 4; ++y) EXPECT_TRUE(colourNear(readPixel(40, unsigned(y * 16 + 8)), rows[y], 4)) << "row " << y;
}

TEST_F(GLTextureTest, PixelBuffersConvertLockAndReadBackEveryFormatKind) {
    // A box written through a lock lands there and nowhere else.
    TexturePtr tex = manual("zorv_locked", TEX_TYPE_2D, 8, 8, 1, 0, PF_A8R8G8B8, TU_STATIC);
    HardwarePixelBufferSharedPtr buf = tex->getBuffer();
    std::vector<uint32> fill(64, argb(0, 0, 0));
    buf->blitFromMemory(PixelBox(8, 8, 1, PF_A8R8G8B8, fill.data()));
    const PixelBox& locked = buf->lock(Box(2, 3, 5, 6), HardwareBuffer::LOCK_NORMAL);
    for (uint32 y = 0; y < 3; ++y)
        for (uint32 x = 0; x < 3; ++x)
            static_cast<uint32*>(locked.data)[y * locked.rowPitch + x] = argb(10, 20, 30);
    buf->unlock();
    std::vector<uint32> back(64);
    buf->blitToMemory(PixelBox(8, 8, 1, PF_A8R8G8B8, back.data()));
    for (uint32 y = 0; y < 8; ++y)
        for (uint32 x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 3 && y < 6;
            EXPECT_EQ(back[y * 8 + x], inside ? argb(10, 20, 30) : argb(0, 0, 0)) << x << ", " << y;
        }

    // Conversion on the way in and out, a sub-box upload, and a scaled download.
    uint8 rgb[4 * 3] = {};
    for (int i = 0; i < 4; ++i) PixelUtil::packColour(uint8(60 * i), uint8(100), uint8(200), uint8(255), PF_R8G8B8, rgb + i * 3);
    buf->blitFromMemory(PixelBox(2, 2, 1, PF_R8G8B8, rgb), Box(6, 6, 8, 8));
    buf->blitToMemory(PixelBox(8, 8, 1, PF_A8R8G8B8, back.data()));
    EXPECT_EQ(back[6 * 8 + 6], argb(0, 100, 200));
    EXPECT_EQ(back[7 * 8 + 7], argb(180, 100, 200));
    uint32 whole = 0;
    buf->blitToMemory(Box(2, 3, 5, 6), PixelBox(1, 1, 1, PF_A8R8G8B8, &whole));
    EXPECT_EQ(whole, argb(10, 20, 30)) << "a solid box scaled to one pixel keeps its colour";

    // Float, half float, luminance and depth surfaces keep what they were given.
    const struct {
        PixelFormat format;
        float value; // written to every channel, read back within the tolerance
        float tolerance;
    } formats[] = {{PF_FLOAT32_RGBA, 3.25f, 0}, {PF_FLOAT16_RGBA, 2.5f, 0}, {PF_L8, 0.5f, 1 / 255.0f}};
    for (const auto& f : formats) {
        const String name = "zorv_format_" + PixelUtil::getFormatName(f.format);
        TexturePtr t = manual(name, TEX_TYPE_2D, 2, 2, 1, 0, f.format, TU_STATIC);
        EXPECT_EQ(t->getFormat(), f.format) << "kept as asked";
        const float in[4] = {f.value, f.value, f.value, 1.0f};
        float out[4] = {};
        std::vector<float> src(16);
        for (int i = 0; i < 4; ++i) std::memcpy(&src[size_t(i) * 4], in, sizeof(in));
        t->getBuffer()->blitFromMemory(PixelBox(2, 2, 1, PF_FLOAT32_RGBA, src.data()));
        std::vector<float> dst(16);
        t->getBuffer()->blitToMemory(PixelBox(2, 2, 1, PF_FLOAT32_RGBA, dst.data()));
        std::memcpy(out, &dst[12], sizeof(out));
        EXPECT_NEAR(out[0], f.value, f.tolerance) << PixelUtil::getFormatName(f.format);
    }
    // Depth surfaces take and give depth values (PixelUtil has no conversion for them).
    TexturePtr depth = manual("zorv_depth", TEX_TYPE_2D, 2, 2, 1, 0, PF_DEPTH, TU_STATIC);
    EXPECT_EQ(depth->getFormat(), PF_DEPTH);
    float depthIn[4] = {0.0f, 0.25f, 0.375f, 1.0f}, depthOut[4] = {};
    depth->getBuffer()->blitFromMemory(PixelBox(2, 2, 1, PF_DEPTH, depthIn));
    depth->getBuffer()->blitToMemory(PixelBox(2, 2, 1, PF_DEPTH, depthOut));
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(depthOut[i], depthIn[i], 1e-5f);
    EXPECT_THROW(tex->getBuffer(0, 1), InvalidParametersException);
}

TEST_F(GLTextureTest, AutomaticMipmapsAreGeneratedFromLevelZero) {
    // A 4 x 4 checker of red and green: its 1 x 1 level is their mean.
    std::vector<uint32> texels(16);
    for (int i = 0; i < 16; ++i) texels[size_t(i)] = ((i % 4) + (i / 4)) % 2 ? argb(0, 255, 0) : argb(255, 0, 0);
    TexturePtr tex = manual("zorv_automip", TEX_TYPE_2D, 4, 4, 1, -1, PF_A8R8G8B8, TU_DEFAULT);
    EXPECT_EQ(tex->getNumMipmaps(), 2u);
    EXPECT_TRUE(tex->getMipmapsHardwareGenerated());
    tex->getBuffer(0, 0)->blitFromMemory(PixelBox(4, 4, 1, PF_A8R8G8B8, texels.data()));
    uint32 smallest = 0;
    tex->getBuffer(0, 2)->blitToMemory(PixelBox(1, 1, 1, PF_A8R8G8B8, &smallest));
    EXPECT_TRUE(colourNear(Pixel{int((smallest >> 16) & 255), int((smallest >> 8) & 255), int(smallest & 255), 255},
                           ColourValue(0.5f, 0.5f, 0), 2));
}

TEST_F(GLTextureTest, RenderTextureDrawnIntoIsThenUsedAsATexture) {
    for (uint fsaa : {0u, 4u}) {
        const String name = "zorv_rtt_" + std::to_string(fsaa);
        TexturePtr tex = manual(name, TEX_TYPE_2D, 32, 32, 1, 0, PF_A8R8G8B8, TU_RENDERTARGET, fsaa);
        RenderTexture* rtt = tex->getBuffer()->getRenderTarget();
        ASSERT_NE(rtt, nullptr);
        EXPECT_TRUE(rtt->requiresTextureFlipping());
        Viewport* vp = rtt->addViewport(nullptr);

        // First pass: into the texture, blue with a red upper half.
        rs->_setTexture(0, false, TexturePtr());
        rs->_setViewport(vp);
        rs->clearFrameBuffer(FBT_COLOUR | FBT_DEPTH, kBlue);
        ZorvGLTest::Mesh top(quad(-1, 0, 1, 1, 0, kRed));
        top.draw();
        // Read back: the first row is the top of the picture.
        std::vector<uint32> pixels(32 * 32);
        rtt->copyContentsToMemory(PixelBox(32, 32, 1, PF_A8R8G8B8, pixels.data()), RenderTarget::FRAME_BUFFER_FRONT);
        EXPECT_EQ(pixels[4 * 32 + 16], argb(255, 0, 0)) << "fsaa " << fsaa;
        EXPECT_EQ(pixels[28 * 32 + 16], argb(0, 0, 255)) << "fsaa " << fsaa;

        // Second pass: the window shows the texture on a full-window quad, the right way up.
        rs->_setViewport(gl().viewport);
        clear(kGrey);
        rs->_setTexture(0, true, tex);
        TexturedQuad q(-1, -1, 1, 1);
        q.draw();
        EXPECT_TRUE(colourNear(readPixel(32, 8), kRed)) << "fsaa " << fsaa;
        EXPECT_TRUE(colourNear(readPixel(32, 56), kBlue)) << "fsaa " << fsaa;
        rs->_setTexture(0, false, TexturePtr());
    }
}

TEST_F(GLTextureTest, MultipleRenderTargetWritesTwoColoursAtOnce) {
    TexturePtr first = manual("zorv_mrt_0", TEX_TYPE_2D, 16, 16, 1, 0, PF_A8R8G8B8, TU_RENDERTARGET);
    TexturePtr second = manual("zorv_mrt_1", TEX_TYPE_2D, 16, 16, 1, 0, PF_A8R8G8B8, TU_RENDERTARGET);
    MultiRenderTarget* mrt = rs->createMultiRenderTarget("zorv_mrt");
    mrt->bindSurface(0, first->getBuffer()->getRenderTarget());
    mrt->bindSurface(1, second->getBuffer()->getRenderTarget());
    EXPECT_EQ(mrt->getWidth(), 16u);
    EXPECT_THROW(mrt->copyContentsToMemory(PixelBox(16, 16, 1, PF_A8R8G8B8, nullptr)), InvalidParametersException);
    Viewport* vp = mrt->addViewport(nullptr);
    rs->_setViewport(vp);
    rs->clearFrameBuffer(FBT_COLOUR | FBT_DEPTH, kGrey);

    // A fragment program writing red to the first attachment and green to the second.
    GLContext* context = nullptr;
    gl().window->getCustomAttribute("GLCONTEXT", &context);
    auto shader = [](GLenum type, const char* text) {
        GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &text, nullptr);
        glCompileShader(s);
        return s;
    };
    const GLuint vs = shader(GL_VERTEX_SHADER, "#version 120\nattribute vec3 position;\n"
                                               "void main() { gl_Position = vec4(position, 1.0); }\n");
    const GLuint fs = shader(GL_FRAGMENT_SHADER,
                             "#version 120\nvoid main() { gl_FragData[0] = vec4(1.0, 0.0, 0.0, 1.0);\n"
                             "gl_FragData[1] = vec4(0.0, 1.0, 0.0, 1.0); }\n");
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, 0, "position");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_TRUE(linked);
    context->getState().useProgram(program);
    // The program places the quad as given (no upside-down projection): draw both faces.
    rs->_setCullingMode(CULL_NONE);
    ZorvGLTest::Mesh left(quad(-1, -1, 0, 1, 0, kBlue));
    left.draw();
    context->getState().useProgram(0);
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);

    // The left half of each surface has its own colour; the clear reached both.
    uint32 a[256] = {}, b[256] = {};
    first->getBuffer()->blitToMemory(PixelBox(16, 16, 1, PF_A8R8G8B8, a));
    second->getBuffer()->blitToMemory(PixelBox(16, 16, 1, PF_A8R8G8B8, b));
    EXPECT_EQ(a[8 * 16 + 4], argb(255, 0, 0));
    EXPECT_EQ(b[8 * 16 + 4], argb(0, 255, 0));
    EXPECT_EQ(a[8 * 16 + 12], argb(64, 64, 64));
    EXPECT_EQ(b[8 * 16 + 12], argb(64, 64, 64));
    rs->_setViewport(gl().viewport);
    rs->destroyRenderTarget("zorv_mrt");
}

TEST_F(GLTextureTest, CubeMapFromSixFilesAndOneAndThreeDimensionalTextures) {
    // Six PNG faces named after the cube (_rt, _lf, _up, _dn, _fr, _bk: +X, -X, +Y, -Y, +Z, -Z).
    const uint32 faces[6] = {argb(255, 0, 0), argb(0, 255, 0), argb(0, 0, 255),
                             argb(255, 255, 0), argb(0, 255, 255), argb(255, 0, 255)};
    const char* suffixes[6] = {"_rt", "_lf", "_up", "_dn", "_fr", "_bk"};
    const String folder = String(ZORV_TEST_BINARY_DIR) + "/gl_cube_" + std::to_string(getpid());
    std::system(("mkdir -p " + folder).c_str());
    for (int f = 0; f < 6; ++f) {
        uint32 texels[4] = {faces[f], faces[f], faces[f], faces[f]};
        Image img;
        img.loadDynamicImage(reinterpret_cast<uchar*>(texels), 2, 2, PF_A8R8G8B8);
        img.save(folder + "/zorv_sky" + suffixes[f] + ".png");
    }
    ResourceGroupManager::getSingleton().addResourceLocation(folder, "FileSystem", "GLCubeFiles");
    TexturePtr sky = tm->load("zorv_sky.png", "GLCubeFiles", TEX_TYPE_CUBE_MAP, 0);
    rs->_setTexture(0, true, sky);
    const float dirs[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f) {
        clear(kGrey);
        TexturedQuad q(dirs[f][0], dirs[f][1], dirs[f][2]);
        q.draw();
        EXPECT_TRUE(colourNear(readPixel(32, 32), colourOf(faces[f]))) << "face " << suffixes[f];
    }
    rs->_setTexture(0, false, sky);
    sky.reset();
    tm->remove("zorv_sky.png");
    ResourceGroupManager::getSingleton().destroyResourceGroup("GLCubeFiles");
    std::system(("rm -rf " + folder).c_str());

    // A 1-D texture of four texels across a full-window quad: texel i covers pixels 16i...
    const uint32 row[4] = {argb(255, 0, 0), argb(0, 255, 0), argb(0, 0, 255), argb(255, 255, 255)};
    Image line;
    line.loadDynamicImage(reinterpret_cast<uchar*>(const_cast<uint32*>(row)), 4, 1, PF_A8R8G8B8);
    TexturePtr oneD = fromImage("zorv_1d", line, TEX_TYPE_1D);
    EXPECT_EQ(oneD->getTextureType(), TEX_TYPE_1D);
    rs->_setTexture(0, true, oneD);
    clear(kGrey);
    TexturedQuad across(-1, -1, 1, 1);
    across.draw();
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(colourNear(readPixel(unsigned(i * 16 + 8), 20), colourOf(row[i]))) << i;

    // A 2 x 2 x 2 volume: the coordinate r picks the slice (0.25: the first, 0.75: the second).
    uint32 voxels[8];
    for (int i = 0; i < 8; ++i) voxels[i] = i < 4 ? argb(255, 0, 0) : argb(0, 0, 255);
    TexturePtr volume = manual("zorv_3d", TEX_TYPE_3D, 2, 2, 2, 0, PF_A8R8G8B8, TU_STATIC);
    volume->getBuffer()->blitFromMemory(PixelBox(2, 2, 2, PF_A8R8G8B8, voxels));
    uint32 slice[4] = {};
    volume->getBuffer()->blitToMemory(Box(0, 0, 1, 2, 2, 2), PixelBox(2, 2, 1, PF_A8R8G8B8, slice));
    EXPECT_EQ(slice[3], argb(0, 0, 255));
    rs->_setTexture(0, true, volume);
    for (float r : {0.25f, 0.75f}) {
        clear(kGrey);
        TexturedQuad deep(0.5f, 0.5f, r);
        deep.draw();
        EXPECT_TRUE(colourNear(readPixel(32, 32), r < 0.5f ? kRed : kBlue)) << "r = " << r;
    }
}

TEST_F(GLTextureTest, HardwareGammaTexturesAreSampledLinear) {
    // sRGB 128/255 is linear ((0.502 + 0.055) / 1.055)^2.4 = 0.2159, 55 in 8 bits.
    const uint32 texel = argb(128, 128, 128);
    Image img;
    img.loadDynamicImage(reinterpret_cast<uchar*>(const_cast<uint32*>(&texel)), 1, 1, PF_A8R8G8B8);
    mTextures.push_back("zorv_gamma");
    TexturePtr tex = tm->loadImage("zorv_gamma", "General", img, TEX_TYPE_2D, 0, 1.0f, false, PF_UNKNOWN, true);
    EXPECT_TRUE(tex->isHardwareGammaEnabled());
    rs->_setTexture(0, true, tex);
    TexturedQuad q(-1, -1, 1, 1);
    q.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 32), ColourValue(55 / 255.0f, 55 / 255.0f, 55 / 255.0f)));
}

TEST_F(GLTextureTest, RenderTextureOfATexturedQuadIsWrittenToAnImageFile) {
    // The first pass draws the 4 x 4 texel image into a render texture, which is then saved.
    std::vector<uint32> texels(16);
    for (int i = 0; i < 16; ++i) texels[size_t(i)] = argb((i % 4) * 80, (i / 4) * 80, 40);
    Image img;
    img.loadDynamicImage(reinterpret_cast<uchar*>(texels.data()), 4, 4, PF_A8R8G8B8);
    TexturePtr source = fromImage("zorv_saved_source", img);
    TexturePtr target = manual("zorv_saved_target", TEX_TYPE_2D, 32, 32, 1, 0, PF_A8R8G8B8, TU_RENDERTARGET);
    RenderTexture* rtt = target->getBuffer()->getRenderTarget();
    Viewport* vp = rtt->addViewport(nullptr);
    rs->_setViewport(vp);
    rs->clearFrameBuffer(FBT_COLOUR | FBT_DEPTH, kGrey);
    rs->_setTexture(0, true, source);
    TexturedQuad q(-1, -1, 1, 1);
    q.draw();
    rs->_setTexture(0, false, source);
    const String file = String(ZORV_TEST_BINARY_DIR) + "/zorv_rtt_" + std::to_string(getpid()) + ".png";
    rtt->writeContentsToFile(file);
    rs->_setViewport(gl().viewport);

    // Read back through the image codecs: texel (i, j) covers pixels 8i.., 8j.. from the top left.
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in.good());
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(file.c_str());
    DataStreamPtr stream(new MemoryDataStream(const_cast<char*>(bytes.data()), bytes.size()));
    Image saved;
    saved.load(stream, "png");
    ASSERT_EQ(saved.getWidth(), 32u);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const ColourValue c = saved.getColourAt(size_t(i * 8 + 4), size_t(j * 8 + 4), 0);
            const ColourValue e = colourOf(texels[size_t(j * 4 + i)]);
            EXPECT_NEAR(c.r, e.r, 0.01f) << i << ", " << j;
            EXPECT_NEAR(c.g, e.g, 0.01f) << i << ", " << j;
            EXPECT_NEAR(c.b, e.b, 0.01f) << i << ", " << j;
        }
}

TEST_F(GLTextureTest, DepthRenderTextureKeepsTheDepthOfWhatWasDrawn) {
    // A quad at device depth 0 over the left half: window depth (0 + 1) / 2 = 0.5 there, the
    // clear's 1 elsewhere.
    TexturePtr tex = manual("zorv_depth_target", TEX_TYPE_2D, 16, 16, 1, 0, PF_DEPTH, TU_RENDERTARGET);
    EXPECT_EQ(tex->getFormat(), PF_DEPTH);
    RenderTexture* rtt = tex->getBuffer()->getRenderTarget();
    Viewport* vp = rtt->addViewport(nullptr);
    rs->_setViewport(vp);
    rs->clearFrameBuffer(FBT_COLOUR | FBT_DEPTH, kGrey, 1.0f);
    ZorvGLTest::Mesh left(quad(-1, -1, 0, 1, 0, kRed));
    left.draw();
    float depths[256] = {};
    rtt->copyContentsToMemory(PixelBox(16, 16, 1, PF_DEPTH, depths), RenderTarget::FRAME_BUFFER_FRONT);
    EXPECT_NEAR(depths[8 * 16 + 4], 0.5f, 1e-4f);
    EXPECT_NEAR(depths[8 * 16 + 12], 1.0f, 1e-4f);
    rs->_setViewport(gl().viewport);
}

TEST_F(GLTextureTest, CubeFacesAndVolumeSlicesAreRenderTargetsOfTheirOwn) {
    // Each face of a render-target cube cleared to its own colour, then looked up by direction.
    const ColourValue colours[6] = {kRed, kGreen, kBlue, ColourValue(1, 1, 0), ColourValue(0, 1, 1), ColourValue(1, 0, 1)};
    TexturePtr cube = manual("zorv_cube_target", TEX_TYPE_CUBE_MAP, 8, 8, 1, 0, PF_A8R8G8B8, TU_RENDERTARGET);
    for (size_t f = 0; f < 6; ++f) {
        RenderTexture* face = cube->getBuffer(f)->getRenderTarget();
        EXPECT_EQ(face->getName(), "zorv_cube_target/" + std::to_string(f));
        rs->_setViewport(face->addViewport(nullptr));
        rs->clearFrameBuffer(FBT_COLOUR, colours[f]);
    }
    rs->_setViewport(gl().viewport);
    rs->_setTexture(0, true, cube);
    const float dirs[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f) {
        clear(kGrey);
        TexturedQuad q(dirs[f][0], dirs[f][1], dirs[f][2]);
        q.draw();
        EXPECT_TRUE(colourNear(readPixel(32, 32), colours[f])) << "face " << f;
    }
    rs->_setTexture(0, false, cube);

    // Each slice of a render-target volume is a target: slice 1 cleared blue, slice 0 red.
    TexturePtr volume = manual("zorv_volume_target", TEX_TYPE_3D, 4, 4, 2, 0, PF_A8R8G8B8, TU_RENDERTARGET);
    for (size_t z = 0; z < 2; ++z) {
        RenderTexture* slice = volume->getBuffer()->getRenderTarget(z);
        rs->_setViewport(slice->addViewport(nullptr));
        rs->clearFrameBuffer(FBT_COLOUR, z ? kBlue : kRed);
    }
    rs->_setViewport(gl().viewport);
    uint32 back[32] = {};
    volume->getBuffer()->blitToMemory(PixelBox(4, 4, 2, PF_A8R8G8B8, back));
    EXPECT_EQ(back[5], argb(255, 0, 0));
    EXPECT_EQ(back[16 + 5], argb(0, 0, 255));
}

TEST_F(GLTextureTest, RootFrameClearsARenderTexturesViewportBeforeTheWindow) {
    // A render texture's viewport with a camera over its right half: the frame's clear reaches
    // the texture, not the window (whose own viewport has no camera and is left as it was).
    rs->_endFrame();
    SceneManager* sm = gl().root->createSceneManager("DefaultSceneManager", "zorv_rtt_scene");
    Camera* cam = sm->createCamera("zorv_rtt_camera");
    TexturePtr tex = manual("zorv_frame_target", TEX_TYPE_2D, 8, 4, 1, 0, PF_A8R8G8B8, TU_RENDERTARGET);
    RenderTexture* rtt = tex->getBuffer()->getRenderTarget();
    EXPECT_LT(rtt->getPriority(), gl().window->getPriority());
    rs->_setViewport(rtt->addViewport(nullptr, 1));
    rs->clearFrameBuffer(FBT_COLOUR | FBT_DEPTH, kGrey);
    Viewport* vp = rtt->addViewport(cam, 0, 0.5f, 0.0f, 0.5f, 1.0f);
    vp->setBackgroundColour(kRed);
    rtt->getViewport(1)->setAutoUpdated(false);
    rs->_setViewport(gl().viewport);
    clear(kBlue);
    ASSERT_TRUE(gl().root->renderOneFrame());
    uint32 px[32] = {};
    rtt->copyContentsToMemory(PixelBox(8, 4, 1, PF_A8R8G8B8, px));
    EXPECT_EQ(px[1 * 8 + 1], argb(64, 64, 64)) << "left half: not in the viewport";
    EXPECT_EQ(px[1 * 8 + 5], argb(255, 0, 0));
    EXPECT_EQ(px[3 * 8 + 7], argb(255, 0, 0));
    EXPECT_TRUE(colourNear(readPixel(32, 32), kBlue)) << "the window was not cleared red";
    gl().root->destroySceneManager(sm);
    rs->_setViewport(gl().viewport);
    rs->_beginFrame();
}

TEST_F(GLTextureTest, NativeFormatsAndRefusedUploads) {
    const bool dxt = rs->getCapabilities()->hasCapability(RSC_TEXTURE_COMPRESSION_DXT);
    const struct {
        TextureType type;
        PixelFormat asked;
        int usage;
        PixelFormat native;
    } cases[] = {
        {TEX_TYPE_2D, PF_A8R8G8B8, TU_DEFAULT, PF_A8R8G8B8},
        {TEX_TYPE_2D, PF_R8G8B8, TU_DEFAULT, PF_R8G8B8},
        {TEX_TYPE_2D, PF_FLOAT32_RGBA, TU_DEFAULT, PF_FLOAT32_RGBA},
        {TEX_TYPE_2D, PF_FLOAT16_GR, TU_DEFAULT, PF_FLOAT16_RGB}, // green first: no GL layout
        {TEX_TYPE_2D, PF_A4L4, TU_DEFAULT, PF_BYTE_LA},
        {TEX_TYPE_2D, PF_DEPTH, TU_RENDERTARGET, PF_DEPTH},
        {TEX_TYPE_2D, PF_L8, TU_RENDERTARGET, PF_X8R8G8B8}, // luminance cannot be drawn into
        {TEX_TYPE_2D, PF_DXT1, TU_DEFAULT, dxt ? PF_DXT1 : PF_A8R8G8B8},
        {TEX_TYPE_CUBE_MAP, PF_DXT5, TU_DEFAULT, dxt ? PF_DXT5 : PF_A8R8G8B8},
        {TEX_TYPE_3D, PF_DXT1, TU_DEFAULT, PF_A8R8G8B8},
        {TEX_TYPE_2D, PF_DXT1, TU_RENDERTARGET, PF_A8R8G8B8},
        {TEX_TYPE_2D, PF_PVRTC_RGB4, TU_DEFAULT, PF_A8R8G8B8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tm->getNativeFormat(c.type, c.asked, c.usage), c.native)
            << PixelUtil::getFormatName(c.asked) << " type " << c.type << " usage " << c.usage;
    EXPECT_TRUE(tm->isFormatSupported(TEX_TYPE_2D, PF_A8B8G8R8, TU_DEFAULT));
    EXPECT_FALSE(tm->isFormatSupported(TEX_TYPE_2D, PF_A4L4, TU_DEFAULT));
    EXPECT_TRUE(tm->isEquivalentFormatSupported(TEX_TYPE_2D, PF_A4L4, TU_DEFAULT));

    // A compressed surface takes its own format at its own extents only, and locks whole.
    if (dxt) {
        TexturePtr tex = manual("zorv_dxt_refusals", TEX_TYPE_2D, 8, 8, 1, 0, PF_DXT1, TU_STATIC);
        std::vector<uint32> rgba(64);
        EXPECT_THROW(tex->getBuffer()->blitFromMemory(PixelBox(8, 8, 1, PF_A8R8G8B8, rgba.data())),
                     InvalidParametersException);
        EXPECT_THROW(tex->getBuffer()->lock(Box(0, 0, 4, 4), HardwareBuffer::LOCK_NORMAL), InvalidParametersException);
    }
    // A box outside the surface, and a surface whose texture is gone.
    TexturePtr plain = manual("zorv_refusals", TEX_TYPE_2D, 4, 4, 1, 0, PF_A8R8G8B8, TU_STATIC);
    std::vector<uint32> px(16);
    HardwarePixelBufferSharedPtr buf = plain->getBuffer();
    EXPECT_THROW(buf->blitFromMemory(PixelBox(4, 4, 1, PF_A8R8G8B8, px.data()), Box(2, 2, 6, 6)), InvalidParametersException);
    plain->freeInternalResources();
    EXPECT_THROW(buf->blitToMemory(PixelBox(4, 4, 1, PF_A8R8G8B8, px.data())), InvalidStateException);
}

TEST_F(GLTextureTest, AnisotropyReachesTheUnitsSamplerClampedToTheDriversLargest) {
    if (!rs->getCapabilities()->hasCapability(RSC_ANISOTROPY)) GTEST_SKIP() << "no anisotropic filtering";
    TexturePtr tex = manual("zorv_aniso", TEX_TYPE_2D, 4, 4, 1, 0, PF_A8R8G8B8, TU_STATIC);
    rs->_setTexture(1, true, tex);
    GLfloat largest = 0;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &largest);
    for (unsigned int asked : {4u, 1000u}) {
        rs->_setTextureLayerAnisotropy(1, asked);
        glActiveTexture(GL_TEXTURE1);
        GLint sampler = 0;
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
        GLfloat value = 0;
        if (sampler)
            glGetSamplerParameterfv(GLuint(sampler), GL_TEXTURE_MAX_ANISOTROPY_EXT, &value);
        else
            glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &value);
        EXPECT_EQ(value, std::min(largest, float(asked))) << "asked " << asked;
    }
    // The query above moved the active unit behind the tracker's back: put it back.
    GLContext* context = nullptr;
    gl().window->getCustomAttribute("GLCONTEXT", &context);
    glActiveTexture(GLenum(GL_TEXTURE0 + context->getState().getActiveTexture()));
    rs->_setTextureLayerAnisotropy(1, 1);
    rs->_setTexture(1, false, tex);
}

} // namespace
