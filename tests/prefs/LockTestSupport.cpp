/*
 * Supplies the shared pieces for tests of a password-locked SQLite library. The functions
 * returning ModalDriver::Step don't touch a dialog themselves; they hand back a closure that acts
 * on the modal window it is given. The put functions create a filled library at the App's library
 * path, plain or encrypted, while the header, contents and byte-search helpers examine files on
 * disk independently of SnippetsDatabase. RewriteWatch samples the progress window from the event
 * loop while a rewrite runs.
 */
#include "LockTestSupport.h"

#include "platform/RecordSet.h"
#include "platform/SQLiteDatabase.h"
#include "prefs/LibraryRewriteProgress.h"
#include "prefs/wPasswordEntry.h"
#include "store/Dictionary.h"
#include "store/SnippetsDatabase.h"

#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

// The entry is captured by value because the step runs after this call has returned. A failed
// ASSERT leaves only the closure, not the test that built it.
ModalDriver::Step typePassword(const QString& entry) {
    return [entry](QWidget* window) {
        auto* prompt = qobject_cast<wPasswordEntry*>(window);
        ASSERT_NE(prompt, nullptr) << window->objectName().toStdString();
        EXPECT_EQ(prompt->windowTitle(), QStringLiteral("Verbatix Lock"));
        EXPECT_EQ(prompt->tPassword->echoMode(), QLineEdit::Password);
        // Key clicks add to whatever the field holds, and a repeated prompt may still hold the
        // previous entry.
        prompt->tPassword->clear();
        QTest::keyClicks(prompt->tPassword, entry);
        QTest::keyClick(prompt->tPassword, Qt::Key_Return);
    };
}

ModalDriver::Step retypePassword(const QString& previous, const QString& entry) {
    return [previous, entry](QWidget* window) {
        auto* prompt = qobject_cast<wPasswordEntry*>(window);
        ASSERT_NE(prompt, nullptr);
        // Has to be checked before typePassword's step runs, since that step clears the field.
        EXPECT_EQ(prompt->tPassword->text(), previous) << "the prompt keeps the previous entry";
        typePassword(entry)(window);
    };
}

// proposedName may be null; otherwise it must outlive the step, because only the pointer is
// captured. It receives the bare file name the dialog offered, read before selectFile replaces it.
ModalDriver::Step saveAs(const QString& path, QString* proposedName) {
    return [path, proposedName](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        ASSERT_NE(dialog, nullptr) << window->objectName().toStdString();
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        if (proposedName && !dialog->selectedFiles().isEmpty())
            *proposedName = QFileInfo(dialog->selectedFiles().constFirst()).fileName();
        dialog->selectFile(path);
        // accept is protected in QFileDialog, so it is invoked by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    };
}

ModalDriver::Step answerYes() {
    return [](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        ASSERT_NE(box, nullptr) << window->objectName().toStdString();
        ASSERT_NE(box->button(QMessageBox::Yes), nullptr);
        box->button(QMessageBox::Yes)->click();
    };
}

QByteArray fileHeader(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(16) : QByteArray();
}

bool hasPlainHeader(const QString& path) {
    // The explicit length matters: 15 visible characters plus the closing zero byte make 16.
    // Without it QByteArray would stop at the zero and never equal the 16 bytes read. A missing or
    // shorter file compares as false.
    return fileHeader(path) == QByteArray("SQLite format 3\0", 16);
}

// Flattens a database into lines that can be compared before and after a rewrite: a "table" line
// per table, then its rows in rowid order. An empty key opens the file without one, and a failed
// connection yields an empty list.
QStringList libraryContents(const QString& path, const QString& key) {
    SQLiteDatabase db;
    db.setDatabaseFile(path);
    if (!key.isEmpty())
        db.setEncryptionKey(key);
    if (!db.connect())
        return {};
    QStringList result;
    QStringList tables;
    for (auto names = db.sqlSelect(QStringLiteral("select name from sqlite_master where type='table' order by name"));
         names && !names->eof(); names->moveNext())
        tables << names->stringValue(0);
    for (const QString& table : tables) {
        result << QStringLiteral("table ") + table;
        // Window frames are written on a timer of their own whenever a window moves; they are not what
        // encryption, decryption and backups are checked for.
        const QStringList frames{QStringLiteral("mainwindow"), QStringLiteral("findreplace"),
                                 QStringLiteral("tageditor"),  QStringLiteral("textexpander"),
                                 QStringLiteral("htmlviewer"), QStringLiteral("markdowncheatsheet")};
        const bool preferences = table.compare(QStringLiteral("Preferences"), Qt::CaseInsensitive) == 0;
        // Rowid is selected explicitly so that renumbered rows show up as a difference. A row with
        // rowid 4, text "a" and a null becomes "4|a|<null>", which keeps null distinct from an
        // empty string.
        for (auto rows = db.sqlSelect(QStringLiteral("select rowid, * from [%1] order by rowid").arg(table));
             rows && !rows->eof(); rows->moveNext()) {
            QStringList values;
            for (int i = 0; i < rows->columnCount(); ++i) {
                // Skipped only in Preferences; a column of the same name in another table is still
                // compared.
                if (preferences && frames.contains(rows->columnName(i), Qt::CaseInsensitive))
                    continue;
                values << (rows->isNull(i) ? QStringLiteral("<null>") : rows->stringValue(i));
            }
            result << values.join(QLatin1Char('|'));
        }
    }
    return result;
}

// Matches raw bytes, so text is found only where it is stored unencoded and unencrypted. Hidden
// and system files are included, and files that can't be opened are passed over.
QStringList filesContaining(const QString& folder, const QByteArray& text) {
    QStringList found;
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            found << path;
    }
    return found;
}

// Returns void because ASSERT macros need it. Tags cycle through three names, so snippets 0 and 3
// both get tag0, and every snippet also gets "shared".
void fillLibrary(SnippetsDatabase& library, int snippets) {
    for (int i = 0; i < snippets; ++i) {
        const TextPair added = library.newSnippet();
        ASSERT_TRUE(library.saveSnippetForID(added.first, QStringLiteral("Text %1 %2").arg(i).arg(snippetMarker),
                                             QStringLiteral("Title %1").arg(i), QStringLiteral("12"),
                                             {QStringLiteral("tag%1").arg(i % 3), QStringLiteral("shared")}));
    }
    ASSERT_TRUE(library.setPreferenceFor(QStringLiteral("font"), QStringLiteral("Courier")));
    const Dictionary search{{QStringLiteral("title"), QStringLiteral("Dates")},
                            {QStringLiteral("search"), QStringLiteral("\\d+")},
                            {QStringLiteral("replace"), QStringLiteral("#")},
                            {QStringLiteral("caseSensitive"), true},
                            {QStringLiteral("grep"), true}};
    ASSERT_TRUE(library.addSearch(search));
    ASSERT_TRUE(library.newShellRun(QStringLiteral("List"), QStringLiteral("ls -l")));
    const auto expansion = library.newExpansionRecord();
    ASSERT_TRUE(expansion.has_value());
    ASSERT_TRUE(library.updateExpansionRecord(QStringLiteral("Sig"), QStringLiteral("sig"), QStringLiteral("Regards"),
                                              QStringLiteral("-1"), expansion->second));
}

// addRows may be empty; when given, it runs while the library is still plain, so its rows are
// encrypted with the rest.
void putEncryptedLibrary(const QString& key, const std::function<void(SnippetsDatabase&)>& addRows) {
    SnippetsDatabase library(App::libraryFolderName(), App::libraryFileName());
    ASSERT_TRUE(library.isConnected()) << library.errorMessage().toStdString();
    fillLibrary(library);
    if (addRows)
        addRows(library);
    // As an older copy of the program left it: without indexes.
    ASSERT_TRUE(library.sqlExecute(QStringLiteral("drop index tagsforsnippet_snippetid; drop index "
                                                  "tagsforsnippet_tagid; drop index snippets_rowid; drop index "
                                                  "snippets_modificationdate")));
    ASSERT_TRUE(library.encrypt(SecretKey(key))) << library.errorMessage().toStdString();
    library.close();
}

void LockFixture::TearDown() {
    AppFixture::TearDown();
    // Objects released with deleteLater normally wait for an event loop; flushing them here keeps
    // leftover windows out of the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void LockFixture::putPlainLibrary() {
    SnippetsDatabase library(App::libraryFolderName(), App::libraryFileName());
    ASSERT_TRUE(library.isConnected()) << library.errorMessage().toStdString();
    fillLibrary(library);
    library.close();
}

RewriteWatch::RewriteWatch() {
    // A zero interval fires whenever the event loop has no other events waiting, so turns grows
    // only if the rewrite lets events through. The closure captures this, so the watch must stay
    // at one address while the timer runs.
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [this] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* sheet = qobject_cast<LibraryRewriteProgress*>(widget);
            if (!sheet || !sheet->isVisible())
                continue;
            ++turns;
            label = sheet->lMessage->text();
            modal = sheet->windowModality() == Qt::ApplicationModal;
            // With its minimum also 0, a QProgressBar whose maximum is 0 shows a busy indicator
            // instead of a percentage.
            busyBar = sheet->ProgressBar1->isVisible() && sheet->ProgressBar1->maximum() == 0;
            busyCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            // Called after the fields are updated, so the callback can read the current sample.
            if (onTurn)
                onTurn();
        }
    });
    timer.start();
}
