/*
 * Checks the path of a message from Log or LogManager to its three outputs: the file, the
 * listeners and stderr. The detail level decides whether a message passes at all, while file
 * suppression and the mask flag each close a single output. Other tests cover the rules for the
 * default log and for requesting a log by a name already in use. The logs belong to the fixture's
 * manager, so tests hold plain pointers to them.
 */
#include <gtest/gtest.h>

#include <regex>

#include "ZorvException.h"
#include "ZorvLogManager.h"
#include "ZorvTestSupport.h"

using namespace Zorv;
using ZorvTest::CapturingLogListener;

namespace {

class LogTest : public ::testing::Test {
protected:
    // Declared before the manager so that it is destroyed after it; the logs are gone before their
    // directory object is.
    ZorvTest::TempDir dir{"log"};
    LogManager manager;
};

} // namespace

TEST_F(LogTest, DetailFiltersLevels) {
    struct Case {
        LoggingLevel detail;
        int trivial, normal, critical;
    };
    // A row lists how many trivial, normal and critical messages get through. The lowest detail
    // passes only critical ones, the highest all three.
    const Case cases[] = {{LL_LOW, 0, 0, 1}, {LL_NORMAL, 0, 1, 1}, {LL_BOREME, 1, 1, 1}};
    for (const Case& c : cases) {
        // Each row needs its own file name, because createLog() returns the existing log for a
        // name it knows.
        Log* log = manager.createLog(dir.file("detail" + std::to_string(c.detail) + ".log"), false, false);
        CapturingLogListener listener;
        log->addListener(&listener);
        log->setLogDetail(c.detail);
        log->logMessage("t", MESSAGE_TRIVIAL);
        log->logMessage("n", MESSAGE_NORMAL);
        log->logMessage("c", MESSAGE_CRITICAL);
        int t = 0, n = 0, cr = 0;
        for (auto& e : listener.entries) {
            // The comparison counts as 0 or 1, so each sum is the number of matching entries.
            t += e.message == "t";
            n += e.message == "n";
            cr += e.message == "c";
        }
        EXPECT_EQ(t, c.trivial) << "detail " << c.detail;
        EXPECT_EQ(n, c.normal) << "detail " << c.detail;
        EXPECT_EQ(cr, c.critical) << "detail " << c.detail;
        // The listener dies with this loop pass while the log lives on in the manager, so it must
        // be taken off first.
        log->removeListener(&listener);
        // The file holds exactly what the listener saw.
        std::string text = ZorvTest::readFile(log->getName());
        // The search text starts with the colon and blank that end a time stamp and includes the
        // line end, so it matches only a message that is exactly "t".
        EXPECT_EQ(text.find(": t\n") != std::string::npos, c.trivial == 1);
    }
}

TEST_F(LogTest, FileLinesAreTimeStamped) {
    Log* log = manager.createLog(dir.file("stamp.log"), true, false);
    log->logMessage("hello world");
    // Affects only lines written from now on: the first line keeps its stamp and the second has
    // none.
    log->setTimeStampEnabled(false);
    log->logMessage("plain");
    std::string text = ZorvTest::readFile(log->getName());
    EXPECT_TRUE(std::regex_search(text, std::regex("^[0-2][0-9]:[0-5][0-9]:[0-6][0-9]: hello world\nplain\n$")))
        << text;
}

TEST_F(LogTest, SuppressedFileStillCallsListenersAndStderr) {
    // The last argument suppresses the file and the third turns on stderr.
    Log* log = manager.createLog(dir.file("suppressed.log"), false, true, true);
    CapturingLogListener listener;
    log->addListener(&listener);
    testing::internal::CaptureStderr();
    log->logMessage("to stderr");
    // The mask flag keeps a message off stderr, but listeners still receive it with the flag set.
    log->logMessage("masked", MESSAGE_NORMAL, true);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "to stderr\n");
    ASSERT_EQ(listener.entries.size(), 2u);
    EXPECT_TRUE(listener.entries[1].maskDebug);
    EXPECT_EQ(listener.entries[1].logName, log->getName());
    // Suppression means that the file is not even created.
    EXPECT_FALSE(std::ifstream(log->getName()).good());
}

TEST_F(LogTest, StreamLogsOneMessageOnlyWhenWritten) {
    Log* log = manager.createLog(dir.file("stream.log"), true, false);
    CapturingLogListener listener;
    log->addListener(&listener);
    { Log::Stream s = log->stream(); }
    // The stream was destroyed without being written to, and so sends no empty message.
    EXPECT_TRUE(listener.entries.empty());
    { manager.stream(MESSAGE_CRITICAL) << "value " << 42 << ' ' << 1.5; }
    ASSERT_EQ(listener.entries.size(), 1u);
    // The pieces are gathered and sent as one message when the temporary stream dies at the end of
    // its statement.
    EXPECT_EQ(listener.entries[0].message, "value 42 1.5");
    EXPECT_EQ(listener.entries[0].level, MESSAGE_CRITICAL);
    { log->stream(MESSAGE_TRIVIAL) << "dropped"; }
    // The count stays at 1 because a trivial message does not pass at the detail a new log starts
    // with.
    EXPECT_EQ(listener.entries.size(), 1u);
}

TEST_F(LogTest, DefaultLogRules) {
    // Without a default log a stream request throws, while logMessage() on the manager does
    // nothing.
    EXPECT_THROW(manager.stream(), InvalidParametersException);
    manager.logMessage("no default: ignored");
    Log* b = manager.createLog(dir.file("b.log"), false, false);
    Log* c = manager.createLog(dir.file("c.log"), false, false);
    Log* a = manager.createLog(dir.file("a.log"), false, false);
    EXPECT_EQ(manager.getDefaultLog(), b); // the first log becomes default
    // Returns the previous default, so a caller can put it back later.
    EXPECT_EQ(manager.setDefaultLog(c), b);
    // Destroys the current default. The replacement is a.log, although b.log was created first.
    manager.destroyLog(c);
    EXPECT_EQ(manager.getDefaultLog(), a); // alphabetically first remaining
    EXPECT_EQ(manager.getLog(dir.file("b.log")), b);
    try {
        manager.getLog("missing");
        FAIL();
    } catch (const InvalidParametersException& e) {
        EXPECT_EQ(e.getDescription(), "Log not found. ");
        EXPECT_EQ(e.getSource(), "LogManager::getLog");
    }
}

TEST_F(LogTest, CreatingAnExistingNameReturnsTheSameLog) {
    Log* first = manager.createLog(dir.file("same.log"), false, false);
    Log* other = manager.createLog(dir.file("other.log"), true, false);
    first->logMessage("kept");
    // Asks again for a known name with a different second argument. The existing log comes back,
    // and it is the default afterwards.
    Log* again = manager.createLog(dir.file("same.log"), true, false);
    EXPECT_EQ(again, first);
    EXPECT_EQ(manager.getDefaultLog(), first);
    EXPECT_NE(other, first);
    // The file was not truncated by the second request.
    EXPECT_NE(ZorvTest::readFile(first->getName()).find("kept"), std::string::npos);
}

TEST_F(LogTest, UnopenableFileIsSilentlyDropped) {
    // The parent folders do not exist, so the file cannot be opened.
    Log* log = manager.createLog(dir.file("no/such/folder/x.log"), true, false);
    CapturingLogListener listener;
    log->addListener(&listener);
    EXPECT_NO_THROW(log->logMessage("still reaches listeners"));
    EXPECT_EQ(listener.entries.size(), 1u);
}
