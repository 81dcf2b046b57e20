// The one test main: every test process gets its own fresh home and data folders, so tests that use
// the default library location cannot see each other or the user's files.
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

#ifdef VERBATIX_TEST_GUI
#include "markdown/PreviewWebView.h"
#include "tags/SearchFilterBar.h"

#include <QApplication>
#else
#include <QCoreApplication>
#endif

namespace {
void isolateHome(const QTemporaryDir& root) {
    const QString base = root.path();
    const struct {
        const char* variable;
        const char* folder;
    } folders[] = {{"HOME", "home"},
                   {"XDG_DATA_HOME", "home/.local/share"},
                   {"XDG_CONFIG_HOME", "home/.config"},
                   {"XDG_CACHE_HOME", "home/.cache"},
                   {"XDG_RUNTIME_DIR", "runtime"}};
    for (const auto& f : folders) {
        const QString path = base + QLatin1Char('/') + QLatin1String(f.folder);
        QDir().mkpath(path);
        qputenv(f.variable, path.toLocal8Bit());
    }
    QFile::setPermissions(base + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

    // A test that must share its home with a helper process (a keyring daemon) opts out.
    QTemporaryDir root;
    if (qEnvironmentVariableIsEmpty("VERBATIX_TEST_KEEP_HOME"))
        isolateHome(root);

#ifdef VERBATIX_TEST_GUI
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // As the program starts: the web engine waits for the first preview.
    PreviewWebView::deferEngineStart();
    QApplication app(argc, argv);
    // A search answers before the gesture returns, as it does on a small library; the tests of an answer that
    // comes later set their own wait.
    SearchFilterBar::setAnswerWait(120000);
#else
    QCoreApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
