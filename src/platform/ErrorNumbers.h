#pragma once

#include "platform/RuntimeError.h"

#include <QString>

#include <cstdint>

namespace fp::err {

// The classic run-time error numbers the program reports.
enum Number : std::int32_t {
    InvalidProcedureCall = 5,
    Overflow = 6,
    OutOfMemory = 7,
    SubscriptOutOfRange = 9,
    TypeMismatch = 13,
    BadFileName = 52,
    FileNotFound = 53,
    BadFileMode = 54,
    FileAlreadyOpen = 55,
    DeviceIOError = 57,
    FileAlreadyExists = 58,
    DiskFull = 61,
    InputPastEndOfFile = 62,
    TooManyFiles = 67,
    DeviceUnavailable = 68,
    PermissionDenied = 70,
    DiskNotReady = 71,
    PathFileAccessError = 75,
    PathNotFound = 76,
    InvalidFileFormat = 321,
    InvalidPicture = 481,
    InvalidObjectType = static_cast<std::int32_t>(0x800403E8),
};

// The standard description of a run-time error number ("File not found").
QString description(std::int32_t number);

// Maps a system errno onto the run-time error that reports it.
std::int32_t numberForErrno(int errnoValue);

// Builds the failure for a number with its standard description.
RuntimeError error(std::int32_t number);

// Builds the failure for an errno, naming the path it concerns.
RuntimeError fromErrno(int errnoValue, const QString& path = {});

// The run-time error that the exception being handled stands for; call it in a catch block.
// Out of memory is error 7, any other foreign exception error 5 with its own message.
RuntimeError currentFailure();

} // namespace fp::err
