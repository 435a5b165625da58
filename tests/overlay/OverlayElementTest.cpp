// Layout of nested elements in each metrics mode, z-order numbering, hit testing, the element
// parameters, templates and clones, the manager's errors and the lifetimes of elements and overlays.
#include "OverlayTestSupport.h"

#include "ZorvException.h"
#include "ZorvRenderQueue.h"

#include <functional>
#include <string>
#include <vector>

using namespace Zorv;
using namespace ZorvTest;

namespace {

struct LayoutCase {
    const char* name;
    GuiMetricsMode parentMode;
    Real parent[4]; // left, top, width, height in the parent's units
    GuiMetricsMode childMode;
    // Chooses the parent's edge or centre from which the child's left is measured; the child's own
    // width plays no part. PixelsRightBottomAligned: 0.125 + 0.5 - 50/800 = 0.5625. PixelsCentred:
    // 0.5 - 40/800 = 0.45, so centring a child takes an offset of minus half its width.
    GuiHorizontalAlignment horz;
    // Works like the horizontal one: PixelsRightBottomAligned gives 0.1 + 0.5 - 30/600 = 0.55 for
    // the top.
    GuiVerticalAlignment vert;
    // Converted with the child's own mode, whatever the parent's is. AspectAdjustedInRelative:
    // left is 0.25 + 1000 * 0.000075 = 0.325, top is 0.25 + 2000 / 10000 = 0.45, and the width is
    // 4000 * 0.000075 = 0.3.
    Real child[4];
    Real expected[4]; // the child's derived left and top, relative width and height
};

// 800 x 600: pixels scale by 1/800 and 1/600; aspect-adjusted units are 1/10000 of the height
// in both directions, so x scales by 0.000075.
const LayoutCase kLayoutCases[] = {
    {"RelativeInRelative", GMM_RELATIVE, {0.1f, 0.2f, 0.5f, 0.5f}, GMM_RELATIVE, GHA_LEFT, GVA_TOP,
     {0.1f, 0.1f, 0.2f, 0.1f}, {0.2f, 0.3f, 0.2f, 0.1f}},
    {"PixelsInPixels", GMM_PIXELS, {100, 60, 400, 300}, GMM_PIXELS, GHA_LEFT, GVA_TOP, {40, 30, 80, 60},
     {0.175f, 0.15f, 0.1f, 0.1f}},
    {"PixelsRightBottomAligned", GMM_PIXELS, {100, 60, 400, 300}, GMM_PIXELS, GHA_RIGHT, GVA_BOTTOM,
     {-50, -30, 50, 30}, {0.5625f, 0.55f, 0.0625f, 0.05f}},
    {"PixelsCentred", GMM_PIXELS, {0, 0, 800, 600}, GMM_PIXELS, GHA_CENTER, GVA_CENTER, {-40, -30, 80, 60},
     {0.45f, 0.45f, 0.1f, 0.1f}},
    {"AspectAdjustedInRelative", GMM_RELATIVE, {0.25f, 0.25f, 0.5f, 0.5f}, GMM_RELATIVE_ASPECT_ADJUSTED, GHA_LEFT,
     GVA_TOP, {1000, 2000, 4000, 1000}, {0.325f, 0.45f, 0.3f, 0.1f}},
    {"RelativeInAspectAdjustedRight", GMM_RELATIVE_ASPECT_ADJUSTED, {0, 0, 10000, 10000}, GMM_RELATIVE, GHA_RIGHT,
     GVA_TOP, {-0.25f, 0.5f, 0.25f, 0.25f}, {0.5f, 0.5f, 0.25f, 0.25f}},
};

// A fixture of its own, so that only the layout test takes a parameter and the TEST_F tests stay
// plain.
class OverlayLayoutTest : public OverlayTest, public ::testing::WithParamInterface<LayoutCase> {};

} // namespace

TEST_P(OverlayLayoutTest, NestedElementsInEachMetricsMode) {
    const LayoutCase& c = GetParam();
    Overlay* overlay = om->create("layout");
    TestBox* parent = box("parent");
    TestBox* child = box("child");
    parent->setMetricsMode(c.parentMode);
    parent->setPosition(c.parent[0], c.parent[1]);
    parent->setDimensions(c.parent[2], c.parent[3]);
    child->setMetricsMode(c.childMode);
    child->setHorizontalAlignment(c.horz);
    child->setVerticalAlignment(c.vert);
    child->setPosition(c.child[0], c.child[1]);
    child->setDimensions(c.child[2], c.child[3]);
    parent->addChild(child);
    overlay->add2D(parent);
    overlay->show();
    // Runs the overlays through a viewport, which gives the manager the screen size that pixel and
    // aspect-adjusted units are converted with.
    queueOverlays();

    EXPECT_NEAR(child->_getDerivedLeft(), c.expected[0], 1e-5);
    EXPECT_NEAR(child->_getDerivedTop(), c.expected[1], 1e-5);
    EXPECT_NEAR(child->_getRelativeWidth(), c.expected[2], 1e-5);
    EXPECT_NEAR(child->_getRelativeHeight(), c.expected[3], 1e-5);
    // The element's own numbers read back in its own units.
    EXPECT_FLOAT_EQ(child->getLeft(), c.child[0]);
    EXPECT_FLOAT_EQ(child->getWidth(), c.child[2]);
    EXPECT_TRUE(child->isInitialised());
    EXPECT_GE(child->positionUpdates, 1);
}

// The lambda puts the case's name in the test's name, so names in the table must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Modes, OverlayLayoutTest, ::testing::ValuesIn(kLayoutCases),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST_F(OverlayTest, PixelElementsFollowAViewportResize) {
    Overlay* overlay = om->create("resize");
    TestBox* panel = box("panel");
    panel->setMetricsMode(GMM_PIXELS);
    panel->setLeft(100);
    overlay->add2D(panel);
    overlay->show();
    queueOverlays();
    // The first pass counts as a change of viewport, since the manager had seen none before; the
    // second pass, with the same size, does not.
    EXPECT_TRUE(om->hasViewportChanged());
    EXPECT_FLOAT_EQ(panel->_getLeft(), 0.125f);
    // Taken after the first layout, so that the idle pass must leave it equal and the resize must
    // raise it.
    const int updates = panel->positionUpdates;
    queueOverlays();
    EXPECT_FALSE(om->hasViewportChanged());
    EXPECT_EQ(panel->positionUpdates, updates) << "nothing changed, so no geometry was rebuilt";

    RenderTexture* small = control->createRenderTexture("small", 400, 300);
    // The same overlay is now queued for a viewport half as wide. The panel stays at 100 pixels,
    // so its fraction of the screen doubles from 100/800 = 0.125 to 100/400 = 0.25.
    queueOverlays(small->addViewport(camera));
    EXPECT_TRUE(om->hasViewportChanged());
    EXPECT_EQ(om->getViewportWidth(), 400);
    EXPECT_FLOAT_EQ(om->getViewportAspectRatio(), 400.0f / 300.0f);
    EXPECT_FLOAT_EQ(panel->_getLeft(), 0.25f);
    EXPECT_GT(panel->positionUpdates, updates);
}

TEST_F(OverlayTest, SwitchingMetricsModeKeepsTheNumbersGiven) {
    // Lets the manager learn the 800 x 600 viewport before there is an element, so the pixel
    // conversions below have a size to divide by.
    queueOverlays();
    TestBox* panel = box("panel");
    panel->setPosition(200, 150);
    // The numbers set before the switch are taken over as pixels: 200/800 and 150/600 both give
    // 0.25.
    panel->setMetricsMode(GMM_PIXELS);
    EXPECT_FLOAT_EQ(panel->getLeft(), 200);
    EXPECT_FLOAT_EQ(panel->_getLeft(), 0.25f);
    EXPECT_FLOAT_EQ(panel->_getTop(), 0.25f);
    // Sets the fraction of the screen directly, and the pixel value follows: 0.5 * 800 = 400.
    panel->_setLeft(0.5f);
    EXPECT_FLOAT_EQ(panel->getLeft(), 400);
    // Going back to relative keeps the place on the screen: 400 pixels read as 0.5.
    panel->setMetricsMode(GMM_RELATIVE);
    EXPECT_FLOAT_EQ(panel->getLeft(), 0.5f);
}

TEST_F(OverlayTest, ZOrdersNumberContainersAndChildrenInOrder) {
    Overlay* overlay = om->create("z");
    TestBox* a = box("A");
    TestBox* b = box("B");
    TestLeaf* second = leaf("A2");
    TestLeaf* first = leaf("A1");
    // Added in reverse, so the numbers below show that children are not numbered in the order of
    // adding: A1 comes before A2.
    a->addChild(second);
    a->addChild(first);
    overlay->add2D(a);
    overlay->add2D(b);
    // Each step of an overlay's z-order spans 100 element numbers, so 2 starts at 200. A container
    // takes a number, then its children, and the next container goes on from there: A 200, A1 201,
    // A2 202, B 203.
    overlay->setZOrder(2);
    EXPECT_EQ(a->getZOrder(), 200);
    EXPECT_EQ(first->getZOrder(), 201);
    EXPECT_EQ(second->getZOrder(), 202);
    EXPECT_EQ(b->getZOrder(), 203);
    // The depth falls as the z-order rises, so an element in front reports a smaller distance.
    EXPECT_FLOAT_EQ(first->getSquaredViewDepth(camera), 10000 - 201);

    // Removing a container renumbers those left, so B moves up to 200, and it takes the overlay
    // pointer from the container's children too.
    overlay->remove2D(a);
    EXPECT_EQ(b->getZOrder(), 200);
    EXPECT_EQ(a->getOverlay(), nullptr);
    EXPECT_EQ(first->getOverlay(), nullptr);

    // Numbers stay within 16 bits: a large z-order is kept but numbered as the largest that fits.
    overlay->setZOrder(1000);
    // 1000 * 100 would be 100000, above 65535, so numbering starts at 650 * 100 = 65000 while the
    // overlay still reports 1000.
    EXPECT_EQ(overlay->getZOrder(), 1000);
    EXPECT_EQ(b->getZOrder(), 65000);
}

TEST_F(OverlayTest, HitTestingFindsTheTopMostVisibleElement) {
    Overlay* overlay = om->create("hits");
    TestBox* outer = box("outer");
    outer->setPosition(0.1f, 0.1f);
    outer->setDimensions(0.5f, 0.5f);
    TestLeaf* inner = leaf("inner");
    inner->setPosition(0.1f, 0.1f);
    inner->setDimensions(0.1f, 0.1f);
    // The child's position is relative to its parent, so it covers 0.2 to 0.3 both ways, inside
    // the parent's 0.1 to 0.6. The point (0.25, 0.25) lies in both and (0.5, 0.5) only in the
    // parent.
    outer->addChild(inner);
    overlay->add2D(outer);
    overlay->show();
    queueOverlays();

    EXPECT_EQ(overlay->findElementAt(0.25f, 0.25f), inner);
    EXPECT_EQ(overlay->findElementAt(0.5f, 0.5f), outer);
    EXPECT_EQ(overlay->findElementAt(0.9f, 0.9f), nullptr);
    // A disabled child is passed over and the container behind it is found. Hiding the container
    // then takes the whole branch out of the search.
    inner->setEnabled(false);
    EXPECT_EQ(overlay->findElementAt(0.25f, 0.25f), outer);
    outer->hide();
    EXPECT_EQ(overlay->findElementAt(0.25f, 0.25f), nullptr);
}

TEST_F(OverlayTest, BaseParametersReadBackInTheirWords) {
    TestLeaf* e = leaf("params");
    struct Case {
        const char* param;
        const char* value;
        const char* readBack;
    };
    const Case cases[] = {
        {"metrics_mode", "pixels", "pixels"},
        {"metrics_mode", "relative_aspect_adjusted", "relative_aspect_adjusted"},
        {"metrics_mode", "bogus", "relative"},
        {"horz_align", "right", "right"},
        {"horz_align", "middle", "center"},
        {"vert_align", "bottom", "bottom"},
        {"vert_align", "anything", "center"},
        {"visible", "false", "false"},
        {"visible", "maybe", "false"},
        {"visible", "true", "true"},
        {"left", "0.25", "0.25"},
        {"caption", "Zorv \xc3\xa9t\xc3\xa9", "Zorv \xc3\xa9t\xc3\xa9"},
    };
    // All cases share one element. An unknown word still makes setParameter return true and falls
    // back to a fixed value: relative, center or false. Only an unknown parameter name returns
    // false.
    for (const Case& c : cases) {
        EXPECT_TRUE(e->setParameter(c.param, c.value)) << c.param;
        EXPECT_EQ(e->getParameter(c.param), c.readBack) << c.param << " = " << c.value;
    }
    EXPECT_FALSE(e->setParameter("no_such_parameter", "1"));
    // An empty material is ignored; an unknown one is an error.
    EXPECT_TRUE(e->setParameter("material", ""));
    EXPECT_EQ(e->getMaterialName(), "");
    EXPECT_THROW(e->setParameter("material", "NoSuchMaterial"), ItemIdentityException);
    makeMaterial("OverlayMat");
    e->setMaterialName("OverlayMat");
    // Once an element has taken the material, its pass is unlit and ignores depth, so the scene
    // can neither shade nor cover it.
    EXPECT_FALSE(e->getMaterial()->getTechnique(0)->getPass(0)->getLightingEnabled());
    EXPECT_FALSE(e->getMaterial()->getTechnique(0)->getPass(0)->getDepthCheckEnabled());
}

TEST_F(OverlayTest, TemplatesAndClonesCopyParametersAndChildren) {
    // The closing true makes a template. Templates and instances are looked up apart from each
    // other, so a template is not found without that flag, nor an instance with it.
    TestBox* templ = static_cast<TestBox*>(om->createOverlayElement("TestBox", "T", true));
    templ->setParameter("metrics_mode", "pixels");
    templ->setParameter("left", "10");
    TestLeaf* templChild = static_cast<TestLeaf*>(om->createOverlayElement("TestLeaf", "label", true));
    templChild->setParameter("caption", "hello");
    templ->addChild(templChild);
    TestLeaf* hidden = static_cast<TestLeaf*>(om->createOverlayElement("TestLeaf", "private", true));
    // Keeps this child out of the copies while it remains a child of the template.
    hidden->setCloneable(false);
    templ->addChild(hidden);

    // With an empty type name the new element takes the template's type.
    OverlayElement* x = om->createOverlayElementFromTemplate("T", "", "X");
    EXPECT_EQ(x->getTypeName(), "TestBox");
    EXPECT_EQ(x->getMetricsMode(), GMM_PIXELS);
    EXPECT_FLOAT_EQ(x->getLeft(), 10);
    EXPECT_EQ(x->getSourceTemplate(), templ);
    OverlayContainer* xc = static_cast<OverlayContainer*>(x);
    // Copied children are named after the new element: X and label give X/label, which keeps names
    // unique when a template is used more than once.
    ASSERT_TRUE(om->hasOverlayElement("X/label"));
    EXPECT_EQ(xc->getChild("X/label")->getCaption().asUTF8(), "hello");
    EXPECT_THROW(xc->getChild("X/private"), ItemIdentityException);

    // Here the second argument is a prefix, not the whole name. The root becomes C/T, but its
    // child is C/label and not C/T/label.
    OverlayElement* copy = om->cloneOverlayElementFromTemplate("T", "C");
    EXPECT_EQ(copy->getName(), "C/T");
    EXPECT_FLOAT_EQ(copy->getLeft(), 10);
    EXPECT_EQ(static_cast<OverlayContainer*>(copy)->getChild("C/label")->getCaption().asUTF8(), "hello");

    try {
        // The failed template lookup must not leave a half-made Y in the manager, which is checked
        // after the handler.
        om->createOverlayElementFromTemplate("Missing", "TestBox", "Y");
        ADD_FAILURE() << "no exception";
    } catch (const ItemIdentityException& e) {
        EXPECT_EQ(e.getDescription(), "OverlayElement with name Missing not found.");
        EXPECT_EQ(e.getSource(), "OverlayManager::getOverlayElementImpl");
    }
    EXPECT_FALSE(om->hasOverlayElement("Y"));

    // Destroying the template leaves its copies without a dangling source.
    om->destroyOverlayElement("T", true);
    EXPECT_EQ(x->getSourceTemplate(), nullptr);
}

TEST_F(OverlayTest, ManagerErrorsCarryTheirTexts) {
    om->create("taken");
    box("element");
    // Made on the stack and unknown to the manager, so destroying it through the manager must be
    // refused and must not delete it.
    Overlay stranger("stranger");
    struct Case {
        const char* what;
        // Stored here and run in the loop below. The lambdas capture by reference, so om and
        // stranger have to live until the loop ends.
        std::function<void()> call;
        int code;
        const char* description;
        const char* source;
    };
    const std::vector<Case> cases = {
        {"duplicate overlay", [&] { om->create("taken"); }, Exception::ERR_DUPLICATE_ITEM,
         "Overlay with name 'taken' already exists!", "OverlayManager::create"},
        {"missing overlay", [&] { om->destroy("missing"); }, Exception::ERR_ITEM_NOT_FOUND,
         "Overlay with name 'missing' not found.", "OverlayManager::destroy"},
        {"foreign overlay", [&] { om->destroy(&stranger); }, Exception::ERR_ITEM_NOT_FOUND, "Overlay not found.",
         "OverlayManager::destroy"},
        {"duplicate element", [&] { box("element"); }, Exception::ERR_DUPLICATE_ITEM,
         "OverlayElement with name element already exists.", "OverlayManager::createOverlayElement"},
        {"unknown type", [&] { om->createOverlayElement("Gauge", "g"); }, Exception::ERR_ITEM_NOT_FOUND,
         "Cannot locate factory for element type Gauge", "OverlayManager::createOverlayElement"},
        {"missing element", [&] { om->getOverlayElement("nothing"); }, Exception::ERR_ITEM_NOT_FOUND,
         "OverlayElement with name nothing not found.", "OverlayManager::getOverlayElementImpl"},
        {"missing template", [&] { om->getOverlayElement("element", true); }, Exception::ERR_ITEM_NOT_FOUND,
         "OverlayElement with name element not found.", "OverlayManager::getOverlayElementImpl"},
        {"destroy missing", [&] { om->destroyOverlayElement("nothing"); }, Exception::ERR_ITEM_NOT_FOUND,
         "OverlayElement with name nothing not found.", "OverlayManager::destroyOverlayElement"},
        {"orientation", [&] { om->getViewportOrientationMode(); }, Exception::ERR_NOT_IMPLEMENTED,
         "Getting ViewPort orientation mode is not supported", "getViewportOrientationMode"},
        {"duplicate child",
         [&] {
             TestBox* p = box("p");
             p->addChild(leaf("kid"));
             // Looks up the same kid again by name, so it is the second addChild that fails and
             // not the creation of a duplicate element.
             p->addChild(om->getOverlayElement("kid"));
         },
         Exception::ERR_DUPLICATE_ITEM, "Child with name kid already defined.", "OverlayContainer::addChild"},
        {"remove missing child", [&] { box("q")->removeChild("nobody"); }, Exception::ERR_ITEM_NOT_FOUND,
         "Child with name nobody not found.", "OverlayContainer::removeChild"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const Exception& e) {
            // All cases are caught as the base class, so the number tells the kinds of error
            // apart.
            EXPECT_EQ(e.getNumber(), c.code) << c.what;
            EXPECT_EQ(e.getDescription(), c.description) << c.what;
            EXPECT_EQ(e.getSource(), c.source) << c.what;
        }
    }
    EXPECT_TRUE(log.contains("OverlayElementFactory for type TestBox registered."));
}

// Under ASan: nothing may keep a pointer to an element or an overlay that is gone.
TEST_F(OverlayTest, DestroyingElementsAndOverlaysLeavesNoDanglingPointers) {
    Overlay* overlay = om->create("life");
    TestBox* top = box("top");
    TestBox* middle = box("middle");
    TestLeaf* bottom = leaf("bottom");
    TestLeaf* sibling = leaf("sibling");
    middle->addChild(bottom);
    top->addChild(middle);
    top->addChild(sibling);
    overlay->add2D(top);
    overlay->show();
    queueOverlays();

    om->destroyOverlayElement("sibling");
    EXPECT_THROW(top->getChild("sibling"), ItemIdentityException);
    queueOverlays();

    // Destroying a container does not destroy its children: bottom is detached and stays in the
    // manager, and it is used again below.
    om->destroyOverlayElement(middle);
    EXPECT_EQ(bottom->getParent(), nullptr);
    EXPECT_EQ(bottom->getOverlay(), nullptr);
    EXPECT_THROW(top->getChild("middle"), ItemIdentityException);
    queueOverlays();

    om->destroyOverlayElement("top");
    // An overlay answers an unknown name with null, whereas a container throws.
    EXPECT_EQ(overlay->getChild("top"), nullptr);
    EXPECT_TRUE(overlay->get2DElements().empty());
    queueOverlays();

    // An overlay destroyed under its containers leaves them in the manager, detached.
    Overlay* other = om->create("other");
    TestBox* survivor = box("survivor");
    survivor->addChild(bottom);
    other->add2D(survivor);
    // Only the overlay goes. The link between survivor and bottom stays, so moving the parent
    // still moves the child: 0.5 + 0 = 0.5.
    om->destroy("other");
    EXPECT_EQ(survivor->getOverlay(), nullptr);
    EXPECT_EQ(bottom->getOverlay(), nullptr);
    EXPECT_EQ(bottom->getParent(), survivor);
    survivor->setLeft(0.5f);
    EXPECT_FLOAT_EQ(bottom->_getDerivedLeft(), 0.5f);

    // The fixture's Root then destroys the manager with overlays and nested elements alive.
    Overlay* last = om->create("last");
    last->add2D(survivor);
    last->show();
    om->createOverlayElement("TestBox", "templateBox", true)->setParameter("left", "1");
    queueOverlays();
}

TEST_F(OverlayTest, MovingAnElementTakesItOutOfItsOldPlace) {
    Overlay* overlay = om->create("move");
    TestBox* a = box("a");
    TestBox* b = box("b");
    TestBox* moving = box("moving");
    // From here the element goes from the overlay to a, then to b and back to the overlay. Nothing
    // removes it by hand: each add must take it out of its previous owner, or two owners would
    // hold the same pointer.
    overlay->add2D(moving);
    a->addChild(moving);
    EXPECT_TRUE(overlay->get2DElements().empty());
    b->addChild(moving);
    EXPECT_THROW(a->getChild("moving"), ItemIdentityException);
    EXPECT_EQ(moving->getParent(), b);
    overlay->add2D(moving);
    EXPECT_THROW(b->getChild("moving"), ItemIdentityException);
    EXPECT_EQ(overlay->getChild("moving"), moving);
    // Detaches the containers without destroying them, so moving can still be read on the next
    // line.
    overlay->clear();
    EXPECT_EQ(moving->getOverlay(), nullptr);
    // From here a, b and moving point to destroyed elements, so the last check goes by name.
    om->destroyAllOverlayElements();
    EXPECT_FALSE(om->hasOverlayElement("moving"));
}

TEST_F(OverlayTest, ScrollRotationAndScaleReachTheElements) {
    Overlay* overlay = om->create("moved");
    TestBox* panel = box("moved");
    overlay->add2D(panel);
    overlay->setScroll(0.5f, -0.25f);
    overlay->setRotate(Degree(90));
    overlay->setScale(2, 3);
    overlay->show();
    queueOverlays();

    Matrix4 m;
    panel->getWorldTransforms(&m);
    // Rotation by 90 degrees about z after scaling by (2, 3): x goes to (0, 2), y to (-3, 0).
    const Real expected[4][4] = {{0, -3, 0, 0.5f}, {2, 0, 0, -0.25f}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(m[r][c], expected[r][c], 1e-5) << r << "," << c;

    // Unlike the setters above, scroll() and rotate() add to the current values: 0.5 + 0.5 = 1 and
    // 90 - 90 = 0 degrees, which leaves the plain scale of 2 in m[0][0].
    overlay->scroll(0.5f, 0);
    overlay->rotate(Degree(-90));
    queueOverlays();
    panel->getWorldTransforms(&m);
    EXPECT_NEAR(m[0][0], 2, 1e-5);
    EXPECT_NEAR(m[0][3], 1.0f, 1e-5);
}
