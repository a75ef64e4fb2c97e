#pragma once

#include "platform/Service.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace fp::platform {

// A key handle: one of the predefined roots, or a key opened below one.
using RegHandle = std::uint32_t;

inline constexpr RegHandle HKEY_CURRENT_USER = 0x80000001u;
inline constexpr RegHandle HKEY_LOCAL_MACHINE = 0x80000002u;

// Value type codes.
inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::uint32_t REG_MULTI_SZ = 7;
inline constexpr std::uint32_t REG_QWORD = 11;

// Access rights asked for when a key is opened or created.
inline constexpr std::uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr std::uint32_t KEY_SET_VALUE = 0x0002;
inline constexpr std::uint32_t KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr std::uint32_t KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr std::uint32_t KEY_READ = 0x20019;
inline constexpr std::uint32_t KEY_WRITE = 0x20006;
inline constexpr std::uint32_t KEY_ALL_ACCESS = 0xF003F;

// Statuses, as the Win32 registry functions return them.
inline constexpr std::int32_t ERROR_SUCCESS = 0;
inline constexpr std::int32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr std::int32_t ERROR_ACCESS_DENIED = 5;
inline constexpr std::int32_t ERROR_INVALID_HANDLE = 6;
inline constexpr std::int32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr std::int32_t ERROR_MORE_DATA = 234;
inline constexpr std::int32_t ERROR_NO_MORE_ITEMS = 259;
inline constexpr std::int32_t ERROR_CANTWRITE = 1013;
inline constexpr std::int32_t ERROR_KEY_DELETED = 1018;

// Counts and longest lengths of a key's contents. Name lengths are in bytes of the names'
// UTF-8 form (the program's ANSI text), without a terminator.
struct RegKeyInfo {
    std::uint32_t subKeys = 0;
    std::uint32_t maxSubKeyLength = 0;
    std::uint32_t values = 0;
    std::uint32_t maxValueNameLength = 0;
    std::uint32_t maxValueLength = 0;
};

// The system registry. Paths are backslash-separated and relative to `parent`, which is a
// predefined root or an open key; key and value names compare without regard to case. A
// missing key or value is a status, not a failure; a failure of the store itself (a hive
// that cannot be written) throws fp::RuntimeError.
class IRegistry {
public:
    virtual ~IRegistry() = default;

    // Opens an existing key; `key` is 0 unless the status is ERROR_SUCCESS.
    virtual std::int32_t openKey(RegHandle parent, const QString& path, std::uint32_t access,
                                 RegHandle& key) = 0;
    // Opens a key, creating it and every missing key on its path.
    virtual std::int32_t createKey(RegHandle parent, const QString& path, std::uint32_t access,
                                   RegHandle& key) = 0;
    virtual std::int32_t closeKey(RegHandle key) = 0;

    // The value's type and size in bytes. With `data`, `size` is the room given on entry;
    // the value's bytes are copied when they fit, else the status is ERROR_MORE_DATA.
    virtual std::int32_t queryValue(RegHandle key, const QString& name, std::uint32_t& type,
                                    std::uint32_t& size, QByteArray* data) = 0;
    virtual std::int32_t setValue(RegHandle key, const QString& name, std::uint32_t type,
                                  const QByteArray& data) = 0;

    // Deletes a key that has no sub-keys.
    virtual std::int32_t deleteKey(RegHandle parent, const QString& path) = 0;
    virtual std::int32_t deleteValue(RegHandle key, const QString& name) = 0;

    virtual std::int32_t queryInfo(RegHandle key, RegKeyInfo& info) = 0;
    // The name at an index, sub-keys in name order and values in the order they were made;
    // ERROR_NO_MORE_ITEMS past the end, ERROR_MORE_DATA when the name (with a terminator)
    // needs more than `room` bytes.
    virtual std::int32_t enumKey(RegHandle key, std::uint32_t index, std::uint32_t room,
                                 QString& name) = 0;
    virtual std::int32_t enumValue(RegHandle key, std::uint32_t index, std::uint32_t room,
                                   QString& name) = 0;
};

template <> IRegistry& backendInstance<IRegistry>();

inline IRegistry& registry() {
    return Service<IRegistry>::get();
}

// A REG_DWORD's four bytes, least significant first.
inline QByteArray dwordBytes(std::uint32_t number) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((number >> (8 * i)) & 0xFF);
    return bytes;
}

// A text value (REG_SZ or REG_EXPAND_SZ, up to its NUL) read through the registry interface;
// nothing when the key or value is missing, of another type, or the store fails.
std::optional<QString> readText(RegHandle root, const QString& path, const QString& name);

} // namespace fp::platform
