#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace fp::platform {

// Limits of a hive, after the registry's own: keys nested deeper below their root, longer
// names, longer key paths and larger files are not read, and the hive counts as damaged.
inline constexpr qsizetype kMaxKeyDepth = 512;
inline constexpr qsizetype kMaxKeyNameLength = 255;
inline constexpr qsizetype kMaxKeyPathLength = 16383;
inline constexpr qsizetype kMaxValueNameLength = 16383;
inline constexpr qsizetype kMaxHiveBytes = 32 * 1024 * 1024;

// One registry value: its type code and its bytes as the registry holds them.
struct HiveValue {
    QString name;
    std::uint32_t type = 0;
    QByteArray data;
};

// A key of a hive: sub-keys ordered by name without regard to case, values in the order they
// were made, both found through an index of their case-folded names. Names compare without
// regard to case and keep the case they were first given. A tree of any depth is destroyed
// without recursion.
//
// Adding and removing cost the same whatever the order of the names: a sub-key is added at
// the end and a removal leaves a gap, and the lists are put in order again (once) when they
// are next looked at. So reading a hive is linear in its keys and values.
class HiveKey {
public:
    explicit HiveKey(QString name = {});
    ~HiveKey();
    HiveKey(const HiveKey&) = delete;
    HiveKey& operator=(const HiveKey&) = delete;

    const QString& name() const { return m_name; }

    HiveKey* subKey(const QString& name) const;
    HiveKey& ensureSubKey(const QString& name);
    bool removeSubKey(const QString& name);
    const std::vector<std::unique_ptr<HiveKey>>& subKeys() const;

    // The key at a path of names below this one; the key itself for an empty path.
    HiveKey* find(const QStringList& path);
    HiveKey& ensure(const QStringList& path);
    bool remove(const QStringList& path);

    const HiveValue* value(const QString& name) const;
    void setValue(const QString& name, std::uint32_t type, QByteArray data);
    bool removeValue(const QString& name);
    const std::vector<HiveValue>& values() const;

private:
    void tidySubKeys() const;
    void tidyValues() const;

    QString m_name;
    QString m_folded;
    size_t m_slot = 0; // where the parent keeps this key in its list
    // The lists as the accessors show them once tidied: sub-keys in name order, no gaps.
    mutable std::vector<std::unique_ptr<HiveKey>> m_subKeys; // a gap is an empty pointer
    mutable bool m_subKeysTidy = true;
    // A few sub-keys (most keys have few) are found by a scan; more through an index.
    static constexpr size_t kSubKeysFoundByScan = 16;
    bool m_subKeysIndexed = false;
    QHash<QString, HiveKey*> m_subKeyIndex; // folded name -> sub-key
    // A removed value stays in place until the next tidying; only the index forgets it.
    mutable std::vector<HiveValue> m_values;
    mutable QHash<QString, size_t> m_valueIndex; // folded name -> index into m_values
    mutable size_t m_valueGaps = 0;
};

// A hive in the ".reg" text format that the registry editor exports: a header line, then
// "[full key path]" sections holding value lines. The top key's sub-keys are the roots
// ("HKEY_LOCAL_MACHINE", ...).
//
// Reading never fails: what cannot be understood (a cut line, garbage, a value outside a
// section) is left out and marks the hive damaged, and everything else is read. Files in
// UTF-16LE with a byte-order mark are read as well as UTF-8. Writing gives UTF-8 with CR LF
// in the registry editor's layout, so every value keeps its type and bytes.
class RegHive {
public:
    static RegHive parse(const QByteArray& bytes);
    QByteArray toBytes() const;

    HiveKey& top() { return *m_top; }
    const HiveKey& top() const { return *m_top; }
    bool isDamaged() const { return m_damaged; }
    // What made the hive damaged, first thing first ("line 3: ..."); empty when it is not.
    const QString& damage() const { return m_damage; }

    // The names of a backslash-separated path; empty names are dropped.
    static QStringList splitPath(const QString& path);

private:
    std::unique_ptr<HiveKey> m_top = std::make_unique<HiveKey>();
    bool m_damaged = false;
    QString m_damage;
};

} // namespace fp::platform
