#pragma once

#include "platform/Registry.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>

// Reading and writing registry values for the rest of the program. Roots are
// platform::HKEY_LOCAL_MACHINE or platform::HKEY_CURRENT_USER, key paths are relative to the
// root and separated by backslashes ("Software\\Ombrel\\Fleetpath").
//
// A missing key or value is no error. A failure of the registry itself is shown in a message
// box titled with the operation's name ("Error: <number>. <description>") and the operation
// returns: a read gives nothing, a write or delete a nonzero status.
namespace fp::ModRegistry {

using platform::RegHandle;

// A value: nothing (an invalid QVariant), text (QString, for REG_SZ), an integer (qint32, for
// REG_DWORD) or bytes (QByteArray, for REG_BINARY). Other types read as nothing.
QVariant RegistryGetKeyValue(RegHandle root, const QString& keyPath, const QString& valueName);

// Writes a value, creating the key path as needed; 0 or a Win32 error status. The value is
// taken as `valueType` asks: REG_SZ as text, REG_DWORD as a 32-bit integer, REG_BINARY as
// bytes (text gives its UTF-16LE code units, no terminator).
std::int32_t RegistrySetKeyValue(RegHandle root, const QString& keyPath, const QString& valueName,
                                 const QVariant& value, std::int32_t valueType);

void RegistryCreateNewKey(RegHandle root, const QString& keyPath);
// Deletes a key without sub-keys.
std::int32_t RegistryDeleteKey(RegHandle root, const QString& keyPath);
std::int32_t RegistryDeleteValue(RegHandle root, const QString& keyPath, const QString& valueName);

// The names of a key's sub-keys (in name order) or values, and their number.
void RegistryEnumerateSubKeys(RegHandle root, const QString& keyPath, QStringList& names,
                              std::int32_t& count);
void RegistryEnumerateValues(RegHandle root, const QString& keyPath, QStringList& names,
                             std::int32_t& count);

// A value as text: nothing gives "", bytes give the text whose UTF-16LE code units they are,
// an integer its decimal form.
QString registryValueToText(const QVariant& value);

} // namespace fp::ModRegistry
