/*
 * Adapts C++ file streams and C FILE handles to the data stream interface. In the C++ variant
 * mInStream serves reading and positioning, while mFStreamRO or mFStream points to the same object
 * under its own type for writing, closing and deleting. Its line methods work on the stream or its
 * buffer directly and tell the outcome from the stream flags, which skip, seek and tell clear
 * first. The FILE variant maps its calls to the C library. Both close the file when destroyed.
 */
#include "ZorvDataStream.h"

#include <fstream>
#include <istream>
#include <limits>

#include "ZorvException.h"
#include "resources/ZorvResourcesLog.h"
#include "resources/ZorvStreamHelpers.h"

namespace Zorv {

// s must not be null, since measuring uses it at once. freeOnClose decides whether the stream
// object is deleted; the file is closed either way.
FileStreamDataStream::FileStreamDataStream(std::ifstream* s, bool freeOnClose)
    : DataStream(READ), mInStream(s), mFStreamRO(s), mFreeOnClose(freeOnClose) {
    determineSize();
}

FileStreamDataStream::FileStreamDataStream(std::fstream* s, bool freeOnClose)
    : DataStream(READ | WRITE), mInStream(s), mFStream(s), mFreeOnClose(freeOnClose) {
    determineSize();
}

FileStreamDataStream::FileStreamDataStream(const String& name, std::ifstream* s, bool freeOnClose)
    : DataStream(name, READ), mInStream(s), mFStreamRO(s), mFreeOnClose(freeOnClose) {
    determineSize();
}

FileStreamDataStream::FileStreamDataStream(const String& name, std::fstream* s, bool freeOnClose)
    : DataStream(name, READ | WRITE), mInStream(s), mFStream(s), mFreeOnClose(freeOnClose) {
    determineSize();
}

// Takes the given size as it is and leaves the stream where it stands, whereas the constructors
// that measure the file move it to the start.
FileStreamDataStream::FileStreamDataStream(const String& name, std::ifstream* s, size_t size, bool freeOnClose)
    : DataStream(name, READ), mInStream(s), mFStreamRO(s), mFreeOnClose(freeOnClose) {
    mSize = size;
}

FileStreamDataStream::FileStreamDataStream(const String& name, std::fstream* s, size_t size, bool freeOnClose)
    : DataStream(name, READ | WRITE), mInStream(s), mFStream(s), mFreeOnClose(freeOnClose) {
    mSize = size;
}

// tellg() gives -1 on failure, which becomes a size of 0.
void FileStreamDataStream::determineSize() {
    mInStream->seekg(0, std::ios_base::end);
    const std::streamoff end = mInStream->tellg();
    mSize = end > 0 ? static_cast<size_t>(end) : 0;
    mInStream->seekg(0, std::ios_base::beg);
    mInStream->clear();
}

FileStreamDataStream::~FileStreamDataStream() { close(); }

// A short read is not an error: gcount() tells how many bytes arrived. Taking exactly the last
// bytes does not raise the end flag yet; the next read returns 0 and raises it.
size_t FileStreamDataStream::read(void* buf, size_t count) {
    mInStream->read(static_cast<char*>(buf), static_cast<std::streamsize>(count));
    return static_cast<size_t>(mInStream->gcount());
}

size_t FileStreamDataStream::write(const void* buf, size_t count) {
    if (!isWriteable() || !mFStream) return 0;
    mFStream->write(static_cast<const char*>(buf), static_cast<std::streamsize>(count));
    return count;
}

// buf needs maxCount + 1 characters. Only the first character of delim ends a line here, while
// skipLine stops at any of them.
size_t FileStreamDataStream::readLine(char* buf, size_t maxCount, const String& delim) {
    if (delim.empty())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "No delimiter provided", "FileStreamDataStream::readLine");
    if (delim.size() > 1)
        resourcesLog("WARNING: FileStreamDataStream::readLine - using only first delimeter");
    if (maxCount == 0) {
        buf[0] = '\0';
        return 0;
    }
    const bool trimCR = delim[0] == '\n';
    // getline() counts the terminator in its limit, hence the + 1.
    mInStream->getline(buf, static_cast<std::streamsize>(maxCount + 1), delim[0]);
    // gcount() includes an extracted delimiter. For abc\r\n it is 5; leaving out the newline gives
    // 4, and dropping the '\r' gives 3.
    size_t ret = static_cast<size_t>(mInStream->gcount());
    if (mInStream->eof()) {
        // The file ended before a delimiter: everything taken is text.
    } else if (mInStream->fail()) {
        // The line filled the buffer; the rest comes with the next call.
        if (ret != maxCount)
            ZORV_EXCEPT(Exception::ERR_INTERNAL, "Streaming error occurred", "FileStreamDataStream::readLine");
        // getline() sets failbit when the buffer fills up; left set, it would keep the next call
        // from reading.
        mInStream->clear();
    } else if (ret > 0) {
        --ret; // the delimiter was extracted but is not stored
    }
    if (trimCR && ret > 0 && buf[ret - 1] == '\r') {
        --ret;
        buf[ret] = '\0';
    }
    return ret;
}

String FileStreamDataStream::getLine(bool trimAfter) {
    // The generic reader reads ahead and seeks back, which makes a file stream drop its buffer on
    // every line; the stream's own line extraction gives the same result in one pass. Short lines
    // are gathered on the stack so that the result is allocated once, at its size.
    char tmp[STREAM_TEMP_SIZE];
    String line;
    for (;;) {
        // Stores at most sizeof(tmp) - 1 characters, since the terminator needs one place.
        mInStream->getline(tmp, static_cast<std::streamsize>(sizeof(tmp)), '\n');
        const std::streamsize got = mInStream->gcount();
        // Reaching the end without any text sets failbit too, so failbit alone does not mean a
        // full block and eof() is asked first.
        if (mInStream->eof() || !mInStream->fail()) {
            // The end of the line (or of the file); a counted newline is not text.
            const size_t textLen = static_cast<size_t>(got) - (mInStream->eof() || got == 0 ? 0 : 1);
            if (line.empty()) line.assign(tmp, textLen);
            else line.append(tmp, textLen);
            break;
        }
        if (got == 0) break; // a failed stream delivers nothing more
        // The block filled up before the newline: keep it and read on.
        line.append(tmp, static_cast<size_t>(got));
        // A full block has set failbit, and the next getline() would extract nothing while it
        // stays set.
        mInStream->clear();
    }
    noteEnd();
    StreamHelpers::finishLine(line, trimAfter);
    return line;
}

void FileStreamDataStream::noteEnd() {
    // Report the end as soon as the last byte is consumed, as the other streams do; asking the
    // buffer directly avoids building another stream sentry per line.
    typedef std::char_traits<char> Traits;
    // sgetc() looks at the next byte without taking it. After the last line eof() is therefore
    // true at once, and a loop that tests it gets no extra empty line.
    if (mInStream->good() && Traits::eq_int_type(mInStream->rdbuf()->sgetc(), Traits::eof()))
        mInStream->setstate(std::ios_base::eofbit);
}

// Takes bytes straight from the buffer and includes the delimiter in the count. A stream that has
// already ended or failed gives 0.
size_t FileStreamDataStream::skipLine(const String& delim) {
    std::streambuf* sb = mInStream->rdbuf();
    if (!mInStream->good() || !sb) return 0;
    size_t total = 0;
    typedef std::char_traits<char> Traits;
    for (;;) {
        const Traits::int_type c = sb->sbumpc();
        if (Traits::eq_int_type(c, Traits::eof())) {
            // sbumpc() works below the stream and leaves its flags alone, so the end has to be
            // recorded by hand.
            mInStream->setstate(std::ios_base::eofbit);
            break;
        }
        ++total;
        if (delim.find(Traits::to_char_type(c)) != String::npos) break;
    }
    noteEnd();
    return total;
}

// A read that runs into the end sets failbit, and seekg() does nothing on a failed stream, so the
// flags are cleared first.
void FileStreamDataStream::skip(long count) {
    mInStream->clear();
    mInStream->seekg(static_cast<std::streamoff>(count), std::ios_base::cur);
}

void FileStreamDataStream::seek(size_t pos) {
    mInStream->clear();
    mInStream->seekg(static_cast<std::streamoff>(pos), std::ios_base::beg);
}

// tellg() reports -1 on a failed stream, hence the clear(). A position that still cannot be had
// comes back as 0.
size_t FileStreamDataStream::tell() const {
    mInStream->clear();
    const std::streamoff pos = mInStream->tellg();
    return pos > 0 ? static_cast<size_t>(pos) : 0;
}

bool FileStreamDataStream::eof() const { return mInStream->eof(); }

// Deleting the typed pointer that is null has no effect. With mInStream nulled, a second call,
// such as the one from the destructor, returns at once.
void FileStreamDataStream::close() {
    if (!mInStream) return;
    if (mFStreamRO) mFStreamRO->close();
    if (mFStream) {
        mFStream->flush();
        mFStream->close();
    }
    if (mFreeOnClose) {
        delete mFStreamRO;
        delete mFStream;
    }
    mInStream = nullptr;
    mFStreamRO = nullptr;
    mFStream = nullptr;
}

// ---------------------------------------------------------------------------------------------

FileHandleDataStream::FileHandleDataStream(FILE* handle, uint16 accessMode)
    : DataStream(accessMode), mFileHandle(handle) {
    determineSize();
}

// Takes over the handle, which close() passes to fclose(). accessMode is not checked against the
// mode the file was opened with, so the caller must make them agree.
FileHandleDataStream::FileHandleDataStream(const String& name, FILE* handle, uint16 accessMode)
    : DataStream(name, accessMode), mFileHandle(handle) {
    determineSize();
}

void FileHandleDataStream::determineSize() {
    if (!mFileHandle) return;
    // The position is remembered and restored: a handle that stood at 50 stands there again after
    // measuring.
    const long here = std::ftell(mFileHandle);
    std::fseek(mFileHandle, 0, SEEK_END);
    const long end = std::ftell(mFileHandle);
    mSize = end > 0 ? static_cast<size_t>(end) : 0;
    std::fseek(mFileHandle, here > 0 ? here : 0, SEEK_SET);
}

FileHandleDataStream::~FileHandleDataStream() { close(); }

// An item size of 1 makes the result a byte count.
size_t FileHandleDataStream::read(void* buf, size_t count) { return std::fread(buf, 1, count, mFileHandle); }

// On a handle opened for both directions, C requires a flush or a reposition between a write and
// the next read; seek() and skip() provide one.
size_t FileHandleDataStream::write(const void* buf, size_t count) {
    if (!isWriteable()) return 0;
    return std::fwrite(buf, 1, count, mFileHandle);
}

// A successful fseek() also clears the end-of-file mark that eof() reports.
void FileHandleDataStream::skip(long count) { std::fseek(mFileHandle, count, SEEK_CUR); }

void FileHandleDataStream::seek(size_t pos) { std::fseek(mFileHandle, static_cast<long>(pos), SEEK_SET); }

size_t FileHandleDataStream::tell() const {
    const long pos = std::ftell(mFileHandle);
    return pos > 0 ? static_cast<size_t>(pos) : 0;
}

// Turns true only after a read has tried to go past the last byte, so a loop that tests it must
// expect a read that returns 0.
bool FileHandleDataStream::eof() const { return std::feof(mFileHandle) != 0; }

// Nulling the handle keeps the destructor from closing it again after an explicit close().
void FileHandleDataStream::close() {
    if (mFileHandle) {
        std::fclose(mFileHandle);
        mFileHandle = nullptr;
    }
}

} // namespace Zorv
