#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class IdleLockTimer;
class LanguageColorizer;
class SnippetsDatabase;
class QWidget;

// The root of the running program: it owns the library store, the idle-lock timer and the two
// word-colouring definitions for the whole run. Everything reaches it through App::instance().
class App : public QObject {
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

    // Set while the idle lock closes the main window, which must not quit the program then.
    bool closingForLock = false;
    // How the program quits; tests replace it so their own event loop keeps running.
    std::function<void()> quitApplication;

    // Start-up once the event loop runs: the open step, then the main window, then the documents
    // named on the command line.
    void start(const QStringList& documents = {});

    // The open step: library, encryption check, connection message, colouring definitions, idle timer.
    void Event_Open();
    // Quit: commit and close the library.
    void Event_Close();
    // A document handed to the program becomes a new snippet, unless the program is locked.
    void Event_OpenDocument(const QString& file);

    // When opening failed because the library is encrypted, supplies its key and connects again.
    void checkEncrypt();
    // Locked: a password prompt is open.
    bool checkforpassword() const;
    // The idle lock, run when blokerTimer fires.
    void block();

    bool _fileAboutVerbatix_Action();
    bool _windowMainWindow_Action();
    bool _helpNewInThisRelease_Action();
    bool _markdown_Action();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindMenuHandlers();
    std::unique_ptr<LanguageColorizer> loadColorizer(const QString& fileName);
    void createIdleTimer();
    void resetIdleTimer();
    // An encrypted library whose key must come from the keychain or a password prompt.
    void unlockEncryptedLibrary();
};
