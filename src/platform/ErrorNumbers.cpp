/*
 * Turns run-time error numbers, system errno values and caught exceptions into RuntimeError
 * failures that carry the standard descriptions. Both tables are searched from the start and the
 * first match wins. description and numberForErrno feed error and fromErrno, and currentFailure
 * rethrows the exception being handled to sort it into a number.
 */
#include "platform/ErrorNumbers.h"

#include <cerrno>
#include <exception>
#include <new>
#include <utility>

namespace fp::err {

namespace {

struct NumberText {
    std::int32_t number;
    const char* text;
};

// A number missing from this table, such as InvalidObjectType, gets the generic
// application-defined description.
constexpr NumberText kDescriptions[] = {
    {InvalidProcedureCall, "Invalid procedure call or argument"},
    {Overflow, "Overflow"},
    {OutOfMemory, "Out of memory"},
    {SubscriptOutOfRange, "Subscript out of range"},
    {TypeMismatch, "Type mismatch"},
    {BadFileName, "Bad file name or number"},
    {FileNotFound, "File not found"},
    {BadFileMode, "Bad file mode"},
    {FileAlreadyOpen, "File already open"},
    {DeviceIOError, "Device I/O error"},
    {FileAlreadyExists, "File already exists"},
    {DiskFull, "Disk full"},
    {InputPastEndOfFile, "Input past end of file"},
    {TooManyFiles, "Too many files"},
    {DeviceUnavailable, "Device unavailable"},
    {PermissionDenied, "Permission denied"},
    {DiskNotReady, "Disk not ready"},
    {PathFileAccessError, "Path/File access error"},
    {PathNotFound, "Path not found"},
    {InvalidFileFormat, "Invalid file format"},
    {InvalidPicture, "Invalid picture"},
};

// errno values and the run-time error each one is reported as.
constexpr std::pair<int, std::int32_t> kErrnoNumbers[] = {
    {ENOENT, FileNotFound},
    {ENOTDIR, PathNotFound},
    {ELOOP, PathNotFound},
    {EACCES, PermissionDenied},
    {EPERM, PermissionDenied},
    {EROFS, PermissionDenied},
    {ETXTBSY, PermissionDenied},
    {ENOSPC, DiskFull},
    {EDQUOT, DiskFull},
    {EFBIG, DiskFull},
    {EIO, DeviceIOError},
    {EISDIR, PathFileAccessError},
    {EBUSY, PathFileAccessError},
    {EEXIST, FileAlreadyExists},
    {ENAMETOOLONG, BadFileName},
    {EINVAL, BadFileName},
    {EMFILE, TooManyFiles},
    {ENFILE, TooManyFiles},
    {ENOMEM, OutOfMemory},
    {ENODEV, DeviceUnavailable},
    {ENXIO, DeviceUnavailable},
    {EXDEV, PathFileAccessError},
    {ENOTEMPTY, PathFileAccessError},
};

} // namespace

QString description(std::int32_t number) {
    for (const auto& entry : kDescriptions)
        if (entry.number == number)
            return QString::fromLatin1(entry.text);
    return QStringLiteral("Application-defined or object-defined error");
}

std::int32_t numberForErrno(int errnoValue) {
    for (const auto& [code, number] : kErrnoNumbers)
        if (code == errnoValue)
            return number;
    // Any errno that is not in the table is reported as a device I/O error (57).
    return DeviceIOError;
}

RuntimeError error(std::int32_t number) {
    return RuntimeError(number, description(number));
}

RuntimeError fromErrno(int errnoValue, const QString& path) {
    const std::int32_t number = numberForErrno(errnoValue);
    QString text = description(number);
    // For example, ENOENT with "/tmp/x" gives "File not found: /tmp/x", while an empty path leaves
    // the bare description.
    if (!path.isEmpty())
        text += QStringLiteral(": ") + path;
    return RuntimeError(number, text);
}

RuntimeError currentFailure() {
    try {
        // A bare rethrow works only inside a catch handler: with no exception being handled, it
        // calls std::terminate.
        throw;
    } catch (const RuntimeError& failure) {
        // A RuntimeError comes back with its message, but it is copied as the base type, so a
        // subclass's extra type is lost.
        return failure;
    } catch (const std::bad_alloc&) {
        return error(OutOfMemory);
    } catch (const std::exception& failure) {
        // The order matters: bad_alloc derives from std::exception, so it must be caught first to
        // map to 7 rather than 5.
        return RuntimeError(InvalidProcedureCall, QString::fromLocal8Bit(failure.what()));
    } catch (...) {
        return error(InvalidProcedureCall);
    }
}

} // namespace fp::err
