/**
 * @file ZorvException.h
 * @brief The library's exception family and the macros that throw it.
 */
#ifndef ZORV_EXCEPTION_H
#define ZORV_EXCEPTION_H

#include "ZorvPrerequisites.h"

#include <exception>

namespace Zorv {

/**
 * @brief Base of every error the library throws.
 *
 * Carries a numeric code, a description, the throwing operation ("Class::operation"),
 * the source file and line. The six-argument constructor, used by every throw in the
 * library, writes the full description to the default log (critical, not echoed to
 * standard error).
 */
class ZORV_EXPORT Exception : public std::exception {
public:
    /// The error codes; each is thrown as the subclass named beside it.
    enum ExceptionCodes {
        ERR_CANNOT_WRITE_FILE = 0,  ///< IOException
        ERR_INVALID_STATE = 1,      ///< InvalidStateException
        ERR_INVALID_PARAMETERS = 2, ///< InvalidParametersException
        ERR_RENDERING_API = 3,      ///< RenderingAPIException
        ERR_DUPLICATE_ITEM = 4,     ///< ItemIdentityException
        ERR_ITEM_NOT_FOUND = 5,     ///< ItemIdentityException
        ERR_FILE_NOT_FOUND = 6,     ///< FileNotFoundException
        ERR_INTERNAL = 7,           ///< InternalErrorException
        ERR_ASSERTION_FAILED = 8,   ///< RuntimeAssertionException
        ERR_NOT_IMPLEMENTED = 9     ///< UnimplementedException
    };

    /// Builds an exception without type name, file or line; nothing is logged.
    Exception(int number, const String& description, const String& source);
    /// Builds an exception and writes its full description to the default log.
    Exception(int number, const String& description, const String& source, const char* typeName,
              const char* file, long line);
    Exception(const Exception& rhs);
    Exception& operator=(const Exception& rhs);
    ~Exception() noexcept override;

    /// The full description as a C string.
    const char* what() const noexcept override;
    /// "ZORV EXCEPTION(code:Type): description in source[ at file (line n)]".
    virtual const String& getFullDescription() const;
    virtual int getNumber() const noexcept;
    virtual const String& getSource() const;
    virtual const String& getFile() const;
    virtual long getLine() const;
    virtual const String& getDescription() const;

protected:
    long line;
    int number;
    String typeName;
    String description;
    String source;
    String file;
    mutable String fullDesc;
};

#define ZORV_DECLARE_EXCEPTION(Name)                                                                  \
    class ZORV_EXPORT Name : public Exception {                                                        \
    public:                                                                                            \
        Name(int inNumber, const String& inDescription, const String& inSource, const char* inFile,   \
             long inLine)                                                                              \
            : Exception(inNumber, inDescription, inSource, #Name, inFile, inLine) {}                  \
    };

ZORV_DECLARE_EXCEPTION(IOException)
ZORV_DECLARE_EXCEPTION(InvalidStateException)
ZORV_DECLARE_EXCEPTION(InvalidParametersException)
ZORV_DECLARE_EXCEPTION(RenderingAPIException)
ZORV_DECLARE_EXCEPTION(ItemIdentityException)
ZORV_DECLARE_EXCEPTION(FileNotFoundException)
ZORV_DECLARE_EXCEPTION(InternalErrorException)
ZORV_DECLARE_EXCEPTION(RuntimeAssertionException)
ZORV_DECLARE_EXCEPTION(UnimplementedException)

#undef ZORV_DECLARE_EXCEPTION

/**
 * @brief Throws the subclass that belongs to `code`.
 *
 * An unknown code is thrown as a plain `Exception` built with the logging constructor.
 */
[[noreturn]] ZORV_EXPORT void throwException(int code, const String& description, const String& source,
                                             const char* file, long line);

} // namespace Zorv

/// Throws the exception subclass for `code` with this file and line.
#define ZORV_EXCEPT(code, desc, src) ::Zorv::throwException(code, desc, src, __FILE__, __LINE__)

#endif
