/*
 * Writes zip files byte by byte in memory. For each entry it appends a local header and the data
 * to the output and a matching directory record to a second buffer, which follows after the last
 * entry and is closed by the end record. Offsets are noted on the way, so tests can find the
 * fields they want to damage.
 */
#include "ZipFixture.h"

#include <stdexcept>
#include <zlib.h>

namespace ZorvTest {

namespace {

// Appends the low 16 bits, lowest byte first; higher bits are dropped.
void put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

// Low half first, so 0x04034b50 comes out as 50 4B 03 04, the "PK" mark of a local header.
void put32(std::string& out, unsigned long v) {
    put16(out, static_cast<unsigned>(v & 0xFFFF));
    put16(out, static_cast<unsigned>((v >> 16) & 0xFFFF));
}

std::string deflateRaw(const std::string& data) {
    z_stream zs{};
    // Negative window bits give raw deflate data without the zlib header and checksum, as zip
    // entries require.
    if (deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
    // Room for the worst case, so one `deflate` call with `Z_FINISH` can complete the stream.
    std::string out(deflateBound(&zs, static_cast<uLong>(data.size())), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
    zs.avail_out = static_cast<uInt>(out.size());
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

struct Built {
    std::string bytes;
    ZipLayout layout;
};

Built build(const std::vector<ZipEntry>& entries) {
    Built b;
    std::string central;
    for (const ZipEntry& e : entries) {
        const bool folder = !e.name.empty() && e.name.back() == '/';
        const std::string payload = e.deflate ? deflateRaw(e.data) : e.data;
        // The checksum covers the original data, not the compressed payload.
        const unsigned long crc =
            crc32(0L, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()));
        const unsigned method = e.deflate ? 8 : 0;
        // Taken before the header is written, since the directory record must point to its first
        // byte.
        const size_t offset = b.bytes.size();
        b.layout.localHeaderOffsets.push_back(offset);

        std::string& out = b.bytes;
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0);
        put16(out, method);
        put16(out, 0);      // time
        put16(out, 0x21);   // date: 1980-01-01
        put32(out, crc);
        put32(out, payload.size());
        put32(out, e.data.size());
        put16(out, static_cast<unsigned>(e.name.size()));
        put16(out, 0);
        out += e.name;
        out += payload;

        put32(central, 0x02014b50);
        put16(central, 20);
        put16(central, 20);
        put16(central, 0);
        put16(central, method);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, payload.size());
        put32(central, e.data.size());
        put16(central, static_cast<unsigned>(e.name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, folder ? 0x10 : 0);
        put32(central, offset);
        central += e.name;
    }
    b.layout.centralDirectoryOffset = b.bytes.size();
    b.bytes += central;
    b.layout.endRecordOffset = b.bytes.size();
    put32(b.bytes, 0x06054b50);
    put16(b.bytes, 0);
    put16(b.bytes, 0);
    // The count is written twice: entries on this disk and entries in total.
    put16(b.bytes, static_cast<unsigned>(entries.size()));
    put16(b.bytes, static_cast<unsigned>(entries.size()));
    put32(b.bytes, central.size());
    put32(b.bytes, b.layout.centralDirectoryOffset);
    put16(b.bytes, 0);
    return b;
}

} // namespace

std::string buildZip(const std::vector<ZipEntry>& entries) { return build(entries).bytes; }

// Builds the zip again and keeps the offsets. They fit the bytes from `buildZip` as long as both
// get equal entries.
ZipLayout zipLayout(const std::vector<ZipEntry>& entries) { return build(entries).layout; }

} // namespace ZorvTest
