// Panel and border panel geometry (positions, texture coordinates, tiling) and what a frame draws.
#include "OverlayTestSupport.h"

#include "ZorvBorderPanelOverlayElement.h"
#include "ZorvException.h"
#include "ZorvHardwareIndexBuffer.h"
#include "ZorvHardwareVertexBuffer.h"
#include "ZorvPanelOverlayElement.h"
#include "ZorvVertexIndexData.h"
#include "ZorvEntity.h"
#include "ZorvSceneNode.h"
#include "ZorvSubEntity.h"

#include <vector>

using namespace Zorv;
using namespace ZorvTest;

namespace {

// Copies the whole buffer, not just the vertices in use, so the length of the result also checks
// the buffer's size: four positions of three floats are 48 bytes and give 12 numbers. The copy is
// made before unlock, after which the pointer may no longer be read.
std::vector<float> readFloats(const HardwareVertexBufferSharedPtr& buf) {
    const size_t n = buf->getSizeInBytes() / sizeof(float);
    const auto* p = static_cast<const float*>(buf->lock(HardwareBuffer::LOCK_READ_ONLY));
    std::vector<float> out(p, p + n);
    buf->unlock();
    return out;
}

// A wrong length ends this function before the loop could index past the shorter vector, but not
// the calling test, which carries on with its next check.
void expectFloats(const std::vector<float>& actual, const std::vector<float>& expected, const char* what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5) << what << " [" << i << "]";
}

// The geometry tests share one route: shown() puts an element in a visible overlay,
// queueOverlays() runs the pass that supplies the viewport's size, and only then is the render
// operation fetched and its buffers read. Buffer 0 holds positions and buffer 1 texture
// coordinates, for the panel as well as for its border.
class PanelTest : public OverlayTest {
protected:
    void TearDown() override {
        material.setNull();
        OverlayTest::TearDown();
    }

    /// A material whose first pass has `layers` texture layers.
    MaterialPtr layeredMaterial(const String& name, int layers) {
        MaterialPtr m = makeMaterial(name);
        for (int i = 0; i < layers; ++i) m->getTechnique(0)->getPass(0)->createTextureUnitState();
        return m;
    }

    // T must be the class that the type string names, since the cast is not checked. The first
    // call creates the overlay and later ones add to the same one, so everything shown in a test
    // shares its z-order.
    template <typename T> T* shown(const String& type, const String& name) {
        auto* e = static_cast<T*>(om->createOverlayElement(type, name));
        overlay = overlay ? overlay : om->create("panels");
        overlay->add2D(e);
        overlay->show();
        return e;
    }

    Overlay* overlay = nullptr;
    MaterialPtr material;
};

} // namespace

TEST_F(PanelTest, PanelQuadCoversItsRectangleInClipSpace) {
    auto* panel = shown<PanelOverlayElement>("Panel", "quad");
    panel->setMetricsMode(GMM_PIXELS);
    panel->setPosition(200, 150);
    panel->setDimensions(400, 150);
    queueOverlays();

    RenderOperation op;
    panel->getRenderOperation(op);
    EXPECT_EQ(op.operationType, RenderOperation::OP_TRIANGLE_STRIP);
    EXPECT_FALSE(op.useIndexes);
    // Four vertices make the strip: top left, bottom left, top right, bottom right. The left edge
    // is 200 / 800 = 0.25 of the screen, and 0.25 x 2 - 1 = -0.5; y is turned over, so the top
    // edge becomes 1 - 0.25 x 2 = 0.5.
    ASSERT_EQ(op.vertexData->vertexCount, 4u);
    // Relative (0.25, 0.25) to (0.75, 0.5): clip x -0.5..0.5, y 0.5..0; z is the render system's far value.
    expectFloats(readFloats(op.vertexData->vertexBufferBinding->getBuffer(0)),
                 {-0.5f, 0.5f, 1, -0.5f, 0, 1, 0.5f, 0.5f, 1, 0.5f, 0, 1}, "positions");
}

TEST_F(PanelTest, TextureCoordinatesFollowUVsTilingAndTheMaterialsLayers) {
    material = layeredMaterial("TwoLayers", 2);
    auto* panel = shown<PanelOverlayElement>("Panel", "tiled");
    panel->setMaterialName("TwoLayers");
    panel->setUV(0.1f, 0.2f, 0.5f, 0.6f);
    // Tiling applies to layer 1 alone and stretches just the far edges: u2 becomes 0.5 x 2 = 1.0
    // and v2 0.6 x 3 = 1.8, while u1 and v1 stay 0.1 and 0.2.
    panel->setTiling(2, 3, 1);
    queueOverlays();

    RenderOperation op;
    panel->getRenderOperation(op);
    const VertexDeclaration* decl = op.vertexData->vertexDeclaration;
    const VertexElement* second = decl->findElementBySemantic(SEM_TEXTURE_COORDINATES, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getSource(), 1);
    // Layer 1 follows the two floats of layer 0 in the same buffer, hence 2 x 4 bytes.
    EXPECT_EQ(second->getOffset(), 8u);
    // Per vertex: layer 0 (u, v) then layer 1 (u, v); layer 1 repeats 2 x 3 times.
    expectFloats(readFloats(op.vertexData->vertexBufferBinding->getBuffer(1)),
                 {0.1f, 0.2f, 0.1f, 0.2f, 0.1f, 0.6f, 0.1f, 1.8f, 0.5f, 0.2f, 1.0f, 0.2f, 0.5f, 0.6f, 1.0f, 1.8f},
                 "two layers");
    EXPECT_EQ(panel->getParameter("uv_coords"), "0.1 0.2 0.5 0.6");

    // A material with fewer layers shrinks the declaration and the buffer.
    MaterialPtr single = layeredMaterial("OneLayer", 1);
    panel->setMaterialName("OneLayer");
    queueOverlays();
    panel->getRenderOperation(op);
    EXPECT_EQ(op.vertexData->vertexDeclaration->findElementBySemantic(SEM_TEXTURE_COORDINATES, 1), nullptr);
    expectFloats(readFloats(op.vertexData->vertexBufferBinding->getBuffer(1)),
                 {0.1f, 0.2f, 0.1f, 0.6f, 0.5f, 0.2f, 0.5f, 0.6f}, "one layer");

    // All sixteen layers that have their own tiling are written, each with its own.
    MaterialPtr many = layeredMaterial("SixteenLayers", 16);
    // Set while the one-layer material is still in use: a panel keeps tiling for layers its
    // material does not have yet.
    panel->setTiling(4, 4, 15);
    panel->setMaterialName("SixteenLayers");
    queueOverlays();
    panel->getRenderOperation(op);
    const std::vector<float> uv = readFloats(op.vertexData->vertexBufferBinding->getBuffer(1));
    ASSERT_EQ(uv.size(), 4u * 16 * 2);
    // Skips three vertices of 16 layers with two floats each, so the bottom right vertex starts at
    // 96. The u of layer 15 is then at 96 + 30 = 126 and holds 0.5 x 4 = 2.
    const size_t lastVertex = 3 * 16 * 2;
    EXPECT_FLOAT_EQ(uv[lastVertex + 15 * 2], 2.0f) << "layer 15 tiles 4 times";
    EXPECT_FLOAT_EQ(uv[lastVertex + 14 * 2], 0.5f) << "layer 14 is not tiled";
    // Layers run from 0 to 15. Setting the next one throws, while asking for it gives the neutral
    // factor 1.
    EXPECT_THROW(panel->setTiling(1, 1, 16), InvalidParametersException);
    EXPECT_FLOAT_EQ(panel->getTileX(16), 1);
    material = many;
}

TEST_F(PanelTest, BorderCellsFrameTheInsetCentre) {
    auto* frame = shown<BorderPanelOverlayElement>("BorderPanel", "frame");
    frame->setMetricsMode(GMM_PIXELS);
    frame->setPosition(0, 0);
    frame->setDimensions(400, 300);
    // The order is left, right, top, bottom. Four different sizes make a swapped side show up in
    // the positions.
    frame->setBorderSize(40, 80, 30, 60);
    frame->setTopLeftBorderUV(0, 0, 0.25f, 0.25f);
    frame->setBottomRightBorderUV(0.75f, 0.75f, 1, 1);
    queueOverlays();

    // Left 40 px = 0.05, right 80 px = 0.1 (relative); top 30 px = 0.05, bottom 60 px = 0.1.
    EXPECT_FLOAT_EQ(frame->getLeftBorderSize(), 0.05f);
    EXPECT_FLOAT_EQ(frame->getBottomBorderSize(), 0.1f);
    EXPECT_EQ(frame->getParameter("border_size"), "40 80 30 60");

    const RenderOperation& border = frame->_getBorderRenderOperation();
    EXPECT_EQ(border.operationType, RenderOperation::OP_TRIANGLE_LIST);
    ASSERT_TRUE(border.useIndexes);
    ASSERT_EQ(border.indexData->indexCount, 48u);
    // Clip space: outer x -1..0 and y 1..0; inner x -0.9..-0.2 and y 0.9..0.2.
    const float l = -1, il = -0.9f, ir = -0.2f, r = 0, t = 1, it = 0.9f, ib = 0.2f, b = 0;
    // Cells are listed as left, top, right, bottom, row by row from the top left, without the
    // centre. The inner right edge is 400 / 800 - 0.1 = 0.4 of the screen, which is 0.4 x 2 - 1 =
    // -0.2 in clip space.
    const float cells[8][4] = {{l, t, il, it},  {il, t, ir, it},  {ir, t, r, it},  {l, it, il, ib},
                               {ir, it, r, ib}, {l, ib, il, b},   {il, ib, ir, b}, {ir, ib, r, b}};
    std::vector<float> expected;
    for (const auto& c : cells) {
        const float v[12] = {c[0], c[1], 1, c[0], c[3], 1, c[2], c[1], 1, c[2], c[3], 1};
        expected.insert(expected.end(), v, v + 12);
    }
    expectFloats(readFloats(border.vertexData->vertexBufferBinding->getBuffer(0)), expected, "border positions");

    const std::vector<float> uv = readFloats(border.vertexData->vertexBufferBinding->getBuffer(1));
    ASSERT_EQ(uv.size(), 64u);
    expectFloats({uv.begin(), uv.begin() + 8}, {0, 0, 0, 0.25f, 0.25f, 0, 0.25f, 0.25f}, "top-left UVs");
    expectFloats({uv.end() - 8, uv.end()}, {0.75f, 0.75f, 0.75f, 1, 1, 0.75f, 1, 1}, "bottom-right UVs");
    EXPECT_EQ(frame->getParameter("border_bottomright_uv"), "0.75 0.75 1 1");

    // Index pattern: (b, b+1, b+2), (b+2, b+1, b+3) per cell.
    const auto* idx = static_cast<const uint16*>(border.indexData->indexBuffer->lock(HardwareBuffer::LOCK_READ_ONLY));
    // The last six of 48 indexes belong to cell 7, whose vertices start at 7 x 4 = 28. They are
    // copied while the buffer is still locked.
    const std::vector<uint16> lastCell(idx + 42, idx + 48);
    border.indexData->indexBuffer->unlock();
    EXPECT_EQ(lastCell, (std::vector<uint16>{28, 29, 30, 30, 29, 31}));

    // The panel's own quad is the inner rectangle.
    RenderOperation centre;
    frame->getRenderOperation(centre);
    expectFloats(readFloats(centre.vertexData->vertexBufferBinding->getBuffer(0)),
                 {il, it, 1, il, ib, 1, ir, it, 1, ir, ib, 1}, "centre");
}

TEST_F(PanelTest, BorderSizesSurviveTheMetricsModeOrderOfScripts) {
    // Scripts and templates set the size before the metrics mode: the numbers become pixels.
    auto* frame = shown<BorderPanelOverlayElement>("BorderPanel", "ordered");
    EXPECT_TRUE(frame->setParameter("border_size", "8 8 4 4"));
    EXPECT_TRUE(frame->setParameter("metrics_mode", "pixels"));
    // The pass supplies the 800 x 600 viewport, by which 8 pixels become 8 / 800 = 0.01.
    queueOverlays();
    EXPECT_FLOAT_EQ(frame->getLeftBorderSize(), 0.01f);
    EXPECT_FLOAT_EQ(frame->getTopBorderSize(), 4.0f / 600);
    // Switching between the two non-relative modes keeps the numbers.
    frame->setMetricsMode(GMM_RELATIVE_ASPECT_ADJUSTED);
    EXPECT_EQ(frame->getParameter("border_size"), "8 8 4 4");
    // Negative or huge pixel sizes saturate rather than wrap.
    frame->setMetricsMode(GMM_PIXELS);
    frame->setBorderSize(-5, 1e9f, 2, 2);
    EXPECT_EQ(frame->getParameter("border_size"), "0 65535 2 2");
    EXPECT_THROW(frame->setParameter("border_size", "1 2"), InvalidParametersException);
    EXPECT_THROW(frame->setBorderMaterialName("NoSuchMaterial"), ItemIdentityException);
}

TEST_F(PanelTest, AFrameDrawsVisibleOpaquePanelsAndBordersOnly) {
    material = makeMaterial("Flat");
    auto* opaque = shown<PanelOverlayElement>("Panel", "opaque");
    opaque->setMaterialName("Flat");
    auto* clear = shown<PanelOverlayElement>("Panel", "clear");
    clear->setMaterialName("Flat");
    // A transparent panel draws nothing itself, but its children are still visited, so the one
    // called inside must appear.
    clear->setTransparent(true);
    auto* inside = static_cast<PanelOverlayElement*>(om->createOverlayElement("Panel", "inside"));
    inside->setMaterialName("Flat");
    clear->addChild(inside);
    auto* framed = shown<BorderPanelOverlayElement>("BorderPanel", "framed");
    framed->setBorderMaterialName("Flat");
    auto* noMaterial = shown<PanelOverlayElement>("Panel", "bare");
    (void)noMaterial;

    // Only calls made during this one update may be counted, so older entries are cleared and
    // recording is on just around it.
    control->clearJournal();
    control->setRecording(true);
    screen->update();
    control->setRecording(false);
    std::vector<std::string> draws = calls("_render ");
    // opaque, inside (transparent parent) and the border; framed has no panel material; bare none.
    ASSERT_EQ(draws.size(), 3u) << ::testing::PrintToString(draws);
    int quads = 0, borders = 0;
    for (const std::string& d : draws) {
        // A draw is written as operation type, use of indexes and count, where the count is of
        // vertices without indexes (4) and of indexes with them (48).
        quads += d == "_render " + std::to_string(RenderOperation::OP_TRIANGLE_STRIP) + " false 4";
        borders += d == "_render " + std::to_string(RenderOperation::OP_TRIANGLE_LIST) + " true 48";
    }
    EXPECT_EQ(quads, 2) << ::testing::PrintToString(draws);
    EXPECT_EQ(borders, 1) << ::testing::PrintToString(draws);

    // Hidden overlays and viewports without overlays draw nothing of them.
    screenViewport->setOverlaysEnabled(false);
    control->clearJournal();
    control->setRecording(true);
    screen->update();
    control->setRecording(false);
    EXPECT_TRUE(calls("_render ").empty());
}

namespace {

// Records where each renderable goes in the queue.
struct QueueRecorder : public RenderQueue::RenderableListener {
    struct Entry {
        Renderable* rend;
        int group;
        int priority;
    };
    // Returning true lets the renderable into the queue, so recording does not change what is
    // queued.
    bool renderableAboutToQueue(Renderable* rend, uint8 groupID, ushort priority, Technique**, RenderQueue*) override {
        entries.push_back({rend, groupID, priority});
        return true;
    }
    // Gives the first entry for the renderable, or null. The pointer goes into the vector and dies
    // when entries is cleared or grows, so it must be used before the next recorded pass.
    const Entry* find(Renderable* rend) const {
        for (const Entry& e : entries)
            if (e.rend == rend) return &e;
        return nullptr;
    }
    std::vector<Entry> entries;
};

} // namespace

// Priorities start from the z-order times 100: at 2 the panel gets 200, its child one more, 201,
// and the 3D content one less, 199, so it is drawn first and lies behind.
TEST_F(PanelTest, OverlaysQueueInTheOverlayGroupByZOrderWith3DContentBehind) {
    material = makeMaterial("Queued");
    auto* a = shown<PanelOverlayElement>("Panel", "A");
    a->setMaterialName("Queued");
    auto* child = static_cast<PanelOverlayElement*>(om->createOverlayElement("Panel", "A/child"));
    child->setMaterialName("Queued");
    a->addChild(child);
    overlay->setZOrder(2);

    // 3D content: a cube five units in front of the camera, wherever the camera is.
    camera->setPosition(100, 0, 0);
    // Lives on the stack and has no creator, so the overlay must let go of it, and it of the cube,
    // before the test ends.
    SceneNode front(nullptr);
    front.setPosition(0, 0, -5);
    Entity* cube = sm->createEntity("overlay cube", SceneManager::PT_CUBE);
    cube->setMaterialName("Queued");
    front.attachObject(cube);
    overlay->add3D(&front);

    QueueRecorder recorder;
    RenderQueue* queue = sm->getRenderQueue();
    queue->setRenderableListener(&recorder);
    queueOverlays();
    // The recorder is a local object, so the queue may not keep its address beyond the pass.
    queue->setRenderableListener(nullptr);

    const QueueRecorder::Entry* pa = recorder.find(a);
    const QueueRecorder::Entry* pc = recorder.find(child);
    // A mesh is queued by its sub-entities, so the recorder sees the cube's first one and not the
    // entity.
    const QueueRecorder::Entry* pcube = recorder.find(cube->getSubEntity(0u));
    ASSERT_TRUE(pa && pc && pcube) << recorder.entries.size() << " queued";
    EXPECT_EQ(pa->group, QUEUE_GROUP_OVERLAY);
    EXPECT_EQ(pa->priority, 200);
    EXPECT_EQ(pc->priority, 201);
    EXPECT_EQ(pcube->group, QUEUE_GROUP_OVERLAY);
    EXPECT_EQ(pcube->priority, 199);
    // The queue's defaults are back for the scene.
    EXPECT_EQ(queue->getDefaultQueueGroup(), QUEUE_GROUP_MAIN);

    // At z-order 0 the 3D content still goes before the 2D elements, not after every one of them.
    overlay->setZOrder(0);
    recorder.entries.clear();
    queue->setRenderableListener(&recorder);
    queueOverlays();
    queue->setRenderableListener(nullptr);
    ASSERT_NE(recorder.find(cube->getSubEntity(0u)), nullptr);
    // One below 0 does not fit the unsigned priority and would wrap round to 65535, after
    // everything else; so it stays at 0, shared with the panel.
    EXPECT_EQ(recorder.find(cube->getSubEntity(0u))->priority, 0);
    EXPECT_EQ(recorder.find(a)->priority, 0);

    overlay->remove3D(&front);
    front.detachAllObjects();
}
