#include <gtest/gtest.h>

#include "ZorvException.h"
#include "ZorvLogManager.h"
#include "ZorvSceneManagerEnumerator.h"
#include "ZorvTestSupport.h"

using namespace Zorv;

namespace {

class TypedSceneManager : public SceneManager {
public:
    TypedSceneManager(const String& name, const String& type) : SceneManager(name), mType(type) {}
    const String& getTypeName() const override { return mType; }

private:
    String mType;
};

class MaskFactory : public SceneManagerFactory {
public:
    MaskFactory(String type, SceneTypeMask mask) : mType(std::move(type)), mMask(mask) {}
    SceneManager* createInstance(const String& name) override { return new TypedSceneManager(name, mType); }
    void destroyInstance(SceneManager* sm) override {
        ++destroyed;
        delete sm;
    }
    int destroyed = 0;

protected:
    void initMetaData() const override {
        mMetaData.typeName = mType;
        mMetaData.description = "test";
        mMetaData.sceneTypeMask = mMask;
    }

private:
    String mType;
    SceneTypeMask mMask;
};

} // namespace

TEST(SceneManagerEnumeratorTest, GeneratedNamesShareOneCounterAndSkipTakenNames) {
    SceneManagerEnumerator e;
    EXPECT_EQ(e.createSceneManager("DefaultSceneManager")->getName(), "SceneManagerInstance1");
    EXPECT_EQ(e.createSceneManager(ST_GENERIC)->getName(), "SceneManagerInstance2");
    e.createSceneManager("DefaultSceneManager", "SceneManagerInstance3"); // taken by hand
    SceneManager* next = e.createSceneManager("DefaultSceneManager");
    EXPECT_EQ(next->getName(), "SceneManagerInstance4");
    EXPECT_EQ(e.getSceneManager("SceneManagerInstance3")->getTypeName(), "DefaultSceneManager");
    try {
        e.createSceneManager("DefaultSceneManager", "SceneManagerInstance3");
        FAIL();
    } catch (const ItemIdentityException& ex) {
        EXPECT_EQ(ex.getNumber(), Exception::ERR_DUPLICATE_ITEM);
        EXPECT_EQ(ex.getDescription(), "SceneManager instance called 'SceneManagerInstance3' already exists");
    }
}

TEST(SceneManagerEnumeratorTest, FactoriesByNameAndMask) {
    SceneManagerEnumerator e;
    MaskFactory interior("Interior", ST_INTERIOR), outdoor("Outdoor", ST_EXTERIOR_CLOSE | ST_INTERIOR);
    e.addFactory(&interior);
    e.addFactory(&outdoor);
    // By mask: the last registered factory with a shared bit wins; none matching gives the default.
    EXPECT_EQ(e.createSceneManager(ST_INTERIOR, "a")->getTypeName(), "Outdoor");
    EXPECT_EQ(e.createSceneManager(ST_EXTERIOR_REAL_FAR, "b")->getTypeName(), "DefaultSceneManager");
    EXPECT_EQ(e.createSceneManager("Interior", "c")->getTypeName(), "Interior");
    EXPECT_THROW(e.createSceneManager("Nope", "d"), ItemIdentityException);
    EXPECT_EQ(e.getMetaData("Outdoor")->description, "test");
    EXPECT_THROW(e.getMetaData("Nope"), ItemIdentityException);

    // Instances iterate in name order.
    auto it = e.getSceneManagerIterator();
    std::vector<String> names;
    while (it.hasMoreElements()) names.push_back(it.getNext()->getName());
    EXPECT_EQ(names, (std::vector<String>{"a", "b", "c"}));

    // Removing a factory destroys its instances through it.
    e.removeFactory(&outdoor);
    EXPECT_EQ(outdoor.destroyed, 1);
    EXPECT_FALSE(e.hasSceneManager("a"));
    EXPECT_THROW(e.getMetaData("Outdoor"), ItemIdentityException);
    try {
        e.getSceneManager("a");
        FAIL();
    } catch (const ItemIdentityException& ex) {
        EXPECT_EQ(ex.getDescription(), "SceneManager instance with name 'a' not found.");
    }
    e.destroySceneManager(e.getSceneManager("c"));
    EXPECT_EQ(interior.destroyed, 1);
}
