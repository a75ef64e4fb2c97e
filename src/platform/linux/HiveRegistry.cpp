#include "platform/Registry.h"

#include "platform/ErrorNumbers.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/linux/RegHive.h"

#include <algorithm>
#include <map>
#include <optional>

namespace fp::platform {

namespace {

namespace files = platform::files;

bool isRoot(RegHandle handle) {
    return handle == HKEY_LOCAL_MACHINE || handle == HKEY_CURRENT_USER;
}

QString rootName(RegHandle root) {
    return root == HKEY_LOCAL_MACHINE ? QStringLiteral("HKEY_LOCAL_MACHINE")
                                      : QStringLiteral("HKEY_CURRENT_USER");
}

QString hiveFileName(RegHandle root) {
    return root == HKEY_LOCAL_MACHINE ? QStringLiteral("machine.reg") : QStringLiteral("user.reg");
}

// Names that a hive file can hold and give back unchanged: a line end or NUL in a name would
// break its line, and a lone surrogate has no UTF-8 form.
bool isStorableName(const QString& name) {
    return QStringView(name).isValidUtf16() &&
           std::none_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20; });
}

// A key path that a hive file can hold and read back: within the limits of depth and length.
bool isStorableKeyPath(const QString& root, const QStringList& base, const QStringList& names) {
    return base.size() + names.size() <= kMaxKeyDepth &&
           std::all_of(names.begin(), names.end(),
                       [](const QString& name) {
                           return name.size() <= kMaxKeyNameLength && isStorableName(name);
                       }) &&
           (QStringList{root} + base + names).join(QLatin1Char('\\')).size() <= kMaxKeyPathLength;
}

std::uint32_t byteLength(const QString& name) {
    return static_cast<std::uint32_t>(name.toUtf8().size());
}

// Creates a folder and every missing folder above it.
void makeFolders(const QString& folder) {
    if (folder.isEmpty() || files::folderExists(folder))
        return;
    const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
    if (slash > 0)
        makeFolders(folder.left(slash));
    files::makeFolder(folder);
}

// Keeps the bytes of a damaged hive beside it, under a name not taken yet.
void keepDamagedCopy(const QString& file, const QByteArray& bytes) {
    QString copy = file + QStringLiteral(".damaged");
    for (int n = 2; files::fileExists(copy); ++n)
        copy = file + QStringLiteral(".damaged-%1").arg(n);
    files::replaceContents(copy, bytes);
}

// The registry kept in two hive files in the registry folder: HKEY_LOCAL_MACHINE in
// machine.reg, HKEY_CURRENT_USER in user.reg. A hive is read again whenever its file has
// changed (the folder follows FLEETPATH_ROOT), and every change replaces the file at once.
class HiveRegistry final : public IRegistry {
public:
    std::int32_t openKey(RegHandle parent, const QString& path, std::uint32_t access,
                         RegHandle& key) override {
        key = 0;
        const std::optional<OpenKey> base = resolve(parent);
        if (!base)
            return ERROR_INVALID_HANDLE;
        HiveKey* baseKey = locate(*base);
        if (!baseKey)
            return ERROR_KEY_DELETED;
        const QStringList names = RegHive::splitPath(path);
        if (!baseKey->find(names))
            return ERROR_FILE_NOT_FOUND;
        key = allocate({base->root, base->path + names, access});
        return ERROR_SUCCESS;
    }

    std::int32_t createKey(RegHandle parent, const QString& path, std::uint32_t access,
                           RegHandle& key) override {
        key = 0;
        const std::optional<OpenKey> base = resolve(parent);
        if (!base)
            return ERROR_INVALID_HANDLE;
        if (!isRoot(parent) && !(base->access & KEY_CREATE_SUB_KEY))
            return ERROR_ACCESS_DENIED;
        const QStringList names = RegHive::splitPath(path);
        if (!isStorableKeyPath(rootName(base->root), base->path, names))
            return ERROR_INVALID_PARAMETER;
        HiveKey* baseKey = locate(*base);
        if (!baseKey)
            return ERROR_KEY_DELETED;
        if (!baseKey->find(names)) {
            baseKey->ensure(names);
            save(base->root);
        }
        key = allocate({base->root, base->path + names, access});
        return ERROR_SUCCESS;
    }

    std::int32_t closeKey(RegHandle key) override {
        if (isRoot(key))
            return ERROR_SUCCESS;
        return m_open.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    }

    std::int32_t queryValue(RegHandle handle, const QString& name, std::uint32_t& type,
                            std::uint32_t& size, QByteArray* data) override {
        HiveKey* key = nullptr;
        if (const std::int32_t status = access(handle, KEY_QUERY_VALUE, key))
            return status;
        const HiveValue* value = key->value(name);
        if (!value)
            return ERROR_FILE_NOT_FOUND;
        const std::uint32_t room = size;
        type = value->type;
        size = static_cast<std::uint32_t>(value->data.size());
        if (!data)
            return ERROR_SUCCESS;
        if (size > room)
            return ERROR_MORE_DATA;
        *data = value->data;
        return ERROR_SUCCESS;
    }

    std::int32_t setValue(RegHandle handle, const QString& name, std::uint32_t type,
                          const QByteArray& data) override {
        HiveKey* key = nullptr;
        RegHandle root = 0;
        if (const std::int32_t status = access(handle, KEY_SET_VALUE, key, &root))
            return status;
        if (name.size() > kMaxValueNameLength || !isStorableName(name))
            return ERROR_INVALID_PARAMETER;
        key->setValue(name, type, data);
        save(root);
        return ERROR_SUCCESS;
    }

    std::int32_t deleteKey(RegHandle parent, const QString& path) override {
        const std::optional<OpenKey> base = resolve(parent);
        if (!base)
            return ERROR_INVALID_HANDLE;
        const QStringList names = base->path + RegHive::splitPath(path);
        if (names.isEmpty())
            return ERROR_ACCESS_DENIED;
        HiveKey& root = rootKey(base->root);
        const HiveKey* target = root.find(names);
        if (!target)
            return ERROR_FILE_NOT_FOUND;
        if (!target->subKeys().empty())
            return ERROR_ACCESS_DENIED;
        root.remove(names);
        save(base->root);
        return ERROR_SUCCESS;
    }

    std::int32_t deleteValue(RegHandle handle, const QString& name) override {
        HiveKey* key = nullptr;
        RegHandle root = 0;
        if (const std::int32_t status = access(handle, KEY_SET_VALUE, key, &root))
            return status;
        if (!key->removeValue(name))
            return ERROR_FILE_NOT_FOUND;
        save(root);
        return ERROR_SUCCESS;
    }

    std::int32_t queryInfo(RegHandle handle, RegKeyInfo& info) override {
        HiveKey* key = nullptr;
        if (const std::int32_t status = access(handle, KEY_QUERY_VALUE, key))
            return status;
        info = {};
        info.subKeys = static_cast<std::uint32_t>(key->subKeys().size());
        for (const auto& subKey : key->subKeys())
            info.maxSubKeyLength = std::max(info.maxSubKeyLength, byteLength(subKey->name()));
        info.values = static_cast<std::uint32_t>(key->values().size());
        for (const HiveValue& value : key->values()) {
            info.maxValueNameLength = std::max(info.maxValueNameLength, byteLength(value.name));
            info.maxValueLength =
                std::max(info.maxValueLength, static_cast<std::uint32_t>(value.data.size()));
        }
        return ERROR_SUCCESS;
    }

    std::int32_t enumKey(RegHandle handle, std::uint32_t index, std::uint32_t room,
                         QString& name) override {
        HiveKey* key = nullptr;
        if (const std::int32_t status = access(handle, KEY_ENUMERATE_SUB_KEYS, key))
            return status;
        if (index >= key->subKeys().size())
            return ERROR_NO_MORE_ITEMS;
        return nameAt(key->subKeys()[index]->name(), room, name);
    }

    std::int32_t enumValue(RegHandle handle, std::uint32_t index, std::uint32_t room,
                           QString& name) override {
        HiveKey* key = nullptr;
        if (const std::int32_t status = access(handle, KEY_QUERY_VALUE, key))
            return status;
        if (index >= key->values().size())
            return ERROR_NO_MORE_ITEMS;
        return nameAt(key->values()[index].name, room, name);
    }

private:
    struct OpenKey {
        RegHandle root;
        QStringList path;
        std::uint32_t access;
    };

    // A hive as last read: the file it came from, its bytes, and what they hold.
    struct Slot {
        bool valid = false;
        QString file;
        bool exists = false;
        QByteArray bytes;
        RegHive hive;
    };

    std::optional<OpenKey> resolve(RegHandle handle) const {
        if (isRoot(handle))
            return OpenKey{handle, {}, KEY_ALL_ACCESS};
        const auto it = m_open.find(handle);
        if (it == m_open.end())
            return std::nullopt;
        return it->second;
    }

    RegHandle allocate(OpenKey key) {
        while (m_nextHandle == 0 || m_nextHandle >= HKEY_CURRENT_USER || m_open.count(m_nextHandle))
            m_nextHandle = m_nextHandle >= HKEY_CURRENT_USER ? 1 : m_nextHandle + 1;
        const RegHandle handle = m_nextHandle++;
        m_open.emplace(handle, std::move(key));
        return handle;
    }

    // The key behind a handle (and the root it lies under), after checking the right the
    // operation needs.
    std::int32_t access(RegHandle handle, std::uint32_t right, HiveKey*& key,
                        RegHandle* root = nullptr) {
        const std::optional<OpenKey> open = resolve(handle);
        if (!open)
            return ERROR_INVALID_HANDLE;
        if (!(open->access & right))
            return ERROR_ACCESS_DENIED;
        if (root)
            *root = open->root;
        key = locate(*open);
        return key ? ERROR_SUCCESS : ERROR_KEY_DELETED;
    }

    static std::int32_t nameAt(const QString& found, std::uint32_t room, QString& name) {
        if (byteLength(found) + 1 > room)
            return ERROR_MORE_DATA;
        name = found;
        return ERROR_SUCCESS;
    }

    HiveKey* locate(const OpenKey& key) { return rootKey(key.root).find(key.path); }

    HiveKey& rootKey(RegHandle root) { return load(root).top().ensureSubKey(rootName(root)); }

    // The hive of a root, read again when its file is not the one read last time.
    RegHive& load(RegHandle root) {
        Slot& slot = m_slots[root];
        const QString file = files::resolve(registryFolder(), hiveFileName(root));
        const bool exists = files::fileExists(file);
        QByteArray bytes = exists ? files::readAll(file) : QByteArray();
        if (!slot.valid || slot.file != file || slot.exists != exists || slot.bytes != bytes) {
            slot.hive = RegHive::parse(bytes);
            if (slot.hive.isDamaged())
                qWarning("The registry hive %s is damaged (%s): what can be read is used, and the "
                         "file is kept beside it before it is next written.",
                         qPrintable(file), qPrintable(slot.hive.damage()));
            slot.file = file;
            slot.exists = exists;
            slot.bytes = std::move(bytes);
            slot.valid = true;
        }
        return slot.hive;
    }

    // Writes the hive as it now stands. The bytes of a damaged file are kept beside it first:
    // what could not be read is not lost. A hive that the reader would refuse as too large is
    // not written at all, so the change it holds is lost with the next reading of the file.
    void save(RegHandle root) {
        Slot& slot = m_slots[root];
        // Read again on the next call, whether this write succeeds or not.
        slot.valid = false;
        const QByteArray bytes = slot.hive.toBytes();
        if (bytes.size() > kMaxHiveBytes)
            throw RuntimeError(err::Overflow,
                               QStringLiteral("The registry hive %1 would grow to %2 bytes, over "
                                              "the %3 bytes a hive may hold; nothing was changed")
                                   .arg(hiveFileName(root))
                                   .arg(bytes.size())
                                   .arg(kMaxHiveBytes));
        makeFolders(registryFolder());
        if (slot.exists && slot.hive.isDamaged())
            keepDamagedCopy(slot.file, slot.bytes);
        files::replaceContents(slot.file, bytes);
    }

    std::map<RegHandle, OpenKey> m_open;
    std::map<RegHandle, Slot> m_slots;
    RegHandle m_nextHandle = 1;
};

} // namespace

template <> IRegistry& backendInstance<IRegistry>() {
    static HiveRegistry registry;
    return registry;
}

} // namespace fp::platform
