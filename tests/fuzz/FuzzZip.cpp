// Zip archives: the directory, then every entry read whole, copied into memory, read in small
// steps with skips back and forth, and a DDS entry decoded (the codec trusts the stream's size).
#include <cstdio>
#include <string>
#include <unistd.h>

#include "ZorvCodec.h"
#include "ZorvFuzzSupport.h"
#include "ZorvStringUtil.h"
#include "ZorvZip.h"

namespace {

// zziplib opens archives by name, so the input goes to a file of this process's own.
const std::string& archivePath() {
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/zorv-fuzz-" + std::to_string(getpid()) + ".zip";
    }();
    return path;
}

} // namespace

ZORV_FUZZ_TARGET(data, size) {
    ZorvFuzz::environment();
    {
        FILE* f = std::fopen(archivePath().c_str(), "wb");
        if (!f) return;
        const size_t written = size ? std::fwrite(data, 1, size, f) : 0;
        std::fclose(f);
        if (written != size) return;
    }
    struct Unlink {
        ~Unlink() { std::remove(archivePath().c_str()); }
    } unlinkAfter;

    Zorv::ZipArchive archive(archivePath(), "Zip");
    archive.load();
    Zorv::StringVectorPtr names = archive.list(true, false);
    for (const Zorv::String& name : *names) {
        Zorv::DataStreamPtr s = archive.open(name, true);
        if (!s) continue;
        const size_t announced = s->size();
        const Zorv::String whole = s->getAsString();
        if (whole.size() > announced) __builtin_trap(); // never more than the entry holds

        Zorv::DataStreamPtr again = archive.open(name, true);
        Zorv::MemoryDataStream copy(again);
        if (copy.size() > announced) __builtin_trap();

        Zorv::DataStreamPtr steps = archive.open(name, true);
        char buf[64];
        for (int i = 0; i < 8 && !steps->eof(); ++i) {
            steps->read(buf, sizeof(buf));
            steps->skip(i % 2 ? -32 : 300);
        }
        steps->seek(announced / 2);
        steps->getLine();

        if (Zorv::StringUtil::endsWith(name, ".dds")) {
            Zorv::DataStreamPtr dds = archive.open(name, true);
            Zorv::Codec::getCodec("dds")->decode(dds);
        }
    }
    archive.unload();
}
