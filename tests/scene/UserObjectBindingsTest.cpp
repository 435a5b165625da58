/*
 * Checks that user values stored without a key and under string keys stay independent, that absent
 * keys read as empty, and that copies do not share values.
 */
#include <gtest/gtest.h>

#include "ZorvUserObjectBindings.h"

using namespace Zorv;

namespace {

TEST(UserObjectBindingsTest, UnnamedAndNamedValuesAreKeptApart) {
    UserObjectBindings b;
    EXPECT_TRUE(b.getUserAny().isEmpty());
    EXPECT_TRUE(b.getUserAny("speed").isEmpty());

    b.setUserAny(Any(7));
    b.setUserAny("speed", Any(2.5f));
    b.setUserAny("name", Any(String("crate")));
    EXPECT_EQ(b.getUserAny().get<int>(), 7);
    EXPECT_EQ(b.getUserAny("speed").get<float>(), 2.5f);
    EXPECT_EQ(b.getUserAny("name").get<String>(), "crate");

    // The value is read back by its exact type, so the 4.0f stored here is fetched as float.
    b.setUserAny("speed", Any(4.0f)); // replaces
    EXPECT_EQ(b.getUserAny("speed").get<float>(), 4.0f);

    b.eraseUserAny("speed");
    b.eraseUserAny("never-set"); // absent: ignored
    EXPECT_TRUE(b.getUserAny("speed").isEmpty());
    // Comparing addresses shows that an absent key yields the one shared empty value rather than a
    // new entry.
    EXPECT_EQ(&b.getUserAny("speed"), &UserObjectBindings::getEmptyUserAny());
    EXPECT_EQ(b.getUserAny("name").get<String>(), "crate");
    EXPECT_EQ(b.getUserAny().get<int>(), 7);

    b.clear();
    EXPECT_TRUE(b.getUserAny().isEmpty());
    EXPECT_TRUE(b.getUserAny("name").isEmpty());
}

TEST(UserObjectBindingsTest, CopiesHoldTheirOwnValues) {
    UserObjectBindings a;
    a.setUserAny(Any(1));
    a.setUserAny("k", Any(2));

    UserObjectBindings b(a);
    // Changing the copy under the same keys would show through in a if the two shared their
    // values.
    b.setUserAny(Any(10));
    b.setUserAny("k", Any(20));
    EXPECT_EQ(a.getUserAny().get<int>(), 1);
    EXPECT_EQ(a.getUserAny("k").get<int>(), 2);

    UserObjectBindings c;
    // Gives c a key that a lacks, so the assignment must replace the whole contents rather than
    // merge them.
    c.setUserAny("other", Any(3));
    c = a;
    EXPECT_TRUE(c.getUserAny("other").isEmpty());
    EXPECT_EQ(c.getUserAny("k").get<int>(), 2);
}

} // namespace
