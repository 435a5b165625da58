/*
 * Checks the zip archive with files built at test time and written to a temporary folder. One
 * fixture covers listing, searching and opening, a second drives a single stream through skips and
 * seeks for stored and deflated data alike, and a third damages a valid zip in one way per case.
 * Damage can surface at three points, when the archive loads, when an entry is opened or when it
 * is read, and each case states which one is expected. Offsets for the damage come from the layout
 * of the same entries the zip was built from, so the two must stay in step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ResourceTestSupport.h"
#include "ZipFixture.h"
#include "ZorvException.h"

using namespace Zorv;
using namespace ZorvTest;

namespace {

// Keeps the order of the list, so the expectations also fix the order of results: that of the
// entries in the zip.
std::vector<std::string> names(const StringVectorPtr& v) { return std::vector<std::string>(v->begin(), v->end()); }

// Repeatable letters from a linear congruential generator: the same length and seed give the same
// text, so a test can rebuild its expected data. The unsigned arithmetic wraps by definition. With
// seed 1 the first x is 1103527590, its upper half is 16838, and 16838 % 26 = 16 gives 'q'.
std::string pattern(size_t n, unsigned seed) {
    std::string s(n, '\0');
    unsigned x = seed;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // The upper bits are used because the low bits of such a generator repeat after short
        // periods.
        s[i] = static_cast<char>('a' + (x >> 16) % 26);
    }
    return s;
}

class ZipArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // "sub/" has an entry of its own, while "sub/deep/" exists only as part of a file name.
        // This is why the folder listing below holds "sub" alone.
        const std::string path = dir.write(
            "pack.zip", buildZip({{"top.material", "TOP", true},
                                  {"Other.TXT", "other", false},
                                  {"sub/", "", false},
                                  {"sub/a.material", "A-material", true},
                                  {"sub/deep/b.material", pattern(5000, 1), true}}));
        arch.reset(new ZipArchive(path, "Zip"));
        arch->load();
    }
    QuietLog log;
    TempDir dir{"ziparch"};
    std::unique_ptr<ZipArchive> arch;
};

TEST_F(ZipArchiveTest, ListsFilesAndFoldersAtTheTopOrAtEveryLevel) {
    EXPECT_EQ((std::vector<std::string>{"top.material", "Other.TXT"}), names(arch->list(false, false)));
    EXPECT_EQ((std::vector<std::string>{"top.material", "Other.TXT", "sub/a.material", "sub/deep/b.material"}),
              names(arch->list(true, false)));
    EXPECT_EQ((std::vector<std::string>{"sub"}), names(arch->list(true, true)));

    FileInfoListPtr folders = arch->listFileInfo(true, true);
    ASSERT_EQ(1u, folders->size());
    // A folder entry is marked by this value in place of a compressed size.
    EXPECT_EQ(0xFFFFFFFFu, folders->front().compressedSize);
    EXPECT_EQ("sub", folders->front().basename);
    EXPECT_EQ("", folders->front().path);

    FileInfoListPtr deep = arch->findFileInfo("b.material", true);
    ASSERT_EQ(1u, deep->size());
    EXPECT_EQ("sub/deep/", deep->front().path);
    EXPECT_EQ("b.material", deep->front().basename);
    EXPECT_EQ(5000u, deep->front().uncompressedSize);
    // The text uses only 26 different letters, so deflate gets it well below its 5000 bytes.
    EXPECT_LT(deep->front().compressedSize, 5000u);
    EXPECT_EQ(arch.get(), deep->front().archive);
}

TEST_F(ZipArchiveTest, APatternWithAFolderPartMatchesFullNamesAtEveryLevel) {
    EXPECT_EQ((std::vector<std::string>{"top.material"}), names(arch->find("*.MATERIAL", false)));
    EXPECT_EQ((std::vector<std::string>{"top.material", "sub/a.material", "sub/deep/b.material"}),
              names(arch->find("*.material", true)));
    EXPECT_EQ((std::vector<std::string>{"sub/a.material", "sub/deep/b.material"}),
              names(arch->find("sub/*.material", false)));
    EXPECT_EQ((std::vector<std::string>{"sub/deep/b.material"}), names(arch->find("sub\\deep\\*", false)));
}

TEST_F(ZipArchiveTest, OpensEntriesWithoutCaseAndReportsWhatItCannotOpen) {
    DataStreamPtr s = arch->open("SUB/A.Material");
    ASSERT_TRUE(s);
    EXPECT_EQ("A-material", s->getAsString());
    EXPECT_EQ(10u, s->size());
    EXPECT_TRUE(arch->exists("other.txt"));
    EXPECT_FALSE(arch->exists("missing"));
    EXPECT_TRUE(arch->isReadOnly());

    // A missing entry gives a null stream and a log message, where the folder archive throws
    // FileNotFoundException. Callers have to test the pointer.
    EXPECT_FALSE(arch->open("missing.material"));
    // The message is checked only up to the opening quote; the error text after it is left open.
    EXPECT_TRUE(log.listener.contains(arch->getName() + " - Unable to open file missing.material, error was '"));
    EXPECT_THROW(arch->create("x"), UnimplementedException);
    // The zip holds no such entry, so the time does not depend on the name being present.
    EXPECT_GT(arch->getModifiedTime("anything"), 0);
}

TEST_F(ZipArchiveTest, StreamsStayReadableAfterTheArchiveIsGone) {
    DataStreamPtr s = arch->open("sub/deep/b.material");
    // The archive is destroyed before the first byte is read, so the stream may not rely on the
    // archive object still existing.
    arch.reset();
    EXPECT_EQ(pattern(5000, 1), s->getAsString());
}

// The parameter says whether the entry is deflated, so the same positions are checked over stored
// and compressed data.
class ZipStreamTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        data = pattern(3000, 9);
        const std::string path = dir.write("s.zip", buildZip({{"d.bin", data, GetParam()}}));
        arch.reset(new ZipArchive(path, "Zip"));
        arch->load();
        s = arch->open("d.bin");
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // stream without checking it.
        ASSERT_TRUE(s);
    }
    // Shrinks the buffer to the count that read() returned, so a short read at the end shows up as
    // a shorter string.
    std::string readN(size_t n) {
        std::string out(n, '\0');
        out.resize(s->read(&out[0], n));
        return out;
    }
    QuietLog log;
    TempDir dir{"zipstream"};
    std::string data;
    std::unique_ptr<ZipArchive> arch;
    DataStreamPtr s;
};

TEST_P(ZipStreamTest, ShortBackwardSkipsAreServedFromTheCache) {
    EXPECT_EQ(data.substr(0, 100), readN(100));
    // Steps back from 100 to 50; the next read then returns bytes that were already delivered
    // once.
    s->skip(-50);
    EXPECT_EQ(50u, s->tell());
    EXPECT_EQ(data.substr(50, 50), readN(50));
    EXPECT_EQ(100u, s->tell());
}

// The position runs 400, 300, 100, then 110 after the read, 105, 1105 and 1125. Pending bytes,
// those stepped back over but not read again, must be counted in every move, or the later reads
// would be off by that amount.
TEST_P(ZipStreamTest, SkipsPastTheCacheLandWhereTheyShouldInBothDirections) {
    EXPECT_EQ(data.substr(0, 400), readN(400));
    s->skip(-100); // inside the cache: 100 bytes now pending
    EXPECT_EQ(300u, s->tell());
    s->skip(-200); // beyond the cache, with bytes pending
    EXPECT_EQ(100u, s->tell());
    EXPECT_EQ(data.substr(100, 10), readN(10));

    s->skip(-5);   // 5 pending again
    s->skip(1000); // forward past the pending bytes
    EXPECT_EQ(1105u, s->tell());
    EXPECT_EQ(data.substr(1105, 20), readN(20));

    s->seek(2990);
    // Only 10 of the 3000 bytes remain, so a request for 100 returns 10 and sets the end state;
    // seeking back clears it.
    EXPECT_EQ(data.substr(2990), readN(100));
    EXPECT_TRUE(s->eof());
    s->seek(10);
    EXPECT_FALSE(s->eof());
    EXPECT_EQ(data.substr(10, 5), readN(5));
    s->skip(100000);
    EXPECT_TRUE(s->eof());
    EXPECT_EQ("", readN(5));
}

TEST_P(ZipStreamTest, ReadsLargerThanTheCacheKeepTheirTail) {
    EXPECT_EQ(data.substr(0, 1000), readN(1000));
    // Goes back from 1000 to 744. The read of 300 then takes 256 bytes already delivered and 44
    // new ones, so it crosses from one source to the other.
    s->skip(-256);
    EXPECT_EQ(data.substr(744, 300), readN(300));
}

INSTANTIATE_TEST_SUITE_P(StoredAndDeflated, ZipStreamTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Deflated" : "Stored");
                         });

// Malformed and truncated files, made by slicing or patching one valid zip.
typedef std::function<std::string(const std::string& zip, const ZipLayout& layout)> Mutation;

// One way to damage the zip and what must follow. When loadError is set, the test returns after
// checking it and the two entry results are not used.
struct MalformedCase {
    const char* label;
    Mutation mutate;
    /// The end of the load error, or empty when the directory still loads.
    std::string loadError;
    /// What reading each entry gives: its length, "null" (cannot be opened) or "throw" (read error).
    std::string first, second;
};
// Test names and failure messages show the case, not its bytes.
void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.label; }

// The cases depend on these lengths: the names have 9 and 10 characters, and the contents 16 and
// 4003 bytes. Changing an entry means changing the offsets and results below.
const std::vector<ZipEntry> kValidEntries = {{"first.txt", "first entry text", false},
                                             {"second.txt", std::string(4000, 'x') + "end", true}};

// Writes the low byte first, as zip fields are stored: 0x7FFFFFF0 becomes F0 FF FF 7F. All four
// bytes from the offset on must lie within the string.
void patch32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Turns an edit in place into a Mutation by running it on a copy, so the valid zip stays
// unchanged.
Mutation patched(std::function<void(std::string&, const ZipLayout&)> f) {
    return [f](const std::string& z, const ZipLayout& l) {
        std::string s = z;
        f(s, l);
        return s;
    };
}

class MalformedZipTest : public ::testing::TestWithParam<MalformedCase> {
protected:
    // Separates an entry that cannot be opened from one that opens but fails while being read.
    // Other exception types pass through and fail the test.
    std::string outcome(ZipArchive& arch, const std::string& name) {
        DataStreamPtr s = arch.open(name);
        if (!s) return "null";
        try {
            return std::to_string(s->getAsString().size());
        } catch (const InternalErrorException& e) {
            EXPECT_EQ("ZipDataStream::read", e.getSource());
            EXPECT_EQ(0u, e.getDescription().find(name + " - error from zziplib: ")) << e.getDescription();
            return "throw";
        }
    }
    QuietLog log;
    TempDir dir{"badzip"};
};

TEST_P(MalformedZipTest, FailsWithTheEngineErrorsAndNeverCrashes) {
    const MalformedCase& c = GetParam();
    const std::string path = dir.write("bad.zip", c.mutate(buildZip(kValidEntries), zipLayout(kValidEntries)));
    ZipArchive arch(path, "Zip");
    try {
        arch.load();
        // Reached only when load() did not throw, so a case that expects a load error fails here.
        EXPECT_EQ("", c.loadError) << "the damaged directory loaded";
    } catch (const InternalErrorException& e) {
        EXPECT_EQ("ZipArchive::checkZzipError", e.getSource());
        EXPECT_EQ(path + " - error whilst opening archive: " + c.loadError, e.getDescription());
        return;
    }
    EXPECT_EQ(c.first, outcome(arch, "first.txt"));
    EXPECT_EQ(c.second, outcome(arch, "second.txt"));
}

std::vector<MalformedCase> malformedCases() {
    const std::string unknown = "Unknown error.", corrupted = "Corrupted archive.";
    std::vector<MalformedCase> cases = {
        {"Empty", [](const std::string&, const ZipLayout&) { return std::string(); }, unknown, "", ""},
        {"NotAZip", [](const std::string&, const ZipLayout&) { return std::string("just some text, no zip"); },
         unknown, "", ""},
        {"EndRecordCut", [](const std::string& z, const ZipLayout& l) { return z.substr(0, l.endRecordOffset + 10); },
         unknown, "", ""},
        {"CentralDirectoryCut",
         [](const std::string& z, const ZipLayout& l) { return z.substr(0, l.centralDirectoryOffset + 20); }, unknown,
         "", ""},
        {"DataCutBeforeDirectory",
         [](const std::string& z, const ZipLayout& l) {
             // Keeps the second entry's 30-byte header and 10-character name but drops its data.
             // The directory then sits earlier than the end record says.
             return z.substr(0, l.localHeaderOffsets[1] + 40) + z.substr(l.centralDirectoryOffset);
         },
         corrupted, "", ""},
        {"DirectoryOffsetPastEnd", patched([](std::string& s, const ZipLayout& l) {
             patch32(s, l.endRecordOffset + 16, 0x7FFFFFF0u);
         }),
         corrupted, "", ""},
        {"DirectorySizeTooLarge", patched([](std::string& s, const ZipLayout& l) {
             patch32(s, l.endRecordOffset + 12, 0x00FFFFFFu);
         }),
         corrupted, "", ""},
        {"EntryCountTooLarge", patched([](std::string& s, const ZipLayout& l) {
             // Sets the low byte of both entry counts, so the end record claims 255 entries where
             // there are two.
             s[l.endRecordOffset + 8] = s[l.endRecordOffset + 10] = static_cast<char>(0xFF);
         }),
         "Unable to read zip file.", "", ""},
        {"NameLengthPastEnd", patched([](std::string& s, const ZipLayout& l) {
             s[l.centralDirectoryOffset + 28] = s[l.centralDirectoryOffset + 29] = static_cast<char>(0xFF);
         }),
         corrupted, "", ""},
        {"LocalHeaderOffsetPastEnd", patched([](std::string& s, const ZipLayout& l) {
             patch32(s, l.centralDirectoryOffset + 42, 0x7FFFFFF0u);
         }),
         "", "null", "4003"},
        {"CompressedSizePastEnd", patched([](std::string& s, const ZipLayout& l) {
             const size_t second = l.centralDirectoryOffset + 46 + 9; // after the first record
             // The size is stored in the directory and again in the local header; both are patched
             // so that they still agree with each other.
             patch32(s, second + 20, 0x7FFFFFF0u);
             patch32(s, l.localHeaderOffsets[1] + 18, 0x7FFFFFF0u);
         }),
         "", "16", "null"},
        // Sizes the archive cannot back: each such entry is left out, the others still read.
        {"StoredEntryClaimsFourGiB", patched([](std::string& s, const ZipLayout& l) {
             // The entry is stored, so its 16 bytes of data cannot yield the size now claimed.
             patch32(s, l.centralDirectoryOffset + 24, 0xFFFFFFF0u);
         }),
         "", "null", "4003"},
        {"DeflatedEntryClaimsMoreThanDeflateExpandsTo", patched([](std::string& s, const ZipLayout& l) {
             const size_t second = l.centralDirectoryOffset + 46 + 9;
             // Claims 1 GiB, while deflate expands its input by a factor of roughly a thousand at
             // most and this entry's data is tiny.
             patch32(s, second + 24, 0x40000000u);
             patch32(s, l.localHeaderOffsets[1] + 22, 0x40000000u);
         }),
         "", "16", "null"},
        // zziplib inflates past the size it was given; the stream stops at it.
        {"DeflatedEntryHoldsMoreThanItsSize", patched([](std::string& s, const ZipLayout& l) {
             const size_t second = l.centralDirectoryOffset + 46 + 9;
             patch32(s, second + 24, 10);
             patch32(s, l.localHeaderOffsets[1] + 22, 10);
         }),
         "", "16", "10"},
        {"UnsupportedCompression", patched([](std::string& s, const ZipLayout& l) {
             s[l.centralDirectoryOffset + 10] = 99;
             s[l.localHeaderOffsets[0] + 8] = 99;
         }),
         "", "null", "4003"},
        {"DeflateDataGarbled", patched([](std::string& s, const ZipLayout& l) {
             // Skips the 30-byte header, the 10-character name and the first 5 bytes of data. The
             // entry therefore still opens, and the error appears only on reading.
             for (size_t i = l.localHeaderOffsets[1] + 30 + 10 + 5; i < l.centralDirectoryOffset; ++i)
                 s[i] = static_cast<char>(i * 37);
         }),
         "", "16", "throw"},
        {"LocalSignatureBroken", patched([](std::string& s, const ZipLayout& l) { s[l.localHeaderOffsets[1]] = 'X'; }),
         "", "16", "null"},
    };
    // The first entry takes 30 + 9 + 16 = 55 bytes, so the cuts fall within it, in the second
    // header and just inside the second entry's data. The end record is lost in each case.
    for (size_t cut : {4u, 22u, 30u, 45u, 60u, 100u})
        cases.push_back({"Cut", [cut](const std::string& z, const ZipLayout&) { return z.substr(0, cut); }, unknown,
                         "", ""});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedZipTest, ::testing::ValuesIn(malformedCases()),
                         [](const ::testing::TestParamInfo<MalformedCase>& info) {
                             // The index keeps the names unique, as the test framework requires:
                             // the six "Cut" cases become Cut17 to Cut22.
                             return std::string(info.param.label) + std::to_string(info.index);
                         });

TEST(ZipArchive, AMissingFileFailsToLoadWithTheReadError) {
    QuietLog log;
    ZipArchive arch("/nonexistent/folder/pack.zip", "Zip");
    try {
        arch.load();
        // Records the failure and returns, so a load that succeeds by mistake is not passed over.
        FAIL() << "load of a missing zip succeeded";
    } catch (const InternalErrorException& e) {
        EXPECT_EQ("/nonexistent/folder/pack.zip - error whilst opening archive: Unable to read zip file.",
                  e.getDescription());
    }
}

} // namespace
