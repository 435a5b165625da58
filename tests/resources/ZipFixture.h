// Builds zip files at test time: stored and deflated entries, folders.
#pragma once

#include <string>
#include <vector>

namespace ZorvTest {

struct ZipEntry {
    std::string name; ///< a trailing "/" makes a folder entry
    std::string data;
    bool deflate = false;
};

/// The bytes of a zip file holding the entries in order.
std::string buildZip(const std::vector<ZipEntry>& entries);

/// Offsets into a zip built by `buildZip`, for patching.
struct ZipLayout {
    size_t centralDirectoryOffset;
    size_t endRecordOffset;
    std::vector<size_t> localHeaderOffsets;
};
ZipLayout zipLayout(const std::vector<ZipEntry>& entries);

} // namespace ZorvTest
