#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "ZorvAny.h"
#include "ZorvException.h"
#include "ZorvIteratorWrappers.h"
#include "ZorvSharedPtr.h"

using namespace Zorv;

namespace {
struct Counted {
    static int alive;
    Counted() { ++alive; }
    virtual ~Counted() { --alive; }
};
int Counted::alive = 0;
struct Derived : Counted {
    int value = 7;
};
} // namespace

TEST(SharedPtrTest, LastCopyFreesWithEachMethod) {
    {
        SharedPtr<Counted> a(new Derived);
        SharedPtr<Counted> b = a;
        EXPECT_EQ(a.useCount(), 2u);
        SharedPtr<Derived> d = a.staticCast<Derived>();
        EXPECT_EQ(d->value, 7);
        EXPECT_EQ(a.useCount(), 3u);
        a.setNull();
        b.setNull();
        EXPECT_EQ(Counted::alive, 1);
    }
    EXPECT_EQ(Counted::alive, 0);

    void* mem = std::malloc(sizeof(Counted));
    {
        SharedPtr<Counted> t(new (mem) Counted, SPFM_DELETE_T);
        EXPECT_EQ(Counted::alive, 1);
    }
    EXPECT_EQ(Counted::alive, 0);

    { SharedPtr<char> raw(static_cast<char*>(std::malloc(16)), SPFM_FREE); }
    SharedPtr<Counted> empty;
    EXPECT_TRUE(empty.isNull());
    EXPECT_EQ(empty.useCount(), 0u);
    EXPECT_TRUE(empty.dynamicCast<Derived>().isNull());
}

TEST(SharedPtrTest, PointersIntoAnOwnerShareItsCountAndViewsDoNotCount) {
    struct Pool : SharedPtrOwner {
        Pool() { destroy = [](SharedPtrOwner* o) { ++static_cast<Pool*>(o)->destroyed; }; }
        int destroyed = 0;
    } pool;
    Derived a, b;
    {
        SharedPtr<Counted> first(&a, &pool);
        SharedPtr<Counted> view(&b, &pool, false);
        EXPECT_EQ(pool.useCount, 1u);
        EXPECT_EQ(view.freeMethod(), SPFM_OWNER_VIEW);
        {
            // A copy of a view counts: whoever keeps it keeps the owner.
            SharedPtr<Counted> kept = view;
            SharedPtr<Derived> cast = view.staticCast<Derived>();
            EXPECT_EQ(kept.freeMethod(), SPFM_OWNER);
            EXPECT_EQ(cast.freeMethod(), SPFM_OWNER);
            EXPECT_EQ(pool.useCount, 3u);
            // Moving keeps what the pointer was: views stay views inside the owner's lists.
            SharedPtr<Counted> moved = std::move(view);
            EXPECT_EQ(moved.freeMethod(), SPFM_OWNER_VIEW);
            SharedPtr<Counted> converted = SharedPtr<Derived>(&b, &pool, false);
            EXPECT_EQ(converted.freeMethod(), SPFM_OWNER_VIEW);
            EXPECT_EQ(pool.useCount, 3u);
        }
        EXPECT_EQ(pool.useCount, 1u);
        EXPECT_EQ(pool.destroyed, 0);
    }
    EXPECT_EQ(pool.useCount, 0u);
    EXPECT_EQ(pool.destroyed, 1);
    EXPECT_EQ(Counted::alive, 2); // the owner frees its objects, not the pointers
}

TEST(AnyTest, CopiesCloneAndCastsAreChecked) {
    Any a;
    EXPECT_TRUE(a.isEmpty());
    a = String("text");
    Any b = a;
    a = 5;
    EXPECT_EQ(any_cast<String>(b), "text");
    EXPECT_EQ(any_cast<int>(a), 5);
    EXPECT_EQ(any_cast<float>(&a), nullptr);
    EXPECT_THROW(any_cast<float>(a), InvalidParametersException);
    b.destroy();
    EXPECT_TRUE(b.isEmpty());
}

TEST(IteratorWrapperTest, WalkMapsAndVectors) {
    std::map<String, int> m{{"a", 1}, {"b", 2}};
    MapIterator<std::map<String, int>> mi(m);
    EXPECT_EQ(mi.peekNextKey(), "a");
    int sum = 0;
    while (mi.hasMoreElements()) sum += mi.getNext();
    EXPECT_EQ(sum, 3);
    std::vector<int> v{4, 5};
    ConstVectorIterator<std::vector<int>> vi(v);
    EXPECT_EQ(vi.peekNext(), 4);
    vi.moveNext();
    EXPECT_EQ(vi.getNext(), 5);
    EXPECT_FALSE(vi.hasMoreElements());
}
