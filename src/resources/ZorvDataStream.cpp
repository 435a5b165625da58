/*
 * Gives byte streams line reading, line skipping and whole-content reading, and implements a
 * stream over a block of memory. The base versions need little more than read and skip: they read
 * ahead in chunks and then skip backwards to just after the delimiter, so a stream that relies on
 * them must support negative skips. The memory stream scans its block directly instead. It keeps
 * its position between the start and end of the block and cuts reads, writes and moves to fit.
 */
#include "ZorvDataStream.h"

#include <algorithm>
#include <cstring>

#include "ZorvStringUtil.h"
#include "resources/ZorvStreamHelpers.h"

namespace Zorv {

DataStream::~DataStream() = default;

size_t DataStream::write(const void*, size_t) { return 0; }

// The buffer needs room for maxCount + 1 characters, because the terminator comes on top. A longer
// line is returned in pieces, and the next call goes on where this one stopped.
size_t DataStream::readLine(char* buf, size_t maxCount, const String& delim) {
    const bool trimCR = delim.find('\n') != String::npos;
    char tmpBuf[STREAM_TEMP_SIZE];
    size_t chunkSize = std::min(maxCount, STREAM_TEMP_SIZE - 1);
    size_t totalCount = 0;
    while (chunkSize > 0) {
        const size_t readCount = read(tmpBuf, chunkSize);
        if (readCount == 0) break;
        const size_t pos = StreamHelpers::findDelimiter(tmpBuf, readCount, delim);
        std::memcpy(buf + totalCount, tmpBuf, pos);
        totalCount += pos;
        // If 10 bytes were read and the delimiter is at 4, the skip is 5 - 10 = -5, which leaves
        // the stream at byte 5. The casts to long keep the difference signed.
        if (pos < readCount) {
            // Stand just after the delimiter: it is consumed but not stored.
            if (pos + 1 < readCount) skip(static_cast<long>(pos + 1) - static_cast<long>(readCount));
            // Looks in the collected output, not in the chunk, so a carriage return that ended the
            // previous chunk is dropped as well.
            if (trimCR && totalCount > 0 && buf[totalCount - 1] == '\r') --totalCount;
            break;
        }
        chunkSize = std::min(maxCount - totalCount, STREAM_TEMP_SIZE - 1);
    }
    buf[totalCount] = '\0';
    return totalCount;
}

// Unlike readLine, it has no length limit: chunks are appended until a newline or the end of the
// data. The finishing step runs once, on the joined line.
String DataStream::getLine(bool trimAfter) {
    char tmpBuf[STREAM_TEMP_SIZE];
    String retString;
    size_t readCount;
    while ((readCount = read(tmpBuf, STREAM_TEMP_SIZE - 1)) != 0) {
        const char* nl = static_cast<const char*>(std::memchr(tmpBuf, '\n', readCount));
        if (nl) {
            const size_t pos = static_cast<size_t>(nl - tmpBuf);
            if (pos + 1 < readCount) skip(static_cast<long>(pos + 1) - static_cast<long>(readCount));
            retString.append(tmpBuf, pos);
            break;
        }
        retString.append(tmpBuf, readCount);
    }
    StreamHelpers::finishLine(retString, trimAfter);
    return retString;
}

// Returns the number of bytes passed, delimiter included: for "ab", a newline and "cd" that is 3.
// Without a delimiter it runs to the end.
size_t DataStream::skipLine(const String& delim) {
    char tmpBuf[STREAM_TEMP_SIZE];
    size_t total = 0;
    size_t readCount;
    while ((readCount = read(tmpBuf, STREAM_TEMP_SIZE - 1)) != 0) {
        const size_t pos = StreamHelpers::findDelimiter(tmpBuf, readCount, delim);
        if (pos < readCount) {
            if (pos + 1 < readCount) skip(static_cast<long>(pos + 1) - static_cast<long>(readCount));
            total += pos + 1;
            break;
        }
        total += readCount;
    }
    return total;
}

namespace {
// A stream's size is what its source claims (a zip directory, a header); memory is given out as
// data arrives, in steps of at most this, so a false claim costs no more than the data behind it.
const size_t READ_CHUNK = 1 << 20;
} // namespace

String DataStream::getAsString() {
    // A size of 0 may mean that the length is unknown, so a 4096-byte buffer is used and reading
    // goes on until the end.
    std::vector<char> buf(mSize > 0 ? std::min(mSize, READ_CHUNK) : 4096);
    String result;
    // Starts from the beginning wherever the stream stood, and does not restore that position
    // afterwards.
    seek(0);
    while (!eof()) {
        const size_t n = read(buf.data(), buf.size());
        // A stream that reports neither data nor its end would otherwise spin forever.
        if (n == 0) break;
        result.append(buf.data(), n);
    }
    return result;
}

// ---------------------------------------------------------------------------------------------

MemoryDataStream::MemoryDataStream(void* pMem, size_t size, bool freeOnClose, bool readOnly)
    : MemoryDataStream(StringUtil::BLANK, pMem, size, freeOnClose, readOnly) {}

// Uses the caller's block without copying it. With freeOnClose set, the block is released by
// delete[], so it must come from a matching array new.
MemoryDataStream::MemoryDataStream(const String& name, void* pMem, size_t size, bool freeOnClose,
                                   bool readOnly)
    : DataStream(name, static_cast<uint16>(readOnly ? READ : (READ | WRITE))), mFreeOnClose(freeOnClose) {
    mData = mPos = static_cast<uchar*>(pMem);
    mSize = size;
    mEnd = mData + mSize;
}

MemoryDataStream::MemoryDataStream(DataStream& sourceStream, bool freeOnClose, bool readOnly)
    : DataStream(static_cast<uint16>(readOnly ? READ : (READ | WRITE))), mFreeOnClose(freeOnClose) {
    copyFrom(sourceStream, readOnly);
}

MemoryDataStream::MemoryDataStream(const DataStreamPtr& sourceStream, bool freeOnClose, bool readOnly)
    : DataStream(static_cast<uint16>(readOnly ? READ : (READ | WRITE))), mFreeOnClose(freeOnClose) {
    copyFrom(*sourceStream, readOnly);
}

MemoryDataStream::MemoryDataStream(const String& name, DataStream& sourceStream, bool freeOnClose,
                                   bool readOnly)
    : DataStream(name, static_cast<uint16>(readOnly ? READ : (READ | WRITE))), mFreeOnClose(freeOnClose) {
    copyFrom(sourceStream, readOnly);
}

MemoryDataStream::MemoryDataStream(const String& name, const DataStreamPtr& sourceStream, bool freeOnClose,
                                   bool readOnly)
    : DataStream(name, static_cast<uint16>(readOnly ? READ : (READ | WRITE))), mFreeOnClose(freeOnClose) {
    copyFrom(*sourceStream, readOnly);
}

MemoryDataStream::MemoryDataStream(size_t size, bool freeOnClose, bool readOnly)
    : MemoryDataStream(StringUtil::BLANK, size, freeOnClose, readOnly) {}

MemoryDataStream::MemoryDataStream(const String& name, size_t size, bool freeOnClose, bool readOnly)
    : DataStream(name, static_cast<uint16>(readOnly ? READ : (READ | WRITE))), mFreeOnClose(freeOnClose) {
    mSize = size;
    // The parentheses fill the block with zeros, so bytes read before being written are defined.
    mData = new uchar[size]();
    mPos = mData;
    mEnd = mData + size;
}

// Copies from the source's current position when it announces a size, so a memory source of 100
// bytes standing at 40 yields 60.
void MemoryDataStream::copyFrom(DataStream& sourceStream, bool) {
    const size_t srcSize = sourceStream.size();
    if (srcSize > 0 && srcSize <= READ_CHUNK) {
        mData = new uchar[srcSize];
        // The source may deliver less than it announced; the size follows what arrived so
        // that readers never walk into the unfilled rest of the block.
        mSize = sourceStream.read(mData, srcSize);
    } else if (srcSize > 0) {
        // Larger claims are read in chunks, at most the announced size, before the block is made.
        std::vector<uchar> data;
        while (data.size() < srcSize) {
            // An announced size of 2.5 MiB is fetched in steps of 1, 1 and 0.5 MiB. The vector is
            // cut back to what arrived before the test for no data, so an unfilled tail never
            // counts as content.
            const size_t have = data.size();
            data.resize(have + std::min(READ_CHUNK, srcSize - have));
            const size_t n = sourceStream.read(data.data() + have, data.size() - have);
            data.resize(have + n);
            if (n == 0) break;
        }
        mSize = data.size();
        mData = new uchar[mSize ? mSize : 1];
        if (mSize) std::memcpy(mData, data.data(), mSize);
    } else if (!sourceStream.eof()) {
        // The source announces no size but is not at its end, so the length is found by reading.
        // This path goes through getAsString and therefore starts at the source's beginning.
        const String content = sourceStream.getAsString();
        mSize = content.size();
        mData = new uchar[mSize];
        std::memcpy(mData, content.data(), mSize);
    } else {
        mSize = 0;
        mData = new uchar[1];
    }
    mPos = mData;
    mEnd = mData + mSize;
}

MemoryDataStream::~MemoryDataStream() { close(); }

size_t MemoryDataStream::read(void* buf, size_t count) {
    // After close the pointers are null, the difference is 0 and the read returns 0 before memcpy
    // is reached.
    const size_t cnt = std::min(count, static_cast<size_t>(mEnd - mPos));
    if (cnt == 0) return 0;
    std::memcpy(buf, mPos, cnt);
    mPos += cnt;
    return cnt;
}

// The block never grows. Writing 10 bytes with 3 left stores 3 and returns 3, so callers must
// check the result.
size_t MemoryDataStream::write(const void* buf, size_t count) {
    if (!isWriteable()) return 0;
    const size_t cnt = std::min(count, static_cast<size_t>(mEnd - mPos));
    if (cnt == 0) return 0;
    std::memcpy(mPos, buf, cnt);
    mPos += cnt;
    return cnt;
}

size_t MemoryDataStream::readLine(char* buf, size_t maxCount, const String& delim) {
    const bool trimCR = delim.find('\n') != String::npos;
    const size_t avail = std::min(maxCount, static_cast<size_t>(mEnd - mPos));
    const size_t pos = StreamHelpers::findDelimiter(reinterpret_cast<const char*>(mPos), avail, delim);
    std::memcpy(buf, mPos, pos);
    mPos += pos;
    size_t count = pos;
    // For "ab" followed by carriage return and newline, with newline as the delimiter and enough
    // room, pos is 3, the position moves on by 4 and the returned count is 2.
    if (pos < avail) {
        ++mPos; // the delimiter
        if (trimCR && count > 0 && buf[count - 1] == '\r') --count;
    }
    buf[count] = '\0';
    return count;
}

String MemoryDataStream::getLine(bool trimAfter) {
    const size_t avail = static_cast<size_t>(mEnd - mPos);
    // With nothing left, which includes a closed stream, the search is skipped and the line comes
    // out empty.
    const uchar* nl = avail ? static_cast<const uchar*>(std::memchr(mPos, '\n', avail)) : nullptr;
    String retString;
    if (nl) {
        retString.assign(reinterpret_cast<const char*>(mPos), static_cast<size_t>(nl - mPos));
        mPos = const_cast<uchar*>(nl) + 1;
    } else {
        retString.assign(reinterpret_cast<const char*>(mPos), avail);
        mPos = mEnd;
    }
    StreamHelpers::finishLine(retString, trimAfter);
    return retString;
}

size_t MemoryDataStream::skipLine(const String& delim) {
    const size_t avail = static_cast<size_t>(mEnd - mPos);
    size_t pos = StreamHelpers::findDelimiter(reinterpret_cast<const char*>(mPos), avail, delim);
    // Steps over the delimiter and counts it, as the base version does.
    if (pos < avail) ++pos;
    mPos += pos;
    return pos;
}

void MemoryDataStream::skip(long count) {
    const size_t here = static_cast<size_t>(mPos - mData);
    if (count < 0) {
        // Adding 1 before negating avoids overflow for the lowest long value, which has no
        // positive counterpart. For -5 this gives 4 + 1 = 5.
        const size_t back = static_cast<size_t>(-(count + 1)) + 1;
        // Moves past either end stop at that end.
        mPos = back >= here ? mData : mPos - back;
    } else {
        const size_t left = static_cast<size_t>(mEnd - mPos);
        mPos += std::min(static_cast<size_t>(count), left);
    }
}

void MemoryDataStream::seek(size_t pos) { mPos = mData + std::min(pos, mSize); }

size_t MemoryDataStream::tell() const { return static_cast<size_t>(mPos - mData); }

bool MemoryDataStream::eof() const { return mPos >= mEnd; }

void MemoryDataStream::close() {
    // A block without freeOnClose stays with the caller. Clearing the pointers lets the destructor
    // call close again after an explicit close without freeing twice.
    if (mFreeOnClose && mData) delete[] mData;
    mData = mPos = mEnd = nullptr;
}

} // namespace Zorv
