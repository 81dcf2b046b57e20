// Where an export lands: never through a link another user planted at the chosen name, through the user's own
// links as before; and an export that cannot be made says truly why.
#include "SnippetWindowFixture.h"
#include "support/AnotherUser.h"
#include "support/SharedFolder.h"
#include "support/TempFolder.h"
#include "ui/UserMessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using ExportTarget = SnippetWindow;

const QList<Seed> snippets = {{"Alpha", "alpha secret text", "", {}}, {"Beta", "beta text", "", {}}};

QStringList namesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

void closeBox(QWidget* window) {
    auto* box = qobject_cast<QMessageBox*>(window);
    ASSERT_NE(box, nullptr) << window->objectName().toStdString();
    box->accept();
}

void pressYes(QWidget* window) {
    auto* box = qobject_cast<QMessageBox*>(window);
    ASSERT_NE(box, nullptr) << window->objectName().toStdString();
    ASSERT_NE(box->button(QMessageBox::Yes), nullptr);
    box->button(QMessageBox::Yes)->click();
}

// Environment variables set for the test's span, and put back as they were.
class EnvironmentChange {
public:
    void set(const char* name, const QByteArray& value) {
        keep(name);
        qputenv(name, value);
    }
    void unset(const char* name) {
        keep(name);
        qunsetenv(name);
    }
    ~EnvironmentChange() {
        for (const auto& [name, value] : m_kept) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

private:
    void keep(const char* name) {
        m_kept.push_back({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
    }
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_kept;
};

struct Format {
    const char* item;
    const char* extension;
    QByteArray start; // of what the export writes
    bool converted;   // needs wkhtmltopdf or pandoc
};
const Format formats[] = {
    {"ExportSelectedAs\u2026Text", "txt", "alpha secret text", false},
    {"ExportAllJSON", "json", "{\"Snippets\":", false},
    {"ExportHTML", "html", "<", false},
    {"ExportSelectedAs\u2026PDF", "pdf", "%PDF-", true},
    {"ExportSelectedAs\u2026Word", "docx", "PK\x03\x04", true},
};

bool convertersPresent() {
    return !QStandardPaths::findExecutable(QStringLiteral("wkhtmltopdf")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pandoc")).isEmpty();
}

QString refusal(const QString& link) {
    return QStringLiteral("Export Error\n\nThe export was not written: \"%1\" is a symbolic link owned by another user "
                          "(nobody); nothing is written through it.")
        .arg(link);
}

} // namespace

// In a shared sticky folder the other user plants a link at the name the user is about to choose: to a file of
// its own that does not exist yet (no "replace?" question), to one that does (the user answers Yes), or behind a
// link of the user's own. Nothing is written through it, and a window names the link and its owner.
TEST_F(ExportTarget, NothingIsWrittenThroughALinkOfAnotherUser) {
    if (!AnotherUser::available())
        GTEST_SKIP() << "planting a link of another user needs root";
    open(snippets);
    SharedFolder shared;
    ASSERT_TRUE(shared.isValid());
    const RealMessageBoxes boxes;
    using Plant = SharedFolder::Plant;
    // What the other user's folder holds: only the files it had.
    QStringList othersHold;
    const bool converters = convertersPresent();
    for (const Format& format : formats) {
        if (format.converted && !converters)
            continue;
        for (const auto& p : SharedFolder::plants) {
            SCOPED_TRACE(std::string(format.item) + ", a link " + p.name);
            const QString stem = QStringLiteral("%1-%2").arg(int(p.plant)).arg(QString::fromLatin1(format.extension));
            const QString chosen = shared.filePath(stem + QStringLiteral("-report.") + format.extension);
            const QString theirs = shared.othersFilePath(stem + QStringLiteral("-theirs.") + format.extension);
            const QString planted = SharedFolder::plantOthersLink(
                p.plant, chosen, shared.filePath(stem + QStringLiteral("-relay")), theirs);
            ASSERT_FALSE(planted.isEmpty());

            dialogs.questions.clear();
            clickRow(0);
            dialogs.file(chosen);
            if (p.plant == Plant::ToExistingFile)
                dialogs.leave(pressYes);
            dialogs.leave(closeBox);
            ASSERT_TRUE(choose(QString::fromUtf8(format.item)));

            EXPECT_EQ(dialogs.questions.value(dialogs.questions.size() - 1), refusal(planted) + QStringLiteral(" / "));
            if (p.plant == Plant::ToExistingFile)
                EXPECT_EQ(readFile(theirs), QByteArray("theirs"));
            else
                EXPECT_FALSE(QFileInfo::exists(theirs));
            EXPECT_EQ(linkTarget(planted), theirs) << "the link itself is left as it was";
            if (p.plant == Plant::ToExistingFile) {
                othersHold << QFileInfo(theirs).fileName();
                othersHold.sort();
            }
            EXPECT_EQ(namesIn(shared.othersFilePath({})), othersHold) << "no temporary file either";
            // An answer left over would meet the next row's windows.
            ASSERT_TRUE(dialogs.allAnswered());
        }
    }
    EXPECT_EQ(dialogs.unexpected, 0);
}

// The user's own link, in the same shared folder, is followed as it always was: to a new file and over an old one.
TEST_F(ExportTarget, ALinkOfTheUsersOwnIsFollowed) {
    open(snippets);
    SharedFolder shared;
    ASSERT_TRUE(shared.isValid());
    TempFolder own;
    const bool converters = convertersPresent();
    for (const Format& format : formats) {
        if (format.converted && !converters)
            continue;
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(std::string(format.item) + (existing ? ", over an existing file" : ", to a new file"));
            const QString stem = QStringLiteral("%1-%2").arg(int(existing)).arg(QString::fromLatin1(format.extension));
            const QString chosen = shared.filePath(stem + QStringLiteral("-mine.") + format.extension);
            const QString target = own.filePath(stem + QStringLiteral("-kept.") + format.extension);
            ASSERT_TRUE(SharedFolder::plantLink(chosen, target, ::geteuid()));
            if (existing)
                own.write(QFileInfo(target).fileName(), "old");

            messages.messages.clear();
            clickRow(0);
            dialogs.file(chosen);
            if (existing)
                dialogs.leave(pressYes);
            ASSERT_TRUE(choose(QString::fromUtf8(format.item)));

            EXPECT_EQ(messages.messages, QStringList());
            EXPECT_TRUE(readFile(target).startsWith(format.start)) << readFile(target).left(40).toStdString();
            EXPECT_EQ(linkTarget(chosen), target);
        }
    }
    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_EQ(dialogs.unexpected, 0);
}

// Without XDG_RUNTIME_DIR, and with cache and data folders that others of the group may write to (umask 002), the
// converters' page has no private folder to go to. The export says so, naming the folders and why, not that the
// chosen file could not be written.
TEST_F(ExportTarget, AnExportWithNoPrivateFolderForItsPageSaysWhy) {
    open(snippets);
    TempFolder home;
    const QString cache = home.filePath(QStringLiteral("cache"));
    const QString data = home.filePath(QStringLiteral("data"));
    for (const QString& folder : {cache, data}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0775), 0);
    }
    EnvironmentChange environment;
    environment.unset("XDG_RUNTIME_DIR");
    environment.set("XDG_CACHE_HOME", QFile::encodeName(cache));
    environment.set("XDG_DATA_HOME", QFile::encodeName(data));

    TempFolder chosen;
    const QString expected =
        QStringLiteral("Export Error\n\nThe export was not written: no private folder could be made for the "
                       "converter's page (XDG_RUNTIME_DIR is not set; \"%1\" can be written by other users (mode "
                       "0775); \"%2\" can be written by other users (mode 0775)).")
            .arg(cache, data);
    for (const char* item : {"ExportSelectedAs\u2026PDF", "ExportSelectedAs\u2026RTF", "ExportSelectedAs\u2026Word"}) {
        SCOPED_TRACE(item);
        messages.messages.clear();
        clickRow(0);
        dialogs.file(chosen.filePath(QStringLiteral("report")));
        ASSERT_TRUE(choose(QString::fromUtf8(item)));
        EXPECT_EQ(messages.messages, QStringList{expected});
    }
    EXPECT_EQ(namesIn(chosen.path()), QStringList());
    EXPECT_EQ(namesIn(cache), QStringList()) << "nothing is made in a folder others may write to";
    EXPECT_EQ(namesIn(data), QStringList());
}
