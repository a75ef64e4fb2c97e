/*
 * Reads one text value from the registry interface, taking a missing key, a value of another type
 * or a store failure as no value.
 */
#include "platform/Registry.h"

#include "platform/RuntimeError.h"

namespace fp::platform {

std::optional<QString> readText(RegHandle root, const QString& path, const QString& name) {
    IRegistry& reg = registry();
    RegHandle key = 0;
    try {
        if (reg.openKey(root, path, KEY_READ, key) != ERROR_SUCCESS)
            return std::nullopt;
        std::uint32_t type = 0;
        std::uint32_t size = 0;
        QByteArray data;
        // The first query only learns type and size; the second, with that size as its room,
        // copies the bytes.
        const bool found = reg.queryValue(key, name, type, size, nullptr) == ERROR_SUCCESS &&
                           (type == REG_SZ || type == REG_EXPAND_SZ) &&
                           reg.queryValue(key, name, type, size, &data) == ERROR_SUCCESS;
        reg.closeKey(key);
        if (!found)
            return std::nullopt;
        // The text ends at the first NUL, so a stored terminator is dropped.
        const qsizetype nul = data.indexOf('\0');
        return QString::fromUtf8(nul < 0 ? data : data.left(nul));
    } catch (const RuntimeError&) {
        // A store that cannot be read is the same as a value that is not there.
        if (key)
            reg.closeKey(key);
        return std::nullopt;
    }
}

} // namespace fp::platform
