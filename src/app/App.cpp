#include "app/App.h"

#include "app/DocumentArguments.h"
#include "app/wAboutBox.h"
#include "app/wCredits.h"
#include "mainwindow/FileText.h"
#include "mainwindow/mainWindow.h"
#include "markdown/HTMLParser.h"
#include "markdown/PreviewWebView.h"
#include "markdown/wMarkdownCheatsheet.h"
#include "markdown/wWebPreview.h"
#include "platform/SQLiteBackup.h"
#include "platform/SQLiteEngine.h"
#include "platform/SystemKeychain.h"
#include "prefs/BackupName.h"
#include "prefs/LibraryCheckProgress.h"
#include "prefs/LibraryRewriteProgress.h"
#include "prefs/LibraryUnlock.h"
#include "prefs/wBackupWindow.h"
#include "prefs/wEncrypt.h"
#include "prefs/wPasswordEntry.h"
#include "prefs/wPreferences.h"
#include "store/SnippetsDatabase.h"
#include "texttools/TextCommands.h"
#include "ui/IdleLockTimer.h"
#include "ui/LanguageColorizer.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"
#include "ui/Pictures.h"
#include "ui/QuitEnding.h"
#include "ui/ResourceFolder.h"
#include "ui/ResultInsertion.h"
#include "ui/UserMessage.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace {
App* s_instance = nullptr;

// A wrong entry at the lock or at Decrypt; the prompt comes back after it.
QString wrongPasswordMessage() {
    return QStringLiteral("Password Error\n\nThe password is not right. Please try again.");
}

// Runs only when the program is ended by exit() while the application object lives: the toolkit does that when
// the display connection breaks. The edit on screen is stored as the program's last act; nothing is asked.
void storeEditOnAbruptExit() {
    // Half of a command's result is never stored.
    if (!s_instance || !s_instance->database || ResultInsertion::inProgress())
        return;
    if (mainWindow* window = mainWindow::instanceIfOpen(); window && window->ContentsChanged())
        window->storeEditWithoutWindows();
}

QString saveDialogFile(const QString& proposedName) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();
    QFileDialog dialog(mainWindow::instanceIfOpen(), QString(), QDir(folder).filePath(proposedName));
    dialog.setObjectName(QStringLiteral("backupSaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void setItemEnabled(const char* name, bool enabled) {
    if (QAction* item = MainMenuBar::instance()->item(QString::fromUtf8(name)))
        item->setEnabled(enabled);
}
} // namespace

App::App() {
    Q_ASSERT(!s_instance);
    s_instance = this;
    setInstance(this);
    static const bool exitHookInstalled = SQLiteEngine::atExit(storeEditOnAbruptExit);
    Q_UNUSED(exitHookInstalled);
    quitApplication = [] {
        QCoreApplication::quit();
    };
    chooseBackupFile = saveDialogFile;
    // A library checked as it opens shows the check; a quit meanwhile stops it and ends the start.
    SQLiteDatabase::setCheckRunner([this](const SQLiteDatabase::Check& check) {
        bool stoppedByQuit = false;
        std::optional<QString> found = LibraryCheckProgress::run(check, &stoppedByQuit);
        if (stoppedByQuit)
            m_ending = true;
        return found;
    });
    keychain = std::make_shared<SystemKeychain>();
    m_lockRetry.setSingleShot(true);
    m_lockRetry.setInterval(lockRetryMilliseconds);
    connect(&m_lockRetry, &QTimer::timeout, this, &App::block);
    m_quitWait.setSingleShot(true);
    // A window that will not close yet (a library being rewritten) is asked again, without spinning.
    m_quitWait.setInterval(10);
    connect(&m_quitWait, &QTimer::timeout, this, &App::continueQuit);
    // The idle lock closes the main window without quitting; a user's close quits explicitly.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(Pictures::VerbatixA1024());
    MainMenuBar::instance();
    bindMenuHandlers();
    qApp->installEventFilter(this);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &App::Event_Close);
}

App::~App() {
    qApp->removeEventFilter(this);
    m_lockPrompt.reset();
    // A running backup holds the library: it stops before the library goes.
    delete wBackUp.data();
    if (database)
        database->close();
    SQLiteDatabase::setCheckRunner({});
    s_instance = nullptr;
    setInstance(nullptr);
}

App* App::instance() {
    return s_instance;
}

SnippetsDatabase* App::currentLibrary() const {
    return database.get();
}

IdleLockTimer* App::idleLockTimer() const {
    return blokerTimer.get();
}

Keychain* App::libraryKeychain() const {
    return keychain.get();
}

const LanguageColorizer* App::regExColorizer() const {
    return RegExColorizer.get();
}

const LanguageColorizer* App::verbatixColorizer() const {
    return VerbatixColorizer.get();
}

std::atomic<bool>& App::textCommandRunning() {
    return processingText;
}

bool App::isLocked() const {
    return checkforpassword();
}

bool App::isClosingForLock() const {
    return closingForLock;
}

void App::quitProgram() {
    quitApplication();
}

QWidget* App::mainWindowIfOpen() const {
    return mainWindow::instanceIfOpen();
}

void App::newSnippetFromFile(const QString& file) {
    mainWindow::instance()->newSnippetFromFile(file);
}

void App::newSnippetFromShell() {
    mainWindow::instance()->newSnippetFromShell();
}

bool App::newChangedSnippet(const QString& text) {
    return mainWindow::instance()->addNewSnippetWithText(text);
}

void App::expansionsChanged() {
    if (mainWindow* main = mainWindow::instanceIfOpen())
        main->refreshExpandMenu();
}

QString App::libraryFolderName() {
    return QStringLiteral(VERBATIX_IDENTIFIER) + QStringLiteral(".Snippets");
}

QString App::libraryFileName() {
    return QStringLiteral("Snippets.sql");
}

void App::start(const QStringList& documents) {
    Event_Open();
    if (m_ending)
        return;
    // What a damaged library holds may be another library's pages mixed with its own: nothing of it shows before
    // the user has chosen to go on with it.
    if (database && database->damaged() && !goOnWithDamagedLibrary())
        return;
    mainWindow::instance();
    openDocuments(documents);
    m_started = true;
    deliverPendingDocuments();
}

void App::Event_Open() {
    const QString folder = libraryFolderName();
    const QString file = SnippetsDatabase::libraryPath(folder, libraryFileName());
    if (!file.isEmpty() && QFileInfo::exists(file))
        database = std::make_unique<SnippetsDatabase>(file);
    else
        database = std::make_unique<SnippetsDatabase>(folder, libraryFileName());
    database->setPageMaker([](const QString& text) { return HTMLParser(text).Parse(false); });
    watchLibraryForDamage();
    const bool creationFailed = !database->creationError().isEmpty();
    if (creationFailed)
        UserMessage::show(database->creationError());

    checkEncrypt();
    if (m_ending)
        return;

    // The program goes on with a library it cannot read; its reads then come back empty. A library that
    // could not be made has been reported already, once; a damaged one is reported with the choice to quit.
    if (database->error() && !creationFailed && !database->damaged())
        UserMessage::show(QStringLiteral("Error while connecting to database: ") + database->errorMessage());

    RegExColorizer = loadColorizer(QStringLiteral("regex.colorizer"));
    VerbatixColorizer = loadColorizer(QStringLiteral("verbatix.colorizer"));
    createIdleTimer();
}

void App::watchLibraryForDamage() {
    const auto report = [this] {
        // Met inside some read of the library; the box waits until that call is over.
        QMetaObject::invokeMethod(this, &App::reportDamagedLibrary, Qt::QueuedConnection);
    };
    database->setDamageHandler(report);
    if (database->damaged())
        report();
}

void App::reportDamagedLibrary() {
    if (!database || m_ending || m_damageReported)
        return;
    m_damageReported = true;
    QMessageBox* box = damagedLibraryBox(mainWindow::instanceIfOpen());
    box->setAttribute(Qt::WA_DeleteOnClose);
    auto* quit = box->findChild<QPushButton*>(QStringLiteral("quit"));
    connect(box, &QMessageBox::buttonClicked, this, [this, quit](QAbstractButton* button) {
        if (button == quit)
            requestQuit();
    });
    box->open();
}

bool App::goOnWithDamagedLibrary() {
    m_damageReported = true;
    QPointer<QMessageBox> box = damagedLibraryBox(nullptr);
    auto* quit = box->findChild<QPushButton*>(QStringLiteral("quit"));
    QuitEnding::set(box, [quit] { quit->click(); });
    box->exec();
    const bool goOn = box && box->clickedButton() != quit;
    delete box;
    if (!goOn) {
        m_ending = true;
        requestQuit();
    }
    return goOn;
}

QMessageBox* App::damagedLibraryBox(QWidget* parent) {
    auto* box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("damagedLibrary"));
    box->setWindowTitle(QStringLiteral("Verbatix"));
    box->setWindowModality(Qt::ApplicationModal);
    box->setIcon(QMessageBox::Critical);
    box->setText(QStringLiteral("The library is damaged and cannot be read completely."));
    box->setInformativeText(QDir::toNativeSeparators(database->databaseFile()) + QStringLiteral("\n\n") +
                            database->damageMessage() +
                            QStringLiteral("\n\nNothing was changed; a backup can restore it. Verbatix can go on "
                                           "read-only, without writing to the library, or quit."));
    QPushButton* readOnly = box->addButton(QStringLiteral("Continue Read-Only"), QMessageBox::AcceptRole);
    QPushButton* quit = box->addButton(QStringLiteral("Quit"), QMessageBox::RejectRole);
    readOnly->setObjectName(QStringLiteral("continueReadOnly"));
    quit->setObjectName(QStringLiteral("quit"));
    box->setDefaultButton(readOnly);
    box->setEscapeButton(readOnly);
    return box;
}

void App::Event_Close() {
    if (!database)
        return;
    delete wBackUp.data();
    database->commit();
    database->close();
    database.reset();
}

std::optional<QString> App::Event_OpenDocument(const QString& file, QStringList* readAsLatin1) {
    if (checkforpassword())
        return std::nullopt;
    return mainWindow::instance()->importFile(QFileInfo(file).absoluteFilePath(), readAsLatin1);
}

void App::openDocuments(const QStringList& files) {
    if (checkforpassword())
        return;
    // A command's result going into the editor is put in whole before a new snippet settles that editor.
    if (ResultInsertion::inProgress()) {
        ResultInsertion::after(this, [this, files] { openDocuments(files); });
        return;
    }
    DocumentArguments sorted = DocumentArguments::sort(files);
    QStringList readAsLatin1;
    for (const QString& document : sorted.documents) {
        if (const std::optional<QString> refused = Event_OpenDocument(document, &readAsLatin1))
            sorted.skipped.append({document, *refused});
    }
    if (!sorted.skipped.isEmpty())
        UserMessage::show(DocumentArguments::skippedMessage(sorted.skipped), mainWindow::instanceIfOpen());
    if (!readAsLatin1.isEmpty())
        UserMessage::show(FileText::latin1Message(readAsLatin1), mainWindow::instanceIfOpen());
}

void App::receiveDocuments(const QStringList& files) {
    m_pendingDocuments += files;
    m_laterStartWaiting = true;
    deliverPendingDocuments();
}

void App::deliverPendingDocuments() {
    // Documents that arrive while earlier ones are being opened (a message about them may be open) wait for
    // them, so one message is open at a time and never one inside another.
    if (m_delivering)
        return;
    if (ResultInsertion::inProgress()) {
        ResultInsertion::after(this, [this] { deliverPendingDocuments(); });
        return;
    }
    m_delivering = true;
    const auto delivered = qScopeGuard([this] { m_delivering = false; });
    while (m_laterStartWaiting && m_started && !m_ending && !LibraryRewriteProgress::isRunning() &&
           !checkforpassword()) {
        // A window of ours that waits for an answer holds the moment: the shown snippet must stay the one it acts
        // on, and the window stays in front.
        if (ModalWindows::holding()) {
            ModalWindows::after(this, [this] { deliverPendingDocuments(); });
            return;
        }
        m_laterStartWaiting = false;
        mainWindow* window = mainWindow::instance();
        window->show();
        window->raise();
        window->activateWindow();
        openDocuments(std::exchange(m_pendingDocuments, {}));
    }
}

void App::checkEncrypt() {
    // Refused for want of a key; a damaged plain file is left to the connection message.
    if (!database || !database->encryptionError())
        return;
    database->isEncripted = true;
    unlockEncryptedLibrary();
}

void App::unlockEncryptedLibrary() {
    const auto askPassword = []() -> QString {
        wPasswordEntry prompt;
        prompt.showModal();
        return prompt.tPassword->text();
    };
    const UnlockOutcome outcome = unlockLibrary(*database, *keychain, askPassword);
    if (m_quitRequested) {
        m_ending = true;
        return;
    }
    switch (outcome) {
    case UnlockOutcome::Unlocked:
        break;
    case UnlockOutcome::WrongPassword:
        m_ending = true;
        UserMessage::show(QStringLiteral("Password Error\n\nVerbatix will quit now."));
        quitApplication();
        break;
    case UnlockOutcome::NotEncrypted:
    case UnlockOutcome::ConnectionFailed:
        // The open step reports the connection's own error.
        break;
    }
}

bool App::checkforpassword() const {
    return wPasswordEntry::anyOpen();
}

void App::block() {
    // Only an encrypted library is ever locked, and never twice at once.
    if (!database || !database->isEncripted || checkforpassword())
        return;
    // Closing windows under a running modal loop or a text command would pull them from under their
    // callers: the lock waits until those have ended.
    if (closeInformationWindows() || QApplication::activeModalWidget() || processingText) {
        m_lockRetry.start();
        return;
    }
    m_lockRetry.stop();

    if (mainWindow* window = mainWindow::instanceIfOpen()) {
        const bool saved = !window->ContentsChanged() || window->updateSnippet();
        if (saved) {
            window->setContentsChanged(false);
            closingForLock = true;
            window->close();
            closingForLock = false;
        } else {
            // An edit the library would not take stays in its editor, out of sight, until the unlock.
            m_keptMainWindow = window;
            window->hide();
            const QWidgetList windows = QApplication::topLevelWidgets();
            for (QWidget* other : windows) {
                const Qt::WindowType type = other->windowType();
                if (other != window && other->isVisible() && type != Qt::Popup && type != Qt::ToolTip &&
                    type != Qt::Desktop)
                    other->close();
            }
        }
    }
    // The prompt exists from here on, so the program counts as locked; it is shown once control is
    // back in the event loop and the closed windows are gone.
    m_lockPrompt = std::make_unique<wPasswordEntry>();
    QMetaObject::invokeMethod(this, &App::awaitUnlock, Qt::QueuedConnection);
}

bool App::closeInformationWindows() {
    if (wCredits* credits = wCredits::instanceIfOpen(); credits && credits->isVisible()) {
        // Its Escape and close box are refused on purpose; done() still ends its loop.
        credits->done(QDialog::Rejected);
        return true;
    }
    if (wAboutBox* box = wAboutBox::instanceIfOpen(); box && box->isVisible())
        box->close();
    return false;
}

void App::awaitUnlock() {
    wPasswordEntry* prompt = m_lockPrompt.get();
    if (!prompt)
        return;
    for (;;) {
        prompt->showModal();
        if (m_quitRequested || !database)
            return;
        if (database->encryptionKey().matchesEntry(prompt->tPassword->text()))
            break;
        UserMessage::show(wrongPasswordMessage());
    }
    m_lockPrompt.reset();
    if (m_keptMainWindow) {
        m_keptMainWindow->show();
        m_keptMainWindow.clear();
    } else {
        mainWindow::instance();
    }
    if (blokerTimer) {
        blokerTimer->reset();
        blokerTimer->setEnabled(true);
    }
    deliverPendingDocuments();
}

void App::requestQuit() {
    quit(true);
}

void App::quitBySignal() {
    quit(false);
}

void App::quit(bool asking) {
    // Every window of ours that is open is left as the user would have left it, the front one first, and the quit
    // goes on only once the code that showed them is done: closing the main window under that code would delete
    // what it still reads.
    if (endFrontWindow()) {
        m_quitAsks = m_quitAsks && asking;
        if (!m_quitWaiting) {
            m_quitWaiting = true;
            m_quitWait.start();
        }
        return;
    }
    if (m_quitUnderWay || m_quitWaiting)
        return;
    m_quitUnderWay = true;
    const auto settled = qScopeGuard([this] { m_quitUnderWay = false; });
    // The main window settles its edit first; one the library refused may keep it open. Its close quits.
    if (mainWindow* window = mainWindow::instanceIfOpen(); window && !m_lockPrompt) {
        if (asking)
            window->close();
        else
            window->closeStoringEdit();
        return;
    }
    m_quitRequested = true;
    if (m_lockPrompt)
        m_lockPrompt->hide();
    quitApplication();
}

bool App::endFrontWindow() {
    QWidget* modal = QApplication::activeModalWidget();
    // A box whose button asked for the quit has its answer; it closes by itself once that button is handled.
    if (const auto* box = qobject_cast<QMessageBox*>(modal); !modal || (box && box->clickedButton()))
        return false;
    // The password prompts and what stands over them before the main window is there are let go by the quit
    // itself, as is the lock's prompt.
    const bool windowsOpen = mainWindow::instanceIfOpen() && !m_lockPrompt;
    if (!QuitEnding::has(modal) && !windowsOpen)
        return false;
    const int level = QThread::currentThread()->loopLevel();
    const int shownFrom = ModalWindows::shownFrom(modal, level);
    m_quitLoopLevel = m_quitWaiting ? std::min(m_quitLoopLevel, shownFrom) : shownFrom;
    QuitEnding::end(modal);
    return true;
}

void App::continueQuit() {
    // A window of ours that is still open, or came up meanwhile, ends too; the loops of those ended run until
    // their code has returned.
    if (endFrontWindow() || QThread::currentThread()->loopLevel() > m_quitLoopLevel) {
        m_quitWait.start();
        return;
    }
    m_quitWaiting = false;
    const bool asking = m_quitAsks;
    m_quitAsks = true;
    quit(asking);
}

void App::Event_EnableMenuItems() {
    // On the lock prompt, what would do nothing until the unlock is shown disabled.
    const bool unlocked = !checkforpassword();
    setItemEnabled("FileBackup…", database != nullptr && unlocked);
    const bool encrypted = database && database->isEncripted;
    setItemEnabled("FileEncrypt", !encrypted && unlocked);
    setItemEnabled("FileDecrypt", encrypted && unlocked);
    if (unlocked)
        return;
    for (const char* item : {"FileLock", "FilePreferences", "FileAboutVerbatix", "HelpNewInThisRelease",
                             "HelpVerbatixFeedback", "HelpVerbatixontheWeb", "WindowMainWindow", "markdown"})
        setItemEnabled(item, false);
}

void App::bindMenuHandlers() {
    MenuCommands* commands = MenuCommands::instance();
    commands->addApplicationMenuHandler(this, QStringLiteral("fileAboutVerbatix"),
                                        [this] { return _fileAboutVerbatix_Action(); });
    commands->addApplicationMenuHandler(this, QStringLiteral("windowMainWindow"),
                                        [this] { return _windowMainWindow_Action(); });
    commands->addApplicationMenuHandler(this, QStringLiteral("fileBackup…"), [this] { return _fileBackup_Action(); });
    commands->addApplicationMenuHandler(this, QStringLiteral("filedecrypt"), [this] { return _filedecrypt_Action(); });
    commands->addApplicationMenuHandler(this, QStringLiteral("fileencrypt"), [this] { return _fileencrypt_Action(); });
    commands->addApplicationMenuHandler(this, QStringLiteral("filelock"), [this] { return _filelock_Action(); });
    wPreferences::bindPreferencesCommand(this);
    commands->addApplicationMenuHandler(this, QStringLiteral("helpNewInThisRelease"),
                                        [this] { return _helpNewInThisRelease_Action(); });
    commands->addApplicationMenuHandler(this, QStringLiteral("helpVerbatixFeedback"),
                                        [this] { return _helpVerbatixFeedback_Action(); });
    commands->addApplicationMenuHandler(this, QStringLiteral("helpVerbatixontheWeb"),
                                        [this] { return _helpVerbatixontheWeb_Action(); });
    commands->addApplicationMenuHandler(this, QStringLiteral("markdown"), [this] { return _markdown_Action(); });
    // Quit is the toolkit's own: it closes the windows (settling their edits) and ends the run.
    commands->addApplicationMenuHandler(this, QStringLiteral("FileQuit"), [this] {
        requestQuit();
        return true;
    });
    commands->addEnablingPass(
        this, [this] { Event_EnableMenuItems(); }, true);
}

bool App::_fileBackup_Action() {
    if (checkforpassword())
        return false;
    resetIdleTimer();
    dobackup();
    return true;
}

void App::dobackup() {
    if (!database)
        return;
    const QString target = chooseBackupFile(proposedBackupName(QDateTime::currentDateTime()));
    if (target.isEmpty())
        return;
    // The backup holds what is on screen; a save the library refuses has been told and stops it.
    if (mainWindow* open = mainWindow::instanceIfOpen(); open && !open->checkForChanges())
        return;
    if (!database)
        return;
    mainWindow* window = mainWindow::instance();
    auto* sheet = new wBackupWindow(window);
    auto* backup = new SQLiteBackup(*database, target, sheet, sheet);
    sheet->backup = backup;
    // The copy and its checks are the backup's: it keys the copy, leaves and restores WAL, and puts
    // the file in place only when it is complete. What stops it before it starts is told here.
    if (!backup->start()) {
        const QString why = backup->errorMessage();
        delete sheet;
        UserMessage::show(QStringLiteral("Backup Error\n\n") + why, window);
        return;
    }
    wBackUp = sheet;
    sheet->open();
}

bool App::_filedecrypt_Action() {
    if (checkforpassword())
        return false;
    resetIdleTimer();
    if (!database || !database->isEncripted)
        return true;
    // Removing the encryption takes the password, as unlocking does.
    bool matches = false;
    {
        wPasswordEntry prompt(mainWindow::instanceIfOpen(), wPasswordEntry::Purpose::Decrypt);
        while (prompt.showModal() && !m_quitRequested && database) {
            matches = database->encryptionKey().matchesEntry(prompt.tPassword->text());
            if (matches)
                break;
            UserMessage::show(wrongPasswordMessage(), mainWindow::instanceIfOpen());
        }
    }
    if (!matches || m_quitRequested || !database) {
        // Files a later start handed over while the prompt held them back are taken now.
        deliverPendingDocuments();
        return true;
    }
    if (!LibraryRewriteProgress::run(mainWindow::instanceIfOpen(), QStringLiteral("Decrypting the library…"),
                                     [this] { return database->decrypt(); })) {
        UserMessage::show(QStringLiteral("Decryption Error\n\nThe library was left as it was: ") +
                              database->errorMessage(),
                          mainWindow::instanceIfOpen());
        return true;
    }
    database->isEncripted = false;
    MenuCommands::instance()->scheduleRefresh();
    return true;
}

bool App::_fileencrypt_Action() {
    resetIdleTimer();
    auto* sheet = new wEncrypt(mainWindow::instance());
    sheet->open();
    return true;
}

bool App::_filelock_Action() {
    if (blokerTimer)
        blokerTimer->setEnabled(false);
    block();
    return true;
}

bool App::_helpVerbatixFeedback_Action() {
    if (checkforpassword())
        return false;
    resetIdleTimer();
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + feedbackAddress() + QStringLiteral("?subject=") +
                                   QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Verbatix Feedback")))));
    return true;
}

bool App::_helpVerbatixontheWeb_Action() {
    if (checkforpassword())
        return false;
    resetIdleTimer();
    QDesktopServices::openUrl(QUrl(webAddress()));
    return true;
}

QString App::feedbackAddress() {
    return QStringLiteral(VERBATIX_FEEDBACK_ADDRESS);
}

QString App::webAddress() {
    return QStringLiteral(VERBATIX_WEB_ADDRESS);
}

bool App::_fileAboutVerbatix_Action() {
    if (checkforpassword())
        return false;
    wAboutBox::instance()->show();
    resetIdleTimer();
    return true;
}

bool App::_windowMainWindow_Action() {
    resetIdleTimer();
    if (checkforpassword())
        return true;
    mainWindow* window = mainWindow::instance();
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

bool App::_helpNewInThisRelease_Action() {
    if (checkforpassword())
        return false;
    resetIdleTimer();
    wWebPreview* preview = wWebPreview::instance();
    preview->htmlRender()->loadPageFile(ResourceFolder::filePath(QStringLiteral("releasenotes.html")));
    preview->show();
    preview->raise();
    preview->activateWindow();
    return true;
}

bool App::_markdown_Action() {
    // The prompt is modal: a cheat sheet opened under it could be neither scrolled nor closed.
    if (checkforpassword())
        return false;
    resetIdleTimer();
    wMarkdownCheatsheet* sheet = wMarkdownCheatsheet::instance();
    sheet->show();
    sheet->raise();
    return true;
}

std::unique_ptr<LanguageColorizer> App::loadColorizer(const QString& fileName) {
    QJsonValue definition = QJsonObject();
    QFile file(ResourceFolder::filePath(fileName));
    // A missing or unreadable definition leaves an empty one: no word is coloured.
    if (file.open(QIODevice::ReadOnly)) {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
        if (parseError.error != QJsonParseError::NoError) {
            UserMessage::show(
                QStringLiteral("%1 (%2, at offset %3)").arg(parseError.errorString(), fileName).arg(parseError.offset));
        } else if (document.isObject()) {
            definition = document.object();
        } else {
            definition = document.array();
        }
    }
    auto colorizer = std::make_unique<LanguageColorizer>(definition);
    if (!colorizer->constructionError().isEmpty())
        UserMessage::show(colorizer->constructionError());
    return colorizer;
}

void App::createIdleTimer() {
    blokerTimer = std::make_unique<IdleLockTimer>();
    blokerTimer->setPeriod(IdleLockTimer::periodForPreference(database->getPreferenceFor(QStringLiteral("idle"))));
    connect(blokerTimer.get(), &IdleLockTimer::action, this, &App::block);
    blokerTimer->setEnabled(true);
}

void App::resetIdleTimer() {
    restartIdleTimer();
}

bool App::eventFilter(QObject* watched, QEvent* event) {
    // Key releases and mouse moves in the main window count as activity and keep the lock away.
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyRelease || type == QEvent::MouseMove) && blokerTimer) {
        if (mainWindow* window = mainWindow::instanceIfOpen()) {
            bool inMainWindow = false;
            if (watched->isWidgetType())
                inMainWindow = static_cast<QWidget*>(watched)->window() == window;
            else if (watched->isWindowType())
                inMainWindow = static_cast<QWindow*>(watched) == window->windowHandle();
            if (inMainWindow)
                blokerTimer->reset();
        }
    }
    return QObject::eventFilter(watched, event);
}
