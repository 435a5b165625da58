// Root with the null render system, a scene and an 800 x 600 target whose viewport the overlay
// manager measures, plus two element types that draw nothing: a container and a leaf.
#pragma once

#include "../scene/SceneRenderFixture.h"

#include "ZorvOverlay.h"
#include "ZorvOverlayContainer.h"
#include "ZorvOverlayElementFactory.h"
#include "ZorvOverlayManager.h"

#include <memory>

namespace ZorvTest {

/// A container without geometry; counts geometry rebuilds.
class TestBox : public Zorv::OverlayContainer {
public:
    explicit TestBox(const Zorv::String& name) : OverlayContainer(name) {
        if (createParamDictionary("TestBox")) addBaseParameters();
    }
    void initialise() override {
        OverlayContainer::initialise();
        mInitialised = true;
    }
    const Zorv::String& getTypeName() const override {
        static const Zorv::String type = "TestBox";
        return type;
    }
    void getRenderOperation(Zorv::RenderOperation& op) override { op = Zorv::RenderOperation(); }
    bool isInitialised() const { return mInitialised; }
    int positionUpdates = 0;

protected:
    void updatePositionGeometry() override { ++positionUpdates; }
    void updateTextureGeometry() override {}
};

/// A plain element without geometry.
class TestLeaf : public Zorv::OverlayElement {
public:
    explicit TestLeaf(const Zorv::String& name) : OverlayElement(name) {
        if (createParamDictionary("TestLeaf")) addBaseParameters();
    }
    void initialise() override { mInitialised = true; }
    const Zorv::String& getTypeName() const override {
        static const Zorv::String type = "TestLeaf";
        return type;
    }
    void getRenderOperation(Zorv::RenderOperation& op) override { op = Zorv::RenderOperation(); }

protected:
    void updatePositionGeometry() override {}
    void updateTextureGeometry() override {}
};

template <typename T> class TestFactory : public Zorv::OverlayElementFactory {
public:
    explicit TestFactory(const Zorv::String& type) : mType(type) {}
    Zorv::OverlayElement* createOverlayElement(const Zorv::String& name) override { return new T(name); }
    const Zorv::String& getTypeName() const override { return mType; }

private:
    Zorv::String mType;
};

class OverlayTest : public SceneRenderTest {
protected:
    void SetUp() override {
        SceneRenderTest::SetUp();
        om = Zorv::OverlayManager::getSingletonPtr();
        ASSERT_NE(om, nullptr);
        om->addOverlayElementFactory(&boxFactory);
        om->addOverlayElementFactory(&leafFactory);
        screen = control->createRenderTexture("screen", 800, 600);
        screenViewport = screen->addViewport(camera);
    }

    /// One frame's overlay pass on the 800 x 600 viewport (or another one).
    void queueOverlays(Zorv::Viewport* vp = nullptr) {
        om->_queueOverlaysForRendering(camera, sm->getRenderQueue(), vp ? vp : screenViewport);
    }

    TestBox* box(const Zorv::String& name) {
        return static_cast<TestBox*>(om->createOverlayElement("TestBox", name));
    }
    TestLeaf* leaf(const Zorv::String& name) {
        return static_cast<TestLeaf*>(om->createOverlayElement("TestLeaf", name));
    }

    // Declared before the fixture's Root goes (in TearDown), so the manager can still use them.
    TestFactory<TestBox> boxFactory{"TestBox"};
    TestFactory<TestLeaf> leafFactory{"TestLeaf"};
    Zorv::OverlayManager* om = nullptr;
    Zorv::RenderTexture* screen = nullptr;
    Zorv::Viewport* screenViewport = nullptr;
};

} // namespace ZorvTest
