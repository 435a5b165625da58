/*
 * Exercises named string parameters from registration to cleanup. A Widget constructor names a
 * dictionary and fills it on first use; later reads and writes look up a command by name, and that
 * command casts the object and converts the text. Dictionaries are shared by name and outlive the
 * objects that use them, so the fixture clears them around each test. The write log in Widget
 * makes the order of command calls visible, and the fill counter shows how often a dictionary was
 * built.
 */
#include <gtest/gtest.h>

#include "ZorvStringConverter.h"
#include "ZorvStringInterface.h"

using namespace Zorv;

namespace {

/// A small class exposing three parameters the usual way; it records the order of writes.
class Widget : public StringInterface {
public:
    Widget() {
        // True comes back just for the first object to name this dictionary. Later Widgets skip
        // the block, since adding the definitions again would list each parameter twice.
        if (createParamDictionary("Widget")) {
            ++msDictionariesFilled;
            ParamDictionary* dict = getParamDictionary();
            dict->addParameter(ParameterDef("width", "horizontal size", PARAM_TYPE_REAL), &msWidthCmd);
            dict->addParameter(ParameterDef("caption", "shown text", PARAM_TYPE_STRING), &msCaptionCmd);
            dict->addParameter(ParameterDef("align", "0 left, 1 centre", PARAM_TYPE_INT), &msAlignCmd);
        }
    }

    Real width = 1;
    String caption = "none";
    int align = 0;
    // Each doSet appends its own name here after storing the value, so a rejected write leaves no
    // entry and the order of successful writes can be compared.
    StringVector writes;
    static int msDictionariesFilled;

private:
    // The object arrives as an untyped pointer and static_cast makes no check, so these three
    // commands may run on Widget objects alone.
    class WidthCmd : public ParamCommand {
    public:
        String doGet(const void* t) const override {
            return StringConverter::toString(static_cast<const Widget*>(t)->width);
        }
        void doSet(void* t, const String& v) override {
            static_cast<Widget*>(t)->width = StringConverter::parseReal(v);
            static_cast<Widget*>(t)->writes.push_back("width");
        }
    };
    class CaptionCmd : public ParamCommand {
    public:
        String doGet(const void* t) const override { return static_cast<const Widget*>(t)->caption; }
        void doSet(void* t, const String& v) override {
            static_cast<Widget*>(t)->caption = v;
            static_cast<Widget*>(t)->writes.push_back("caption");
        }
    };
    class AlignCmd : public ParamCommand {
    public:
        String doGet(const void* t) const override {
            return StringConverter::toString(static_cast<const Widget*>(t)->align);
        }
        void doSet(void* t, const String& v) override {
            static_cast<Widget*>(t)->align = StringConverter::parseInt(v);
            static_cast<Widget*>(t)->writes.push_back("align");
        }
    };
    // The dictionary is handed the addresses of these commands and serves every Widget, so they
    // are static and hold no state of their own; the object comes in with each call.
    static WidthCmd msWidthCmd;
    static CaptionCmd msCaptionCmd;
    static AlignCmd msAlignCmd;
};
int Widget::msDictionariesFilled = 0;
Widget::WidthCmd Widget::msWidthCmd;
Widget::CaptionCmd Widget::msCaptionCmd;
Widget::AlignCmd Widget::msAlignCmd;

/// An object that never named a dictionary.
class Bare : public StringInterface {};

/// Reaches the protected dictionary set-up from a test.
class Custom : public StringInterface {
public:
    bool attach(const String& name) { return createParamDictionary(name); }
};

class StringInterfaceTest : public testing::Test {
protected:
    void SetUp() override {
        // A "Widget" dictionary left from earlier code would make createParamDictionary return
        // false, and the counter would stay at 0 where the tests expect 1.
        StringInterface::cleanupDictionary();
        Widget::msDictionariesFilled = 0;
    }
    // One test registers commands that live on its stack. Clearing here keeps later code from
    // finding their addresses in a dictionary.
    void TearDown() override { StringInterface::cleanupDictionary(); }
};

TEST_F(StringInterfaceTest, SetAndGetThroughCommands) {
    Widget w;
    EXPECT_TRUE(w.setParameter("width", "2.5"));
    EXPECT_TRUE(w.setParameter("caption", "Hello there"));
    // 2.5 has an exact binary form, so plain equality holds and the text reads back as "2.5".
    EXPECT_EQ(w.width, 2.5f);
    EXPECT_EQ(w.getParameter("width"), "2.5");
    EXPECT_EQ(w.getParameter("caption"), "Hello there");

    // An unknown name fails without throwing: the write returns false, the read gives an empty
    // string, and the log still holds just the two earlier entries.
    EXPECT_FALSE(w.setParameter("height", "3"));
    EXPECT_EQ(w.getParameter("height"), "");
    EXPECT_EQ(w.writes, (StringVector{"width", "caption"}));

    Bare bare;
    EXPECT_FALSE(bare.setParameter("width", "1"));
    EXPECT_EQ(bare.getParameter("width"), "");
    EXPECT_EQ(bare.getParamDictionary(), nullptr);
    EXPECT_TRUE(bare.getParameters().empty());
}

TEST_F(StringInterfaceTest, OneDictionaryPerClassName) {
    Widget a, b;
    EXPECT_EQ(Widget::msDictionariesFilled, 1);
    EXPECT_EQ(a.getParamDictionary(), b.getParamDictionary());
    // Must be an ASSERT: the lines below index up to 2 and would run past the end of a shorter
    // list.
    ASSERT_EQ(b.getParameters().size(), 3u);
    EXPECT_EQ(b.getParameters()[0].name, "width");
    EXPECT_EQ(b.getParameters()[1].description, "shown text");
    EXPECT_EQ(b.getParameters()[2].paramType, PARAM_TYPE_INT);

    Custom other;
    EXPECT_TRUE(other.attach("Other"));
    EXPECT_NE(other.getParamDictionary(), a.getParamDictionary());
    // From here on, compare pointers only: reading or writing a parameter through this object
    // would run Widget commands on a Custom.
    EXPECT_FALSE(other.attach("Widget")); // existing: not created again, but now used
    EXPECT_EQ(other.getParamDictionary(), a.getParamDictionary());
}

TEST_F(StringInterfaceTest, ListsApplyInKeyOrderAndCopiesInDefinitionOrder) {
    Widget w;
    // The entries are applied as align, bogus, caption, width, whatever their order in the braces.
    // No command is registered for bogus, so it is passed over and the rest still apply.
    w.setParameterList({{"width", "4"}, {"align", "1"}, {"bogus", "x"}, {"caption", "c"}});
    EXPECT_EQ(w.writes, (StringVector{"align", "caption", "width"}));

    Widget copy;
    w.copyParametersTo(&copy);
    // The copy runs the target's own set commands, so its log, empty until now, shows the order in
    // which the constructor added the definitions.
    EXPECT_EQ(copy.writes, (StringVector{"width", "caption", "align"}));
    EXPECT_EQ(copy.width, 4.0f);
    EXPECT_EQ(copy.caption, "c");
    EXPECT_EQ(copy.align, 1);
}

TEST_F(StringInterfaceTest, LaterCommandOfTheSameNameWins) {
    // Ignores the object and any written value and returns its fixed text, so a read reveals which
    // of two commands was found.
    class Fixed : public ParamCommand {
    public:
        explicit Fixed(const char* text) : mText(text) {}
        String doGet(const void*) const override { return mText; }
        void doSet(void*, const String&) override {}

    private:
        String mText;
    };
    Fixed first("first"), second("second");
    Custom c;
    ASSERT_TRUE(c.attach("Twice"));
    c.getParamDictionary()->addParameter(ParameterDef("p", "", PARAM_TYPE_STRING), &first);
    c.getParamDictionary()->addParameter(ParameterDef("p", "again", PARAM_TYPE_STRING), &second);
    // The name now leads to the second command, yet both definitions stay in the list, so the size
    // is 2 rather than 1.
    EXPECT_EQ(c.getParameter("p"), "second");
    EXPECT_EQ(c.getParameters().size(), 2u);
}

TEST_F(StringInterfaceTest, CleanupLeavesLiveObjectsSafe) {
    Widget before;
    ASSERT_TRUE(before.setParameter("width", "3"));
    StringInterface::cleanupDictionary();

    // The dictionary is gone: nothing is reached through the old pointer.
    EXPECT_FALSE(before.setParameter("width", "5"));
    EXPECT_EQ(before.getParameter("width"), "");
    EXPECT_TRUE(before.getParameters().empty());
    // The refused write did not reach doSet, so the value from before the cleanup stands.
    EXPECT_EQ(before.width, 3.0f);

    // A new instance fills a new dictionary, which the old instance then finds by name.
    Widget after;
    // The first fill came from the older object and the second from this one, because the cleanup
    // made the name free again.
    EXPECT_EQ(Widget::msDictionariesFilled, 2);
    EXPECT_TRUE(before.setParameter("width", "6"));
    EXPECT_EQ(before.width, 6.0f);
}

} // namespace
