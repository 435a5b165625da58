// Line reading from folders and zips, zip entry throughput, and file look-ups in a large group,
// each beside a baseline (the standard library, zlib, or the plain file system call).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "../tests/resources/ZipFixture.h"
#include "ZorvArchiveManager.h"
#include "ZorvException.h"
#include "ZorvFileSystem.h"
#include "ZorvLogManager.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvZip.h"

using namespace Zorv;
namespace fs = std::filesystem;

namespace {

// Lower bound of the text, not its exact length: whole lines are added until this size is reached,
// so the file runs over by less than one line.
const size_t TEXT_BYTES = 10u << 20;
const size_t BIG_ENTRY_BYTES = 50u << 20;
// Names run from File0.material to File9999.material; namesInGroup wraps its hits by this count so
// that each one exists.
const int GROUP_FILES = 10000;

/// Everything the benchmarks read, made once in a temporary folder and removed at exit.
struct Fixture {
    String root;
    String textPath, textZip, bigZip;
    size_t textLines = 0;
    // Where the raw compressed bytes lie inside each zip, so that the zlib baselines can seek
    // straight to them without parsing the archive.
    size_t textDataOffset = 0, textCompressedSize = 0;
    size_t bigDataOffset = 0, bigCompressedSize = 0;
    LogManager* logs = nullptr;
    ArchiveManager* archives = nullptr;
    ResourceGroupManager* groups = nullptr;
    // The archive manager is given pointers to these two factories. As members they are destroyed
    // after the destructor body, so they outlive the manager deleted there.
    FileSystemArchiveFactory fsFactory;
    ZipArchiveFactory zipFactory;

    Fixture() {
        // The process id in the name keeps two runs at the same time from writing into, or
        // removing, each other's folder.
        root = (fs::temp_directory_path() / ("zorv-resource-bench-" + std::to_string(::getpid()))).string();
        fs::create_directories(root + "/text");
        fs::create_directories(root + "/many");

        // Script-like lines: indented keywords and numbers.
        std::mt19937 rng(42);
        // Both generating loops below pick with rng() % 14, the number of entries here; adding or
        // removing a word means changing that number in both. The fixed seed makes the data the
        // same on every run.
        const char* words[] = {"vertex ", "0.125 ", "material ", "-3.5 ", "pass ", "texture ", "1 ", "{ ", "} ",
                               "ambient ", "0.8 ", "scene_blend ", "alpha_blend ", "tex_coord_set "};
        String text;
        text.reserve(TEXT_BYTES + 200);
        while (text.size() < TEXT_BYTES) {
            // Evaluates as (rng() % 4) * 4, giving an indent of 0, 4, 8 or 12 spaces.
            text.append(rng() % 4 * 4, ' ');
            for (size_t w = 1 + rng() % 7; w > 0; --w) text += words[rng() % 14];
            text += '\n';
            ++textLines;
        }
        textPath = root + "/text/lines.txt";
        write(textPath, text);
        textZip = root + "/lines.zip";
        const std::vector<ZorvTest::ZipEntry> textEntries = {{"lines.txt", text, true}};
        write(textZip, ZorvTest::buildZip(textEntries));
        // A zip local header has 30 fixed bytes followed by the entry name, here the 9 characters
        // of "lines.txt". Renaming the entry means changing the 9, or the baselines start
        // inflating at the wrong byte.
        textDataOffset = ZorvTest::zipLayout(textEntries).localHeaderOffsets[0] + 30 + 9;
        // With a single entry, the compressed data ends where the central directory begins, so the
        // difference is its size.
        textCompressedSize = ZorvTest::zipLayout(textEntries).centralDirectoryOffset - textDataOffset;

        // Words drawn at random compress about as well as script and mesh data.
        String big;
        big.reserve(BIG_ENTRY_BYTES + 16);
        while (big.size() < BIG_ENTRY_BYTES) {
            big += words[rng() % 14];
            big += static_cast<char>('0' + rng() % 10);
        }
        // The last word usually overshoots, so the data is cut to exactly BIG_ENTRY_BYTES; the
        // throughput benchmarks compare their totals with that number.
        big.resize(BIG_ENTRY_BYTES);
        const std::vector<ZorvTest::ZipEntry> entries = {{"big.bin", big, true}};
        const String zip = ZorvTest::buildZip(entries);
        bigZip = root + "/big.zip";
        write(bigZip, zip);
        const ZorvTest::ZipLayout layout = ZorvTest::zipLayout(entries);
        // Same sum as for the text zip: 30 header bytes plus the 7 characters of "big.bin".
        bigDataOffset = layout.localHeaderOffsets[0] + 30 + 7;
        bigCompressedSize = layout.centralDirectoryOffset - bigDataOffset;

        // One byte is enough, since this group is used for look-ups and opens, not for reading.
        for (int i = 0; i < GROUP_FILES; ++i) write(root + "/many/File" + std::to_string(i) + ".material", "x");

        logs = new LogManager();
        logs->createLog("bench.log", true, false, true);
        logs->setLogDetail(LL_LOW);
        archives = new ArchiveManager();
        groups = new ResourceGroupManager();
        // Factories are registered before the locations below, which name the archive types
        // "FileSystem" and "Zip".
        archives->addArchiveFactory(&fsFactory);
        archives->addArchiveFactory(&zipFactory);
        groups->addResourceLocation(root + "/text", "FileSystem", "Text");
        groups->addResourceLocation(textZip, "Zip", "Zipped");
        groups->addResourceLocation(bigZip, "Zip", "Big");
        groups->addResourceLocation(root + "/many", "FileSystem", "Many");
    }
    ~Fixture() {
        delete archives;
        delete groups;
        delete logs;
        std::error_code ec;
        // The error_code overload reports a failed removal through ec instead of throwing out of
        // the destructor.
        fs::remove_all(root, ec);
    }
    static void write(const String& path, const String& data) {
        std::ofstream out(path, std::ios::binary);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
    }
};

// Built on the first call and shared by all benchmarks after that. Each benchmark calls this
// before its timing loop, so the cost of making the files is not measured.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Items are lines and bytes are the nominal TEXT_BYTES of uncompressed text, for folder and zip
// alike, so the rates can be compared directly.
void countLines(benchmark::State& state, size_t lines) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TEXT_BYTES));
}

/// A read-only stream buffer that inflates a raw deflate stream straight from a file with zlib.
class InflatingBuf : public std::streambuf {
public:
    InflatingBuf(const String& path, size_t offset, size_t compressed) : mLeft(compressed) {
        mFile = std::fopen(path.c_str(), "rb");
        std::fseek(mFile, static_cast<long>(offset), SEEK_SET);
        // Negative window bits tell zlib to expect raw deflate data without a zlib header or
        // checksum, which is how zip entries are stored.
        inflateInit2(&mZs, -MAX_WBITS);
    }
    ~InflatingBuf() override {
        inflateEnd(&mZs);
        std::fclose(mFile);
    }

protected:
    // Refills the output buffer from the file. It loops because one inflate call may take input
    // without yielding any output; an empty result must not be mistaken for the end of the stream.
    int_type underflow() override {
        while (!mEnded) {
            if (mZs.avail_in == 0 && mLeft > 0) {
                // Capping the read at mLeft keeps the central directory, which follows the data,
                // from being fed to zlib.
                const size_t n = std::fread(mIn, 1, std::min(sizeof(mIn), mLeft), mFile);
                mLeft -= n;
                mZs.next_in = reinterpret_cast<Bytef*>(mIn);
                mZs.avail_in = static_cast<uInt>(n);
            }
            mZs.next_out = reinterpret_cast<Bytef*>(mOut);
            mZs.avail_out = sizeof(mOut);
            const int rc = inflate(&mZs, Z_NO_FLUSH);
            // Errors end the stream just as its normal end does. Bytes produced by this last call
            // are still handed out below; the next call then returns eof.
            if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR)) mEnded = true;
            const size_t produced = sizeof(mOut) - mZs.avail_out;
            if (produced > 0) {
                setg(mOut, mOut, mOut + produced);
                // to_int_type goes through unsigned char, so a byte of value 255 is not confused
                // with eof.
                return traits_type::to_int_type(mOut[0]);
            }
        }
        return traits_type::eof();
    }

private:
    FILE* mFile;
    // Zero-initialised because inflateInit2 reads the allocator fields and the input fields; null
    // allocators select zlib's own.
    z_stream mZs{};
    size_t mLeft;
    bool mEnded = false;
    char mIn[32768];
    char mOut[16384];
};

void BM_StdGetline_InflatingStream(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        // Created inside the loop so that opening the file and setting up zlib count towards the
        // time, as opening the resource does in getLineFrom.
        InflatingBuf buf(f.textZip, f.textDataOffset, f.textCompressedSize);
        std::istream in(&buf);
        std::string line;
        size_t total = 0;
        while (std::getline(in, line)) total += line.size();
        benchmark::DoNotOptimize(total);
    }
    countLines(state, f.textLines);
}
BENCHMARK(BM_StdGetline_InflatingStream)->Unit(benchmark::kMillisecond);

void BM_StdGetline_File(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        std::ifstream in(f.textPath, std::ios::binary);
        std::string line;
        size_t total = 0;
        while (std::getline(in, line)) total += line.size();
        benchmark::DoNotOptimize(total);
    }
    countLines(state, f.textLines);
}
BENCHMARK(BM_StdGetline_File)->Unit(benchmark::kMillisecond);

// Folder and zip run through this one loop, so the two results differ only by the group the stream
// comes from.
void getLineFrom(benchmark::State& state, const String& group) {
    Fixture& f = fixture();
    for (auto _ : state) {
        DataStreamPtr s = f.groups->openResource("lines.txt", group);
        size_t total = 0;
        while (!s->eof()) total += s->getLine(false).size();
        benchmark::DoNotOptimize(total);
    }
    countLines(state, f.textLines);
}

void BM_GetLine_Folder(benchmark::State& state) { getLineFrom(state, "Text"); }
BENCHMARK(BM_GetLine_Folder)->Unit(benchmark::kMillisecond);

void BM_GetLine_Zip(benchmark::State& state) { getLineFrom(state, "Zipped"); }
BENCHMARK(BM_GetLine_Zip)->Unit(benchmark::kMillisecond);

void BM_ReadLine_Zip(benchmark::State& state) {
    Fixture& f = fixture();
    // The longest generated line is 12 spaces plus seven times the 14 characters of "tex_coord_set
    // ", 110 in all, so the limit of 255 never splits a line.
    char buf[256];
    for (auto _ : state) {
        DataStreamPtr s = f.groups->openResource("lines.txt", "Zipped");
        size_t total = 0;
        while (!s->eof()) total += s->readLine(buf, 255);
        benchmark::DoNotOptimize(total);
    }
    countLines(state, f.textLines);
}
BENCHMARK(BM_ReadLine_Zip)->Unit(benchmark::kMillisecond);

// Output block of the zlib loop and also the first size given to BM_ZipDataStream_Read, so that
// those two compare like with like.
const size_t READ_BLOCK = 64 * 1024;

void BM_Inflate_Zlib(benchmark::State& state) {
    Fixture& f = fixture();
    // Allocated once outside the loop, so the baseline times file reading and inflating but not
    // these buffers.
    std::vector<unsigned char> in(32 * 1024), out(READ_BLOCK);
    for (auto _ : state) {
        FILE* file = std::fopen(f.bigZip.c_str(), "rb");
        std::fseek(file, static_cast<long>(f.bigDataOffset), SEEK_SET);
        z_stream zs{};
        inflateInit2(&zs, -MAX_WBITS);
        size_t left = f.bigCompressedSize, produced = 0;
        int rc = Z_OK;
        while (rc != Z_STREAM_END) {
            if (zs.avail_in == 0 && left > 0) {
                const size_t n = std::fread(in.data(), 1, std::min(in.size(), left), file);
                left -= n;
                zs.next_in = in.data();
                zs.avail_in = static_cast<uInt>(n);
            }
            zs.next_out = out.data();
            zs.avail_out = static_cast<uInt>(out.size());
            rc = inflate(&zs, Z_NO_FLUSH);
            // Leaves before counting this call's output; the total then falls short and the check
            // after the loop reports it.
            if (rc != Z_OK && rc != Z_STREAM_END) break;
            produced += out.size() - zs.avail_out;
        }
        inflateEnd(&zs);
        std::fclose(file);
        benchmark::DoNotOptimize(produced);
        if (produced != BIG_ENTRY_BYTES) state.SkipWithError("zlib baseline did not inflate the whole entry");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BIG_ENTRY_BYTES));
}
BENCHMARK(BM_Inflate_Zlib)->Unit(benchmark::kMillisecond);

// Reads of the given size (bytes): 64 KB blocks as a loader copying the entry takes them, and small
// reads as a parser takes them, served from the stream's read-ahead of inflated data. The zlib
// loop above is the baseline for both.
void BM_ZipDataStream_Read(benchmark::State& state) {
    Fixture& f = fixture();
    // The block size decides the number of calls: 50 MB takes 800 full reads at 64 KB but
    // 3,276,800 at 16 bytes, where the cost per call dominates.
    std::vector<char> out(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        DataStreamPtr s = f.groups->openResource("big.bin", "Big");
        size_t produced = 0, n;
        while ((n = s->read(out.data(), out.size())) > 0) produced += n;
        benchmark::DoNotOptimize(produced);
        if (produced != BIG_ENTRY_BYTES) state.SkipWithError("the zip stream did not deliver the whole entry");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BIG_ENTRY_BYTES));
}
BENCHMARK(BM_ZipDataStream_Read)->Arg(READ_BLOCK)->Arg(4096)->Arg(256)->Arg(16)->ArgName("bytes")->Unit(benchmark::kMillisecond);

// Look-ups in a group of 10,000 files.

std::vector<String> namesInGroup(bool hit) {
    std::vector<String> names;
    for (int i = 0; i < 256; ++i)
        names.push_back(hit ? "File" + std::to_string(i * 37 % GROUP_FILES) + ".material"
                            : "Missing" + std::to_string(i) + ".material");
    return names;
}

void BM_Stat_Baseline(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<String> paths;
    // Full paths are joined before timing, so the loop measures the system call and not string
    // building.
    for (const String& n : namesInGroup(state.range(0) != 0)) paths.push_back(f.root + "/many/" + n);
    size_t i = 0, found = 0;
    struct stat st;
    for (auto _ : state) found += ::stat(paths[i++ & 255].c_str(), &st) == 0;
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_Stat_Baseline)->Arg(1)->Arg(0)->ArgName("hit");

void BM_ResourceExists(benchmark::State& state) {
    Fixture& f = fixture();
    const std::vector<String> names = namesInGroup(state.range(0) != 0);
    size_t i = 0, found = 0;
    for (auto _ : state) found += f.groups->resourceExists("Many", names[i++ & 255]);
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ResourceExists)->Arg(1)->Arg(0)->ArgName("hit");

void BM_IfstreamOpen_Baseline(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<String> paths;
    for (const String& n : namesInGroup(state.range(0) != 0)) paths.push_back(f.root + "/many/" + n);
    size_t i = 0, opened = 0;
    for (auto _ : state) {
        // The stream closes at the end of each pass, so the time covers opening and closing.
        std::ifstream in(paths[i++ & 255], std::ios::binary);
        opened += in.is_open();
    }
    benchmark::DoNotOptimize(opened);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_IfstreamOpen_Baseline)->Arg(1)->Arg(0)->ArgName("hit");

void BM_OpenResource(benchmark::State& state) {
    Fixture& f = fixture();
    const bool hit = state.range(0) != 0;
    const std::vector<String> names = namesInGroup(hit);
    size_t i = 0, opened = 0;
    for (auto _ : state) {
        // A miss that throws FileNotFoundException is swallowed so the run goes on, and the cost
        // of throwing and catching is part of the measured time.
        try {
            DataStreamPtr s = f.groups->openResource(names[i++ & 255], "Many", false);
            opened += !s.isNull();
        } catch (const FileNotFoundException&) {
        }
    }
    benchmark::DoNotOptimize(opened);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_OpenResource)->Arg(1)->Arg(0)->ArgName("hit");

} // namespace
