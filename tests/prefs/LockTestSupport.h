#pragma once

#include "support/AppFixture.h"
#include "support/ModalDriver.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>

class QWidget;

// What the user saw of a library change under way, noted at every turn of the event loop while it lasts.
struct RewriteWatch {
    RewriteWatch();
    QTimer timer;
    int turns = 0;
    QString label;
    bool modal = false;
    bool busyBar = false;
    bool busyCursor = false;
    std::function<void()> onTurn;
};

// Steps for ModalDriver.
ModalDriver::Step typePassword(const QString& entry);
// Checks that the prompt still holds the previous entry, then types a new one.
ModalDriver::Step retypePassword(const QString& previous, const QString& entry);
// A save dialog: picks the file, and answers Yes when asked to replace it.
ModalDriver::Step saveAs(const QString& path, QString* proposedName = nullptr);
ModalDriver::Step answerYes();

// The first bytes of a file.
QByteArray fileHeader(const QString& path);
bool hasPlainHeader(const QString& path);
// Every row of every table of the file, opened with the key (plain when empty); empty when it does not open.
QStringList libraryContents(const QString& path, const QString& key);
// The files under the folder (recursively) whose bytes contain the text.
QStringList filesContaining(const QString& folder, const QByteArray& text);

// Text that only the library's rows hold; it must never be readable in an encrypted file.
inline const QString snippetMarker = QStringLiteral("plaintext-marker-5e1d");

// Fills the open library with rows of every kind (snippets with tags, preferences, a saved search, a
// Shell Run, a text expansion), the marker in each snippet.
void fillLibrary(SnippetsDatabase& library, int snippets = 12);

// Writes a library where the program keeps it, encrypted with the key, before the program starts; more rows may
// be added to what fillLibrary puts there.
void putEncryptedLibrary(const QString& key, const std::function<void(SnippetsDatabase&)>& addRows = {});

// The program with a library, started as at start-up, driven through its windows.
class LockFixture : public AppFixture {
protected:
    void TearDown() override;
    // A plain library with rows where the program keeps it.
    void putPlainLibrary();
    // True once the window is deleted, its deferred delete run.
    template <class Window> static bool waitUntilGone(const QPointer<Window>& window) {
        return QTest::qWaitFor(
            [&window] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return window.isNull();
            },
            20000);
    }
    ModalDriver driver;
};
