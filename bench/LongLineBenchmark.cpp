// Shows one long line without blanks in the main window's editor: 1 MB of one character and 1 MB of base64, each
// selected in the snippet list, and prints the time from the selection to the editor's paint and the longest time
// the window did not answer, beside the same figures for 1 MB of words (which break at every blank) and for an idle
// event loop. The text the editor holds must be the snippet's, byte for byte.
#include "BenchSupport.h"
#include "app/App.h"
#include "mainwindow/SnippetEntriesListBox.h"
#include "mainwindow/SnippetListModel.h"
#include "mainwindow/mainWindow.h"
#include "store/SnippetsDatabase.h"
#include "texttools/TextCommands.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int megabyte = 1000 * 1000;

QString wordsText() {
    QString text;
    text.reserve(megabyte);
    for (int n = 0; text.size() < megabyte; ++n)
        text += QStringLiteral("word%1 ").arg(n % 1000);
    text.truncate(megabyte);
    return text;
}

QString base64Text() {
    QByteArray raw(megabyte * 3 / 4, '\0');
    for (qsizetype i = 0; i < raw.size(); ++i)
        raw[i] = char((i * 7919) ^ (i >> 5));
    return QString::fromLatin1(raw.toBase64());
}

// Selects the row, coming from another one, and waits for the editor's next paint: the whole time and the longest
// stall, in milliseconds.
std::pair<double, double> showRow(mainWindow* window, int row, int otherRow, const QString& expected) {
    window->lEntries->selectRow(otherRow);
    QCoreApplication::processEvents();
    PaintWatch watch;
    window->tSnippet->viewport()->installEventFilter(&watch);
    StallMeter meter;
    QElapsedTimer timer;
    meter.start();
    timer.start();
    window->lEntries->selectRow(row);
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    const double total = timer.nsecsElapsed() / 1e6;
    const double stall = meter.stop();
    window->tSnippet->viewport()->removeEventFilter(&watch);
    if (TextCommands::editorText(window->tSnippet) != expected) {
        std::fprintf(stderr, "bench_longline: the editor does not hold the snippet's text\n");
        std::exit(1);
    }
    return {total, stall};
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QApplication application(argc, argv);

    App app;
    app.quitApplication = [] {
    };
    app.Event_Open();
    const struct {
        const char* name;
        QString text;
    } samples[] = {
        {"1 MB of words (baseline)", wordsText()},
        {"1 MB line of one character", QString(megabyte, QLatin1Char('w'))},
        {"1 MB line of base64", base64Text()},
        {"short", QStringLiteral("a short snippet to come from")},
    };
    for (const auto& sample : samples) {
        const TextPair made = app.database->newSnippet();
        if (made.first.isEmpty() ||
            !app.database->saveSnippetForID(made.first, sample.text, QString::fromLatin1(sample.name), {}, {})) {
            std::fprintf(stderr, "bench_longline: cannot store the samples\n");
            return 1;
        }
    }
    mainWindow* window = mainWindow::instance();
    window->show();
    QCoreApplication::processEvents();
    StallMeter::idleBaseline();
    const double idle = StallMeter::idleBaseline();
    std::printf("one long line shown in the editor; idle event loop: longest stall %.1f ms\n", idle);
    std::printf("%-30s %12s %18s %10s\n", "snippet", "shown ms", "longest stall ms", "/ idle");
    SnippetListModel* entries = window->lEntries->entries();
    const auto rowOf = [entries](const char* name) {
        for (int r = 0; r < entries->rowCount(); ++r) {
            if (entries->titleAt(r) == QLatin1String(name))
                return r;
        }
        return -1;
    };
    const int shortRow = rowOf("short");
    for (const auto& sample : samples) {
        const int row = rowOf(sample.name);
        if (row == shortRow)
            continue;
        double shown = 1e300;
        double stall = 1e300;
        for (int trial = 0; trial < 3; ++trial) {
            const auto [total, longest] = showRow(window, row, shortRow, sample.text);
            shown = std::min(shown, total);
            stall = std::min(stall, longest);
        }
        std::printf("%-30s %12.0f %18.1f %10.1f\n", sample.name, shown, stall, stall / std::max(0.01, idle));
        std::fflush(stdout);
    }
    app.closingForLock = true;
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
