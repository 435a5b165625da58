// Small concrete scene objects shared by the scene tests.
#ifndef ZORV_SCENE_TEST_OBJECTS_H
#define ZORV_SCENE_TEST_OBJECTS_H

#include <memory>
#include <vector>

#include "ZorvMovableObject.h"
#include "ZorvSceneManager.h"

namespace ZorvTest {

/// A scene manager with nothing but its name.
class TestSceneManager : public Zorv::SceneManager {
public:
    explicit TestSceneManager(const Zorv::String& name = "test") : SceneManager(name) {}
    const Zorv::String& getTypeName() const override {
        static const Zorv::String type = "TestSceneManager";
        return type;
    }
};

/// A renderable that draws nothing; it only exists to be visited.
class TestRenderable : public Zorv::Renderable {
public:
    const Zorv::MaterialPtr& getMaterial() const override {
        // Never destroyed: releasing a material pointer needs the complete material class.
        static const Zorv::MaterialPtr* none = new Zorv::MaterialPtr();
        return *none;
    }
    void getRenderOperation(Zorv::RenderOperation&) override {}
    void getWorldTransforms(Zorv::Matrix4*) const override {}
    Zorv::Real getSquaredViewDepth(const Zorv::Camera*) const override { return 0; }
    const Zorv::LightList& getLights() const override { return mLights; }

private:
    Zorv::LightList mLights;
};

/// A movable object with a fixed local box and any number of renderables.
class TestMovable : public Zorv::MovableObject {
public:
    explicit TestMovable(const Zorv::String& name = "m",
                         const Zorv::AxisAlignedBox& box = Zorv::AxisAlignedBox(-1, -1, -1, 1, 1, 1),
                         Zorv::Real radius = 2)
        : MovableObject(name), mBox(box), mRadius(radius) {}

    const Zorv::String& getMovableType() const override {
        static const Zorv::String type = "TestMovable";
        return type;
    }
    const Zorv::AxisAlignedBox& getBoundingBox() const override { return mBox; }
    Zorv::Real getBoundingRadius() const override { return mRadius; }
    void setBoundingBox(const Zorv::AxisAlignedBox& box) { mBox = box; }
    void _updateRenderQueue(Zorv::RenderQueue*) override {}
    void visitRenderables(Zorv::Renderable::Visitor* visitor, bool) override {
        for (auto& r : renderables) visitor->visit(r.get(), 0, false);
    }

    std::vector<std::unique_ptr<TestRenderable>> renderables;

private:
    Zorv::AxisAlignedBox mBox;
    Zorv::Real mRadius;
};

} // namespace ZorvTest

#endif
