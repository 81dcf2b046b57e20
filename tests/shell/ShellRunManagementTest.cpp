/*
 * Checks the rules around stored Shell Runs: which caption means which toolbar action, which
 * commands of a run go to the history and to the editor, and how a run is looked up and saved. The
 * first two tests work on plain values. The other two each use a TempLibrary, add runs with
 * newShellRun and then fetch the new id from the end of the list.
 */
#include "shell/ShellRunManagement.h"

#include "support/TempLibrary.h"

#include <gtest/gtest.h>

using Action = ShellRunManagement::ToolbarAction;

namespace {

// The disabled entry in the middle is what tells the two uses apart: the history skips it and the
// editor keeps it.
const QString lsPwdDate = ShellRunFormat::encode(
    {{QStringLiteral("ls"), true}, {QStringLiteral("pwd"), false}, {QStringLiteral("date"), true}});

// Relies on getAllShellRuns listing the newest run last, so it has to be called right after the
// insert whose id is wanted. An empty store gives a null string.
QString newestRunID(SnippetsDatabase& db) {
    const auto runs = db.getAllShellRuns();
    return runs.isEmpty() ? QString() : runs.last().second;
}

} // namespace

TEST(ShellRunManagement, ToolbarCaptionsIgnoreLetterCase) {
    // Captions are compared whole: " Run" with its leading blank is no action.
    const struct {
        const char* caption;
        Action action;
    } rows[] = {{"Add", Action::Add},   {"add", Action::Add}, {"DELETE", Action::Delete}, {"Run", Action::Run},
                {"eDiT", Action::Edit}, {"", Action::None},   {"Remove", Action::None},   {" Run", Action::None}};
    for (const auto& row : rows)
        EXPECT_EQ(ShellRunManagement::actionForCaption(QString::fromUtf8(row.caption)), row.action) << row.caption;
}

TEST(ShellRunManagement, HistoryListsEnabledCommandsAndTheEditorEveryEntry) {
    EXPECT_EQ(ShellRunManagement::historyCommands(lsPwdDate),
              (QStringList{QStringLiteral("ls"), QStringLiteral("date")}));
    EXPECT_TRUE(ShellRunManagement::historyCommands(QString()).isEmpty());

    // Serves only as a fallback: when the run has entries, these two lines must not appear in the
    // editor.
    const QStringList history{QStringLiteral("typed one"), QStringLiteral("typed two")};
    EXPECT_EQ(ShellRunManagement::editorEntries(lsPwdDate, history), ShellRunFormat::decode(lsPwdDate));
    // A run without entries opens the editor with the History menu's commands, each enabled.
    EXPECT_EQ(ShellRunManagement::editorEntries(QString(), history),
              (QList<ShellRunEntry>{{QStringLiteral("typed one"), true}, {QStringLiteral("typed two"), true}}));
}

TEST(ShellRunManagement, StoredRunsAreFoundByID) {
    TempLibrary lib;
    ASSERT_TRUE(lib->newShellRun(QStringLiteral("three"), lsPwdDate));
    const QString three = newestRunID(*lib);
    ASSERT_TRUE(lib->newShellRun(QStringLiteral("none"), QString()));
    const QString none = newestRunID(*lib);

    // A stored run without entries gives an empty string and a run that is not there gives
    // nullopt, so callers must test the optional and not the text.
    EXPECT_EQ(ShellRunManagement::storedRun(*lib, three), std::make_optional(lsPwdDate));
    EXPECT_EQ(ShellRunManagement::storedRun(*lib, none), std::make_optional(QString()));
    EXPECT_EQ(ShellRunManagement::storedRun(*lib, QString()), std::nullopt);
    ASSERT_TRUE(lib->deleteShellRunWithID(three));
    EXPECT_EQ(ShellRunManagement::storedRun(*lib, three), std::nullopt);
}

TEST(ShellRunManagement, AnEditIsStoredAnewWhenItsRunHasLeftTheStore) {
    TempLibrary lib;
    ASSERT_TRUE(lib->newShellRun(QStringLiteral("first"), lsPwdDate));
    const QString first = newestRunID(*lib);
    ASSERT_TRUE(lib->newShellRun(QStringLiteral("second"), QStringLiteral("pwd##_VALUE_##1")));
    const QString second = newestRunID(*lib);
    const QString edited = ShellRunFormat::encode({{QStringLiteral("whoami"), true}});

    ASSERT_TRUE(ShellRunManagement::storeEditedShellRun(*lib, first, QStringLiteral("renamed"), edited));
    // Name and commands are both replaced under the old id, and the count stays at 2, so this was
    // an update and not an insert.
    EXPECT_EQ(lib->getShellRunWithID(first), std::make_optional(TextPair{QStringLiteral("renamed"), edited}));
    EXPECT_EQ(lib->getAllShellRuns().size(), 2);

    ASSERT_TRUE(lib->deleteShellRunWithID(first));
    ASSERT_TRUE(ShellRunManagement::storeEditedShellRun(*lib, first, QStringLiteral("again"), edited));
    const QString stored = newestRunID(*lib);
    // The edit gets an id of its own: it neither revives the deleted one nor overwrites the second
    // run. One run deleted and one added bring the count back to 2.
    EXPECT_NE(stored, first);
    EXPECT_NE(stored, second);
    EXPECT_EQ(lib->getShellRunWithID(stored), std::make_optional(TextPair{QStringLiteral("again"), edited}));
    EXPECT_EQ(lib->getAllShellRuns().size(), 2);
}
