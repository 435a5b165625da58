// Shared set-up for the resource tests: a log manager and streams of every kind over given bytes.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "ZorvDataStream.h"
#include "ZorvLogManager.h"
#include "ZorvTestSupport.h"
#include "ZorvZip.h"

namespace ZorvTest {

/// A log manager with a default log that writes no file, and a listener catching its messages.
class QuietLog {
public:
    QuietLog();
    ~QuietLog();
    CapturingLogListener listener;

private:
    std::unique_ptr<Zorv::LogManager> mOwned;
    Zorv::Log* mLog = nullptr;
};

enum class StreamKind { Memory, FileStream, FileHandle, ZipStored, ZipDeflated };
std::string streamKindName(StreamKind kind);
inline void PrintTo(StreamKind kind, std::ostream* os) { *os << streamKindName(kind); }

/// Opens streams of each kind over given content; the files live in its own temporary folder.
class StreamMaker {
public:
    StreamMaker();
    ~StreamMaker();
    Zorv::DataStreamPtr make(StreamKind kind, const std::string& content);
    const TempDir& dir() const { return mDir; }

private:
    TempDir mDir;
    int mCounter = 0;
    std::vector<std::unique_ptr<Zorv::ZipArchive>> mZips;
};

} // namespace ZorvTest
