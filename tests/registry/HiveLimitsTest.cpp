/*
 * Tests of RegHive, the parser and writer of registry export text, at the edges of its limits: key
 * depth, name and path lengths, file size, lone UTF-16 surrogates, and trees too deep to destroy
 * recursively. It also checks that values are found regardless of case and keep their order, and
 * that parsing scattered or removed keys and values takes time proportional to their number. The
 * last test goes through the IRegistry backend in a sandbox and checks that what it writes reads
 * back whole.
 */
#include "platform/Registry.h"
#include "platform/linux/RegHive.h"
#include "support/CpuTime.h"
#include "support/SandboxRoot.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

namespace fp::platform {
namespace {

// Every hive text in these tests starts with this line; keys and values follow it.
const QByteArray kHeader("Windows Registry Editor Version 5.00\r\n\r\n");

// A hive with one key `depth` levels below HKEY_CURRENT_USER, each level named `name`.
QByteArray nested(qsizetype depth, const QByteArray& name = "a") {
    // Depth 2 with name "a" gives "[HKEY_CURRENT_USER\a\a]" and one dword value; reserving first
    // keeps 400,000 levels from reallocating repeatedly.
    QByteArray path("HKEY_CURRENT_USER");
    path.reserve(path.size() + depth * (name.size() + 1));
    for (qsizetype i = 0; i < depth; ++i)
        path += '\\' + name;
    return kHeader + '[' + path + "]\r\n\"v\"=dword:00000001\r\n";
}

// Follows only the first sub-key at each level, which is enough for the single-branch trees
// `nested` builds.
qsizetype depthOf(const RegHive& hive) {
    qsizetype depth = 0;
    for (const HiveKey* key = &hive.top(); !key->subKeys().empty(); key = key->subKeys()[0].get())
        ++depth;
    return depth;
}

// Keys nested deeper than the registry allows, names and paths too long and files too large
// are not read: the hive counts as damaged and says why, and nothing of them is kept.
TEST(HiveLimits, KeysBeyondTheLimitsAreNotReadAndTheHiveIsDamaged) {
    struct Case {
        const char* what;
        QByteArray bytes;
        bool damaged;
        const char* reason;
    };
    // Each case pairs input bytes with the expected damage flag and a fragment of the damage text;
    // an empty fragment is contained in any text, so undamaged cases pass that check trivially.
    const Case cases[] = {
        {"nested as deep as allowed", nested(kMaxKeyDepth), false, ""},
        {"one level deeper", nested(kMaxKeyDepth + 1), true, "deeper than 512 levels"},
        {"400,000 levels in 800 KB", nested(400000), true, "deeper than 512 levels"},
        {"a path too long", nested(100, QByteArray(200, 'k')), true, "longer than 16383"},
        {"a name as long as allowed", nested(1, QByteArray(kMaxKeyNameLength, 'n')), false, ""},
        {"a name too long", nested(1, QByteArray(kMaxKeyNameLength + 1, 'n')), true,
         "key name that is too long"},
        {"a value name too long",
         kHeader + "[HKEY_CURRENT_USER\\k]\r\n\"" + QByteArray(kMaxValueNameLength + 1, 'v') +
             "\"=dword:00000001\r\n",
         true, "value name that is too long"},
        {"a file too large", kHeader + QByteArray(kMaxHiveBytes, ';'), true, "larger than"},
    };
    // Each "\a" level is 2 bytes, so 400,000 levels are about 800 KB. The long path stays at depth
    // 100 but reaches 100 × 201 = 20,100 characters, and the large file exceeds kMaxHiveBytes by
    // the header's length.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RegHive hive = RegHive::parse(c.bytes);
        EXPECT_EQ(hive.isDamaged(), c.damaged);
        EXPECT_TRUE(hive.damage().contains(QLatin1String(c.reason))) << hive.damage().toStdString();
        // The bound shows that even a damaged hive keeps no key more than one level past
        // kMaxKeyDepth.
        EXPECT_LE(depthOf(hive), kMaxKeyDepth + 1);
        if (!c.damaged) {
            // An undamaged hive must round-trip: written, read again and written again, the bytes
            // are the same.
            EXPECT_EQ(RegHive::parse(hive.toBytes()).toBytes(), hive.toBytes());
            EXPECT_FALSE(RegHive::parse(hive.toBytes()).isDamaged());
        }
    }
}

// A tree built deeper than any file may hold goes away without a recursion per level.
TEST(HiveLimits, AnyDepthOfKeysIsDestroyedWithoutOverflowingTheStack) {
    // Builds 400,000 nested keys directly, past anything a file may hold; reset must free them
    // without a call per level, so reaching SUCCEED is the whole check.
    auto top = std::make_unique<HiveKey>();
    HiveKey* key = top.get();
    for (int level = 0; level < 400000; ++level)
        key = &key->ensureSubKey(QStringLiteral("a"));
    top.reset();
    SUCCEED();
}

TEST(HiveLimits, ManyValuesOfOneKeyAreFoundWithoutRegardToCaseAndKeepTheirOrder) {
    // Values "Value0" to "Value4999", each a dword holding its own number; 2500 is written
    // "000009c4".
    QByteArray bytes = kHeader + "[HKEY_CURRENT_USER\\many]\r\n";
    constexpr int kValues = 5000;
    for (int i = 0; i < kValues; ++i)
        bytes += "\"Value" + QByteArray::number(i) +
                 "\"=dword:" + QByteArray::number(i, 16).rightJustified(8, '0') + "\r\n";
    // The same names again in other cases replace the values, and a removal closes the gap.
    bytes += "\"VALUE7\"=dword:ffffffff\r\n\"value3\"=-\r\n";
    // "VALUE7" replaces Value7's data but keeps its stored spelling, and "value3"=- removes
    // Value3, leaving 4999 values.
    RegHive hive = RegHive::parse(bytes);
    ASSERT_FALSE(hive.isDamaged()) << hive.damage().toStdString();
    HiveKey* many = hive.top().find(RegHive::splitPath(QStringLiteral("HKEY_CURRENT_USER\\many")));
    ASSERT_NE(many, nullptr);
    ASSERT_EQ(many->values().size(), size_t(kValues - 1));
    // Index 3 now holds Value4, so the removal closed the gap instead of leaving a hole.
    EXPECT_EQ(many->values()[3].name, QStringLiteral("Value4"));
    EXPECT_EQ(many->value(QStringLiteral("value7"))->data, QByteArray("\xff\xff\xff\xff"));
    EXPECT_EQ(many->value(QStringLiteral("value7"))->name, QStringLiteral("Value7"));
    EXPECT_EQ(many->value(QStringLiteral("VALUE3")), nullptr);
    for (int i : {0, 4, 2500, kValues - 1}) {
        const HiveValue* value = many->value(QStringLiteral("vAlUe%1").arg(i));
        ASSERT_NE(value, nullptr) << i;
        EXPECT_EQ(value->name, QStringLiteral("Value%1").arg(i));
        // The first data byte must be the low byte: 2500 = 0x9c4 gives 0xc4.
        EXPECT_EQ(static_cast<unsigned char>(value->data[0]), i & 0xFF);
    }
    // Lookups must still find the right entries after a removal shifts every later value down.
    EXPECT_TRUE(many->removeValue(QStringLiteral("value0")));
    EXPECT_EQ(many->value(QStringLiteral("Value4"))->name, QStringLiteral("Value4"));
    EXPECT_EQ(many->values().front().name, QStringLiteral("Value1"));
}

// Keys and values in any order, and removals of them, read in time that grows with their
// number and not with its square: the registry editor sorts keys by name, but other writers
// (and hostile files) do not. The bound is generous; the figures are in bench_reg_hive.
TEST(HiveLimits, KeysAndValuesInAnyOrderReadInTimeProportionalToTheirNumber) {
    // 150,000 sub-keys each way; the reversed names are padded to six digits so that "Key000000"
    // sorts first.
    constexpr int kCount = 150000;
    QByteArray numbered = kHeader;
    QByteArray reversed = kHeader;
    for (int i = 0; i < kCount; ++i) {
        numbered += "[HKEY_CURRENT_USER\\Many\\Key" + QByteArray::number(i) + "]\r\n";
        reversed += "[HKEY_CURRENT_USER\\Many\\Key" +
                    QByteArray::number(kCount - 1 - i).rightJustified(6, '0') + "]\r\n";
    }
    // Values are added as "v0".."v149999" and every even one is removed under an upper-case "V",
    // so removal must match regardless of case.
    QByteArray removed = kHeader + "[HKEY_CURRENT_USER\\Many]\r\n";
    for (int i = 0; i < kCount; ++i)
        removed += "\"v" + QByteArray::number(i) + "\"=dword:00000001\r\n";
    for (int i = 0; i < kCount; i += 2)
        removed += "\"V" + QByteArray::number(i) + "\"=-\r\n";
    // ... and sub-keys removed again, from the front.
    for (int i = 0; i < kCount / 2; ++i)
        numbered += "[-HKEY_CURRENT_USER\\Many\\Key" + QByteArray::number(i) + "]\r\n";

    // `bytes` is a reference, valid because the three arrays above outlive the cases.
    struct Case {
        const char* what;
        const QByteArray& bytes;
        size_t keys;
        size_t values;
        const char* first; // name of the first key or value
    };
    // After removing Key0..Key74999, Key75000..Key149999 remain and sort as text: "KEY100000"
    // comes before "KEY75000", since '1' precedes '7'.
    const Case cases[] = {
        {"keys numbered, then half of them removed", numbered, kCount / 2, 0, "Key100000"},
        {"keys in reverse order", reversed, kCount, 0, "Key000000"},
        {"values, then every other one removed", removed, 0, kCount / 2, "v1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegHive hive;
        // Only the parse is timed, as CPU seconds against a 2-second limit.
        EXPECT_LT(test::cpuSecondsOf([&] { hive = RegHive::parse(c.bytes); }), 2.0);
        ASSERT_FALSE(hive.isDamaged()) << hive.damage().toStdString();
        const HiveKey* many =
            hive.top().find(RegHive::splitPath(QStringLiteral("HKEY_CURRENT_USER\\Many")));
        ASSERT_NE(many, nullptr);
        ASSERT_EQ(many->subKeys().size(), c.keys);
        ASSERT_EQ(many->values().size(), c.values);
        const QString first =
            c.keys ? many->subKeys().front()->name() : many->values().front().name;
        EXPECT_EQ(first, QLatin1String(c.first));
        // Sub-keys are in name order, values in the order they were made.
        for (size_t i = 1; i < c.keys; ++i)
            ASSERT_LT(many->subKeys()[i - 1]->name().toUpper(),
                      many->subKeys()[i]->name().toUpper());
        // Survivors are v1, v3, v5 …, so position i holds "v" followed by 2i+1.
        for (size_t i = 0; i < c.values; ++i)
            ASSERT_EQ(many->values()[i].name, QStringLiteral("v%1").arg(2 * i + 1));
    }
}

// The parser is fed UTF-16LE text with its byte order mark here, which is how lone surrogates can
// reach it.
QByteArray utf16(const QString& text) {
    QStringEncoder encoder(QStringConverter::Utf16LE);
    return QByteArray("\xFF\xFE") + QByteArray(encoder.encode(text));
}

// A name is either written back exactly as it was read or not read at all.
TEST(HiveLimits, NamesThatCannotBeWrittenBackUnchangedAreNotRead) {
    const QString header = QString::fromLatin1(kHeader);
    const QString loneHigh(QChar(0xD800));
    const QString loneLow(QChar(0xDC00));
    const QString pair = QString::fromUtf8("\xF0\x9F\x94\x91"); // one character, two units
    struct Case {
        const char* what;
        QString text;
        bool damaged;
    };
    // A lone surrogate cannot be written back unchanged, so the hive must be damaged; a proper
    // pair must survive.
    const Case cases[] = {
        {"a lone high surrogate in a key name",
         header + QStringLiteral("[HKEY_CURRENT_USER\\k") + loneHigh + QStringLiteral("]\r\n"),
         true},
        {"a lone low surrogate in a key name",
         header + QStringLiteral("[HKEY_CURRENT_USER\\") + loneLow + QStringLiteral("k]\r\n"),
         true},
        {"a lone surrogate in a value name",
         header + QStringLiteral("[HKEY_CURRENT_USER\\k]\r\n\"") + loneHigh +
             QStringLiteral("\"=dword:00000001\r\n"),
         true},
        {"a surrogate pair in a key name and a value name",
         header + QStringLiteral("[HKEY_CURRENT_USER\\k") + pair + QStringLiteral("]\r\n\"") +
             pair + QStringLiteral("\"=dword:00000001\r\n\r\n"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RegHive hive = RegHive::parse(utf16(c.text));
        EXPECT_EQ(hive.isDamaged(), c.damaged) << hive.damage().toStdString();
        const QByteArray written = hive.toBytes();
        // No '?' may appear in the output, so nothing was replaced by a substitute character.
        EXPECT_FALSE(written.contains('?')) << written.toStdString();
        if (!c.damaged) {
            // Read as UTF-8, the written hive must hold the pair twice, once in the key name and
            // once in the value name.
            EXPECT_EQ(QString::fromUtf8(written).count(pair), 2) << written.toStdString();
        }
    }
}

// Through the registry calls, what a hive could not hold or give back is refused at once.
TEST(HiveLimits, KeysAndValuesAHiveCannotHoldAreRefusedWhenMade) {
    // The sandbox gives the registry backend its own folder, whose user.reg is read at the end.
    test::SandboxRoot sandbox;
    IRegistry& reg = backendInstance<IRegistry>();
    QStringList deep;
    for (qsizetype i = 0; i < kMaxKeyDepth; ++i)
        deep.append(QStringLiteral("k"));
    struct Case {
        const char* what;
        QString path;
        QString valueName;
        std::int32_t status;
    };
    // Cases without a value name check only what createKey returns; the others create "k" or the
    // deep path and check setValue.
    const Case cases[] = {
        {"as deep as allowed", deep.join(QLatin1Char('\\')), QStringLiteral("v"), ERROR_SUCCESS},
        {"one level deeper",
         deep.join(QLatin1Char('\\')) + QStringLiteral("\\k"),
         {},
         ERROR_INVALID_PARAMETER},
        {"a key name too long",
         QString(kMaxKeyNameLength + 1, QLatin1Char('n')),
         {},
         ERROR_INVALID_PARAMETER},
        {"a lone surrogate in a key name",
         QStringLiteral("k") + QChar(0xD800),
         {},
         ERROR_INVALID_PARAMETER},
        {"a lone surrogate in a value name", QStringLiteral("k"), QString(QChar(0xDC00)),
         ERROR_INVALID_PARAMETER},
        {"a value name too long", QStringLiteral("k"),
         QString(kMaxValueNameLength + 1, QLatin1Char('v')), ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegHandle key = 0;
        const std::int32_t created = reg.createKey(HKEY_CURRENT_USER, c.path, KEY_ALL_ACCESS, key);
        if (c.valueName.isEmpty()) {
            EXPECT_EQ(created, c.status);
            continue;
        }
        ASSERT_EQ(created, ERROR_SUCCESS);
        // Four bytes of 0x01 make a valid dword, so only the name decides the status.
        EXPECT_EQ(reg.setValue(key, c.valueName, REG_DWORD, QByteArray(4, '\1')), c.status);
        reg.closeKey(key);
    }
    // What was made reads back whole.
    const QByteArray written =
        test::SandboxRoot::read(sandbox.registry() + QStringLiteral("/user.reg"));
    // Everything accepted above must parse undamaged and be written back byte for byte.
    const RegHive reread = RegHive::parse(written);
    EXPECT_FALSE(reread.isDamaged()) << reread.damage().toStdString();
    EXPECT_EQ(reread.toBytes(), written);
}

} // namespace
} // namespace fp::platform
