/*
 * Builds, formats and throws errors. throwException turns a code into an exception class; the long
 * constructor logs the full text at once if a LogManager exists, while the short one logs nothing.
 * The text is put together on first request and kept in fullDesc, so later calls return the same
 * string.
 */
#include "ZorvException.h"

#include "ZorvLogManager.h"

namespace Zorv {

Exception::Exception(int inNumber, const String& inDescription, const String& inSource)
    : line(0), number(inNumber), description(inDescription), source(inSource) {}

Exception::Exception(int inNumber, const String& inDescription, const String& inSource, const char* inTypeName,
                     const char* inFile, long inLine)
    : line(inLine), number(inNumber), typeName(inTypeName ? inTypeName : ""), description(inDescription),
      source(inSource), file(inFile ? inFile : "") {
    if (LogManager* lm = LogManager::getSingletonPtr()) {
        // Logging must never turn one failure into another.
        try {
            lm->logMessage(getFullDescription(), MESSAGE_CRITICAL, true);
        } catch (...) {
        }
    }
}

Exception::Exception(const Exception& rhs) = default;
Exception& Exception::operator=(const Exception& rhs) = default;
Exception::~Exception() noexcept = default;

const char* Exception::what() const noexcept {
    try {
        // The pointer refers to the cached member, so it must not outlive this exception. If
        // building the text throws, the bare description is returned instead, since nothing may
        // leave a noexcept function.
        return getFullDescription().c_str();
    } catch (...) {
        return description.c_str();
    }
}

const String& Exception::getFullDescription() const {
    if (fullDesc.empty()) {
        String desc = "ZORV EXCEPTION(" + std::to_string(number) + ":" + typeName + "): " + description + " in " +
                      source;
        if (line > 0) desc += " at " + file + " (line " + std::to_string(line) + ")";
        fullDesc = desc;
    }
    return fullDesc;
}

int Exception::getNumber() const noexcept { return number; }
const String& Exception::getSource() const { return source; }
const String& Exception::getFile() const { return file; }
long Exception::getLine() const { return line; }
const String& Exception::getDescription() const { return description; }

void throwException(int code, const String& desc, const String& src, const char* file, long line) {
    switch (code) {
    case Exception::ERR_CANNOT_WRITE_FILE:
        throw IOException(code, desc, src, file, line);
    case Exception::ERR_INVALID_STATE:
        throw InvalidStateException(code, desc, src, file, line);
    case Exception::ERR_INVALID_PARAMETERS:
        throw InvalidParametersException(code, desc, src, file, line);
    case Exception::ERR_RENDERING_API:
        throw RenderingAPIException(code, desc, src, file, line);
    // Both codes share one class; getNumber still tells them apart.
    case Exception::ERR_DUPLICATE_ITEM:
    case Exception::ERR_ITEM_NOT_FOUND:
        throw ItemIdentityException(code, desc, src, file, line);
    case Exception::ERR_FILE_NOT_FOUND:
        throw FileNotFoundException(code, desc, src, file, line);
    case Exception::ERR_INTERNAL:
        throw InternalErrorException(code, desc, src, file, line);
    case Exception::ERR_ASSERTION_FAILED:
        throw RuntimeAssertionException(code, desc, src, file, line);
    case Exception::ERR_NOT_IMPLEMENTED:
        throw UnimplementedException(code, desc, src, file, line);
    default:
        // An unlisted code gets an empty type name, so nothing follows the colon after its number.
        throw Exception(code, desc, src, "", file, line);
    }
}

} // namespace Zorv
