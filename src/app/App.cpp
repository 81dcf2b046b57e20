#include "app/App.h"

#include "app/IdleLockTimer.h"
#include "app/LanguageColorizer.h"
#include "app/LibraryFileCheck.h"
#include "app/MainMenuBar.h"
#include "app/MenuCommands.h"
#include "app/Pictures.h"
#include "app/ResourceFolder.h"
#include "app/UserMessage.h"
#include "app/wAboutBox.h"
#include "mainwindow/mainWindow.h"
#include "markdown/PreviewWebView.h"
#include "markdown/wMarkdownCheatsheet.h"
#include "markdown/wWebPreview.h"
#include "store/SnippetsDatabase.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QWindow>
#include <sqlcipher/sqlite3.h>

namespace {
App* s_instance = nullptr;
} // namespace

App::App() {
    Q_ASSERT(!s_instance);
    s_instance = this;
    quitApplication = [] {
        QCoreApplication::quit();
    };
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
    if (database)
        database->close();
    s_instance = nullptr;
}

App* App::instance() {
    return s_instance;
}

QString App::libraryFolderName() {
    return QStringLiteral(VERBATIX_IDENTIFIER) + QStringLiteral(".Snippets");
}

QString App::libraryFileName() {
    return QStringLiteral("Snippets.sql");
}

void App::start(const QStringList& documents) {
    Event_Open();
    mainWindow::instance();
    for (const QString& document : documents)
        Event_OpenDocument(document);
}

void App::Event_Open() {
    const QString folder = libraryFolderName();
    const QString file = SnippetsDatabase::libraryPath(folder, libraryFileName());
    if (!file.isEmpty() && QFileInfo::exists(file))
        database = std::make_unique<SnippetsDatabase>(file);
    else
        database = std::make_unique<SnippetsDatabase>(folder, libraryFileName());
    if (!database->creationError().isEmpty())
        UserMessage::show(database->creationError());

    checkEncrypt();

    // The program goes on with a library it cannot read; its reads then come back empty.
    if (database->error())
        UserMessage::show(QStringLiteral("Error while connecting to database: ") + database->errorMessage());

    RegExColorizer = loadColorizer(QStringLiteral("regex.colorizer"));
    VerbatixColorizer = loadColorizer(QStringLiteral("verbatix.colorizer"));
    createIdleTimer();
}

void App::Event_Close() {
    if (!database)
        return;
    database->commit();
    database->close();
    database.reset();
}

void App::Event_OpenDocument(const QString& file) {
    if (checkforpassword())
        return;
    mainWindow::instance()->newSnippetFromFile(QFileInfo(file).absoluteFilePath());
}

void App::checkEncrypt() {
    if (!database || !database->error() || database->errorCode() != SQLITE_NOTADB)
        return;
    if (!looksEncrypted(database->databaseFile()))
        return;
    database->isEncripted = true;
    unlockEncryptedLibrary();
}

void App::unlockEncryptedLibrary() {
    // No key can be supplied yet: the connection error stays and the open step reports it.
}

bool App::checkforpassword() const {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget* window) {
        return window->objectName() == QLatin1String("wPasswordEntry") && window->isVisible();
    });
}

void App::block() {
    // Only an encrypted library is ever locked, and never twice at once.
    if (!database || !database->isEncripted || checkforpassword())
        return;
}

void App::bindMenuHandlers() {
    MenuCommands* commands = MenuCommands::instance();
    commands->addApplicationMenuHandler(this, QStringLiteral("fileAboutVerbatix"),
                                        [this] { return _fileAboutVerbatix_Action(); });
    commands->addApplicationMenuHandler(this, QStringLiteral("windowMainWindow"),
                                        [this] { return _windowMainWindow_Action(); });
    commands->addApplicationMenuHandler(this, QStringLiteral("helpNewInThisRelease"),
                                        [this] { return _helpNewInThisRelease_Action(); });
    commands->addApplicationMenuHandler(this, QStringLiteral("markdown"), [this] { return _markdown_Action(); });
    // Quit is the toolkit's own: it closes the windows (settling their edits) and ends the run.
    commands->addApplicationMenuHandler(this, QStringLiteral("FileQuit"), [this] {
        quitApplication();
        return true;
    });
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
    if (blokerTimer)
        blokerTimer->reset();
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
