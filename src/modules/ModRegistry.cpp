/*
 * Implements the registry module on top of the platform `IRegistry`, converting between loosely
 * typed QVariant values and the byte layouts of REG_SZ, REG_DWORD and REG_BINARY. Each public
 * operation runs its body through `guarded`, so a thrown error is shown in a box and the call
 * returns its default. Keys are held in `OpenKey`, so a handle is closed on every exit path,
 * including a throw. Writes and deletes track whether the deciding registry call returned, and
 * `outcome` turns an interrupted call into a failure status.
 */
#include "modules/ModRegistry.h"

#include "modules/AdapterFailure.h"
#include "platform/ErrorNumbers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <optional>

namespace fp::ModRegistry {

namespace {

using platform::IRegistry;
using platform::registry;

constexpr std::uint32_t kReadAccess = platform::KEY_READ;
constexpr std::uint32_t kWriteAccess = platform::KEY_WRITE;
// Writing a value may first have to create the key path, so the set operation asks for sub-key
// creation and value setting on top of read access.
constexpr std::uint32_t kReadWriteAccess =
    platform::KEY_READ | platform::KEY_CREATE_SUB_KEY | platform::KEY_SET_VALUE;

// A key handle that is closed when the scope ends.
class OpenKey {
public:
    OpenKey() = default;
    // Swallowing errors here matters because the destructor can run while a failure is already
    // unwinding.
    ~OpenKey() {
        if (!m_handle)
            return;
        try {
            registry().closeKey(m_handle);
        } catch (...) {
            // Closing only forgets the handle; nothing to report.
        }
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;

    RegHandle& out() { return m_handle; }
    RegHandle get() const { return m_handle; }

private:
    RegHandle m_handle = 0;
};

// Runs an operation's body; a failure is shown in the operation's box. True when the body
// completed.
template <class Body> bool guarded(const char* operation, Body&& body) {
    return modules::runShowingFailure(QLatin1String(operation), QStringLiteral("Error: "),
                                      std::forward<Body>(body));
}

// The status a write or delete returns: the decisive call's when it was made, else the last
// failing status. A write that failed before any call answered never reports success.
std::int32_t outcome(bool decided, std::int32_t status) {
    // For example, a set whose `toInt32` throws after `createKey` succeeded still holds
    // ERROR_SUCCESS, and so returns ERROR_CANTWRITE instead.
    return decided || status != platform::ERROR_SUCCESS ? status : platform::ERROR_CANTWRITE;
}

std::int32_t fromLittleEndian(const QByteArray& bytes) {
    std::uint32_t bits = 0;
    // Only the first four bytes count, and the last of them is shifted in first. Bytes 01 02 00 00
    // give 0x0201 = 513, fewer bytes give a smaller value, and none gives 0.
    for (qsizetype i = std::min<qsizetype>(bytes.size(), 4) - 1; i >= 0; --i)
        bits = (bits << 8) | static_cast<unsigned char>(bytes[i]);
    return static_cast<std::int32_t>(bits);
}

QByteArray utf16LittleEndian(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        // Low byte first, matching `registryValueToText`, so text written as REG_BINARY reads back
        // as the same text.
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

std::int32_t checkedInt32(double number) {
    const double rounded = std::nearbyint(number); // halves go to the even neighbour
    // NaN and infinities fail the finite check; 2.5 gives 2, and 3e9 lies above the range and
    // throws Overflow.
    if (!std::isfinite(rounded) || rounded < std::numeric_limits<std::int32_t>::min() ||
        rounded > std::numeric_limits<std::int32_t>::max())
        throw err::error(err::Overflow);
    return static_cast<std::int32_t>(rounded);
}

std::int32_t checkedInt32(qlonglong number) {
    if (number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::int32_t>::max())
        throw err::error(err::Overflow);
    return static_cast<std::int32_t>(number);
}

// A loosely typed value as a 32-bit integer: text must hold a number, too large a number is
// an overflow.
std::int32_t toInt32(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return 0;
    case QMetaType::ULongLong:
        // A value above the signed 64-bit range would wrap in `toLongLong`, so it is rejected
        // before the 32-bit range check.
        if (value.toULongLong() > static_cast<qulonglong>(std::numeric_limits<qlonglong>::max()))
            throw err::error(err::Overflow);
        return checkedInt32(value.toLongLong());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return checkedInt32(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return checkedInt32(value.toDouble());
    default:
        break;
    }
    // Anything else, including a bool or a byte array, goes through its text. " 42 " gives 42, and
    // "3.7" fails as a whole number and rounds to 4, while "true" or "abc" throw TypeMismatch.
    const QString text = registryValueToText(value).trimmed();
    bool ok = false;
    const qlonglong whole = text.toLongLong(&ok);
    if (ok)
        return checkedInt32(whole);
    const double number = text.toDouble(&ok);
    if (!ok)
        throw err::error(err::TypeMismatch);
    return checkedInt32(number);
}

// The bytes a value of the given type is written as; nothing for a type the module does not
// write.
std::optional<QByteArray> dataFor(const QVariant& value, std::int32_t valueType) {
    switch (valueType) {
    case platform::REG_SZ:
        // The text in the program's ANSI code page (UTF-8) with its NUL.
        return registryValueToText(value).toUtf8() + '\0';
    case platform::REG_DWORD:
        // The cast keeps the bit pattern, so -1 is written as 0xFFFFFFFF.
        return platform::dwordBytes(static_cast<std::uint32_t>(toInt32(value)));
    case platform::REG_BINARY:
        if (value.typeId() == QMetaType::QByteArray)
            return value.toByteArray();
        return utf16LittleEndian(registryValueToText(value));
    default:
        return std::nullopt;
    }
}

// The bytes of a value of a known size; nothing when the query fails.
std::optional<QByteArray> queryData(IRegistry& reg, RegHandle key, const QString& name,
                                    std::uint32_t room) {
    std::uint32_t type = 0;
    QByteArray data;
    // `room` is the size reported by the first query, or 4 for a DWORD. Any status but success
    // yields nothing.
    if (reg.queryValue(key, name, type, room, &data) != platform::ERROR_SUCCESS)
        return std::nullopt;
    return data;
}

QVariant readValue(IRegistry& reg, RegHandle key, const QString& name, std::uint32_t type,
                   std::uint32_t size) {
    switch (type) {
    case platform::REG_SZ: {
        // An empty REG_SZ reads as an empty string rather than an invalid QVariant, so callers can
        // tell it from a missing value.
        if (size == 0)
            return QString(QLatin1String(""));
        const std::optional<QByteArray> data = queryData(reg, key, name, size);
        if (!data)
            return {};
        // The stored bytes end at their first NUL; without one, the whole buffer is decoded as
        // UTF-8.
        const qsizetype nul = data->indexOf('\0');
        return QString::fromUtf8(nul < 0 ? *data : data->left(nul));
    }
    case platform::REG_DWORD: {
        const std::optional<QByteArray> data = queryData(reg, key, name, 4);
        if (!data)
            return {};
        return QVariant::fromValue<qint32>(fromLittleEndian(*data));
    }
    case platform::REG_BINARY: {
        // Likewise, an empty binary value reads as an empty byte array, which is valid and
        // distinct from nothing.
        if (size == 0)
            return QByteArray();
        const std::optional<QByteArray> data = queryData(reg, key, name, size);
        if (!data)
            return {};
        return *data;
    }
    default:
        return {};
    }
}

void enumerateNames(const char* operation, RegHandle root, const QString& keyPath, bool values,
                    QStringList& names, std::int32_t& count) {
    // Cleared before anything can fail, so a failure leaves an empty list and a count of 0.
    names.clear();
    count = 0;
    guarded(operation, [&] {
        IRegistry& reg = registry();
        OpenKey key;
        reg.openKey(root, keyPath, kReadAccess, key.out());
        platform::RegKeyInfo info;
        reg.queryInfo(key.get(), info);
        const std::uint32_t number = values ? info.values : info.subKeys;
        // One character beyond the longest reported name leaves room for a terminating NUL, which
        // is cut off below.
        const std::uint32_t room = (values ? info.maxValueNameLength : info.maxSubKeyLength) + 1;
        QStringList found;
        // The list is sized to the reported number up front. If an enumeration call fails the loop
        // stops, the later slots stay empty strings and `count` still reports the full number.
        found.resize(number);
        for (std::uint32_t index = 0; index < number; ++index) {
            QString name;
            const std::int32_t status = values ? reg.enumValue(key.get(), index, room, name)
                                               : reg.enumKey(key.get(), index, room, name);
            if (status != platform::ERROR_SUCCESS)
                break;
            const qsizetype nul = name.indexOf(QChar(u'\0'));
            found[index] = nul < 0 ? name : name.left(nul);
        }
        names = found;
        count = static_cast<std::int32_t>(number);
    });
}

} // namespace

QVariant RegistryGetKeyValue(RegHandle root, const QString& keyPath, const QString& valueName) {
    QVariant result;
    const bool completed = guarded("RegistryGetKeyValue", [&] {
        IRegistry& reg = registry();
        OpenKey key;
        // A missing key or value returns with `result` still invalid, which is not a failure.
        if (reg.openKey(root, keyPath, kReadAccess, key.out()) != platform::ERROR_SUCCESS)
            return;
        std::uint32_t type = 0;
        std::uint32_t size = 0;
        // With no data buffer this call only fills `type` and `size`, which choose how `readValue`
        // reads and how much room it asks for.
        if (reg.queryValue(key.get(), valueName, type, size, nullptr) != platform::ERROR_SUCCESS)
            return;
        result = readValue(reg, key.get(), valueName, type, size);
    });
    // A failure shown by `guarded` discards any partial result.
    return completed ? result : QVariant();
}

std::int32_t RegistrySetKeyValue(RegHandle root, const QString& keyPath, const QString& valueName,
                                 const QVariant& value, std::int32_t valueType) {
    std::int32_t status = platform::ERROR_SUCCESS;
    bool decided = false;
    guarded("RegistrySetKeyValue", [&] {
        IRegistry& reg = registry();
        OpenKey key;
        // The create status is kept, so an unsupported type on a key that could not be made still
        // reports the create failure.
        status = reg.createKey(root, keyPath, kReadWriteAccess, key.out());
        const std::optional<QByteArray> data = dataFor(value, valueType);
        if (!data) {
            // Nothing is written for a type the module does not handle; that is no success.
            if (status == platform::ERROR_SUCCESS)
                status = platform::ERROR_INVALID_PARAMETER;
            decided = true;
            return;
        }
        // On a key that could not be opened the write fails with the handle's status.
        status = reg.setValue(key.get(), valueName, static_cast<std::uint32_t>(valueType), *data);
        decided = true;
    });
    return outcome(decided, status);
}

void RegistryCreateNewKey(RegHandle root, const QString& keyPath) {
    guarded("RegistryCreateNewKey", [&] {
        OpenKey key;
        registry().createKey(root, keyPath, kWriteAccess, key.out());
    });
}

std::int32_t RegistryDeleteKey(RegHandle root, const QString& keyPath) {
    std::int32_t status = platform::ERROR_SUCCESS;
    bool decided = false;
    guarded("RegistryDeleteKey", [&] {
        // Only a throw from `deleteKey` leaves `decided` false, and the result is then
        // ERROR_CANTWRITE.
        status = registry().deleteKey(root, keyPath);
        decided = true;
    });
    return outcome(decided, status);
}

std::int32_t RegistryDeleteValue(RegHandle root, const QString& keyPath, const QString& valueName) {
    std::int32_t status = platform::ERROR_SUCCESS;
    bool decided = false;
    guarded("RegistryDeleteValue", [&] {
        IRegistry& reg = registry();
        OpenKey key;
        // An open failure, such as a missing key, is returned as it is, and nothing is deleted.
        status = reg.openKey(root, keyPath, kWriteAccess, key.out());
        if (status == platform::ERROR_SUCCESS)
            status = reg.deleteValue(key.get(), valueName);
        decided = true;
    });
    return outcome(decided, status);
}

void RegistryEnumerateSubKeys(RegHandle root, const QString& keyPath, QStringList& names,
                              std::int32_t& count) {
    enumerateNames("RegistryEnumerateSubKeys", root, keyPath, false, names, count);
}

void RegistryEnumerateValues(RegHandle root, const QString& keyPath, QStringList& names,
                             std::int32_t& count) {
    enumerateNames("RegistryEnumerateValues", root, keyPath, true, names, count);
}

QString registryValueToText(const QVariant& value) {
    if (!value.isValid())
        return QString(QLatin1String(""));
    if (value.typeId() == QMetaType::QByteArray) {
        // Two bytes a character, low byte first; an odd last byte makes no character.
        const QByteArray bytes = value.toByteArray();
        QString text;
        text.reserve(bytes.size() / 2);
        // For example, bytes 41 00 42 00 43 give "AB".
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            text.append(
                QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            static_cast<unsigned char>(bytes[i + 1]) << 8)));
        return text;
    }
    return value.toString();
}

} // namespace fp::ModRegistry
