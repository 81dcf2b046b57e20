// Shows one long line in the main window's editor and types a key into it: 1 MB lines of one character, of base64
// and of words glued by no-break spaces, the longest line the editor takes and a 50 MB line (the largest file the
// program takes), each beside 1 MB of words (which break at every blank).
// Each row runs in its own process, so that its peak memory is its own: the time from the selection to the editor's
// paint, the time from selecting a short snippet after it to the next paint (leaving it), the time from a Return
// typed at the line's start to the next paint, each beside the row's goal, the longest time the window did not answer
// while the line was shown, and the peak resident memory of showing and typing (the library written before is not
// counted).
// The text the editor holds must be the snippet's, byte for byte, before and after the key; a line too long for the
// editor must leave it empty with its notice, and the key must change nothing.
#include "BenchSupport.h"
#include "app/App.h"
#include "mainwindow/SnippetEntriesListBox.h"
#include "mainwindow/SnippetListModel.h"
#include "mainwindow/mainWindow.h"
#include "store/SnippetsDatabase.h"
#include "texttools/SnippetTextEdit.h"
#include "texttools/TextCommands.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int megabyte = 1000 * 1000;
constexpr int rowSeconds = 300;

QString wordsText(int size, QChar blank = QLatin1Char(' ')) {
    QString text;
    text.reserve(size + 16);
    for (int n = 0; text.size() < size; ++n) {
        text += QStringLiteral("word") + QString::number(n % 1000);
        text += blank;
    }
    text.truncate(size);
    return text;
}

QString base64Text(int size) {
    QByteArray raw(size * 3 / 4, '\0');
    for (qsizetype i = 0; i < raw.size(); ++i)
        raw[i] = char((i * 7919) ^ (i >> 5));
    return QString::fromLatin1(raw.toBase64());
}

struct Row {
    const char* name;
    QString (*make)();
    int trials;
    // What showing the snippet, leaving it for a short one and the key may each take at most.
    double goalMs;
};

const Row rows[] = {
    {"1 MB of words (baseline)", [] { return wordsText(megabyte); }, 3, 1000},
    {"1 MB line of one character", [] { return QString(megabyte, QLatin1Char('w')); }, 3, 1000},
    {"1 MB line of base64", [] { return base64Text(megabyte); }, 3, 1000},
    {"1 MB words glued by U+00A0", [] { return wordsText(megabyte, QChar(0x00a0)); }, 3, 1000},
    {"1 MB words glued by U+202F", [] { return wordsText(megabyte, QChar(0x202f)); }, 3, 1000},
    {"1 MB words glued by U+2007", [] { return wordsText(megabyte, QChar(0x2007)); }, 3, 1000},
    {"longest line shown, of base64", [] { return base64Text(int(SnippetTextEdit::longestShownLine)); }, 1, 3000},
    {"50 MB line of base64", [] { return base64Text(50 * megabyte); }, 1, 1000},
};

void checkText(mainWindow* window, const QString& expected) {
    if (TextCommands::editorText(window->tSnippet) != expected) {
        std::fprintf(stderr, "bench_longline: the editor does not hold the snippet's text\n");
        std::exit(1);
    }
}

// Runs the action and waits for the editor's next paint: the whole time and the longest stall, in milliseconds.
template <typename Action>
std::pair<double, double> untilPainted(mainWindow* window, Action action, bool paints = true) {
    PaintWatch watch;
    window->tSnippet->viewport()->installEventFilter(&watch);
    StallMeter meter;
    QElapsedTimer timer;
    meter.start();
    timer.start();
    action();
    while (paints && !watch.painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    QCoreApplication::processEvents();
    const double total = timer.nsecsElapsed() / 1e6;
    const double stall = meter.stop();
    window->tSnippet->viewport()->removeEventFilter(&watch);
    return {total, stall};
}

int runRow(int argc, char** argv, const Row& sample) {
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QApplication application(argc, argv);
    App app;
    app.quitApplication = [] {
    };
    app.Event_Open();
    QString text = sample.make();
    for (const auto& [title, body] : {std::pair{QString::fromLatin1(sample.name), text},
                                      std::pair{QStringLiteral("short"), QStringLiteral("a short snippet")}}) {
        const TextPair made = app.database->newSnippet();
        if (made.first.isEmpty() || !app.database->saveSnippetForID(made.first, body, title, {}, {})) {
            std::fprintf(stderr, "bench_longline: cannot store the samples\n");
            return 1;
        }
    }
    mainWindow* window = mainWindow::instance();
    window->show();
    QCoreApplication::processEvents();
    SnippetListModel* entries = window->lEntries->entries();
    int row = -1;
    int shortRow = -1;
    for (int r = 0; r < entries->rowCount(); ++r)
        (entries->titleAt(r) == QLatin1String("short") ? shortRow : row) = r;
    resetPeak();

    window->lEntries->selectRow(shortRow);
    QCoreApplication::processEvents();
    const QString shortText = TextCommands::editorText(window->tSnippet);
    double shown = 1e300;
    double stall = 1e300;
    double left = 1e300;
    bool heldBack = false;
    for (int trial = 0; trial < sample.trials; ++trial) {
        const auto [total, longest] = untilPainted(window, [&] { window->lEntries->selectRow(row); });
        shown = std::min(shown, total);
        stall = std::min(stall, longest);
        // A line too long for the editor leaves it empty and read-only, with a notice.
        heldBack = window->tSnippet->isReadOnly();
        checkText(window, heldBack ? QString() : text);
        left = std::min(left, untilPainted(window, [&] { window->lEntries->selectRow(shortRow); }).first);
        checkText(window, shortText);
    }
    window->lEntries->selectRow(row);
    QCoreApplication::processEvents();
    if (heldBack)
        text.clear();
    checkText(window, text);

    window->tSnippet->setFocus();
    window->tSnippet->moveCursor(QTextCursor::Start);
    QCoreApplication::processEvents();
    const auto [key, keyStall] = untilPainted(
        window,
        [&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QApplication::sendEvent(window->tSnippet, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QApplication::sendEvent(window->tSnippet, &release);
        },
        !heldBack);
    if (!heldBack)
        text.prepend(QLatin1Char('\n'));
    checkText(window, text);
    const bool over = shown > sample.goalMs || left > sample.goalMs || key > sample.goalMs;
    std::printf("%-30s %9.0f %9.0f %9.0f %8.0f %9.1f %8.0f %s%s\n", sample.name, shown, left, key, sample.goalMs, stall,
                peakMegabytes(), heldBack ? "notice shown, key refused" : "",
                over ? (heldBack ? "; over the goal" : "over the goal") : "");
    std::fflush(stdout);

    app.closingForLock = true;
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && qstrcmp(argv[1], "--row") == 0) {
        const int index = std::atoi(argv[2]);
        if (index < 0 || index >= int(std::size(rows)))
            return 2;
        return runRow(argc, argv, rows[index]);
    }

    std::printf("one long line shown in the editor and a Return typed at its start (each row in its own process)\n");
    std::printf("%-30s %9s %9s %9s %8s %9s %8s\n", "snippet", "shown ms", "left ms", "key ms", "goal ms", "stall ms",
                "peak MB");
    std::fflush(stdout);
    int status = 0;
    for (int index = 0; index < int(std::size(rows)); ++index) {
        QProcess row;
        row.setProcessChannelMode(QProcess::ForwardedChannels);
        row.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--row"), QString::number(index)});
        if (!row.waitForFinished(rowSeconds * 1000)) {
            row.kill();
            row.waitForFinished();
            std::printf("%-30s did not finish within %d s\n", rows[index].name, rowSeconds);
            std::fflush(stdout);
            status = 1;
        } else if (row.exitStatus() != QProcess::NormalExit || row.exitCode() != 0) {
            std::printf("%-30s failed\n", rows[index].name);
            status = 1;
        }
    }
    return status;
}
