#pragma once

#include "app/ModalWindows.h"
#include "ui/ProgramServices.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class IdleLockTimer;
class Keychain;
class LanguageColorizer;
class QMessageBox;
class SnippetsDatabase;
class QWidget;
class wPasswordEntry;

// The root of the running program: it owns the library store, the idle-lock timer and the two
// word-colouring definitions for the whole run. Windows reach it as ProgramServices; only the program's
// start and the tests reach it through App::instance().
class App : public QObject, public ProgramServices {
    Q_OBJECT
public:
    App();
    ~App() override;

    // The one application object; null before it is made and after it is gone.
    static App* instance();

    // The library folder's name in the user's data folder, and the library file's name.
    static QString libraryFolderName();
    static QString libraryFileName();

    std::unique_ptr<IdleLockTimer> blokerTimer;
    std::unique_ptr<SnippetsDatabase> database;
    std::atomic<bool> processingText{false};
    std::unique_ptr<LanguageColorizer> RegExColorizer;
    std::unique_ptr<LanguageColorizer> VerbatixColorizer;
    // The sheet of the latest backup; keeps it alive while the backup runs.
    QPointer<QWidget> wBackUp;

    // Where the library key is kept between runs: the desktop's keychain; tests put a fake in its place.
    std::shared_ptr<Keychain> keychain;

    // Set while the idle lock closes the main window, which must not quit the program then.
    bool closingForLock = false;
    // How the program quits; tests replace it so their own event loop keeps running.
    std::function<void()> quitApplication;
    // How a backup target is chosen: the save dialog with the proposed name; empty when cancelled.
    std::function<QString(const QString& proposedName)> chooseBackupFile;

    // Start-up once the event loop runs: the open step, then the main window, then the documents
    // named on the command line.
    void start(const QStringList& documents = {});

    // The open step: library, encryption check, connection message, colouring definitions, idle timer.
    void Event_Open();
    // Quit: commit and close the library.
    void Event_Close();
    // A document handed to the program becomes a new snippet, unless the program is locked. A file read as
    // Latin-1 is added to readAsLatin1 when given, else told at once. Why it was refused, as unreadable or too
    // large, for the caller to tell the user.
    std::optional<QString> Event_OpenDocument(const QString& file, QStringList* readAsLatin1 = nullptr);
    // Files named on the command line: each document is opened; the others, and those refused as unreadable or
    // too large, are named with the reason in one message.
    void openDocuments(const QStringList& files);
    // The files of a later start of the program: the main window comes to the front and they are opened as
    // above, once the program has started and is unlocked, and no window of ours waits for an answer.
    void receiveDocuments(const QStringList& files);
    // Hands over documents that arrived while starting, locked or rewriting the library, while a window of ours
    // waited for an answer, or while earlier ones were being opened.
    void deliverPendingDocuments() override;
    // Backup needs a library; Encrypt and Decrypt each need the library in the other state.
    void Event_EnableMenuItems();

    // Quit, from a menu: the main window settles its edit and closes; a running prompt lets go of its loop. The
    // modal windows of ours that are open are ended first, from the front, each keeping what was typed into it (a
    // message as its safe answer), and the quit goes on once the code that showed them is done.
    void requestQuit();
    // Quit by a signal: as requestQuit, but the pending edit is stored without asking, whatever "savechanges" says.
    void quitBySignal();

    // When opening failed because the library is encrypted, supplies its key and connects again.
    void checkEncrypt();
    // Locked: a password prompt is open.
    bool checkforpassword() const;
    // The idle lock, run when blokerTimer fires: with an encrypted library, the main window saves and
    // closes (and every window with it) and a password prompt stays up until the key is typed.
    void block();

    bool _fileAboutVerbatix_Action();
    bool _fileBackup_Action();
    bool _filedecrypt_Action();
    bool _fileencrypt_Action();
    bool _filelock_Action();
    bool _helpNewInThisRelease_Action();
    bool _helpVerbatixFeedback_Action();
    bool _helpVerbatixontheWeb_Action();
    bool _markdown_Action();
    bool _windowMainWindow_Action();

    // The backup command: a target from the save dialog, then the copy under its progress sheet.
    void dobackup();

    // Where feedback mail goes and the product's web page (settings of the build).
    static QString feedbackAddress();
    static QString webAddress();

    // How soon a lock that had to wait for a dialog or a text command is tried again.
    static constexpr int lockRetryMilliseconds = 1000;

    // What windows reach through ProgramServices.
    SnippetsDatabase* currentLibrary() const override;
    IdleLockTimer* idleLockTimer() const override;
    Keychain* libraryKeychain() const override;
    const LanguageColorizer* regExColorizer() const override;
    const LanguageColorizer* verbatixColorizer() const override;
    std::atomic<bool>& textCommandRunning() override;
    bool isLocked() const override;
    bool isClosingForLock() const override;
    void quitProgram() override;
    QWidget* mainWindowIfOpen() const override;
    void newSnippetFromFile(const QString& file) override;
    void newSnippetFromShell() override;
    bool newChangedSnippet(const QString& text) override;
    void expansionsChanged() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindMenuHandlers();
    void quit(bool asking);
    // Ends the front modal window of ours for a quit; false when there is none to end.
    bool endFrontWindow();
    // Goes on with a quit that ended modal windows, once their loops have returned.
    void continueQuit();
    std::unique_ptr<LanguageColorizer> loadColorizer(const QString& fileName);
    void createIdleTimer();
    void resetIdleTimer();
    // An encrypted library whose key must come from the keychain or a password prompt.
    void unlockEncryptedLibrary();
    // The lock's prompt, asked until the key is typed; then the main window comes back.
    void awaitUnlock();
    // Closes the About box and its credits, which hold nothing; true when the credits' own modal loop
    // still has to end before the lock may go on.
    bool closeInformationWindows();
    // A library whose data cannot be read is reported (once, when first met) rather than shown as
    // empty; the user quits or goes on without writing to it.
    void watchLibraryForDamage();
    void reportDamagedLibrary();
    // The damage found as the library opened, asked before anything of it shows; false when the user quits.
    bool goOnWithDamagedLibrary();
    QMessageBox* damagedLibraryBox(QWidget* parent);
    bool m_damageReported = false;

    // Made before any window, so that it knows where each modal one was opened.
    ModalWindows m_modalWindows;
    std::unique_ptr<wPasswordEntry> m_lockPrompt;
    // Documents of later starts that wait for the start-up or the unlock; set while a later start waits.
    QStringList m_pendingDocuments;
    bool m_laterStartWaiting = false;
    bool m_delivering = false;
    bool m_started = false;
    // The main window hidden by a lock because its snippet could not be saved.
    QPointer<QWidget> m_keptMainWindow;
    QTimer m_lockRetry;
    // A wrong start-up password: the program is on its way out.
    bool m_ending = false;
    bool m_quitRequested = false;
    // A quit being settled, or waiting for a modal window it ended; another request joins it.
    bool m_quitUnderWay = false;
    bool m_quitWaiting = false;
    bool m_quitAsks = true;
    // The event loop level the ended windows were shown from, which the quit waits to get back down to.
    int m_quitLoopLevel = 0;
    QTimer m_quitWait;
};
