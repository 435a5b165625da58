/*
 * Supplies the resource tests with a captured log and with streams of different kinds over the
 * same bytes. The log set-up creates a log manager only when none exists, and on destruction
 * detaches its listener before destroying its log. Memory streams stay in memory, while the other
 * kinds first write a file or zip to the maker's temporary folder, so the maker should outlive the
 * streams it returns.
 */
#include "ResourceTestSupport.h"

#include <cstdio>
#include <fstream>

#include "ZipFixture.h"

using namespace Zorv;

namespace ZorvTest {

QuietLog::QuietLog() {
    if (!LogManager::getSingletonPtr()) mOwned.reset(new LogManager());
    mLog = LogManager::getSingleton().createLog("resources-test.log", true, false, true);
    mLog->setLogDetail(LL_BOREME);
    mLog->addListener(&listener);
}

QuietLog::~QuietLog() {
    mLog->removeListener(&listener);
    LogManager::getSingleton().destroyLog(mLog);
}

std::string streamKindName(StreamKind kind) {
    switch (kind) {
    case StreamKind::Memory:
        return "Memory";
    case StreamKind::FileStream:
        return "FileStream";
    case StreamKind::FileHandle:
        return "FileHandle";
    case StreamKind::ZipStored:
        return "ZipStored";
    case StreamKind::ZipDeflated:
        return "ZipDeflated";
    }
    return "?";
}

StreamMaker::StreamMaker() : mDir("streams") {}
StreamMaker::~StreamMaker() = default;

DataStreamPtr StreamMaker::make(StreamKind kind, const std::string& content) {
    // The counter gives each stream its own file name, s1, s2 and so on.
    const std::string name = "s" + std::to_string(++mCounter);
    switch (kind) {
    case StreamKind::Memory: {
        MemoryDataStream* m = new MemoryDataStream(name, content.size());
        if (!content.empty()) m->write(content.data(), content.size());
        // Rewinds after writing, so that reading starts at the first byte.
        m->seek(0);
        return DataStreamPtr(m);
    }
    case StreamKind::FileStream: {
        const std::string path = mDir.write(name, content);
        return DataStreamPtr(new FileStreamDataStream(name, new std::ifstream(path, std::ios::binary)));
    }
    case StreamKind::FileHandle: {
        const std::string path = mDir.write(name, content);
        return DataStreamPtr(new FileHandleDataStream(name, std::fopen(path.c_str(), "rb")));
    }
    case StreamKind::ZipStored:
    case StreamKind::ZipDeflated: {
        const std::string path =
            mDir.write(name + ".zip", buildZip({{"entry.txt", content, kind == StreamKind::ZipDeflated}}));
        // The archive is kept until the maker is destroyed, since the returned stream comes from
        // it.
        mZips.emplace_back(new ZipArchive(path, "Zip"));
        mZips.back()->load();
        return mZips.back()->open("entry.txt");
    }
    }
    return DataStreamPtr();
}

} // namespace ZorvTest
