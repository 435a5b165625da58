/*
 * Checks which exception class belongs to which error number, how the full description is put
 * together, and when an exception is logged. The numbers and texts are written out literally, so
 * changing either breaks these tests. The logging test sets up its own LogManager and listens on
 * its log.
 */
#include <gtest/gtest.h>

#include "ZorvException.h"
#include "ZorvLogManager.h"
#include "ZorvTestSupport.h"

using namespace Zorv;

TEST(ExceptionTest, CodesMapToSubclassesAndFullDescription) {
    struct Case {
        int code;
        const char* type;
    };
    // Numbers 4 and 5 share one class, so the class alone does not tell which error occurred.
    const Case cases[] = {{0, "IOException"},
                          {1, "InvalidStateException"},
                          {2, "InvalidParametersException"},
                          {3, "RenderingAPIException"},
                          {4, "ItemIdentityException"},
                          {5, "ItemIdentityException"},
                          {6, "FileNotFoundException"},
                          {7, "InternalErrorException"},
                          {8, "RuntimeAssertionException"},
                          {9, "UnimplementedException"}};
    for (const Case& c : cases) {
        try {
            throwException(c.code, "desc", "Cls::op", "file.cpp", 12);
            FAIL();
        } catch (const Exception& e) {
            EXPECT_EQ(e.getNumber(), c.code);
            EXPECT_EQ(e.getFullDescription(), "ZORV EXCEPTION(" + std::to_string(c.code) + ":" + c.type +
                                                  "): desc in Cls::op at file.cpp (line 12)");
            EXPECT_STREQ(e.what(), e.getFullDescription().c_str());
        }
    }
    // The loop compares only the type name in the text; these two lines check the class that is
    // really thrown.
    EXPECT_THROW(throwException(5, "", "", "", 0), ItemIdentityException);
    EXPECT_THROW(throwException(6, "", "", "", 0), FileNotFoundException);
}

TEST(ExceptionTest, NoLineMeansNoFilePart) {
    Exception plain(7, "broken", "A::b");
    // The base class built without a type name leaves the place after the colon empty.
    EXPECT_EQ(plain.getFullDescription(), "ZORV EXCEPTION(7:): broken in A::b");
    // A line of 0 drops the whole " at file (line n)" part, even though a file name is given.
    InternalErrorException e(7, "broken", "A::b", "x.cpp", 0);
    EXPECT_EQ(e.getFullDescription(), "ZORV EXCEPTION(7:InternalErrorException): broken in A::b");
    // Copying into the base class cuts off the derived part, but the description still names the
    // derived type.
    Exception copy = e;
    EXPECT_EQ(copy.getFullDescription(), e.getFullDescription());
}

TEST(ExceptionTest, BuildingLogsToDefaultLogButNotStderr) {
    ZorvTest::TempDir dir("exc");
    LogManager manager;
    // The third argument turns on output to stderr. The empty capture below therefore shows that
    // the message was masked, not that the output was off.
    Log* log = manager.createLog(dir.file("e.log"), true, true);
    ZorvTest::CapturingLogListener listener;
    log->addListener(&listener);
    testing::internal::CaptureStderr();
    try {
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "missing thing", "Thing::find");
    } catch (const ItemIdentityException&) {
    }
    // Building an exception object directly logs nothing, which is why just one entry is expected.
    Exception quiet(1, "not logged", "X::y");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(listener.entries.size(), 1u);
    EXPECT_EQ(listener.entries[0].level, MESSAGE_CRITICAL);
    EXPECT_TRUE(listener.entries[0].maskDebug);
    // Searching backwards from position 0 is a test for a prefix. The rest of the message holds
    // the file and line of the throw, which change with the source.
    EXPECT_EQ(listener.entries[0].message.rfind("ZORV EXCEPTION(5:ItemIdentityException): missing thing in "
                                                "Thing::find at ",
                                                0),
              0u);
    EXPECT_NE(ZorvTest::readFile(log->getName()).find("missing thing"), std::string::npos);
}
