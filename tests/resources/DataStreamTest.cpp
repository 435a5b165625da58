/*
 * Runs one set of line-reading checks over memory, file and zip streams, then covers what is
 * particular to file streams and memory streams. LineReadingTest passes its parameter to a
 * StreamMaker, which turns a string into a stream of that kind, so the expected results are the
 * same for the whole set. MultiDelimiterTest reuses that fixture with the C++ file stream left
 * out. The memory stream tests at the end need no maker and work on plain blocks or on a small
 * stream class defined here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>

#include "ResourceTestSupport.h"
#include "ZorvException.h"

using namespace Zorv;
using namespace ZorvTest;

namespace {

class LineReadingTest : public ::testing::TestWithParam<StreamKind> {
protected:
    QuietLog log;
    StreamMaker maker;
    DataStreamPtr make(const std::string& content) { return maker.make(GetParam(), content); }
};

// Lines of every length around the 127-byte read blocks, ending in LF or CRLF, with the carriage
// return landing on block boundaries.
std::string mixedLines(std::vector<std::string>& lines) {
    // The fixed seed gives the same text on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::string text;
    for (int i = 0; i < 300; ++i) {
        // The first 140 lines have lengths 0 to 139 and so pass through 127 one step at a time.
        // The others have up to 399 characters and can span several blocks.
        const size_t len = i < 140 ? static_cast<size_t>(i) : rng() % 400;
        std::string line;
        // The alphabet starts at a different letter from one line to the next, so text taken from
        // a neighbouring line shows up as a mismatch.
        for (size_t c = 0; c < len; ++c) line += static_cast<char>('a' + (c + static_cast<size_t>(i)) % 26);
        lines.push_back(line);
        text += line + ((i % 3 == 0) ? "\r\n" : "\n");
    }
    lines.push_back("tail without newline");
    text += lines.back();
    return text;
}

TEST_P(LineReadingTest, GetLineSplitsLinesOfEveryLengthAndDropsCarriageReturns) {
    std::vector<std::string> expected;
    DataStreamPtr s = make(mixedLines(expected));
    std::vector<std::string> got;
    while (!s->eof()) got.push_back(s->getLine(false));
    EXPECT_EQ(expected, got);
}

TEST_P(LineReadingTest, ReadLineSplitsLinesOfEveryLengthAndStoresTheirText) {
    std::vector<std::string> expected;
    DataStreamPtr s = make(mixedLines(expected));
    // The longest line has 399 characters, so the limit of 1000 never splits one.
    std::vector<char> buf(1024);
    for (const std::string& line : expected) {
        const size_t n = s->readLine(buf.data(), 1000, "\n");
        ASSERT_EQ(line.size(), n);
        ASSERT_EQ(line, std::string(buf.data()));
    }
    EXPECT_TRUE(s->eof());
}

TEST_P(LineReadingTest, ReadLineStopsAfterTheDelimiterAndKeepsTheRest) {
    DataStreamPtr s = make("abc\r\ndef");
    char buf[32];
    EXPECT_EQ(3u, s->readLine(buf, 31, "\n"));
    EXPECT_STREQ("abc", buf);
    // The count returned is 3, but the position is 5: the carriage return and the newline are
    // consumed without being reported.
    EXPECT_EQ(5u, s->tell());
    EXPECT_EQ(3u, s->readLine(buf, 31, "\n"));
    EXPECT_STREQ("def", buf);
    EXPECT_TRUE(s->eof());
}

TEST_P(LineReadingTest, ReadLineHonoursMaxCountAndContinuesTheLine) {
    DataStreamPtr s = make("abcdefgh\nxy");
    char buf[16];
    // The limit cuts the line after 3 characters and leaves the rest for the next call, which
    // reads 5 more and the newline, 3 + 5 + 1 = 9. A limit of 0 stores an empty string and does
    // not move the position.
    EXPECT_EQ(3u, s->readLine(buf, 3, "\n"));
    EXPECT_STREQ("abc", buf);
    EXPECT_EQ(5u, s->readLine(buf, 10, "\n"));
    EXPECT_STREQ("defgh", buf);
    EXPECT_EQ(0u, s->readLine(buf, 0, "\n"));
    EXPECT_STREQ("", buf);
    EXPECT_EQ(9u, s->tell());
}

TEST_P(LineReadingTest, GetLineTrimsBothEndsWhenAsked) {
    DataStreamPtr s = make("  x  \r\n\t y z \nlast");
    EXPECT_EQ("x", s->getLine(true));
    EXPECT_EQ("\t y z ", s->getLine(false));
    EXPECT_EQ("last", s->getLine(true));
    EXPECT_TRUE(s->eof());
}

TEST_P(LineReadingTest, SkipLineCountsTheDelimiterAndSupportsSeveral) {
    // 300 characters take more than two 127-byte blocks, so the delimiter is found only in the
    // third. The result of 301 includes it.
    const std::string longLine(300, 'q');
    DataStreamPtr s = make(longLine + "\nab;cd\nrest");
    EXPECT_EQ(301u, s->skipLine("\n"));
    EXPECT_EQ(3u, s->skipLine(";\n"));
    EXPECT_EQ("cd", s->getLine());
    EXPECT_EQ(4u, s->skipLine("\n")); // runs to the end
    EXPECT_TRUE(s->eof());
}

TEST_P(LineReadingTest, GetAsStringReturnsEverythingFromTheStart) {
    std::string content;
    // Multiples of 7 run through all 256 byte values, including zero, newline and carriage return,
    // so any text handling of the content would show.
    for (int i = 0; i < 5000; ++i) content += static_cast<char>(i * 7);
    DataStreamPtr s = make(content);
    // Moves off the start, so getAsString has to rewind by itself to return the first 100 bytes.
    s->skip(100);
    EXPECT_EQ(content, s->getAsString());
    EXPECT_EQ(content.size(), s->size());
}

std::string kindName(const ::testing::TestParamInfo<StreamKind>& info) { return streamKindName(info.param); }

INSTANTIATE_TEST_SUITE_P(AllStreams, LineReadingTest,
                         ::testing::Values(StreamKind::Memory, StreamKind::FileStream, StreamKind::FileHandle,
                                           StreamKind::ZipStored, StreamKind::ZipDeflated),
                         kindName);

// The generic readers (every stream but the C++ file stream) split at any of several delimiters.
class MultiDelimiterTest : public LineReadingTest {};

TEST_P(MultiDelimiterTest, CarriageReturnAndNewlineEachEndALine) {
    DataStreamPtr s = make("abc\r\ndef");
    char buf[32];
    // Here the carriage return is itself a delimiter and ends the first line. The newline left
    // behind then ends an empty one, hence the 0 from the next call.
    EXPECT_EQ(3u, s->readLine(buf, 31, "\n\r"));
    EXPECT_STREQ("abc", buf);
    EXPECT_EQ(0u, s->readLine(buf, 31, "\n\r"));
    EXPECT_STREQ("", buf);
    EXPECT_EQ(3u, s->readLine(buf, 31, "\n\r"));
    EXPECT_STREQ("def", buf);
}

INSTANTIATE_TEST_SUITE_P(GenericStreams, MultiDelimiterTest,
                         ::testing::Values(StreamKind::Memory, StreamKind::FileHandle, StreamKind::ZipStored,
                                           StreamKind::ZipDeflated),
                         kindName);

TEST(FileStreamDataStream, ReadLineUsesOnlyTheFirstDelimiterAndWarns) {
    QuietLog log;
    StreamMaker maker;
    DataStreamPtr s = maker.make(StreamKind::FileStream, "a;b\nc");
    char buf[16];
    // The newline comes first in the list, so the semicolon is ordinary text and the line is 3
    // characters long.
    EXPECT_EQ(3u, s->readLine(buf, 15, "\n;"));
    EXPECT_STREQ("a;b", buf);
    EXPECT_TRUE(log.listener.contains("WARNING: FileStreamDataStream::readLine - using only first delimeter"));
    EXPECT_THROW(s->readLine(buf, 15, ""), InvalidParametersException);
}

TEST(FileStreamDataStream, WritesOnlyThroughAReadWriteStream) {
    QuietLog log;
    StreamMaker maker;
    const std::string path = maker.dir().write("rw.bin", "0123456789");
    {
        FileStreamDataStream ro("ro", new std::ifstream(path, std::ios::binary));
        EXPECT_EQ(0u, ro.write("zz", 2));
        EXPECT_EQ(10u, ro.size());
    }
    {
        // Opening for both input and output keeps the existing content, so only the two bytes at
        // offset 4 change. The scope closes the stream before the file is read back.
        FileStreamDataStream rw("rw", new std::fstream(path, std::ios::in | std::ios::out | std::ios::binary));
        EXPECT_TRUE(rw.isWriteable());
        rw.seek(4);
        EXPECT_EQ(2u, rw.write("ab", 2));
    }
    EXPECT_EQ("0123ab6789", readFile(path));
}

TEST(MemoryDataStream, ReadOnlyRefusesWritesAndWritableStopsAtTheEnd) {
    char block[4] = {'a', 'b', 'c', 'd'};
    MemoryDataStream ro(block, 4, false, true);
    EXPECT_FALSE(ro.isWriteable());
    EXPECT_EQ(0u, ro.write("xy", 2));
    EXPECT_EQ('a', block[0]);

    MemoryDataStream rw(block, 4, false, false);
    rw.seek(2);
    // Only 2 bytes remain after offset 2 of the 4-byte block, so the third is dropped and the
    // count says so.
    EXPECT_EQ(2u, rw.write("xyz", 3));
    EXPECT_EQ(std::string("abxy"), std::string(block, 4));
    EXPECT_TRUE(rw.eof());
}

TEST(MemoryDataStream, SkipAndSeekStayInsideTheBlock) {
    MemoryDataStream s(std::string("0123456789").size());
    s.write("0123456789", 10);
    s.seek(3);
    // Positions are clamped to the range 0 to 10 instead of failing, for skip and seek alike. From
    // the end, skipping back 2 lands on 8.
    s.skip(-100);
    EXPECT_EQ(0u, s.tell());
    s.skip(1000);
    EXPECT_EQ(10u, s.tell());
    EXPECT_TRUE(s.eof());
    char c;
    EXPECT_EQ(0u, s.read(&c, 1));
    s.seek(12345);
    EXPECT_EQ(10u, s.tell());
    s.skip(-2);
    EXPECT_EQ(1u, s.read(&c, 1));
    EXPECT_EQ('8', c);
}

// A source that does not know its size, like a network stream.
class UnsizedStream : public DataStream {
public:
    explicit UnsizedStream(const std::string& d) : mData(d) {}
    // Returns a short count near the end and 0 once the text is used up, which lets a copier find
    // the length by reading.
    size_t read(void* buf, size_t count) override {
        const size_t n = std::min(count, mData.size() - mPos);
        std::memcpy(buf, mData.data() + mPos, n);
        mPos += n;
        return n;
    }
    void skip(long count) override { mPos = static_cast<size_t>(static_cast<long>(mPos) + count); }
    void seek(size_t pos) override { mPos = pos; }
    size_t tell() const override { return mPos; }
    bool eof() const override { return mPos >= mData.size(); }
    void close() override {}

private:
    std::string mData;
    size_t mPos = 0;
};

TEST(MemoryDataStream, CopiesSourcesOfKnownAndUnknownSize) {
    std::string content(10000, '\0');
    // A period of 251 does not line up with power-of-two buffer sizes, so a block that is lost or
    // copied twice changes the result.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i % 251);
    UnsizedStream unsized(content);
    MemoryDataStream fromUnsized("copy", unsized);
    EXPECT_EQ(content.size(), fromUnsized.size());
    EXPECT_EQ(content, std::string(reinterpret_cast<char*>(fromUnsized.getPtr()), fromUnsized.size()));

    MemoryDataStream sized(const_cast<char*>(content.data()), content.size(), false, true);
    sized.seek(0);
    MemoryDataStream fromSized(sized, true, true);
    EXPECT_EQ(content, fromSized.getAsString());
    EXPECT_FALSE(fromSized.isWriteable());
}

} // namespace
