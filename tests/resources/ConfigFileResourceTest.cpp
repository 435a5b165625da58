/*
 * Checks that one configuration text gives the same settings whether it is read from a memory
 * stream, a folder or a zip archive. The routes share kConfig as input and expectParsed as the
 * check, so a difference points at the reading path rather than the parser. The archive route
 * needs its factories registered before locations are added.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ResourceTestSupport.h"
#include "ZipFixture.h"
#include "ZorvArchiveManager.h"
#include "ZorvConfigFile.h"
#include "ZorvException.h"
#include "ZorvFileSystem.h"
#include "ZorvResourceGroupManager.h"

using namespace Zorv;
using namespace ZorvTest;

namespace {

const std::string kConfig = "# comment\r\n"
                            "Render System=GL Rendering Subsystem\r\n"
                            "\r\n"
                            "  [Plugins]  \r\n"
                            "Plugin = a\r\n"
                            "Plugin = b\r\n"
                            "Folder:: /media/x:y";

// The repeated Plugin key keeps both values in file order. The double colon acts as one separator,
// and the later colon stays in the value.
void expectParsed(ConfigFile& cf) {
    EXPECT_EQ("GL Rendering Subsystem", cf.getSetting("Render System"));
    EXPECT_EQ((StringVector{"a", "b"}), cf.getMultiSetting("Plugin", "Plugins"));
    EXPECT_EQ("/media/x:y", cf.getSetting("Folder", "Plugins"));
}

TEST(ConfigFileResources, LoadsFromAStreamWithTheStreamLineReader) {
    QuietLog log;
    MemoryDataStream* mem = new MemoryDataStream("cfg", kConfig.size());
    mem->write(kConfig.data(), kConfig.size());
    // Writing left the position at the end, so without the rewind load would find nothing to read.
    mem->seek(0);
    ConfigFile cf;
    cf.load(DataStreamPtr(mem));
    expectParsed(cf);
}

TEST(ConfigFileResources, LoadsThroughResourceGroupsFromFoldersAndZips) {
    QuietLog log;
    TempDir dir("configs");
    dir.write("folder/Plugins.cfg", kConfig);
    dir.write("pack.zip", buildZip({{"zipped.cfg", kConfig, true}}));
    // Factories outlive the archive manager, which destroys its archives through them.
    FileSystemArchiveFactory fsFactory;
    ZipArchiveFactory zipFactory;
    ResourceGroupManager groups;
    ArchiveManager archives;
    archives.addArchiveFactory(&fsFactory);
    archives.addArchiveFactory(&zipFactory);
    groups.addResourceLocation(dir.file("folder"), "FileSystem", "Configs");
    groups.addResourceLocation(dir.file("pack.zip"), "Zip", "Configs");

    ConfigFile fromFolder, fromZip;
    // The file on disk is Plugins.cfg, so this lookup also has to ignore case.
    fromFolder.load("plugins.cfg", "Configs", "\t:=", true);
    fromZip.load("zipped.cfg", "Configs", "\t:=", true);
    expectParsed(fromFolder);
    expectParsed(fromZip);
    EXPECT_THROW(fromZip.load("absent.cfg", "Configs", "\t:=", true), FileNotFoundException);
}

} // namespace
