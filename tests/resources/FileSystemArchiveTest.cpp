/*
 * Exercises the folder-backed archive against real files in temporary folders: searches, file
 * details, reading, writing, and which names count as inside the folder. The fixtures lay out the
 * files first and only then construct and load the archive, so tests start from a loaded archive
 * over a known tree. Names go in through the archive, while results are often read back from disk
 * directly to confirm what a call changed or left alone. Two pieces of state reach beyond a single
 * test, the static hidden-file flag and the process's working directory, and the tests that change
 * them put them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

#include "ResourceTestSupport.h"
#include "ZorvException.h"
#include "ZorvFileSystem.h"

using namespace Zorv;
using namespace ZorvTest;
namespace fs = std::filesystem;

namespace {

// Directory iteration promises no order, so results are sorted before they are compared. Sorting
// is by byte, which puts upper case first: "B.Material" comes before "a.material".
std::vector<std::string> sorted(const StringVectorPtr& v) {
    std::vector<std::string> r(v->begin(), v->end());
    std::sort(r.begin(), r.end());
    return r;
}

class FileSystemArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("a.material", "A");
        dir.write("B.Material", "BB");
        dir.write("notes.txt", "n");
        dir.write("sub/c.material", "CCC");
        dir.write("sub/deep/d.material", "DDDD");
        // One hidden file at the top and one ordinary file inside a hidden folder, so skipping
        // must cover both the entry itself and what lies below it.
        dir.write(".hidden.material", "h");
        dir.write(".hiddendir/e.material", "e");
        arch.reset(new FileSystemArchive(dir.path(), "FileSystem"));
        arch->load();
    }
    // Declared before the archive, so it is constructed first and destroyed last; the log outlives
    // the archive that may write to it.
    QuietLog log;
    TempDir dir{"fsarch"};
    std::unique_ptr<FileSystemArchive> arch;
};

TEST_F(FileSystemArchiveTest, PatternsMatchWithoutCaseAtTheTopOrAtEveryLevel) {
    EXPECT_EQ((std::vector<std::string>{"B.Material", "a.material"}), sorted(arch->find("*.MATERIAL", false)));
    EXPECT_EQ((std::vector<std::string>{"B.Material", "a.material", "sub/c.material", "sub/deep/d.material"}),
              sorted(arch->find("*.material", true)));
    EXPECT_EQ((std::vector<std::string>{"B.Material", "a.material"}), sorted(arch->find("?.mat*", false)));
    EXPECT_EQ((std::vector<std::string>{"notes.txt"}), sorted(arch->find("NOTES.tx?", false)));
    EXPECT_TRUE(arch->find("??.mat*", false)->empty());
    // A folder part searches below that folder.
    EXPECT_EQ((std::vector<std::string>{"sub/c.material"}), sorted(arch->find("sub/*.material", false)));
    EXPECT_EQ((std::vector<std::string>{"sub/c.material", "sub/deep/d.material"}),
              sorted(arch->find("sub\\*.material", true)));
    EXPECT_EQ((std::vector<std::string>{"sub", "sub/deep"}), sorted(arch->list(true, true)));
}

TEST_F(FileSystemArchiveTest, HiddenEntriesAreLeftOutOnlyWhileIgnoreHiddenIsSet) {
    // The four are a, B, sub/c and sub/deep/d. Clearing the flag adds .hidden.material and
    // .hiddendir/e.material, which makes six.
    EXPECT_EQ(4u, arch->find("*.material", true)->size());
    FileSystemArchive::ms_IgnoreHidden = false;
    // Kept in a local so that the static flag, shared by all archives in the process, is set back
    // before the count is checked.
    const size_t withHidden = arch->find("*.material", true)->size();
    FileSystemArchive::ms_IgnoreHidden = true;
    EXPECT_EQ(6u, withHidden);
}

TEST_F(FileSystemArchiveTest, FileInfoSplitsPathAndBaseNameAndGivesSizes) {
    FileInfoListPtr infos = arch->findFileInfo("sub/deep/*", false);
    // Ends the test on a wrong count, because front() on an empty list is undefined.
    ASSERT_EQ(1u, infos->size());
    const FileInfo& fi = infos->front();
    EXPECT_EQ(arch.get(), fi.archive);
    EXPECT_EQ("sub/deep/d.material", fi.filename);
    EXPECT_EQ("sub/deep/", fi.path);
    EXPECT_EQ("d.material", fi.basename);
    // The file holds the four bytes "DDDD", and files in a folder are stored as they are, so both
    // sizes agree.
    EXPECT_EQ(4u, fi.uncompressedSize);
    EXPECT_EQ(4u, fi.compressedSize);
}

TEST_F(FileSystemArchiveTest, OpenReadsAndMissingFilesThrow) {
    DataStreamPtr s = arch->open("sub/c.material");
    ASSERT_TRUE(s);
    EXPECT_EQ("sub/c.material", s->getName());
    EXPECT_EQ(3u, s->size());
    EXPECT_EQ("CCC", s->getAsString());
    EXPECT_FALSE(s->isWriteable());
    EXPECT_THROW(arch->open("missing.material"), FileNotFoundException);
    EXPECT_THROW(arch->open("sub"), FileNotFoundException);
    EXPECT_GT(arch->getModifiedTime("a.material"), 0);
    // A missing file gives 0 here instead of an exception; ContainmentTest uses the same rule to
    // tell absent names from present ones.
    EXPECT_EQ(0, arch->getModifiedTime("missing.material"));
}

TEST_F(FileSystemArchiveTest, WriteTestNeverTouchesAUserFileOfTheTestName) {
    // Written before load(), so the name is already taken when the archive finds out whether the
    // folder is writeable.
    dir.write("__testwrite.zorv", "keep me");
    FileSystemArchive again(dir.path(), "FileSystem");
    again.load();
    EXPECT_FALSE(again.isReadOnly());
    EXPECT_EQ("keep me", readFile(dir.file("__testwrite.zorv")));
    // No test file is left behind either.
    size_t entries = 0;
    // rfind with position 0 can match only at the start of the name, and the comparison adds 0 or
    // 1. The single match expected is the user's own file.
    for (const auto& e : fs::directory_iterator(dir.path())) entries += e.path().filename().string().rfind("__testwrite", 0) == 0;
    EXPECT_EQ(1u, entries);
}

TEST_F(FileSystemArchiveTest, CreateAndRemoveNeedAWriteableFolder) {
    {
        // The inner block releases the stream before the file is read back from disk.
        DataStreamPtr out = arch->create("new.txt");
        EXPECT_TRUE(out->isWriteable());
        EXPECT_EQ(5u, out->write("hello", 5));
    }
    EXPECT_EQ("hello", readFile(dir.file("new.txt")));
    arch->remove("new.txt");
    EXPECT_FALSE(arch->exists("new.txt"));

    FileSystemArchive missing(dir.file("no-such-folder"), "FileSystem");
    // Loading a folder that does not exist does not throw; it leaves the archive read-only, and
    // create and remove then refuse.
    missing.load();
    EXPECT_TRUE(missing.isReadOnly());
    EXPECT_THROW(missing.create("x"), InvalidParametersException);
    EXPECT_THROW(missing.remove("x"), InvalidParametersException);
}

// Names come from scripts and mesh files: none may reach outside the folder.
struct ContainmentCase {
    const char* label;
    std::string name; ///< "@" stands for the folder's own path, "^" for its parent
    bool inside;
};
// Test names and failure messages show the case, not its bytes.
void PrintTo(const ContainmentCase& c, std::ostream* os) { *os << c.label; }

class ContainmentTest : public ::testing::TestWithParam<ContainmentCase> {
protected:
    void SetUp() override {
        root = std::make_unique<TempDir>("contain");
        root->write("res/in.txt", "inside");
        root->write("res/sub/x.txt", "sub");
        // "res_secret" begins with "res", so a containment check that compared only leading
        // characters would take it for part of the folder.
        root->write("res_secret/x", "secret");
        root->write("outside.txt", "outside");
        fs::create_symlink(root->file("outside.txt"), root->file("res/link-out.txt"));
        fs::create_directory_symlink(root->file("res_secret"), root->file("res/linkdir"));
        arch = std::make_unique<FileSystemArchive>(root->file("res"), "FileSystem");
        arch->load();
    }
    // Puts the real paths in place of the markers: "@/sub/x.txt" becomes the path of res followed
    // by "/sub/x.txt". Each search restarts at the front, so the loops end only if the inserted
    // paths hold no marker themselves.
    std::string expand(std::string name) const {
        for (size_t p; (p = name.find('@')) != std::string::npos;) name.replace(p, 1, root->file("res"));
        for (size_t p; (p = name.find('^')) != std::string::npos;) name.replace(p, 1, root->path());
        return name;
    }
    QuietLog log;
    std::unique_ptr<TempDir> root;
    std::unique_ptr<FileSystemArchive> arch;
};

TEST_P(ContainmentTest, NamesOutsideTheFolderAreAbsent) {
    const ContainmentCase& c = GetParam();
    const std::string name = expand(c.name);
    EXPECT_EQ(c.inside, arch->exists(name));
    EXPECT_EQ(c.inside, arch->getModifiedTime(name) != 0);
    if (c.inside) {
        EXPECT_FALSE(arch->open(name)->getAsString().empty());
    } else {
        EXPECT_THROW(arch->open(name), FileNotFoundException);
        EXPECT_THROW(arch->create(name), FileNotFoundException);
        // remove reports a refused name with a different exception type from open and create.
        EXPECT_THROW(arch->remove(name), InvalidParametersException);
        // Nothing outside was changed.
        EXPECT_EQ("outside", readFile(root->file("outside.txt")));
        EXPECT_EQ("secret", readFile(root->file("res_secret/x")));
    }
}

// The length 25 counts 6 characters, the zero byte and 18 more. Without it the string would end at
// the zero and become "in.txt", a name that exists, and the case would test nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContainmentTest,
    ::testing::Values(ContainmentCase{"plain", "in.txt", true}, ContainmentCase{"dotDotThatStaysInside", "sub/../in.txt", true},
                      ContainmentCase{"dotSegments", "./sub/./x.txt", true},
                      ContainmentCase{"absoluteInside", "@/sub/x.txt", true},
                      ContainmentCase{"dotDotOut", "../outside.txt", false},
                      ContainmentCase{"deepDotDotOut", "sub/../../outside.txt", false},
                      ContainmentCase{"siblingWithSamePrefix", "../res_secret/x", false},
                      ContainmentCase{"absoluteSiblingWithSamePrefix", "^/res_secret/x", false},
                      ContainmentCase{"absoluteOutside", "^/outside.txt", false},
                      ContainmentCase{"dotDotAboveRoot", "../../../../../../../../../../etc/hostname", false},
                      ContainmentCase{"embeddedZeroByte", std::string("in.txt\0/../../outside.txt", 25), false}),
    [](const ::testing::TestParamInfo<ContainmentCase>& info) { return std::string(info.param.label); });

// Runs once, without a parameter, on the parameterised fixture. That works because SetUp does not
// call GetParam().
TEST_F(ContainmentTest, LinksAreFollowedForReadingButNeverWrittenThrough) {
    // Reading: a link the folder's owner placed is part of the folder.
    EXPECT_EQ("outside", arch->open("link-out.txt")->getAsString());
    EXPECT_EQ("secret", arch->open("linkdir/x")->getAsString());
    // Writing through a link would change files outside the folder.
    EXPECT_THROW(arch->create("link-out.txt"), FileNotFoundException);
    EXPECT_THROW(arch->create("linkdir/new"), FileNotFoundException);
    EXPECT_THROW(arch->open("link-out.txt", false), FileNotFoundException);
    // Reading this same name succeeded above; removing it would delete a file in res_secret.
    EXPECT_THROW(arch->remove("linkdir/x"), InvalidParametersException);
    EXPECT_EQ("outside", readFile(root->file("outside.txt")));
    EXPECT_EQ("secret", readFile(root->file("res_secret/x")));
    EXPECT_FALSE(fs::exists(root->file("res_secret/new")));
    // Removing the link itself stays inside.
    arch->remove("link-out.txt");
    // is_symlink looks at the link itself, and the check after it shows that the target survived.
    EXPECT_FALSE(fs::is_symlink(root->file("res/link-out.txt")));
    EXPECT_EQ("outside", readFile(root->file("outside.txt")));
    // Searches do not descend into linked folders.
    StringVectorPtr all = arch->find("*", true);
    EXPECT_EQ(all->end(), std::find(all->begin(), all->end(), "linkdir/x"));
}

TEST(FileSystemArchiveRelative, ARelativeFolderIsComparedInTheSameTerms) {
    QuietLog log;
    TempDir root("relative");
    root.write("res/in.txt", "inside");
    root.write("outside.txt", "outside");
    // The working directory belongs to the whole process, so it is saved here and restored before
    // the first expectation.
    const fs::path before = fs::current_path();
    fs::current_path(root.path());
    FileSystemArchive arch("res", "FileSystem");
    arch.load();
    // These four calls must run while the working directory is still the temporary folder, since
    // "res" names the right place only from there.
    const bool inside = arch.exists("in.txt");
    const bool outsideRelative = arch.exists("../outside.txt");
    const bool outsideAbsolute = arch.exists(root.file("outside.txt"));
    const bool insideAbsolute = arch.exists(root.file("res/in.txt"));
    fs::current_path(before);
    EXPECT_TRUE(inside);
    EXPECT_FALSE(outsideRelative);
    EXPECT_FALSE(outsideAbsolute);
    EXPECT_TRUE(insideAbsolute);
}

} // namespace
