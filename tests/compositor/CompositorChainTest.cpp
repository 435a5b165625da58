// Compositor chains on the null render system: texture sizes, the pool, compiled target
// operations, queue group ranges, listener events and the chain's own checks, asserted on the
// compiled state and on the render system calls of whole frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "SceneRenderFixture.h"
#include "ScriptTestSupport.h"
#include "ZorvCompositionPass.h"
#include "ZorvCompositionTargetPass.h"
#include "ZorvCompositionTechnique.h"
#include "ZorvCompositor.h"
#include "ZorvCompositorChain.h"
#include "ZorvCompositorInstance.h"
#include "ZorvCompositorLogic.h"
#include "ZorvCompositorManager.h"
#include "ZorvCompositorOperations.h"
#include "ZorvCustomCompositionPass.h"
#include "ZorvException.h"
#include "ZorvMovableObject.h"
#include "ZorvScriptCompiler.h"
#include "ZorvSceneNode.h"
#include "ZorvTexture.h"
#include "ZorvTextureManager.h"
#include "ZorvTextureUnitState.h"
#include "ZorvVertexIndexData.h"
#include "ZorvHardwareVertexBuffer.h"
#include "ZorvSimpleRenderable.h"

using namespace Zorv;
using ZorvTest::TestRenderable;

namespace {

/// A movable object in a chosen queue group whose draws show as "_render 4 false <count>".
class CountedObject : public MovableObject {
public:
    // The count goes into both the object's name and its vertex data, so objects in one scene
    // should use different counts. The renderable is not yet linked to that data; place() does
    // this after construction.
    CountedObject(const MaterialPtr& m, uint8 queue, size_t count)
        : MovableObject("counted" + std::to_string(count)), rend(m) {
        // The corners lie about 1.73 from the centre, inside the bounding radius of 2.
        box.setExtents(-1, -1, -1, 1, 1, 1);
        setRenderQueueGroup(queue);
        data.vertexCount = count;
    }
    const String& getMovableType() const override {
        static const String t = "CountedObject";
        return t;
    }
    const AxisAlignedBox& getBoundingBox() const override { return box; }
    Real getBoundingRadius() const override { return 2; }
    // Queues the single renderable under the group chosen in the constructor, which is what lets
    // the queue range tests include or leave out the whole object.
    void _updateRenderQueue(RenderQueue* q) override { q->addRenderable(&rend, mRenderQueueID); }
    void visitRenderables(Renderable::Visitor* v, bool) override { v->visit(&rend, 0, false); }

    struct Rend : TestRenderable {
        explicit Rend(const MaterialPtr& m) : TestRenderable(m) {}
        // The base class fills in the operation first, then only the vertex data is replaced, so
        // the journal shows the chosen vertex count.
        void getRenderOperation(RenderOperation& op) override {
            TestRenderable::getRenderOperation(op);
            op.vertexData = vertexData;
        }
        // Not owned. It points at the data member of the enclosing object and stays null until
        // place() sets it.
        VertexData* vertexData = nullptr;
    } rend;
    VertexData data;
    AxisAlignedBox box;
};

// Turns each callback into a short string, so tests can check both the order and the number of
// events. Tests keep it on the stack and must remove it from the instance before it goes out of
// scope.
struct RecordingInstanceListener : CompositorInstance::Listener {
    void notifyMaterialSetup(uint32 passId, MaterialPtr& mat) override {
        events.push_back("setup " + std::to_string(passId) + " " + mat->getName());
    }
    void notifyMaterialRender(uint32 passId, MaterialPtr&) override {
        events.push_back("render " + std::to_string(passId));
    }
    void notifyResourcesCreated(bool forResizeOnly) override {
        events.push_back(forResizeOnly ? "resized" : "created");
    }
    std::vector<std::string> events;
};

// PoolA and PoolB differ only in name, while PoolPrevious fills the same kind of texture from the
// previous instance instead of the scene. Three chains its targets so that each reads the one
// before. Shares and Reads form a pair: the second refers to a texture the first declares with
// chain scope. Changing a size, queue range or identifier here changes numbers expected in the
// tests.
const char* kScripts = R"(
compositor Sizes
{
    technique
    {
        texture full target_width target_height PF_A8R8G8B8
        texture half target_width_scaled 0.5 target_height_scaled 0.25 PF_A8R8G8B8
        texture fixed 256 128 PF_A8R8G8B8
        texture speck target_width_scaled 0.0001 target_height PF_A8R8G8B8
        target full
        {
            input previous
        }
        target_output
        {
            pass render_quad
            {
                material Zorv/Test/Quad
                input 0 full
            }
        }
    }
}
compositor PoolA
{
    technique
    {
        texture rt 256 256 PF_A8R8G8B8 pooled
        target rt
        {
            pass render_scene
            {
            }
        }
        target_output
        {
            pass render_quad
            {
                material Zorv/Test/Quad
                input 0 rt
            }
        }
    }
}
compositor PoolB
{
    technique
    {
        texture rt 256 256 PF_A8R8G8B8 pooled
        target rt
        {
            pass render_scene
            {
            }
        }
        target_output
        {
            pass render_quad
            {
                material Zorv/Test/Quad
                input 0 rt
            }
        }
    }
}
compositor PoolPrevious
{
    technique
    {
        texture rt 256 256 PF_A8R8G8B8 pooled
        target rt
        {
            input previous
        }
        target_output
        {
            pass render_quad
            {
                material Zorv/Test/Quad
                input 0 rt
            }
        }
    }
}
compositor Three
{
    technique
    {
        texture a target_width target_height PF_A8R8G8B8
        texture b target_width target_height PF_A8R8G8B8
        texture c target_width target_height PF_A8R8G8B8
        target a
        {
            input previous
        }
        target b
        {
            pass render_quad
            {
                material Zorv/Test/Quad
                input 0 a
            }
        }
        target c
        {
            pass render_quad
            {
                material Zorv/Test/Quad
                input 0 b
            }
        }
        target_output
        {
            pass render_quad
            {
                identifier 7
                material Zorv/Test/Quad
                input 0 c
            }
        }
    }
}
compositor Queues
{
    technique
    {
        texture rt target_width target_height PF_A8R8G8B8
        target rt
        {
            pass render_scene
            {
                first_render_queue 10
                last_render_queue 20
            }
            pass render_scene
            {
                first_render_queue 30
                last_render_queue 40
                material_scheme Glow
            }
            pass clear
            {
            }
        }
        target_output
        {
            pass render_scene
            {
            }
            pass render_scene
            {
                first_render_queue 10
                last_render_queue 20
            }
            pass render_scene
            {
                last_render_queue 200
            }
            pass clear
            {
            }
        }
    }
}
compositor OnlyTen
{
    technique
    {
        target_output
        {
            pass clear
            {
            }
            pass render_scene
            {
                first_render_queue 10
                last_render_queue 20
            }
        }
    }
}
compositor QuadOnly
{
    technique
    {
        target_output
        {
            pass render_quad
            {
                material Zorv/Test/Quad
            }
        }
    }
}
compositor Surfaces
{
    technique
    {
        texture gbuffer target_width target_height PF_A8R8G8B8 PF_R8G8B8
        target gbuffer
        {
            input previous
        }
        target_output
        {
            pass render_quad
            {
                material Zorv/Test/Quad
                input 0 gbuffer 1
            }
        }
    }
}
compositor Shares
{
    technique
    {
        texture shared 16 16 PF_A8R8G8B8 chain_scope
        target shared
        {
            input previous
        }
        target_output
        {
            input previous
        }
    }
}
compositor Reads
{
    technique
    {
        texture_ref theirs Shares shared
        target_output
        {
            pass render_quad
            {
                material Zorv/Test/Quad
                input 0 theirs
            }
        }
    }
}
)";

// Adds a large render texture with its own viewport to the scene fixture and compiles the scripts
// above. Tests build a chain on that viewport with add(), then inspect the compiled state or the
// journal that frame() returns.
class CompositorChainTest : public ZorvTest::SceneRenderTest {
protected:
    void SetUp() override {
        SceneRenderTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // code below would go on with members that were never set.
        if (HasFatalFailure()) return;
        // The sizes expected for viewport-relative textures are worked out from these 800 x 600
        // pixels.
        big = control->createRenderTexture("big", 800, 600);
        bigViewport = big->addViewport(camera);
        MaterialPtr quad = makeMaterial("Zorv/Test/Quad");
        // The scripts' "input 0" needs a texture unit at index 0 to receive the texture name.
        quad->getTechnique(0)->getPass(0)->createTextureUnitState();
        ScriptCompiler* compiler = ScriptCompilerManager::getSingleton().getCompiler();
        // The listener is attached for this one compilation, so a script error stops the test here
        // instead of showing up later as a missing compositor.
        compiler->setListener(&errors);
        compiler->compile(kScripts, "chain.compositor", "General");
        compiler->setListener(nullptr);
        // The streamed message is evaluated only when the assertion fails, so front() is never
        // called on an empty list.
        ASSERT_TRUE(errors.errors.empty()) << errors.errors.front();
    }
    void TearDown() override {
        // The objects belong to the fixture but hang on scene nodes. They are detached and
        // destroyed before the base class takes the scene down, so that no node is left pointing
        // at a dead object.
        for (auto& o : objects) o->detachFromParent();
        objects.clear();
        SceneRenderTest::TearDown();
    }

    CompositorManager& cm() { return CompositorManager::getSingleton(); }
    // Looked up through bigViewport each time, so a test that replaces the viewport gets the chain
    // of the new one.
    CompositorChain* chain() { return cm().getCompositorChain(bigViewport); }
    // Pass false to keep the instance disabled, for example to attach a listener before the
    // textures are created. An unknown name is reported as a test failure and gives null.
    CompositorInstance* add(const String& name, bool enabled = true) {
        CompositorInstance* i = cm().addCompositor(bigViewport, name);
        EXPECT_NE(i, nullptr) << name;
        if (i && enabled) i->setEnabled(true);
        return i;
    }
    /// One frame of the big target with the journal on; the calls, in order.
    std::vector<std::string> frame() {
        // Clearing first keeps calls from the test's own preparation, or from an earlier frame
        // that threw, out of the result.
        control->clearJournal();
        control->setRecording(true);
        big->update(false);
        control->setRecording(false);
        return control->getJournal();
    }
    // Keeps the calls that start with the prefix, in their order. A trailing space in the prefix,
    // as in "_render ", keeps out calls whose names merely begin the same way.
    static std::vector<std::string> only(const std::vector<std::string>& calls, const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
        return out;
    }
    CountedObject* place(uint8 queue, size_t count) {
        // Each object has its own heap allocation, so the pointers held by the scene node and by
        // the renderable stay valid when the vector grows.
        objects.push_back(std::make_unique<CountedObject>(makeMaterial("counted"), queue, count));
        objects.back()->rend.vertexData = &objects.back()->data;
        // Attached to the root node without any offset; tests that count draws aim the camera at
        // the origin.
        sm->getRootSceneNode()->attachObject(objects.back().get());
        return objects.back().get();
    }
    // A null texture gives 0 x 0, so a missing texture shows up as a failed comparison instead of
    // a crash.
    static std::pair<uint, uint> size(const TexturePtr& t) {
        return t.isNull() ? std::make_pair(0u, 0u) : std::make_pair(uint(t->getWidth()), uint(t->getHeight()));
    }

    Zorv::RenderTexture* big = nullptr;
    // Not owned: it belongs to the render texture and must be reassigned when the viewport is
    // removed.
    Viewport* bigViewport = nullptr;
    ZorvTest::RecordingListener errors;
    std::vector<std::unique_ptr<CountedObject>> objects;
};

TEST_F(CompositorChainTest, TextureSizesFollowTheViewportAndItsResize) {
    RecordingInstanceListener listener;
    // Added disabled so that the listener is in place when enabling creates the textures.
    CompositorInstance* i = add("Sizes", false);
    i->addListener(&listener);
    i->setEnabled(true);
    EXPECT_EQ(size(i->getTextureInstance("full", 0)), std::make_pair(800u, 600u));
    // 800 × 0.5 = 400 and 600 × 0.25 = 150.
    EXPECT_EQ(size(i->getTextureInstance("half", 0)), std::make_pair(400u, 150u));
    EXPECT_EQ(size(i->getTextureInstance("fixed", 0)), std::make_pair(256u, 128u));
    // 800 × 0.0001 is 0.08, which would truncate to nothing.
    EXPECT_EQ(size(i->getTextureInstance("speck", 0)), std::make_pair(1u, 600u)); // never 0 pixels
    // The names are kept because they tell a recreated texture from one that survived the resize.
    const String oldFull = i->getTextureInstanceName("full", 0);
    const String fixed = i->getTextureInstanceName("fixed", 0);

    bigViewport->setDimensions(0, 0, 0.5f, 0.5f); // 400 x 300
    frame();
    EXPECT_EQ(size(i->getTextureInstance("full", 0)), std::make_pair(400u, 300u));
    // The factors apply to the new size: 400 × 0.5 = 200 and 300 × 0.25 = 75.
    EXPECT_EQ(size(i->getTextureInstance("half", 0)), std::make_pair(200u, 75u));
    EXPECT_EQ(i->getTextureInstanceName("fixed", 0), fixed); // not recreated
    EXPECT_TRUE(TextureManager::getSingleton().getByName(oldFull).isNull());
    EXPECT_EQ(listener.events.front(), "created");
    // Only the presence of a resize event is checked, not its position or how often it comes.
    EXPECT_NE(std::find(listener.events.begin(), listener.events.end(), "resized"), listener.events.end());

    // A factor that is not positive still gives a texture of one pixel.
    CompositionTechnique::TextureDefinition* half = i->getTechnique()->getTextureDefinition("half");
    // The width works out as 400 × −2 = −800 and must be raised to 1, while the height keeps
    // following the viewport at 75.
    half->widthFactor = -2;
    // Called directly because the viewport itself has not changed size since the last frame.
    i->notifyResized();
    EXPECT_EQ(size(i->getTextureInstance("half", 0)), std::make_pair(1u, 75u));
    // The instance outlives this function's local listener.
    i->removeListener(&listener);
}

TEST_F(CompositorChainTest, PooledTexturesAreSharedUnlessOneReadsWhatTheOtherWrites) {
    CompositorInstance* a = add("PoolA");
    CompositorInstance* b = add("PoolB");
    ASSERT_FALSE(a->getTextureInstance("rt", 0).isNull());
    // Both draw the scene into "rt" and read it only in their own output, so neither needs its
    // contents while the other is writing and one texture can serve both.
    EXPECT_EQ(a->getTextureInstance("rt", 0), b->getTextureInstance("rt", 0));
    EXPECT_EQ(cm()._getNumPooledTextures(), 1u);

    // Rendering "rt" with input previous draws PoolB's output, which reads PoolB's "rt".
    CompositorInstance* previous = add("PoolPrevious");
    EXPECT_NE(previous->getTextureInstance("rt", 0), b->getTextureInstance("rt", 0));
    EXPECT_EQ(cm()._getNumPooledTextures(), 2u);
    // The name is taken while the instance is enabled, so the lookup after disabling can show that
    // the texture is gone from the manager too.
    const String second = previous->getTextureInstanceName("rt", 0);

    // Released as soon as no instance holds them.
    for (size_t n = 0; n < 3; ++n) chain()->setCompositorEnabled(n, false);
    EXPECT_EQ(cm()._getNumPooledTextures(), 0u);
    EXPECT_TRUE(TextureManager::getSingleton().getByName(second).isNull());
}

TEST_F(CompositorChainTest, DisablingTheMiddleInstanceRecreatesTheNextOnesPooledTextures) {
    add("PoolA");
    CompositorInstance* middle = add("PoolB");
    CompositorInstance* last = add("PoolPrevious");
    // Adjacent to PoolB, PoolPrevious needed its own texture; next to PoolA it still does.
    EXPECT_NE(middle->getTextureInstance("rt", 0), last->getTextureInstance("rt", 0));
    // Position 1 is PoolB. From here PoolPrevious takes its input from PoolA, so its texture must
    // now differ from PoolA's.
    chain()->setCompositorEnabled(1, false);
    EXPECT_FALSE(middle->getEnabled());
    EXPECT_NE(chain()->getCompositor(0)->getTextureInstance("rt", 0), last->getTextureInstance("rt", 0));
    // A disabled instance keeps its position but is passed over when the previous instance is
    // looked up.
    EXPECT_EQ(chain()->getPreviousInstance(last), chain()->getCompositor(0));
}

TEST_F(CompositorChainTest, ThreeTargetPassesCompileAndRenderInOrder) {
    RecordingInstanceListener listener;
    CompositorInstance* i = add("Three", false);
    i->addListener(&listener);
    i->setEnabled(true);
    // Set before compiling, because the compiled clear operation carries its own copy of the
    // colour, checked below.
    bigViewport->setBackgroundColour(ColourValue(0.25f, 0.5f, 0.75f, 1));
    chain()->_compile();

    const CompositorInstance::CompiledState& state = chain()->_getCompiledState();
    // One operation per target pass, in script order. The output target is not in this list; it is
    // held separately and checked further down.
    ASSERT_EQ(state.size(), 3u);
    const char* names[] = {"a", "b", "c"};
    for (size_t n = 0; n < 3; ++n) EXPECT_EQ(state[n].target, i->getRenderTarget(names[n])) << names[n];
    // "a" renders the plain scene: its clear, then queues 0 to 95 with objects found.
    ASSERT_EQ(state[0].renderSystemOperations.size(), 1u);
    // Each entry pairs a queue number with an operation known only by its base type, so the cast
    // is what checks which kind it is.
    auto* clear = dynamic_cast<RSClearOperation*>(state[0].renderSystemOperations[0].second);
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->buffers, 3u);
    EXPECT_EQ(clear->colour, ColourValue(0.25f, 0.5f, 0.75f, 1));
    EXPECT_TRUE(state[0].findVisibleObjects);
    EXPECT_EQ(state[0].renderQueues.count(), 96u);
    // "b" and "c" are quads only: no scene at all.
    for (size_t n = 1; n < 3; ++n) {
        ASSERT_EQ(state[n].renderSystemOperations.size(), 1u);
        auto* quad = dynamic_cast<RSQuadOperation*>(state[n].renderSystemOperations[0].second);
        ASSERT_NE(quad, nullptr);
        EXPECT_FALSE(state[n].findVisibleObjects);
        EXPECT_EQ(state[n].renderQueues.count(), 0u);
        // Each quad reads the target before it: "b" reads "a" and "c" reads "b", hence n - 1.
        EXPECT_EQ(quad->getMaterial()->getTechnique(0)->getPass(0)->getTextureUnitState(0)->getTextureName(),
                  i->getTextureInstanceName(names[n - 1], 0));
    }
    ASSERT_EQ(chain()->_getOutputOperation().renderSystemOperations.size(), 1u);
    EXPECT_EQ(chain()->_getOutputOperation().target, big);

    const std::vector<std::string> calls = frame();
    std::vector<std::string> viewports;
    for (const std::string& c : only(calls, "_setViewport "))
        if (viewports.empty() || viewports.back() != c) viewports.push_back(c);
    std::vector<std::string> expected;
    for (const char* n : names) expected.push_back("_setViewport " + i->getRenderTarget(n)->getName() + ":0");
    expected.push_back("_setViewport big:0");
    EXPECT_EQ(viewports, expected);
    // The viewport no longer clears itself: the plain scene's clear pass does, once.
    EXPECT_FALSE(bigViewport->getClearEveryFrame());
    EXPECT_EQ(only(calls, "clearFrameBuffer").size(), 1u);
    // Three quads: four vertices each.
    EXPECT_EQ(only(calls, "_render ").size(), 3u);

    // A second frame tells the two callbacks apart: the render event comes once per frame, so
    // twice by now, while the setup event came once because the compiled state is reused.
    // Identifier 7 belongs to the output quad.
    frame();
    EXPECT_EQ(std::count(listener.events.begin(), listener.events.end(), "render 7"), 2);
    EXPECT_EQ(std::count_if(listener.events.begin(), listener.events.end(),
                            [](const std::string& e) { return e.compare(0, 8, "setup 7 ") == 0; }),
              1);
    auto setup = std::find_if(listener.events.begin(), listener.events.end(),
                              [](const std::string& e) { return e.compare(0, 8, "setup 7 ") == 0; });
    ASSERT_NE(setup, listener.events.end());
    // Each quad pass draws with its own copy of the material.
    EXPECT_EQ(setup->substr(setup->size() - 15), "/Zorv/Test/Quad");
    i->removeListener(&listener);
}

TEST_F(CompositorChainTest, RenderScenePassesCollectTheirQueueRanges) {
    CompositorInstance* i = add("Queues");
    // Emptied so that the warning looked for at the end can only come from the compilation that
    // follows.
    log.entries.clear();
    chain()->_compile();
    const CompositorInstance::TargetOperation& rt = chain()->_getCompiledState().back();
    for (size_t q = 0; q < CompositorInstance::RENDER_QUEUE_COUNT; ++q)
        EXPECT_EQ(rt.wantsQueue(q), (q >= 10 && q <= 20) || (q >= 30 && q <= 40)) << q;
    // The scheme is set at queue 30 and restored at 41, where the clear also waits.
    ASSERT_EQ(rt.renderSystemOperations.size(), 3u);
    EXPECT_NE(dynamic_cast<RSSetSchemeOperation*>(rt.renderSystemOperations[0].second), nullptr);
    EXPECT_EQ(rt.renderSystemOperations[0].first, 30);
    EXPECT_NE(dynamic_cast<RSRestoreSchemeOperation*>(rt.renderSystemOperations[1].second), nullptr);
    EXPECT_EQ(rt.renderSystemOperations[1].first, 41);
    // The clear has no queue range of its own, so it runs at the queue after the last one
    // rendered, 40 + 1.
    EXPECT_EQ(rt.renderSystemOperations[2].first, 41);

    const CompositorInstance::TargetOperation& out = chain()->_getOutputOperation();
    // The first pass gives no range and already covers queues 0 to 95. The pass ending at 200 must
    // then fill the set to its end without writing beyond it.
    EXPECT_EQ(out.renderQueues.count(), CompositorInstance::RENDER_QUEUE_COUNT); // 200 is past the set
    // A queue past the end of the set gives false instead of an out-of-range access.
    EXPECT_FALSE(out.wantsQueue(150));
    // The clear comes after the last requested queue, 200 + 1, even though that queue is not in
    // the set.
    EXPECT_EQ(out.renderSystemOperations.back().first, 201); // no wrap at 8 bits
    // The first pass ended at 95, so the next expected queue is 96 and a pass starting again at 10
    // goes backwards.
    EXPECT_TRUE(log.contains("Warning in compilation of Compositor Queues: Attempt to render queue 10 before 96"));
    (void)i;
}

TEST_F(CompositorChainTest, OnlyTheQueuesOfARenderScenePassAreDrawn) {
    // The vertex count repeats the queue number, so a journal line tells which object was drawn.
    place(10, 10);
    place(50, 50);
    // Both objects sit at the origin and must be in view, so that a missing draw can only come
    // from the queue ranges.
    camera->setPosition(0, 0, 50);
    camera->lookAt(Vector3::ZERO);
    EXPECT_EQ(only(frame(), "_render ").size(), 2u); // no chain yet

    CompositorInstance* ten = add("OnlyTen");
    // The pass covers queues 10 to 20, so the object in queue 50 drops out. The clear in the same
    // compositor makes no draw.
    EXPECT_EQ(only(frame(), "_render "), std::vector<std::string>{"_render 4 false 10"});

    // A chain of a quad alone finds no objects at all.
    ten->setEnabled(false);
    add("QuadOnly");
    const std::vector<std::string> draws = only(frame(), "_render ");
    ASSERT_EQ(draws.size(), 1u);
    // The leading space is part of the comparison, so a count such as 14 would not match.
    EXPECT_EQ(draws[0].substr(draws[0].size() - 2), " 4"); // the rectangle's four corners
    // The quad-only target turned the search for visible objects off, and the scene manager's flag
    // must not stay that way.
    EXPECT_TRUE(sm->getFindVisibleObjects()); // restored after the frame
}

TEST_F(CompositorChainTest, AChainWithNothingEnabledLeavesTheViewportAsItWas) {
    // A mask of depth alone is easy to recognise, both in the clears of the chain and when the
    // viewport gets its settings back.
    bigViewport->setClearEveryFrame(true, FBT_DEPTH);
    // The plain scene renders into the texture and (through input previous) into the viewport.
    CompositorInstance* i = add("Shares");
    const std::vector<std::string> clears = only(frame(), "clearFrameBuffer");
    EXPECT_FALSE(bigViewport->getClearEveryFrame());
    // One clear for the shared texture and one for the viewport, since both take the plain scene
    // as input.
    ASSERT_EQ(clears.size(), 2u);
    // The first 19 characters hold the call name and the buffer mask with the spaces around it;
    // the arguments that follow are not checked.
    for (const std::string& c : clears) EXPECT_EQ(c.substr(0, 19), "clearFrameBuffer 2 "); // the viewport's buffers
    // The instance stays in the chain, so this covers a chain that exists but has nothing enabled,
    // not one that was removed.
    i->setEnabled(false);
    frame();
    EXPECT_TRUE(bigViewport->getClearEveryFrame());
    EXPECT_EQ(bigViewport->getClearBuffers(), unsigned(FBT_DEPTH));
}

TEST_F(CompositorChainTest, ChainScopeReferencesResolveOnlyToEarlierEnabledInstances) {
    CompositorInstance* reads = add("Reads");
    ASSERT_NE(reads, nullptr);
    try {
        // Reads is at position 0 and Shares, disabled, at position 1, so the reference names a
        // compositor that is present but has no live texture.
        add("Shares", false);
        chain()->_compile();
        ADD_FAILURE() << "no exception";
    } catch (const InvalidStateException& e) {
        EXPECT_EQ(e.getDescription(), "Referencing inactive compositor texture");
    }
    chain()->getCompositor(1)->setEnabled(true);
    // Enabling Shares is not enough: it renders after Reads, so its texture would not be filled
    // when Reads needs it.
    EXPECT_THROW(chain()->_compile(), InvalidStateException); // later in the chain
    // Removing Reads moves Shares to position 0, and adding Reads again puts it at position 1,
    // after the texture it refers to.
    chain()->removeCompositor(0);
    add("Reads");
    chain()->_compile();
    // The reference has no texture of its own; it resolves to the name of the very texture Shares
    // created.
    EXPECT_EQ(chain()->getCompositor(1)->getTextureInstanceName("theirs", 0),
              chain()->getCompositor(0)->getTextureInstanceName("shared", 0));
    // A failed compilation leaves the active scheme as it was.
    EXPECT_EQ(MaterialManager::getSingleton().getActiveScheme(), MaterialManager::DEFAULT_SCHEME_NAME);
}

// Counts the callbacks, so a test can see that a logic is told once about each instance's creation
// and destruction.
struct CountingLogic : CompositorLogic {
    void compositorInstanceCreated(CompositorInstance*) override { ++created; }
    void compositorInstanceDestroyed(CompositorInstance*) override { ++destroyed; }
    int created = 0, destroyed = 0;
};

// In spite of its name it makes one render system call, which leaves a line in the journal to
// prove that the operation ran.
struct NoOp : CompositorInstance::RenderSystemOperation {
    void execute(SceneManager*, RenderSystem* rs) override { rs->setStencilCheckEnabled(true); }
};
struct NoOpPass : CustomCompositionPass {
    CompositorInstance::RenderSystemOperation* createSystemOperation(CompositorInstance*,
                                                                     const CompositionPass*) override {
        // A new operation for each call, handed over to the caller; the pass keeps no pointer to
        // it.
        return new NoOp();
    }
};

TEST_F(CompositorChainTest, LogicsCustomPassesAndPositionsAreCheckedByName) {
    CountingLogic logic;
    NoOpPass custom;
    cm().registerCompositorLogic("Zorv/Counting", &logic);
    cm().registerCustomCompositionPass("Zorv/NoOp", &custom);
    // Built in code, not by script, so the logic and the custom pass are connected purely by the
    // names they were registered under.
    CompositorPtr c = cm().create("Custom", "General").staticCast<Compositor>();
    CompositionTechnique* t = c->createTechnique();
    // The logic's name is set before add(), so that it is known when the instance is created.
    t->setCompositorLogicName("Zorv/Counting");
    CompositionPass* p = t->getOutputTargetPass()->createPass();
    p->setType(CompositionPass::PT_RENDERCUSTOM);
    p->setCustomType("Zorv/NoOp");
    add("Custom");
    EXPECT_EQ(logic.created, 1);
    EXPECT_EQ(only(frame(), "setStencilCheckEnabled"), std::vector<std::string>{"setStencilCheckEnabled true"});
    // This also empties the chain, which the index checks in the table below rely on: there even
    // position 0 is out of bounds.
    chain()->removeCompositor(0);
    EXPECT_EQ(logic.destroyed, 1);

    const struct {
        // The lambdas capture the test's locals by reference, so the table must be run inside this
        // test.
        std::function<void()> call;
        const char* message;
    } rows[] = {
        {[&] { cm().registerCompositorLogic("", &logic); }, "Compositor logic name must not be empty."},
        {[&] { cm().registerCompositorLogic("Zorv/Counting", &logic); }, "Compositor logic 'Zorv/Counting' already exists."},
        {[&] { cm().getCompositorLogic("Nope"); }, "Compositor logic 'Nope' not registered."},
        {[&] { cm().registerCustomCompositionPass("", &custom); }, "Custom composition pass name must not be empty."},
        {[&] { cm().registerCustomCompositionPass("Zorv/NoOp", &custom); },
         "Custom composition pass  'Zorv/NoOp' already exists."},
        {[&] { cm().getCustomCompositionPass("Nope"); }, "Custom composition pass 'Nope' not registered."},
        {[&] { chain()->getCompositor(size_t(5)); }, "Index out of bounds."},
        {[&] { chain()->setCompositorEnabled(5, true); }, "Index out of bounds."},
        {[&] { chain()->addCompositor(c, 3); }, "Index out of bounds."},
        {[&] { chain()->removeCompositor(0); }, "Index out of bounds."},
    };
    for (const auto& row : rows) {
        // Names the row in any failure message, since all rows share the same assertions.
        SCOPED_TRACE(row.message);
        try {
            row.call();
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            // The whole text is compared, spacing included, so rewording an exception means
            // changing its row too.
            EXPECT_EQ(e.getDescription(), row.message);
        }
    }
    // Unlike the calls in the table, an unknown compositor name gives null and does not throw,
    // which is why add() checks the pointer.
    EXPECT_EQ(cm().addCompositor(bigViewport, "NoSuchCompositor"), nullptr);
}

TEST_F(CompositorChainTest, ChainsGoWithTheirViewportAndThePlainSceneComesBack) {
    add("OnlyTen");
    big->removeViewport(0);
    // The chain forgot the viewport; a new viewport (maybe at the same address) starts afresh.
    bigViewport = big->addViewport(camera);
    cm().removeAll();
    EXPECT_TRUE(bigViewport->getClearEveryFrame());
    errors.errors.clear();
    // removeAll() dropped the compositors along with everything else, so the scripts are compiled
    // again before one can be added by name.
    ScriptCompilerManager::getSingleton().getCompiler()->compile(kScripts, "chain.compositor", "General");
    add("OnlyTen");
    // Just the compositor's own clear pass. A second clear would mean that the viewport was still
    // clearing itself as well.
    EXPECT_EQ(only(frame(), "clearFrameBuffer").size(), 1u);
}

} // namespace

namespace {

TEST_F(CompositorChainTest, MaterialsReadCompositorTexturesThroughTheActiveChain) {
    MaterialPtr reader = makeMaterial("Zorv/Test/Reader");
    TextureUnitState* unit = reader->getTechnique(0)->getPass(0)->createTextureUnitState();
    unit->setContentType(TextureUnitState::CONTENT_COMPOSITOR);
    // The unit stores names, not a texture; they are looked up in the active chain when a frame is
    // rendered, so they can be changed between frames.
    unit->setCompositorReference("PoolA", "rt");
    CountedObject* object = place(10, 10);
    // Replaces the material that place() assigned, so that drawing this object is what triggers
    // the texture lookup.
    object->rend.material = reader;
    camera->setPosition(0, 0, 50);
    camera->lookAt(Vector3::ZERO);

    // Without a chain the texture has nowhere to come from.
    try {
        // The exception must come out of the frame itself: setting the reference above did not
        // need a chain.
        frame();
        ADD_FAILURE() << "no exception";
    } catch (const InvalidStateException& e) {
        EXPECT_EQ(e.getDescription(), "A pass that wishes to reference a compositor texutre attempted to render in "
                                      "a pipeline without a compositor");
    }
    CompositorInstance* pool = add("PoolA");
    // PoolA supplies the texture, and OnlyTen's output pass covers queue 10, where the object that
    // reads it sits.
    add("OnlyTen");
    frame();
    EXPECT_EQ(unit->_getTexturePtr(), pool->getTextureInstance("rt", 0));

    // Each row breaks one part of the reference. The second keeps a valid compositor name, so only
    // the texture lookup can fail.
    const struct {
        const char* compositor;
        const char* texture;
        const char* message;
    } rows[] = {
        {"Nowhere", "rt", "Invalid compositor content_type compositor name"},
        {"PoolA", "nothing", "Invalid compositor content_type texture name"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        unit->setCompositorReference(row.compositor, row.texture);
        try {
            frame();
            ADD_FAILURE() << "no exception";
        } catch (const ItemIdentityException& e) {
            // A wrong name raises a different exception type from the missing chain above.
            EXPECT_EQ(e.getDescription(), row.message);
        }
    }
    // A frame that threw leaves the scene manager as it was.
    EXPECT_TRUE(sm->getFindVisibleObjects());
    // With the valid names back the next frame must succeed, which shows that the failed frames
    // left nothing behind that stops rendering.
    unit->setCompositorReference("PoolA", "rt");
    frame();
    EXPECT_EQ(unit->_getTexturePtr(), pool->getTextureInstance("rt", 0));
}

} // namespace

namespace {

TEST_F(CompositorChainTest, SeveralFormatsMakeAMultipleRenderTargetWithASurfaceEach) {
    CompositorInstance* i = add("Surfaces");
    // The index picks the surface, following the order of the formats in the script: 0 is
    // PF_A8R8G8B8 and 1 is PF_R8G8B8.
    TexturePtr first = i->getTextureInstance("gbuffer", 0), second = i->getTextureInstance("gbuffer", 1);
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(second->getFormat(), PF_R8G8B8);
    EXPECT_EQ(size(second), std::make_pair(800u, 600u));
    auto* mrt = dynamic_cast<MultiRenderTarget*>(i->getRenderTarget("gbuffer"));
    ASSERT_NE(mrt, nullptr);
    // Surface 1 must be the second texture's own render target, so that drawing to the multiple
    // target fills the texture the quad reads.
    EXPECT_EQ(mrt->getBoundSurface(1), second->getBuffer()->getRenderTarget());
    chain()->_compile();
    EXPECT_EQ(chain()->_getCompiledState().front().target, mrt);
    auto* quad = dynamic_cast<RSQuadOperation*>(chain()->_getOutputOperation().renderSystemOperations[0].second);
    ASSERT_NE(quad, nullptr);
    // The script asks for "gbuffer 1", so the quad's unit 0 must name the second surface and not
    // the first.
    EXPECT_EQ(quad->getMaterial()->getTechnique(0)->getPass(0)->getTextureUnitState(0)->getTextureName(),
              second->getName());

    // Copied because disabling destroys the render target, after which mrt must not be used.
    const String mrtName = mrt->getName();
    i->setEnabled(false);
    EXPECT_EQ(rs->getRenderTarget(mrtName), nullptr);
    // The local pointer still keeps the texture object alive, so its name can be read; the lookup
    // checks that the manager has let go of it.
    EXPECT_TRUE(TextureManager::getSingleton().getByName(second->getName()).isNull());
}

} // namespace

namespace {

TEST_F(CompositorChainTest, QuadsMoveByTheTexelOffsetsOfTheCurrentViewport) {
    // Half a texel on an 800 x 600 viewport: 0.5 / 400 in x and 0.5 / 300 in y.
    control->setTexelOffsets(0.5f, 0.5f);
    // The offsets are worked out from the render system's current viewport, so it must be set
    // before the rectangle is fetched.
    rs->_setViewport(bigViewport);
    Rectangle2D* rect = cm()._getTexturedRectangle2D();
    RenderOperation op;
    rect->getRenderOperation(op);
    // Held for the whole test: the later fetch rewrites this same buffer, so reading it again
    // shows the new corners.
    HardwareVertexBufferSharedPtr positions = op.vertexData->vertexBufferBinding->getBuffer(0);
    // Four corners of three floats each, so index 0 is the first corner's x and index 6 the third
    // corner's x.
    std::vector<float> p(12);
    positions->readData(0, sizeof(float) * 12, p.data());
    // −1 + 0.5 / 400 = −0.99875. The right edge moves by the same 0.00125, so the quad shifts
    // without changing its width.
    EXPECT_FLOAT_EQ(p[0], -0.99875f); // left
    EXPECT_FLOAT_EQ(p[6], 1.00125f);  // right
    EXPECT_FLOAT_EQ(p[1], 1 - 0.5f / 300); // top
    // A viewport without pixels gets no offset rather than an infinite one.
    bigViewport->setDimensions(0, 0, 0, 0);
    // Called for its effect on the corners; the rectangle it returns is not needed. With a size of
    // zero the offset would otherwise be a division by zero.
    cm()._getTexturedRectangle2D();
    positions->readData(0, sizeof(float) * 12, p.data());
    EXPECT_FLOAT_EQ(p[0], -1);
    EXPECT_FLOAT_EQ(p[6], 1);
    control->setTexelOffsets(0, 0);
}

} // namespace
