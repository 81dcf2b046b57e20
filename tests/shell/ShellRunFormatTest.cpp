/*
 * Checks the text form of a Shell Run: a command, ##_VALUE_## and a flag, with ##_ITEM_## between
 * entries. Nothing is escaped, so the tests cover three cases: runs that survive encode and decode
 * unchanged, texts from elsewhere that decode must still read, and commands that canStore must
 * refuse because decode would cut them in the wrong place. The two helpers assemble the text by
 * hand, so encode is not checked against itself.
 */
#include "shell/ShellRunFormat.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

// Found by GoogleTest next to the type, so it lives outside the unnamed namespace.
static void PrintTo(const ShellRunEntry& entry, std::ostream* out) {
    *out << '{' << '"' << entry.command.toStdString() << "\", " << (entry.enabled ? "on" : "off") << '}';
}

namespace {

// The flag is free text, so that malformed ones such as "10" or "x" can be built as well.
QString item(const QString& command, const char* flag) {
    return command + QStringLiteral("##_VALUE_##") + QLatin1String(flag);
}

QString joined(const QStringList& items) {
    return items.join(QStringLiteral("##_ITEM_##"));
}

} // namespace

TEST(ShellRunFormat, WrittenRunsReadBackUnchanged) {
    const struct {
        const char* name;
        QList<ShellRunEntry> entries;
        // A run without entries is the empty text, while a single empty command still has its
        // separator and flag. That keeps "no entries" apart from "one empty entry".
        QString encoded;
    } rows[] = {
        {"no entries", {}, QString()},
        {"enabled then disabled",
         {{QStringLiteral("ls"), true}, {QStringLiteral("{wait:500}"), false}},
         joined({item(QStringLiteral("ls"), "1"), item(QStringLiteral("{wait:500}"), "0")})},
        {"one empty command", {{QString(), true}}, QStringLiteral("##_VALUE_##1")},
        {"empty commands around one",
         {{QString(), false}, {QStringLiteral("x"), true}, {QString(), false}},
         joined({item({}, "0"), item(QStringLiteral("x"), "1"), item({}, "0")})},
        {"blanks kept", {{QStringLiteral("  pwd \t"), true}}, item(QStringLiteral("  pwd \t"), "1")},
        {"beyond ASCII",
         {{QStringLiteral("echo ü – 日本 🙂"), true}},
         item(QStringLiteral("echo ü – 日本 🙂"), "1")},
        {"line ends inside a command",
         {{QStringLiteral("echo a\necho b\r\n"), false}},
         item(QStringLiteral("echo a\necho b\r\n"), "0")},
        // Text that touches the separators without forming them.
        {"hashes next to the separators",
         {{QStringLiteral("echo ##"), true},
          {QStringLiteral("#_ITEM_## x"), false},
          {QStringLiteral("_VALUE_##"), true}},
         joined({item(QStringLiteral("echo ##"), "1"), item(QStringLiteral("#_ITEM_## x"), "0"),
                 item(QStringLiteral("_VALUE_##"), "1")})},
        {"separator names without their marks",
         {{QStringLiteral("ITEM VALUE ##_ITEM ##VALUE_##"), true}},
         item(QStringLiteral("ITEM VALUE ##_ITEM ##VALUE_##"), "1")},
    };
    // decode starts from the row's own text and not from what encode returned, so two errors that
    // cancel each other out would still show.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ShellRunFormat::encode(row.entries), row.encoded);
        EXPECT_EQ(ShellRunFormat::decode(row.encoded), row.entries);
        EXPECT_EQ(ShellRunFormat::firstUnstorableEntry(row.entries), -1);
    }
}

TEST(ShellRunFormat, ReadsTextsItDidNotWrite) {
    // An entry is enabled only when the text between its first value separator and the next one,
    // or its end, is exactly "1"; "10" and "x" leave it disabled. An item separator splits even
    // next to nothing: alone it gives two empty entries, and at the end of a text it adds one.
    const struct {
        QString encoded;
        QList<ShellRunEntry> entries;
    } rows[] = {
        // No value separator: all command, disabled (playback still sends it).
        {QStringLiteral("pwd"), {{QStringLiteral("pwd"), false}}},
        {item(QStringLiteral("a"), ""), {{QStringLiteral("a"), false}}},
        {item(QStringLiteral("a"), "10"), {{QStringLiteral("a"), false}}},
        {item(QStringLiteral("a"), "x"), {{QStringLiteral("a"), false}}},
        // The flag ends at a second value separator.
        {QStringLiteral("a##_VALUE_##1##_VALUE_##0"), {{QStringLiteral("a"), true}}},
        {QStringLiteral("a##_VALUE_##b##_VALUE_##1"), {{QStringLiteral("a"), false}}},
        {joined({QStringLiteral("a"), item(QStringLiteral("b"), "1")}),
         {{QStringLiteral("a"), false}, {QStringLiteral("b"), true}}},
        {QStringLiteral("##_ITEM_##"), {{QString(), false}, {QString(), false}}},
        {item(QStringLiteral("ls"), "1") + QStringLiteral("##_ITEM_##"),
         {{QStringLiteral("ls"), true}, {QString(), false}}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ShellRunFormat::decode(row.encoded), row.entries) << row.encoded.toStdString();
}

TEST(ShellRunFormat, RefusesCommandsThatWouldNotComeBack) {
    // Traced for "echo ##_VALUE_": with its separator and flag it becomes "echo
    // ##_VALUE_##_VALUE_##1". The first separator found begins at the command's own hashes, so it
    // reads back as "echo " with the flag "_VALUE_##1", which means disabled. "echo ##_ITEM_"
    // splits into two entries in the same way.
    const QString refused[] = {
        QStringLiteral("echo ##_ITEM_## rm -rf x"),
        QStringLiteral("echo ##_VALUE_##1"),
        QStringLiteral("##_VALUE_##"),
        // Endings that run into the value separator written after them.
        QStringLiteral("echo ##_VALUE_"),
        QStringLiteral("echo ##_VALUE_#"),
        QStringLiteral("echo ##_ITEM_"),
        QStringLiteral("echo ##_ITEM_#"),
    };
    for (const QString& command : refused) {
        SCOPED_TRACE(command.toStdString());
        EXPECT_FALSE(ShellRunFormat::canStore(command));
        const QList<ShellRunEntry> entries{
            {QStringLiteral("ls"), true}, {command, true}, {QStringLiteral("pwd"), false}};
        // The refused command stands between two good ones, so 1 shows that the index counts from
        // zero and that the search goes past the first entry.
        EXPECT_EQ(ShellRunFormat::firstUnstorableEntry(entries), 1);
        // What the refusal prevents: the run would read back as something else.
        EXPECT_NE(ShellRunFormat::decode(ShellRunFormat::encode(entries)), entries);
    }
    // Close neighbours of the refused texts. "echo ##_VALUE" is one character shorter than a
    // refused one, and "echo ##_VALUE##_VALUE_##1" holds just one full separator, the one that was
    // written.
    for (const QString& command : {QString(), QStringLiteral("echo #"), QStringLiteral("echo ##_VALUE"),
                                   QStringLiteral("echo ##_ITEM"), QStringLiteral("_ITEM_##")})
        EXPECT_TRUE(ShellRunFormat::canStore(command)) << command.toStdString();
}
