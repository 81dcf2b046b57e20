/*
 * Runs the program inside a test: SetUp clears the library folder, openApp or startApp builds the
 * App, and TearDown stops it before clearing the folder again. Messages pass through the one
 * presenter held by UserMessage, which MessageCatcher installs and RealMessageBoxes takes out for
 * a while.
 */
#include "support/AppFixture.h"

#include "mainwindow/mainWindow.h"
#include "store/SnippetsDatabase.h"
#include "ui/ResourceFolder.h"
#include "ui/UserMessage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

MessageCatcher::MessageCatcher() {
    UserMessage::setPresenter([this](const QString& text, QWidget*) {
        messages << text;
        if (onMessage)
            onMessage(text);
    });
}

// The presenter captures this, so it must not outlive the catcher.
MessageCatcher::~MessageCatcher() {
    UserMessage::setPresenter({});
}

// setPresenter hands back the presenter it replaces, which the destructor reinstalls.
RealMessageBoxes::RealMessageBoxes() : m_catcher(UserMessage::setPresenter({})) {}

RealMessageBoxes::~RealMessageBoxes() {
    UserMessage::setPresenter(m_catcher);
}

void AppFixture::SetUp() {
    ResourceFolder::setPath({});
    QDir(libraryFolder()).removeRecursively();
}

void AppFixture::TearDown() {
    stopApp();
    ResourceFolder::setPath({});
    QDir(libraryFolder()).removeRecursively();
}

App& AppFixture::openApp() {
    app = std::make_unique<App>();
    // Set before the open step, so that a quit requested during it is counted too.
    app->quitApplication = [this] {
        ++quitRequests;
    };
    app->keychain = keychain;
    app->Event_Open();
    return *app;
}

App& AppFixture::startApp() {
    app = std::make_unique<App>();
    app->quitApplication = [this] {
        ++quitRequests;
    };
    app->keychain = keychain;
    app->start();
    return *app;
}

void AppFixture::stopApp() {
    // Quits caused by the closing below are no longer counted.
    if (app)
        app->quitApplication = [] {
        };
    // Closing over an edit the library refuses would ask the user, and no test is there to answer.
    if (mainWindow* window = mainWindow::instanceIfOpen();
        window && window->ContentsChanged() && !window->updateSnippet())
        window->setContentsChanged(false);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            window->close();
    }
    // Windows waiting for deleteLater are destroyed here, while the App still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app.reset();
}

QString AppFixture::libraryFile() {
    return SnippetsDatabase::libraryPath(App::libraryFolderName(), App::libraryFileName());
}

QString AppFixture::libraryFolder() {
    return QFileInfo(libraryFile()).absolutePath();
}

void AppFixture::putLibraryFile(const QByteArray& bytes) {
    QDir().mkpath(libraryFolder());
    QFile file(libraryFile());
    // ASSERT leaves only this function; the calling test runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}
