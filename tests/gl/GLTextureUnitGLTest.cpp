// Texture layer operations of the fixed-function units: how a layer combines its sources
// (every operation, manual colours and alphas) and how its coordinates are calculated (sphere,
// reflection and normal maps, projective texturing). Expected pixels are worked out by hand
// from the texel, the vertex colour and the operation's formula.
#include "GLTestEnvironment.h"

#include <cmath>
#include <cstring>
#include <functional>

#include "ZorvFrustum.h"
#include "ZorvHardwarePixelBuffer.h"
#include "ZorvImage.h"
#include "ZorvTexture.h"
#include "ZorvTextureManager.h"

using namespace Zorv;
using namespace ZorvGLTest;

namespace {

const ColourValue kGrey(0.25f, 0.25f, 0.25f, 1);

uint32 argb(int r, int g, int b, int a = 255) { return uint32(a) << 24 | uint32(r) << 16 | uint32(g) << 8 | uint32(b); }

ColourValue colourOf(uint32 word) {
    return ColourValue(float((word >> 16) & 255) / 255, float((word >> 8) & 255) / 255, float(word & 255) / 255,
                       float(word >> 24) / 255);
}

float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

LayerBlendModeEx blend(LayerBlendType type, LayerBlendOperationEx op, LayerBlendSource s1 = LBS_TEXTURE,
                       LayerBlendSource s2 = LBS_CURRENT) {
    LayerBlendModeEx bm;
    bm.blendType = type;
    bm.operation = op;
    bm.source1 = s1;
    bm.source2 = s2;
    return bm;
}

class GLTextureUnitTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        rs = gl().rs;
        rs->_setTextureUnitFiltering(0, FO_POINT, FO_POINT, FO_NONE);
        rs->_setTextureAddressingMode(0, UVWAddressingMode{TAM_CLAMP, TAM_CLAMP, TAM_CLAMP});
        clear(kGrey);
    }
    void TearDown() override {
        // What every other test expects of unit 0: texture times the colour below, no generation.
        rs->_setTextureBlendMode(0, blend(LBT_COLOUR, LBX_MODULATE));
        rs->_setTextureBlendMode(0, blend(LBT_ALPHA, LBX_MODULATE));
        rs->_setTextureCoordCalculation(0, TEXCALC_NONE);
        rs->_setTextureMatrix(0, Matrix4::IDENTITY);
        rs->_setViewMatrix(Matrix4::IDENTITY);
        rs->_setWorldMatrix(Matrix4::IDENTITY);
        rs->_disableTextureUnitsFrom(0);
        for (const String& name : mTextures) TextureManager::getSingleton().remove(name);
        GLTest::TearDown();
    }
    TexturePtr solid(const String& name, uint32 texel) {
        mTexels.assign(1, texel);
        Image img;
        img.loadDynamicImage(reinterpret_cast<uchar*>(mTexels.data()), 1, 1, PF_A8R8G8B8);
        mTextures.push_back(name);
        return TextureManager::getSingleton().loadImage(name, "General", img, TEX_TYPE_2D, 0);
    }
    TexturePtr cube(const String& name, const uint32 faces[6]) {
        uchar* data = new uchar[6 * 4];
        std::memcpy(data, faces, 24);
        Image img;
        img.loadDynamicImage(data, 1, 1, 1, PF_A8R8G8B8, true, 6, 0);
        mTextures.push_back(name);
        return TextureManager::getSingleton().loadImage(name, "General", img, TEX_TYPE_CUBE_MAP, 0);
    }
    RenderSystem* rs = nullptr;
    std::vector<uint32> mTexels;
    std::vector<String> mTextures;
};

TEST_F(GLTextureUnitTest, CombinersComputeEveryOperationFromItsSources) {
    // Texel T and vertex colour D as the 8-bit values GL receives them.
    const uint32 texel = argb(204, 102, 51, 128);
    const ColourValue T = colourOf(texel);
    const ColourValue D(128 / 255.0f, 64 / 255.0f, 1.0f, 64 / 255.0f);
    rs->_setTexture(0, true, solid("zorv_combine", texel));
    TexturedQuad::Options withColour;
    withColour.diffuse = &D;
    TexturedQuad q(-1, -1, 1, 1, 0, 0, 1, 1, withColour);

    using Channel = std::function<float(float t, float d, float ta, float da)>;
    const struct {
        const char* name;
        LayerBlendOperationEx op;
        Channel f;
    } ops[] = {
        {"source1", LBX_SOURCE1, [](float t, float, float, float) { return t; }},
        {"source2", LBX_SOURCE2, [](float, float d, float, float) { return d; }},
        {"modulate", LBX_MODULATE, [](float t, float d, float, float) { return t * d; }},
        {"modulate_x2", LBX_MODULATE_X2, [](float t, float d, float, float) { return clamp01(2 * t * d); }},
        {"modulate_x4", LBX_MODULATE_X4, [](float t, float d, float, float) { return clamp01(4 * t * d); }},
        {"add", LBX_ADD, [](float t, float d, float, float) { return clamp01(t + d); }},
        {"add_signed", LBX_ADD_SIGNED, [](float t, float d, float, float) { return clamp01(t + d - 0.5f); }},
        {"add_smooth", LBX_ADD_SMOOTH, [](float t, float d, float, float) { return t + d - t * d; }},
        {"subtract", LBX_SUBTRACT, [](float t, float d, float, float) { return clamp01(t - d); }},
        {"blend_diffuse_alpha", LBX_BLEND_DIFFUSE_ALPHA,
         [](float t, float d, float, float da) { return t * da + d * (1 - da); }},
        {"blend_texture_alpha", LBX_BLEND_TEXTURE_ALPHA,
         [](float t, float d, float ta, float) { return t * ta + d * (1 - ta); }},
        // Unit 0's current colour is the vertex colour.
        {"blend_current_alpha", LBX_BLEND_CURRENT_ALPHA,
         [](float t, float d, float, float da) { return t * da + d * (1 - da); }},
        {"blend_diffuse_colour", LBX_BLEND_DIFFUSE_COLOUR, [](float t, float d, float, float) { return t * d + d * (1 - d); }},
    };
    for (const auto& o : ops) {
        clear(kGrey);
        rs->_setTextureBlendMode(0, blend(LBT_COLOUR, o.op));
        q.draw();
        const ColourValue expected(o.f(T.r, D.r, T.a, D.a), o.f(T.g, D.g, T.a, D.a), o.f(T.b, D.b, T.a, D.a));
        EXPECT_TRUE(colourNear(readPixel(32, 32), expected, 3)) << o.name;
    }

    // The manual factor: 0.3 of the texture, 0.7 of the vertex colour.
    LayerBlendModeEx manualBlend = blend(LBT_COLOUR, LBX_BLEND_MANUAL);
    manualBlend.factor = 0.3f;
    clear(kGrey);
    rs->_setTextureBlendMode(0, manualBlend);
    q.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 32),
                           ColourValue(T.r * 0.3f + D.r * 0.7f, T.g * 0.3f + D.g * 0.7f, T.b * 0.3f + D.b * 0.7f), 3));

    // The dot product of (T - 0.5) and (D - 0.5), four times, in every channel.
    const float dot = clamp01(4 * ((T.r - 0.5f) * (D.r - 0.5f) + (T.g - 0.5f) * (D.g - 0.5f) + (T.b - 0.5f) * (D.b - 0.5f)));
    clear(kGrey);
    rs->_setTextureBlendMode(0, blend(LBT_COLOUR, LBX_DOTPRODUCT, LBS_DIFFUSE, LBS_TEXTURE));
    q.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 32), ColourValue(dot, dot, dot), 3)) << "dotproduct";

    // A manual colour as a source, and two manual colours (known on both sides).
    LayerBlendModeEx manual = blend(LBT_COLOUR, LBX_MODULATE, LBS_MANUAL, LBS_TEXTURE);
    manual.colourArg1 = ColourValue(0.2f, 0.6f, 0.4f);
    clear(kGrey);
    rs->_setTextureBlendMode(0, manual);
    q.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 32), ColourValue(0.2f * T.r, 0.6f * T.g, 0.4f * T.b), 3)) << "manual x texture";
    LayerBlendModeEx both = blend(LBT_COLOUR, LBX_ADD, LBS_MANUAL, LBS_MANUAL);
    both.colourArg1 = ColourValue(0.2f, 0.6f, 0.4f);
    both.colourArg2 = ColourValue(0.5f, 0.1f, 0.8f);
    clear(kGrey);
    rs->_setTextureBlendMode(0, both);
    q.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 32), ColourValue(0.7f, 0.7f, 1.0f), 3)) << "manual + manual";
}

TEST_F(GLTextureUnitTest, AlphaOperationsTakeTheirOwnSourcesAndManualAlpha) {
    const uint32 texel = argb(255, 255, 255, 128);
    const float ta = 128 / 255.0f, da = 64 / 255.0f;
    const ColourValue D(1, 1, 1, da);
    rs->_setTexture(0, true, solid("zorv_alpha", texel));
    TexturedQuad::Options withColour;
    withColour.diffuse = &D;
    TexturedQuad q(-1, -1, 1, 1, 0, 0, 1, 1, withColour);
    // A manual colour for the colour operation and a manual alpha for the alpha one share the
    // unit's constant colour: each keeps its own part.
    LayerBlendModeEx colour = blend(LBT_COLOUR, LBX_SOURCE1, LBS_MANUAL, LBS_CURRENT);
    colour.colourArg1 = ColourValue(0.2f, 0.4f, 0.6f);
    LayerBlendModeEx manualAlpha = blend(LBT_ALPHA, LBX_SOURCE1, LBS_MANUAL, LBS_CURRENT);
    manualAlpha.alphaArg1 = 0.7f;
    LayerBlendModeEx factor = blend(LBT_ALPHA, LBX_BLEND_MANUAL);
    factor.factor = 0.25f;
    const struct {
        const char* name;
        LayerBlendModeEx mode;
        float expected;
    } cases[] = {{"texture", blend(LBT_ALPHA, LBX_SOURCE1), ta},
                 {"current", blend(LBT_ALPHA, LBX_SOURCE2), da},
                 {"modulate", blend(LBT_ALPHA, LBX_MODULATE), ta * da},
                 {"add", blend(LBT_ALPHA, LBX_ADD), ta + da},
                 {"manual", manualAlpha, 0.7f},
                 {"blend_manual", factor, ta * 0.25f + da * 0.75f}};
    for (const auto& c : cases) {
        clear(ColourValue(0, 0, 0, 0));
        rs->_setTextureBlendMode(0, colour);
        rs->_setTextureBlendMode(0, c.mode);
        q.draw();
        const Pixel p = readPixel(32, 32);
        EXPECT_NEAR(p.a, c.expected * 255, 3) << c.name;
        EXPECT_TRUE(colourNear(p, ColourValue(0.2f, 0.4f, 0.6f), 3)) << c.name << ": the colour is the manual one";
    }
}

TEST_F(GLTextureUnitTest, SphereMapCoordinatesComeFromTheEyeSpaceReflection) {
    // Four columns. The quad's corners (±1, ±1, 0) seen from the eye at the origin reflect to
    // (±1, ±1, 0)/√2 about the normal (0, 0, 1): s = r.x / (2√(r.x² + r.y² + (r.z + 1)²)) + 0.5 =
    // 0.5 ± 0.25 at the corners, interpolated across: 0.25 + 0.5 (x + 0.5) / 64 at pixel x.
    const uint32 columns[4] = {argb(255, 0, 0), argb(0, 255, 0), argb(0, 0, 255), argb(255, 255, 0)};
    Image img;
    img.loadDynamicImage(reinterpret_cast<uchar*>(const_cast<uint32*>(columns)), 4, 1, PF_A8R8G8B8);
    mTextures.push_back("zorv_sphere");
    rs->_setTexture(0, true, TextureManager::getSingleton().loadImage("zorv_sphere", "General", img, TEX_TYPE_2D, 0));
    rs->_setTextureBlendMode(0, blend(LBT_COLOUR, LBX_SOURCE1));
    for (TexCoordCalcMethod m : {TEXCALC_ENVIRONMENT_MAP, TEXCALC_ENVIRONMENT_MAP_PLANAR}) {
        clear(kGrey);
        rs->_setTextureCoordCalculation(0, m);
        TexturedQuad q(-1, -1, 1, 1, 9, 9, 9, 9); // the given coordinates are ignored
        q.draw();
        EXPECT_TRUE(colourNear(readPixel(8, 32), colourOf(columns[1]))) << "s = 0.316, method " << m;
        EXPECT_TRUE(colourNear(readPixel(56, 32), colourOf(columns[2]))) << "s = 0.691, method " << m;
    }
}

TEST_F(GLTextureUnitTest, ReflectionAndNormalMapsLookUpTheCubeInWorldSpace) {
    const uint32 faces[6] = {argb(255, 0, 0), argb(0, 255, 0), argb(0, 0, 255),
                             argb(255, 255, 0), argb(0, 255, 255), argb(255, 0, 255)};
    rs->_setTexture(0, true, cube("zorv_env_cube", faces));
    rs->_setTextureBlendMode(0, blend(LBT_COLOUR, LBX_SOURCE1));
    TexturedQuad q(-1, -1, 1, 1);

    // Reflection off the quad (normal +Z) of the eye vectors to its points: towards +X on the
    // right, -X on the left, +Y at the top, -Y at the bottom.
    rs->_setTextureCoordCalculation(0, TEXCALC_ENVIRONMENT_MAP_REFLECTION);
    q.draw();
    EXPECT_TRUE(colourNear(readPixel(60, 32), colourOf(faces[0])));
    EXPECT_TRUE(colourNear(readPixel(3, 32), colourOf(faces[1])));
    EXPECT_TRUE(colourNear(readPixel(32, 3), colourOf(faces[2])));
    EXPECT_TRUE(colourNear(readPixel(32, 60), colourOf(faces[3])));

    // The same picture seen through a view turned 90 degrees about +Y (the world matrix turns
    // the quad back in front of the eye): eye +X is world +Z, so the right side shows +Z.
    const Matrix4 view(0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1);
    rs->_setViewMatrix(view);
    rs->_setWorldMatrix(view.inverse());
    clear(kGrey);
    q.draw();
    EXPECT_TRUE(colourNear(readPixel(60, 32), colourOf(faces[4])));
    EXPECT_TRUE(colourNear(readPixel(32, 3), colourOf(faces[2])));

    // The normal map shows the face of the world-space normal: eye +Z is world -X here.
    rs->_setTextureCoordCalculation(0, TEXCALC_ENVIRONMENT_MAP_NORMAL);
    clear(kGrey);
    q.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 32), colourOf(faces[1])));
    rs->_setViewMatrix(Matrix4::IDENTITY);
    rs->_setWorldMatrix(Matrix4::IDENTITY);
    clear(kGrey);
    q.draw();
    EXPECT_TRUE(colourNear(readPixel(10, 50), colourOf(faces[4])));
}

TEST_F(GLTextureUnitTest, ProjectiveTexturingMapsThroughTheProjectorsFrustum) {
    // A 4 x 4 image of distinct colours projected from (0, 0, 1) down -Z with a 90 degree field
    // of view: a point (x, y, 0) lands at (x, y) in the projector's picture, which is where the
    // plain mapping of a full-window quad puts it, so texel (i, j) covers pixels 16i.., 16j...
    std::vector<uint32> texels(16);
    for (int i = 0; i < 16; ++i) texels[size_t(i)] = argb((i % 4) * 80, (i / 4) * 80, 160);
    Image img;
    img.loadDynamicImage(reinterpret_cast<uchar*>(texels.data()), 4, 4, PF_A8R8G8B8);
    mTextures.push_back("zorv_projected");
    rs->_setTexture(0, true, TextureManager::getSingleton().loadImage("zorv_projected", "General", img, TEX_TYPE_2D, 0));
    rs->_setTextureBlendMode(0, blend(LBT_COLOUR, LBX_SOURCE1));
    Frustum projector("zorv_projector");
    projector.setFOVy(Radian(Math::HALF_PI));
    projector.setAspectRatio(1);
    projector.setNearClipDistance(0.5f);
    Matrix4 projectorView = Matrix4::IDENTITY;
    projectorView.setTrans(Vector3(0, 0, -1));
    projector.setCustomViewMatrix(true, projectorView);
    rs->_setTextureCoordCalculation(0, TEXCALC_PROJECTIVE_TEXTURE, &projector);
    TexturedQuad q(-1, -1, 1, 1, 9, 9, 9, 9);
    for (int pass = 0; pass < 2; ++pass) {
        clear(kGrey);
        q.draw();
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                EXPECT_TRUE(colourNear(readPixel(unsigned(i * 16 + 8), unsigned(j * 16 + 8)), colourOf(texels[size_t(j * 4 + i)])))
                    << "texel " << i << ", " << j << (pass ? " (camera-relative)" : "");
        // Relative to a camera at the origin, the same world gives the same picture.
        rs->_setTextureProjectionRelativeTo(true, Vector3::ZERO);
        rs->_setTextureCoordCalculation(0, TEXCALC_PROJECTIVE_TEXTURE, &projector);
    }
    rs->_setTextureProjectionRelativeTo(false, Vector3::ZERO);
}

} // namespace
