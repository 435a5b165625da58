// GPU programs on the GL render system: GLSL pairs and ARB fragment programs coloured by their
// parameters, a GLSL program placed by the world-view-projection automatic constant against the
// fixed-function draw of the same quad, and a shader that does not compile.
#include "GLTestEnvironment.h"

#include <cstdlib>
#include <string>

#include "ZorvAutoParamDataSource.h"
#include "ZorvCamera.h"
#include "ZorvGpuProgramManager.h"
#include "ZorvHighLevelGpuProgramManager.h"
#include "ZorvMaterialManager.h"
#include "ZorvPass.h"
#include "ZorvRenderable.h"
#include "ZorvSceneManager.h"
#include "ZorvTechnique.h"
#include "ZorvTexture.h"
#include "ZorvTextureManager.h"

using namespace Zorv;
using namespace ZorvGLTest;

namespace {

// Draws a quad through GPU programs and checks pixels read back from the window. The usual path is
// to fetch or create the programs by name, make a parameter object, set its constants, bind the
// programs and then the parameters, draw, and read the middle of the window. Programs stay
// registered in their manager between tests, so a name stands for one source throughout. The bound
// programs are state of the shared render system, which the fixture clears after each test.
const ColourValue kGrey(0.25f, 0.25f, 0.25f, 1);

// Takes the quad's corners as clip coordinates. A quad from -0.5 to 0.5 therefore fills the middle
// half of the 64 x 64 window, roughly pixels 16 to 47: (32, 32) is inside it and (4, 4) still
// shows the clear colour.
const char* const kPassThroughVertex = "#version 120\nattribute vec4 position;\n"
                                       "void main() { gl_Position = position; }\n";
const char* const kTransformVertex = "#version 120\nattribute vec4 position;\nuniform mat4 wvp;\n"
                                     "void main() { gl_Position = wvp * position; }\n";
const char* const kColourFragment = "#version 120\nuniform vec4 tint;\nuniform float scale;\n"
                                    "void main() { gl_FragColor = tint * scale; }\n";
const char* const kWhiteFragment = "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n";

/// A renderable that is nothing but a world matrix.
class Placed : public Renderable {
public:
    // The one source of the placement: the test hands it to the fixed pipeline directly, and the
    // automatic constants get it through getWorldTransforms().
    Matrix4 world = Matrix4::IDENTITY;
    // The interface returns a reference, so the null pointer must outlive the call. It is
    // allocated once and kept for the life of the process.
    const MaterialPtr& getMaterial() const override {
        static const MaterialPtr* none = new MaterialPtr();
        return *none;
    }
    // Leaves the operation untouched, because the object is never drawn. It only feeds the
    // automatic constants, while a separate mesh supplies the geometry.
    void getRenderOperation(RenderOperation&) override {}
    void getWorldTransforms(Matrix4* xform) const override { *xform = world; }
    Real getSquaredViewDepth(const Camera*) const override { return 0; }
    const LightList& getLights() const override { return mLights; }

private:
    LightList mLights;
};

class GLProgramTest : public GLTest {
protected:
    // A program left bound would take the place of the fixed pipeline in the tests that follow, so
    // all three stages are unbound before the base class tears down.
    void TearDown() override {
        for (GpuProgramType t : {GPT_VERTEX_PROGRAM, GPT_FRAGMENT_PROGRAM, GPT_GEOMETRY_PROGRAM})
            gl().rs->unbindGpuProgram(t);
        GLTest::TearDown();
    }
    // Returns the program registered under this name, creating it on first use. The source and
    // type count only at creation: a second call with the same name and other text gets the
    // earlier program, so each distinct shader needs its own name. The source is set before the
    // load, which compiles it; callers check isSupported() for the outcome.
    static HighLevelGpuProgramPtr glsl(const String& name, const char* source, GpuProgramType type) {
        HighLevelGpuProgramManager& hl = HighLevelGpuProgramManager::getSingleton();
        HighLevelGpuProgramPtr p = hl.getByName(name).staticCast<HighLevelGpuProgram>();
        if (p.isNull()) {
            p = hl.createProgram(name, "General", "glsl", type);
            p->setSource(source);
        }
        p->load();
        return p;
    }
};

TEST_F(GLProgramTest, GlslPairDrawsInTheColourOfANamedParameter) {
    HighLevelGpuProgramPtr vs = glsl("pass through", kPassThroughVertex, GPT_VERTEX_PROGRAM);
    HighLevelGpuProgramPtr fs = glsl("tinted", kColourFragment, GPT_FRAGMENT_PROGRAM);
    ASSERT_TRUE(vs->isSupported() && fs->isSupported()) << "the shaders did not compile";
    GpuProgramParametersSharedPtr params = fs->createParameters();
    // The constant's type comes from the shader's own declaration: vec4 becomes GCT_FLOAT4.
    ASSERT_EQ(params->getConstantDefinition("tint").constType, GCT_FLOAT4);
    params->setNamedConstant("tint", ColourValue(0.2f, 1.0f, 0.4f, 0.5f));
    // The shader multiplies the two: (0.2, 1.0, 0.4, 0.5) * 0.5 gives the (0.1, 0.5, 0.2, 0.25)
    // expected below. Halving also tells a missing scale from a working one.
    params->setNamedConstant("scale", Real(0.5f));

    clear(kGrey);
    RenderSystem* rs = gl().rs;
    // Without culling the quad's winding cannot decide whether it is drawn.
    rs->_setCullingMode(CULL_NONE);
    rs->bindGpuProgram(vs->_getBindingDelegate());
    rs->bindGpuProgram(fs->_getBindingDelegate());
    rs->bindGpuProgramParameters(GPT_VERTEX_PROGRAM, vs->createParameters(), GPV_ALL);
    rs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, params, GPV_ALL);
    Mesh q(quad(-0.5f, -0.5f, 0.5f, 0.5f, 0, ColourValue::White));
    q.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 32), ColourValue(0.1f, 0.5f, 0.2f, 0.25f)));
    EXPECT_TRUE(colourNear(readPixel(4, 4), kGrey));

    // A new value reaches the same program object at the next bind.
    params->setNamedConstant("scale", Real(1.0f));
    // Changing the parameter object alone sends nothing here; binding it again passes the value
    // on. With scale 1 the result is the tint itself.
    rs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, params, GPV_ALL);
    q.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 32), ColourValue(0.2f, 1.0f, 0.4f, 0.5f)));

    // Unbound, the fixed pipeline draws the vertex colours again.
    rs->unbindGpuProgram(GPT_VERTEX_PROGRAM);
    rs->unbindGpuProgram(GPT_FRAGMENT_PROGRAM);
    q.draw();
    // White is the quad's vertex colour, which neither shader reads, so seeing it shows that both
    // stages were released.
    EXPECT_TRUE(colourNear(readPixel(32, 32), ColourValue::White));
}

// Linked on its own the vertex shader has no active "shown": only the fragment stage reads the
// varying it feeds. It must still be a named constant that reaches the linked program.
TEST_F(GLProgramTest, AVertexUniformThatOnlyFeedsAVaryingIsStillNamed) {
    HighLevelGpuProgramPtr vs = glsl("feeds varying",
                                     "#version 120\nattribute vec4 position;\nuniform vec4 shown; /* a colour */\n"
                                     "varying vec4 c;\nvoid main() { c = shown; gl_Position = position; }\n",
                                     GPT_VERTEX_PROGRAM);
    HighLevelGpuProgramPtr fs =
        glsl("reads varying", "#version 120\nvarying vec4 c;\nvoid main() { gl_FragColor = c; }\n", GPT_FRAGMENT_PROGRAM);
    ASSERT_TRUE(vs->isSupported() && fs->isSupported());
    GpuProgramParametersSharedPtr params = vs->createParameters();
    params->setNamedConstant("shown", ColourValue(0, 0.5f, 1, 1));
    clear(kGrey);
    gl().rs->_setCullingMode(CULL_NONE);
    gl().rs->bindGpuProgram(vs.get());
    gl().rs->bindGpuProgram(fs.get());
    // Only the vertex stage gets parameters, as the fragment shader declares no uniforms. The
    // colour can reach the screen only through the varying.
    gl().rs->bindGpuProgramParameters(GPT_VERTEX_PROGRAM, params, GPV_ALL);
    Mesh q(quad(-0.5f, -0.5f, 0.5f, 0.5f, 0, ColourValue::White));
    q.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 32), ColourValue(0, 0.5f, 1, 1)));
}

// Samplers get distinct texture units by default; a sampler set by name reads the unit it names.
TEST_F(GLProgramTest, SamplersReadTheTextureUnitsTheirParametersName) {
    // Each element becomes a 1 x 1 texture of its own in the loop, red for unit 0 and green for
    // unit 1. The shader can thus sample at any coordinate and still get the whole colour.
    std::vector<uint32> texels = {0xFFFF0000u, 0xFF00FF00u}; // red, green
    TextureManager& tm = TextureManager::getSingleton();
    TexturePtr textures[2];
    for (int i = 0; i < 2; ++i) {
        Image img;
        img.loadDynamicImage(reinterpret_cast<uchar*>(&texels[size_t(i)]), 1, 1, PF_A8R8G8B8);
        textures[i] = tm.loadImage("program unit " + std::to_string(i), "General", img, TEX_TYPE_2D, 0);
    }
    RenderSystem* rs = gl().rs;
    rs->_setTexture(0, true, textures[0]);
    rs->_setTexture(1, true, textures[1]);

    HighLevelGpuProgramPtr vs = glsl("pass through", kPassThroughVertex, GPT_VERTEX_PROGRAM);
    HighLevelGpuProgramPtr fs = glsl("two samplers",
                                     "#version 120\nuniform sampler2D first;\nuniform sampler2D second;\n"
                                     "uniform float pick;\nvoid main() { gl_FragColor = mix(texture2D(first, vec2(0.5)),"
                                     " texture2D(second, vec2(0.5)), pick); }\n",
                                     GPT_FRAGMENT_PROGRAM);
    ASSERT_TRUE(fs->isSupported());
    GpuProgramParametersSharedPtr params = fs->createParameters();
    // A sampler's value is the number of its texture unit, held in the integer list at the index
    // its definition gives. These are the defaults, read before any of them is set by name.
    const int firstUnit = params->getIntConstantList()[params->getConstantDefinition("first").physicalIndex];
    const int secondUnit = params->getIntConstantList()[params->getConstantDefinition("second").physicalIndex];
    EXPECT_NE(firstUnit, secondUnit);
    params->setNamedConstant("first", 0);
    params->setNamedConstant("second", 1);
    // At 1, mix() returns the second sampler's colour alone. The first draw reads unit 1 and is
    // green; once "second" is set to 0 it reads unit 0 and is red, though the textures stay where
    // they are.
    params->setNamedConstant("pick", Real(1));

    rs->_setCullingMode(CULL_NONE);
    rs->bindGpuProgram(vs.get());
    rs->bindGpuProgram(fs.get());
    rs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, params, GPV_ALL);
    Mesh q(quad(-0.5f, -0.5f, 0.5f, 0.5f, 0, ColourValue::White));
    q.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 32), ColourValue(0, 1, 0, 1)));
    params->setNamedConstant("second", 0);
    rs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, params, GPV_ALL);
    q.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 32), ColourValue(1, 0, 0, 1)));

    // The units are released before the textures are removed, so the render system does not keep
    // them set for later tests.
    rs->_disableTextureUnitsFrom(0);
    for (int i = 0; i < 2; ++i) tm.remove(textures[i]->getHandle());
}

// Each iteration of a pass sends only the new pass iteration number to the linked program: with
// additive blending three iterations add up 0, 0.25 and 0.5.
TEST_F(GLProgramTest, PassIterationsReachTheLinkedProgram) {
    HighLevelGpuProgramPtr vs = glsl("pass through", kPassThroughVertex, GPT_VERTEX_PROGRAM);
    HighLevelGpuProgramPtr fs = glsl("by iteration",
                                     "#version 120\nuniform float iteration;\n"
                                     "void main() { gl_FragColor = vec4(iteration * 0.25, 0.0, 0.0, 1.0); }\n",
                                     GPT_FRAGMENT_PROGRAM);
    ASSERT_TRUE(fs->isSupported());
    GpuProgramParametersSharedPtr params = fs->createParameters();
    // The automatic constant is updated once before the bind. The later iterations' values must
    // come from the render system while it repeats the draw.
    params->setNamedAutoConstant("iteration", GpuProgramParameters::ACT_PASS_ITERATION_NUMBER);
    AutoParamDataSource source;
    params->_updateAutoParams(&source, GPV_ALL);

    // Additive blending needs a black start, so that the red channel holds just the sum: 0 + 0.25
    // + 0.5 = 0.75. Alpha is written as 1 every time and stays clamped at 1.
    clear(ColourValue::Black);
    RenderSystem* rs = gl().rs;
    rs->_setCullingMode(CULL_NONE);
    rs->_setSceneBlending(SBF_ONE, SBF_ONE);
    rs->bindGpuProgram(vs.get());
    rs->bindGpuProgram(fs.get());
    rs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, params, GPV_ALL);
    // Makes the single draw call below run three times. If the number stayed at its first value,
    // 0, the quad would be black.
    rs->setCurrentPassIterationCount(3);
    Mesh q(quad(-0.5f, -0.5f, 0.5f, 0.5f, 0, ColourValue::White));
    q.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 32), ColourValue(0.75f, 0, 0, 1)));
    // Blending and iteration count belong to the shared render system, so both are put back for
    // the draws of later tests.
    rs->_setSceneBlending(SBF_ONE, SBF_ZERO);
    rs->setCurrentPassIterationCount(1);
}

TEST_F(GLProgramTest, ArbFragmentProgramTakesItsColourFromALocalParameter) {
    GpuProgramManager& mgr = GpuProgramManager::getSingleton();
    // ARB programs are an optional extension, so a driver without them skips the test instead of
    // failing it.
    if (!mgr.isSyntaxSupported("arbfp1")) GTEST_SKIP() << "the driver has no ARB fragment programs";
    GpuProgramPtr fp = mgr.createProgramFromString("arb tint", "General",
                                                   "!!ARBfp1.0\nPARAM c = program.local[0];\n"
                                                   "MOV result.color, c;\nEND\n",
                                                   GPT_FRAGMENT_PROGRAM, "arbfp1");
    fp->load();
    ASSERT_TRUE(fp->isSupported()) << "the program did not assemble";
    GpuProgramParametersSharedPtr params = fp->createParameters();
    // ARB programs have no named uniforms here: constant 0 is what the program reads as
    // program.local[0].
    params->setConstant(0, ColourValue(0.75f, 0.25f, 0.5f, 1.0f));

    clear(kGrey);
    gl().rs->bindGpuProgram(fp.get());
    gl().rs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, params, GPV_ALL);
    Mesh q(quad(-0.5f, -0.5f, 0.5f, 0.5f, 0, ColourValue::White));
    q.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 32), ColourValue(0.75f, 0.25f, 0.5f, 1.0f)));
    EXPECT_TRUE(colourNear(readPixel(4, 4), kGrey));

    // NOPE is no ARB instruction, so assembling fails. The load is expected to return normally,
    // leaving the error flag and a log entry rather than an exception.
    GpuProgramPtr broken = mgr.createProgramFromString("arb broken", "General", "!!ARBfp1.0\nNOPE;\nEND\n",
                                                       GPT_FRAGMENT_PROGRAM, "arbfp1");
    broken->load();
    EXPECT_TRUE(broken->hasCompileError());
    EXPECT_TRUE(gl().log.contains("Gpu program arb broken encountered an error during loading and is thus not supported."));
}

// The same quad, placed by a camera and a world matrix, through the fixed pipeline and through a
// GLSL program fed the world-view-projection matrix by the automatic constants: the same pixels.
TEST_F(GLProgramTest, WorldViewProjectionAutoConstantMatchesTheFixedPipeline) {
    SceneManager* sm = gl().root->createSceneManager("DefaultSceneManager", "program test");
    Camera* cam = sm->createCamera("program camera");
    cam->setPosition(1, 0.5f, 6);
    cam->lookAt(0, 0, 0);
    cam->setNearClipDistance(1);
    cam->setFarClipDistance(50);
    cam->setAspectRatio(1);
    Placed object;
    // Combines an offset, an uneven scale and a rotation of 30 degrees about z. With these
    // together, a transposed matrix or a wrong order of multiplication moves the outline instead
    // of giving the same picture by chance.
    object.world.makeTransform(Vector3(0.3f, -0.2f, 0.5f), Vector3(1.5f, 1.0f, 1.0f), Quaternion(Degree(30), Vector3::UNIT_Z));

    RenderSystem* rs = gl().rs;
    rs->_setCullingMode(CULL_NONE);
    Mesh q(quad(-1, -1, 1, 1, 0, ColourValue::White), false, false);

    clear(ColourValue::Black);
    // The fixed pipeline takes the three matrices separately, whereas the shader gets their
    // product as one constant. The projection is the variant meant for the render system, which
    // matches the depth range it uses.
    rs->_setWorldMatrix(object.world);
    rs->_setViewMatrix(cam->getViewMatrix());
    rs->_setProjectionMatrix(cam->getProjectionMatrixRS());
    q.draw();
    const std::vector<uint8_t> fixed = readWindow();

    HighLevelGpuProgramPtr vs = glsl("transformed", kTransformVertex, GPT_VERTEX_PROGRAM);
    HighLevelGpuProgramPtr fs = glsl("white", kWhiteFragment, GPT_FRAGMENT_PROGRAM);
    ASSERT_TRUE(vs->isSupported() && fs->isSupported());
    GpuProgramParametersSharedPtr params = vs->createParameters();
    params->setNamedAutoConstant("wvp", GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX);
    AutoParamDataSource source;
    // The camera, the renderable and the target must be in place before the update below, which
    // computes the matrix from them. Moving the camera or the object afterwards would need another
    // update before the bind.
    source.setCurrentCamera(cam, false);
    source.setCurrentRenderable(&object);
    source.setCurrentRenderTarget(gl().window);
    params->_updateAutoParams(&source, GPV_ALL);

    clear(ColourValue::Black);
    rs->bindGpuProgram(vs.get());
    rs->bindGpuProgram(fs.get());
    rs->bindGpuProgramParameters(GPT_VERTEX_PROGRAM, params, GPV_ALL);
    q.draw();
    const std::vector<uint8_t> programmed = readWindow();

    // The loop uses one index for both images, so their sizes must agree before it starts.
    ASSERT_EQ(fixed.size(), programmed.size());
    size_t covered = 0, differing = 0;
    // Steps by four bytes and looks at the first channel only, which is enough for a white quad on
    // black. A difference of up to 2 out of 255 counts as equal.
    for (size_t i = 0; i < fixed.size(); i += 4) {
        if (fixed[i] > 128) ++covered;
        if (std::abs(int(fixed[i]) - int(programmed[i])) > 2) ++differing;
    }
    // Two blank or two completely white images would also match, so the quad must cover more than
    // 200 pixels and fewer than 4096 - 200 = 3896. That keeps its outline in view, where a
    // placement error shows.
    EXPECT_GT(covered, 200u) << "the quad should cover a good part of the window";
    EXPECT_LT(covered, 64u * 64u - 200u);
    // Edge pixels may round differently between the two paths.
    EXPECT_LE(differing, 8u) << "of " << covered << " covered pixels";
    sm->destroyCamera(cam);
    gl().root->destroySceneManager(sm);
}

// The material gets two techniques: the first uses the broken shader, the second has a plain pass
// without programs. Compiling the material must drop the first, give the reason and keep the
// second, rather than fail as a whole.
TEST_F(GLProgramTest, AShaderThatDoesNotCompileLeavesItsTechniqueUnsupported) {
    HighLevelGpuProgramPtr bad =
        HighLevelGpuProgramManager::getSingleton().createProgram("bad shader", "General", "glsl", GPT_FRAGMENT_PROGRAM);
    bad->setSource("#version 120\nvoid main() { gl_FragColor = undefinedThing; }\n");
    MaterialPtr mat = MaterialManager::getSingleton().create("bad shader material", "General").staticCast<Material>();
    mat->getTechnique(0)->getPass(0)->setFragmentProgram("bad shader");
    Technique* fallback = mat->createTechnique();
    fallback->createPass();
    // The program is not loaded by hand; its compile error is expected to be known once the
    // material has been compiled.
    mat->compile();
    EXPECT_TRUE(bad->hasCompileError());
    EXPECT_NE(mat->getUnsupportedTechniquesExplanation().find(
                  "Pass 0: Fragment program bad shader cannot be used - compile error."),
              String::npos)
        << mat->getUnsupportedTechniquesExplanation();
    // Stops the test here on a wrong count, since the next line takes the first supported
    // technique.
    ASSERT_EQ(mat->getNumSupportedTechniques(), 1);
    EXPECT_EQ(mat->getSupportedTechnique(0), fallback);
    // The driver's own words are in the log, after the program's name.
    bool driverMessage = false;
    // The search for the undeclared name starts at the prefix, so both must stand in one log entry
    // and in this order. The name occurs in the shader source alone, while the rest of the
    // driver's wording varies and is not checked.
    for (const auto& e : gl().log.entries) {
        const size_t at = e.message.find("bad shader failed to compile: ");
        if (at != String::npos && e.message.find("undefinedThing", at) != String::npos) driverMessage = true;
    }
    EXPECT_TRUE(driverMessage);
    EXPECT_TRUE(gl().log.contains("High-level program bad shader encountered an error during loading"));
    MaterialManager::getSingleton().remove(mat->getHandle());
}

} // namespace
