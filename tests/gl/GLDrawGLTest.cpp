// What must be seen on the window after drawing through the render system: each check reads
// pixels back and compares them with colours worked out from GL's equations.
#include "GLTestEnvironment.h"

#include <cmath>

#include "ZorvHashedVector.h"
#include "ZorvLight.h"

using namespace Zorv;
using namespace ZorvGLTest;

namespace {

// The drawn colours use channels that are fully on or off, and the grey is used as a background,
// so a pixel left alone differs from both a drawn one and a black one.
const ColourValue kRed(1, 0, 0, 1);
const ColourValue kGreen(0, 1, 0, 1);
const ColourValue kBlue(0, 0, 1, 1);
const ColourValue kGrey(0.25f, 0.25f, 0.25f, 1);

// The tests change blending, culling, stencil and other state without putting it back, so each one
// counts on starting from default state and a cleared window.
class GLDrawTest : public GLTest {};

TEST_F(GLDrawTest, ClearFillsTheViewportWithTheColour) {
    const ColourValue colour(0.2f, 0.4f, 0.6f, 1.0f);
    clear(colour);
    EXPECT_TRUE(colourNear(readPixel(0, 0), colour));
    // Two opposite corners and an inner pixel: a clear that missed an edge row or column would
    // show here.
    EXPECT_TRUE(colourNear(readPixel(kWidth - 1, kHeight - 1), colour));
    EXPECT_TRUE(colourNear(readPixel(31, 17), colour));
}

TEST_F(GLDrawTest, TriangleCoversItsCentreAndLeavesTheBackgroundOutside) {
    clear(kGrey);
    Mesh tri(triangle(0, kRed));
    tri.draw();
    // Centroid (0, -1/6) in device coordinates: x pixel 32, y from the top 32 + 64/12.
    EXPECT_TRUE(colourNear(readPixel(32, 37), kRed));
    // The corners of the window and the area beside the apex stay cleared.
    EXPECT_TRUE(colourNear(readPixel(1, 1), kGrey));
    // The first two probes are near opposite corners; the third is close to the height of the apex
    // but well to the left of it.
    EXPECT_TRUE(colourNear(readPixel(62, 62), kGrey));
    EXPECT_TRUE(colourNear(readPixel(20, 18), kGrey));
    // Upright: the apex at the top, the base at the bottom.
    EXPECT_TRUE(colourNear(readPixel(32, 20), kRed));
    // This pixel and the next share column 18: near the base it is covered, near the apex it is
    // bare. A triangle drawn upside down would swap the two.
    EXPECT_TRUE(colourNear(readPixel(18, 46), kRed));
    EXPECT_TRUE(colourNear(readPixel(18, 20), kGrey));
}

TEST_F(GLDrawTest, IndexedDrawsWith16And32BitIndicesMatchTheUnindexedOne) {
    for (auto type : {HardwareIndexBuffer::INDEX_16BIT, HardwareIndexBuffer::INDEX_32BIT}) {
        clear(kGrey);
        // Four corners, two triangles through indices; the first vertex is unused.
        std::vector<Mesh::Vertex> v = {{9, 9, 0, kRed},           {-0.5f, -0.5f, 0, kBlue}, {0.5f, -0.5f, 0, kBlue},
                                       {0.5f, 0.5f, 0, kBlue}, {-0.5f, 0.5f, 0, kBlue}};
        Mesh m(v);
        // Index 0 is skipped on purpose: vertex 0 is red and far outside the window, so indices
        // read with a wrong offset or width would distort the square.
        m.setIndices({1, 2, 3, 1, 3, 4}, type);
        m.draw();
        // The square covers pixels 16 to 47 both ways. (20, 20) lies in triangle 1, 3, 4 and (44,
        // 44) in triangle 1, 2, 3, so each triangle has its own probe.
        EXPECT_TRUE(colourNear(readPixel(20, 20), kBlue)) << "index type " << type;
        EXPECT_TRUE(colourNear(readPixel(44, 44), kBlue)) << "index type " << type;
        EXPECT_TRUE(colourNear(readPixel(4, 4), kGrey)) << "index type " << type;
    }
}

TEST_F(GLDrawTest, DepthTestKeepsTheNearerTriangleWhateverTheDrawingOrder) {
    // Smaller device z is nearer: with GL's usual depth range, -0.5 and 0.5 become depths 0.25 and
    // 0.75.
    Mesh nearRed(triangle(-0.5f, kRed));
    Mesh farGreen(triangle(0.5f, kGreen));
    nearRed.draw();
    farGreen.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 37), kRed));
    clear();
    // The reverse order needs a cleared depth buffer; otherwise the red triangle's depth from the
    // first round would still hide the green one.
    farGreen.draw();
    nearRed.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 37), kRed));
    // Without the depth check the last one drawn wins.
    clear();
    gl().rs->_setDepthBufferCheckEnabled(false);
    nearRed.draw();
    farGreen.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 37), kGreen));
    // A greater-than function inverts the result.
    clear();
    gl().rs->_setDepthBufferParams(true, true, CMPF_GREATER);
    // With a greater-than test nothing can pass over a depth of 1, so the buffer is cleared to 0.
    // Green at 0.75 then passes, and red at 0.25 fails against it.
    gl().rs->clearFrameBuffer(FBT_DEPTH, ColourValue::Black, 0.0f);
    farGreen.draw();
    nearRed.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 37), kGreen));
}

TEST_F(GLDrawTest, HalfTransparentQuadBlendsByTheBlendEquation) {
    const ColourValue background(0.2f, 0.4f, 0.8f, 1.0f);
    const ColourValue source(1.0f, 0.6f, 0.0f, 0.5f);
    clear(background);
    gl().rs->_setSceneBlending(SBF_SOURCE_ALPHA, SBF_ONE_MINUS_SOURCE_ALPHA);
    Mesh q(quad(-1, -1, 1, 1, 0, source));
    q.draw();
    // Half of each: (0.5 + 0.1, 0.3 + 0.2, 0 + 0.4) = (0.6, 0.5, 0.4). The three channels differ,
    // so swapped factors or channels would be noticed.
    const ColourValue expected = source * source.a + background * (1 - source.a);
    EXPECT_TRUE(colourNear(readPixel(32, 32), expected));

    // Reverse subtraction: destination - source.
    clear(background);
    gl().rs->_setSceneBlending(SBF_ONE, SBF_ONE, SBO_REVERSE_SUBTRACT);
    // Smaller than the background in red, green and blue, so the difference (0.1, 0.1, 0.6) is not
    // clamped at zero; subtracting the other way round would give black.
    const ColourValue small(0.1f, 0.3f, 0.2f, 1.0f);
    Mesh q2(quad(-1, -1, 1, 1, 0, small));
    q2.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 32), background - small));
}

TEST_F(GLDrawTest, SeparateBlendingTreatsAlphaOnItsOwn) {
    // Colour added, alpha replaced by zero: the colour shows the sum, the alpha channel 0.
    clear(ColourValue(0.25f, 0.25f, 0.25f, 1.0f));
    // The first two factors apply to colour and the last two to alpha.
    gl().rs->_setSeparateSceneBlending(SBF_ONE, SBF_ONE, SBF_ZERO, SBF_ZERO);
    Mesh q(quad(-1, -1, 1, 1, 0, ColourValue(0.5f, 0.25f, 0.0f, 1.0f)));
    q.draw();
    const Pixel p = readPixel(32, 32);
    EXPECT_TRUE(colourNear(p, ColourValue(0.75f, 0.5f, 0.25f)));
    // Both alphas are 1, so if the colour factors were used for alpha too, the sum would clamp to
    // 255. Zero shows the separate pair was applied.
    EXPECT_EQ(p.a, 0);
}

TEST_F(GLDrawTest, BackFacesAreCulledAndInvertedWindingSwapsThem) {
    Mesh front(triangle(0, kRed));
    // The third argument reverses the winding, so this is the same triangle seen from behind.
    Mesh back(triangle(0, kGreen, true));
    struct Case {
        CullingMode mode;
        bool invert;
        bool frontShown, backShown;
    };
    // Inverting the winding swaps the expected results of the two culling modes, as rows 1 and 2
    // against 4 and 5 show. Without culling both triangles are visible.
    const Case cases[] = {
        {CULL_CLOCKWISE, false, true, false},
        {CULL_ANTICLOCKWISE, false, false, true},
        {CULL_NONE, false, true, true},
        {CULL_CLOCKWISE, true, false, true},
        {CULL_ANTICLOCKWISE, true, true, false},
    };
    for (const Case& c : cases) {
        gl().rs->setInvertVertexWinding(c.invert);
        gl().rs->_setCullingMode(c.mode);
        // The getter gives back the mode that was asked for, also while the winding is inverted.
        EXPECT_EQ(gl().rs->_getCullingMode(), c.mode);
        clear(kGrey);
        front.draw();
        EXPECT_TRUE(colourNear(readPixel(32, 37), c.frontShown ? kRed : kGrey))
            << "mode " << c.mode << " inverted " << c.invert;
        // Cleared again so that the front triangle's colour and depth cannot affect the second
        // check.
        clear(kGrey);
        back.draw();
        EXPECT_TRUE(colourNear(readPixel(32, 37), c.backShown ? kGreen : kGrey))
            << "mode " << c.mode << " inverted " << c.invert;
    }
}

TEST_F(GLDrawTest, ViewportSitsWhereItsRelativeRectangleSaysFromTheTopLeft) {
    // Paints the whole window while the viewport still covers it, so that the grey checks at the
    // end can show what the smaller viewport left alone.
    clear(kGrey);
    // The top-right quarter: pixels 32..63 across, 0..31 down.
    gl().viewport->setDimensions(0.5f, 0.0f, 0.5f, 0.5f);
    gl().rs->_setViewport(gl().viewport);
    EXPECT_EQ(gl().viewport->getActualLeft(), 32);
    // This clear reaches just the new viewport, and the quad, though it spans the full device
    // range, fills that same quarter.
    clear(kBlue);
    Mesh q(quad(-1, -1, 1, 1, 0, kRed));
    q.draw();
    EXPECT_TRUE(colourNear(readPixel(40, 8), kRed));
    // This pixel and the next are the top right and bottom left corners of the quarter. GL counts
    // rows from the bottom, so a missing flip would put the rectangle in the lower half.
    EXPECT_TRUE(colourNear(readPixel(63, 0), kRed));
    EXPECT_TRUE(colourNear(readPixel(32, 31), kRed));
    // Outside it nothing was cleared or drawn.
    EXPECT_TRUE(colourNear(readPixel(31, 8), kGrey));
    // (31, 8) is one column left of the viewport and (40, 32) one row below it, so an error of one
    // pixel at either edge is caught.
    EXPECT_TRUE(colourNear(readPixel(40, 32), kGrey));
    EXPECT_TRUE(colourNear(readPixel(8, 56), kGrey));
}

TEST_F(GLDrawTest, ScissorLimitsDrawingButNotTheViewportClear) {
    clear(kGrey);
    // Left, top, right, bottom in pixels from the top left, with right and bottom excluded:
    // columns 8 to 23 and rows 4 to 11 can be drawn.
    gl().rs->setScissorTest(true, 8, 4, 24, 12);
    Mesh q(quad(-1, -1, 1, 1, 0, kRed));
    q.draw();
    // The first and last pixel inside the rectangle, followed by the nearest pixels outside its
    // left, right, bottom and top edges.
    EXPECT_TRUE(colourNear(readPixel(8, 4), kRed));
    EXPECT_TRUE(colourNear(readPixel(23, 11), kRed));
    EXPECT_TRUE(colourNear(readPixel(7, 4), kGrey));
    EXPECT_TRUE(colourNear(readPixel(24, 11), kGrey));
    EXPECT_TRUE(colourNear(readPixel(8, 12), kGrey));
    EXPECT_TRUE(colourNear(readPixel(8, 3), kGrey));
    // The scissor test is still on, yet (40, 40), outside its rectangle, must turn blue.
    clear(kBlue);
    EXPECT_TRUE(colourNear(readPixel(40, 40), kBlue));
    gl().rs->setScissorTest(false);
    // The same pixel that was out of reach before now takes the quad's colour.
    q.draw();
    EXPECT_TRUE(colourNear(readPixel(40, 40), kRed));
}

TEST_F(GLDrawTest, StencilMasksWhereTheFirstPassWroteTheReference) {
    RenderSystem* rs = gl().rs;
    clear(kGrey);
    rs->setStencilCheckEnabled(true);
    // Pass 1: write 1 into the stencil over the left half, colour writes off.
    rs->_setColourBufferWriteEnabled(false, false, false, false);
    // Every fragment passes the comparison, and where the depth test passes as well, SOP_REPLACE
    // stores the reference value 1. The two SOP_KEEP operations leave the stencil alone when the
    // stencil or depth test fails.
    rs->setStencilBufferParams(CMPF_ALWAYS_PASS, 1, 0xFF, SOP_KEEP, SOP_KEEP, SOP_REPLACE);
    Mesh left(quad(-1, -1, 0, 1, 0, kBlue));
    left.draw();
    // The mask was written without touching the colour, so the background still shows.
    EXPECT_TRUE(colourNear(readPixel(16, 32), kGrey));
    // Pass 2: draw everywhere, kept only where the stencil is not 1.
    rs->_setColourBufferWriteEnabled(true, true, true, true);
    rs->setStencilBufferParams(CMPF_NOT_EQUAL, 1, 0xFF);
    Mesh all(quad(-1, -1, 1, 1, 0, kRed));
    all.draw();
    // On the left the stencil holds 1, so not-equal fails and grey remains; on the right it was
    // never set to 1, and the red quad appears.
    EXPECT_TRUE(colourNear(readPixel(16, 32), kGrey));
    EXPECT_TRUE(colourNear(readPixel(48, 32), kRed));
}

TEST_F(GLDrawTest, TwoSidedStencilWrapsFrontAndBackFacesInOppositeDirections) {
    RenderSystem* rs = gl().rs;
    // Without this capability one pass could not treat the two sides differently, and the checks
    // below would mean nothing.
    ASSERT_TRUE(rs->getCapabilities()->hasCapability(RSC_TWO_SIDED_STENCIL));
    clear(kGrey);
    rs->setStencilCheckEnabled(true);
    // Both facings must reach the stencil, so neither may be culled.
    rs->_setCullingMode(CULL_NONE);
    rs->_setColourBufferWriteEnabled(false, false, false, false);
    // Back faces decrement with wrap (0 -> 255), front faces get the inverse (increment).
    rs->setStencilBufferParams(CMPF_ALWAYS_PASS, 0, 0xFF, SOP_KEEP, SOP_KEEP, SOP_DECREMENT_WRAP, true);
    std::vector<Mesh::Vertex> v = quad(-1, -1, 0, 1, 0, kBlue);
    // Swapping two corners in each of the two triangles reverses their winding but leaves the
    // covered area unchanged, which makes the left half a back face.
    std::swap(v[1], v[2]);
    std::swap(v[4], v[5]);
    Mesh back(v);
    back.draw();
    Mesh frontRight(quad(0, -1, 1, 1, 0, kBlue));
    frontRight.draw();
    rs->_setColourBufferWriteEnabled(true, true, true, true);
    // The left half went from 0 to 255 and the right half from 0 to 1, so this comparison lets the
    // red quad through on the left alone.
    rs->setStencilBufferParams(CMPF_EQUAL, 255, 0xFF);
    // The mask quads also wrote depth 0, and this quad lies at the same depth, so it shows up only
    // because the default depth function accepts equal values.
    Mesh all(quad(-1, -1, 1, 1, 0, kRed));
    all.draw();
    EXPECT_TRUE(colourNear(readPixel(16, 32), kRed));
    EXPECT_TRUE(colourNear(readPixel(48, 32), kGrey));
    // Relies on the red pass having left the stencil unchanged: the right half still holds 1 and
    // the left half 255.
    rs->setStencilBufferParams(CMPF_EQUAL, 1, 0xFF);
    Mesh allGreen(quad(-1, -1, 1, 1, 0, kGreen));
    allGreen.draw();
    EXPECT_TRUE(colourNear(readPixel(48, 32), kGreen));
    EXPECT_TRUE(colourNear(readPixel(16, 32), kRed));
}

TEST_F(GLDrawTest, DirectionalLightGivesTheLambertColourOfTheLightingEquation) {
    RenderSystem* rs = gl().rs;
    clear();
    const ColourValue globalAmbient(0.1f, 0.1f, 0.1f);
    const ColourValue lightDiffuse(0.8f, 0.6f, 1.0f);
    const ColourValue matAmbient(0.5f, 0.5f, 0.5f, 1.0f);
    const ColourValue matDiffuse(1.0f, 0.5f, 0.25f, 1.0f);
    rs->setLightingEnabled(true);
    rs->setAmbientLight(globalAmbient.r, globalAmbient.g, globalAmbient.b);
    // Specular and emissive are black, so the result consists of the ambient and diffuse terms.
    rs->_setSurfaceParams(matAmbient, matDiffuse, ColourValue::Black, ColourValue::Black, 0);
    Light light;
    light.setType(Light::LT_DIRECTIONAL);
    // 60 degrees from the quad's normal (0, 0, 1): N.L = cos 60 = 0.5.
    light.setDirection(0, -std::sin(Math::PI / 3), -std::cos(Math::PI / 3));
    light.setDiffuseColour(lightDiffuse);
    light.setSpecularColour(ColourValue::Black);
    LightList lights;
    // The list holds a pointer, so light must stay alive for the later _useLights calls too.
    lights.push_back(&light);
    rs->_useLights(lights, 1);
    Mesh q(quad(-1, -1, 1, 1, 0, ColourValue::White), true, false);
    q.draw();
    // Ambient gives 0.05 per channel and diffuse at half strength (0.4, 0.15, 0.125), together
    // (0.45, 0.2, 0.175).
    const ColourValue expected = globalAmbient * matAmbient + lightDiffuse * matDiffuse * 0.5f;
    EXPECT_TRUE(colourNear(readPixel(32, 32), expected, 3));

    // Lights are placed in world space and follow the view: a view turned 60 degrees about x
    // (with the world turned back, so the quad still faces the eye) brings the light head-on.
    clear();
    // The view turns the light's direction to (0, 0, -1), straight at the quad. The two rotations
    // cancel for the quad itself, so its position and normal seen from the eye stay as they were.
    rs->_setViewMatrix(Matrix4(Quaternion(Radian(Math::PI / 3), Vector3::UNIT_X)));
    rs->_setWorldMatrix(Matrix4(Quaternion(Radian(-Math::PI / 3), Vector3::UNIT_X)));
    // The lights are sent again after the view has changed, because fixed-function GL transforms a
    // light with the matrix in force when it is set.
    rs->_useLights(lights, 1);
    q.draw();
    // With N.L = 1 the diffuse term doubles, giving (0.85, 0.35, 0.3).
    EXPECT_TRUE(colourNear(readPixel(32, 32), globalAmbient * matAmbient + lightDiffuse * matDiffuse, 3));

    // No lights in use: only the ambient term.
    clear();
    rs->_setViewMatrix(Matrix4::IDENTITY);
    rs->_setWorldMatrix(Matrix4::IDENTITY);
    rs->_useLights(LightList(), 0);
    q.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 32), globalAmbient * matAmbient, 3));
}

TEST_F(GLDrawTest, LinearFogBlendsTowardsTheFogColourByEyeDepth) {
    RenderSystem* rs = gl().rs;
    clear();
    // A perspective-free set-up: an orthographic projection over eye depths 0..10.
    Matrix4 ortho = Matrix4::IDENTITY;
    // Together with the next line this maps eye z to -0.2 * z - 1: z = 0 gives -1 and z = -10
    // gives 1. With an identity projection the quads at -3 and -8 would be clipped away.
    ortho[2][2] = -2.0f / 10.0f;
    ortho[2][3] = -1.0f;
    rs->_setProjectionMatrix(ortho);
    const ColourValue fogColour(0.0f, 0.5f, 1.0f);
    rs->_setFog(FOG_LINEAR, fogColour, 0, 2.0f, 6.0f);
    // Eye depth 3: fog factor (end - z) / (end - start) = 0.75 of the surface colour.
    Mesh q(quad(-1, -1, 1, 1, -3.0f, kRed));
    q.draw();
    // f is 0.75, so the expected colour is (0.75, 0.125, 0.25).
    const float f = (6.0f - 3.0f) / (6.0f - 2.0f);
    EXPECT_TRUE(colourNear(readPixel(32, 32), kRed * f + fogColour * (1 - f), 3));
    // Beyond the end only fog remains.
    clear();
    // At eye depth 8 the factor would be (6 - 8) / 4 = -0.5; GL clamps it to 0. The clear before
    // it is needed, as the nearer quad's depth would hide this one.
    Mesh far(quad(-1, -1, 1, 1, -8.0f, kRed));
    far.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 32), fogColour, 3));
}

TEST_F(GLDrawTest, ColourWriteMaskKeepsMaskedChannels) {
    clear(ColourValue(0.5f, 0.5f, 0.5f));
    // Green is masked. The quad has full green, so a write there would show 1 instead of the
    // cleared 0.5, while blue falls to 0 because writing zero is still a write.
    gl().rs->_setColourBufferWriteEnabled(true, false, true, true);
    Mesh q(quad(-1, -1, 1, 1, 0, ColourValue(1, 1, 0)));
    q.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 32), ColourValue(1.0f, 0.5f, 0.0f)));
}

TEST_F(GLDrawTest, AlphaRejectionDiscardsFragmentsBelowTheReference) {
    clear(kGrey);
    // On a scale of 0 to 255 the two alphas are about 64 and 191, on either side of the reference
    // 128.
    gl().rs->_setAlphaRejectSettings(CMPF_GREATER_EQUAL, 128, false);
    Mesh faint(quad(-1, -1, 0, 1, 0, ColourValue(1, 0, 0, 0.25f)));
    Mesh solid(quad(0, -1, 1, 1, 0, ColourValue(1, 0, 0, 0.75f)));
    faint.draw();
    solid.draw();
    // A rejected fragment leaves the background as it was; it is not blended in faintly.
    EXPECT_TRUE(colourNear(readPixel(16, 32), kGrey));
    EXPECT_TRUE(colourNear(readPixel(48, 32), kRed));
}

TEST_F(GLDrawTest, PassIterationsDrawTheOperationEachTimeAndCountIt) {
    RenderSystem* rs = gl().rs;
    clear();
    // Adding makes the repeats visible: three passes over black give three times the quad's
    // colour. The passes share one depth, so equal depths have to pass the test.
    rs->_setSceneBlending(SBF_ONE, SBF_ONE);
    rs->_beginGeometryCount();
    rs->setCurrentPassIterationCount(3);
    Mesh q(quad(-1, -1, 1, 1, 0, ColourValue(0.2f, 0.1f, 0.0f)));
    q.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 32), ColourValue(0.6f, 0.3f, 0.0f)));
    // Two triangles drawn three times make 6 faces, and each repeat counts as a batch of its own.
    EXPECT_EQ(rs->_getFaceCount(), 6u);
    EXPECT_EQ(rs->_getBatchCount(), 3u);
}

TEST_F(GLDrawTest, UserClipPlanesCutAwayTheNegativeSide) {
    clear(kGrey);
    // Keep x >= 0 (world space, the view is the identity).
    gl().rs->addClipPlane(1, 0, 0, 0);
    Mesh q(quad(-1, -1, 1, 1, 0, kRed));
    q.draw();
    // Column 16 has a device x of about -0.5 and is cut away; column 48 is at about 0.5 and stays.
    EXPECT_TRUE(colourNear(readPixel(16, 32), kGrey));
    EXPECT_TRUE(colourNear(readPixel(48, 32), kRed));
    gl().rs->resetClipPlanes();
    // No clear is needed: the left half was clipped earlier, so red there can come from this draw
    // alone.
    q.draw();
    EXPECT_TRUE(colourNear(readPixel(16, 32), kRed));
}

TEST_F(GLDrawTest, DepthBiasPullsCoplanarGeometryInFront) {
    Mesh first(quad(-1, -1, 1, 1, 0, kRed));
    Mesh second(quad(-1, -1, 1, 1, 0, kGreen));
    // Strictly less, so geometry at an equal depth is rejected and the second quad stays hidden
    // until it gets a bias.
    gl().rs->_setDepthBufferFunction(CMPF_LESS);
    first.draw();
    second.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 32), kRed));
    // A positive constant bias moves the following draws towards the viewer. The slope part is 0,
    // which would add nothing anyway for a quad facing the eye.
    gl().rs->_setDepthBias(16.0f, 0.0f);
    second.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 32), kGreen));
}

TEST_F(GLDrawTest, OcclusionQueryCountsThePixelsThatPassed) {
    HardwareOcclusionQuery* q = gl().rs->createHardwareOcclusionQuery();
    Mesh half(quad(-1, -1, 0, 1, 0, kRed));
    q->beginOcclusionQuery();
    half.draw();
    q->endOcclusionQuery();
    unsigned int pixels = 0;
    ASSERT_TRUE(q->pullOcclusionQuery(&pixels));
    // The quad covers 32 of 64 columns over all 64 rows, so 2048 pixels pass.
    EXPECT_EQ(pixels, kWidth * kHeight / 2);
    // The query keeps the pulled result, so it can be read again without asking GL.
    EXPECT_EQ(q->getLastQuerysPixelcount(), kWidth * kHeight / 2);
    // Behind what is there now: nothing passes.
    Mesh behind(quad(-1, -1, 0, 1, 0.5f, kGreen));
    // The window is deliberately not cleared: the first quad's depth has to be there to hide this
    // one. The same query object is used again and must start counting from zero.
    q->beginOcclusionQuery();
    behind.draw();
    q->endOcclusionQuery();
    ASSERT_TRUE(q->pullOcclusionQuery(&pixels));
    EXPECT_EQ(pixels, 0u);
    // The render system created the query, so it is handed back there and not deleted directly.
    gl().rs->destroyHardwareOcclusionQuery(q);
}

} // namespace
