// Runs the heaviest text tools on 100,000 lines and, on the same lines, the standard command that
// does the same work, and prints the times side by side as ratios (ours / theirs). The lines use
// letters, digits and blanks only, so both sides must give the same bytes, and the run checks it.
// Then runs Sort Lines and Add End of Line from the main window on 1,000,000 lines and prints the
// longest time the window did not answer, beside the same figure for an idle event loop.
// Last, the case changes, shifts and trims on long lines and on 1,000,000 lines: the time each takes and the
// longest time the window did not answer, beside its goal; `--edits <lines>` runs these alone.
#include "BenchSupport.h"
#include "app/App.h"
#include "mainwindow/mainWindow.h"
#include "store/SnippetsDatabase.h"
#include "texttools/EditorCommands.h"
#include "texttools/SnippetTextEdit.h"
#include "texttools/TextCommands.h"
#include "texttools/TextWorkers.h"
#include "texttools/wPrefixSuffixProcess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Lines of a few words each, about a third of them repeated somewhere with other letter case.
QString sampleLines(int count) {
    QRandomGenerator random(20240601);
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    QStringList distinct;
    for (int n = 0; n < count * 2 / 3; ++n) {
        QString line;
        const int words = 2 + random.bounded(8);
        for (int w = 0; w < words; ++w) {
            if (w > 0)
                line += QLatin1Char(' ');
            const int length = 1 + random.bounded(9);
            for (int k = 0; k < length; ++k)
                line += letters.at(random.bounded(int(letters.size())));
        }
        distinct << line;
    }
    QStringList lines;
    for (int n = 0; n < count; ++n) {
        QString line = distinct.at(random.bounded(int(distinct.size())));
        if (random.bounded(2) == 0)
            line = line.toUpper();
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

struct Command {
    QString program;
    QStringList arguments;
};

// Runs the command on input, its output going to output; false when it cannot run or fails.
bool runCommand(const Command& command, const QString& input, const QString& output) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Byte order and ASCII case folding, as the lines hold ASCII only.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(input);
    process.setStandardOutputFile(output);
    process.start(command.program, command.arguments);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool writeText(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}

// The program's main window, shown, on an empty library of its own.
mainWindow* openOnEmptyLibrary(App& app) {
    app.quitApplication = [] {
    };
    SnippetsDatabase(QStringLiteral("empty"), QStringLiteral("Snippets.sql")).close();
    app.database = std::make_unique<SnippetsDatabase>(
        SnippetsDatabase::libraryPath(QStringLiteral("empty"), QStringLiteral("Snippets.sql")));
    mainWindow* window = mainWindow::instance();
    window->show();
    return window;
}

// The main window on an empty library, its editor holding count lines, each command run once from
// menu item runs it: the longest stall and the whole time from the command to the changed editor.
void windowRows(int count) {
    App app;
    mainWindow* window = openOnEmptyLibrary(app);
    const QString text = sampleLines(count);
    // The window has settled (its first paint, its list) before the idle loop is timed.
    window->tSnippet->setPlainText(text);
    QCoreApplication::processEvents();
    StallMeter::idleBaseline();
    const double idle = StallMeter::idleBaseline();
    std::printf("\nin the window, %d lines (%.1f MB); idle event loop: longest stall %.1f ms\n", count,
                text.toUtf8().size() / 1e6, idle);
    std::printf("%-24s %18s %10s %9s\n", "command", "longest stall ms", "/ idle", "total ms");
    const struct {
        const char* name;
        void (*command)(QPlainTextEdit*, QWidget*);
        bool cancelHalfway;
    } commands[] = {
        {"Sort Lines", &TextCommands::doSortLines, false},
        {"Add End of Line", &TextCommands::doAddEndOfLine, false},
        {"Sort Lines, cancelled", &TextCommands::doSortLines, true},
    };
    for (const auto& command : commands) {
        window->tSnippet->setPlainText(text);
        QCoreApplication::processEvents();
        // Cancel once half the result is in the editor: the steps taken are undone at once.
        QTimer canceller;
        QObject::connect(&canceller, &QTimer::timeout, [&canceller] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* sheet = qobject_cast<wPrefixSuffixProcess*>(widget);
                if (sheet && sheet->isVisible() && sheet->ProgressBar1->value() >= 500) {
                    canceller.stop();
                    sheet->PushButton1->click();
                }
            }
        });
        if (command.cancelHalfway)
            canceller.start(0);
        StallMeter meter;
        QElapsedTimer timer;
        timer.start();
        meter.start();
        command.command(window->tSnippet, window);
        const double stall = meter.stop();
        const double total = timer.nsecsElapsed() / 1e6;
        if (window->tSnippet->blockCount() < count || (command.cancelHalfway && canceller.isActive())) {
            std::fprintf(stderr, "%s: the editor holds %d lines\n", command.name, window->tSnippet->blockCount());
            std::exit(1);
        }
        std::printf("%-24s %18.1f %10.1f %9.0f\n", command.name, stall, stall / std::max(0.01, idle), total);
        std::fflush(stdout);
    }
    window->tSnippet->clear();
    // No snippet is selected, so the changes cannot be saved; closing must not stop to ask about them.
    window->setContentsChanged(false);
    app.closingForLock = true;
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The case changes, shifts and trims on texts the editor shows: one line of a letter that upper case makes two (ß)
// or leaves one, one line of a letter that lower case makes two (U+0130), and many lines (whose change goes in in
// steps behind the progress sheet). Each command's whole time from the call to its text in the editor, and the
// longest time the window did not answer meanwhile, beside that figure's goal.
void editRows(int lineCount) {
    App app;
    mainWindow* window = openOnEmptyLibrary(app);
    auto* editor = qobject_cast<SnippetTextEdit*>(window->tSnippet);
    if (!editor) {
        std::fprintf(stderr, "the window's editor is not the snippet editor\n");
        std::exit(1);
    }
    constexpr double goalMs = 2000;
    const struct {
        const char* name;
        QString text;
    } texts[] = {
        {"1,400,000 x U+00DF, 1 line", QString(1400000, QChar(0x00df))},
        {"2,000,000 x a, 1 line", QString(2000000, QLatin1Char('a'))},
        {"1,400,000 x U+0130, 1 line", QString(1400000, QChar(0x0130))},
        {"lines", sampleLines(lineCount)},
    };
    const struct {
        const char* name;
        void (*command)(QPlainTextEdit*, QWidget*);
    } commands[] = {
        {"Uppercase", &TextCommands::uppercase},
        {"Lowercase", &TextCommands::lowercase},
        {"Capitalize Words", &TextCommands::capitalizeWords},
        {"Capitalize Sentences", &TextCommands::capitalizeSentences},
        {"Trim Lines", &TextCommands::trimLines},
        {"Trim Selection", &TextCommands::trimSelection},
        {"Shift Right", &TextCommands::doEntab},
        {"Shift Left", &TextCommands::DoDetab},
    };
    std::printf(
        "\ncase changes, shifts and trims in the window (the whole text; Trim Selection on all of it selected); "
        "\"lines\" is %d lines, %.1f MB\n",
        lineCount, texts[3].text.toUtf8().size() / 1e6);
    std::printf("%-28s %-22s %9s %9s %10s\n", "text", "command", "total ms", "stall ms", "stall goal");
    for (const auto& text : texts) {
        for (const auto& command : commands) {
            // Shift Left has tabs to take off once Shift Right put them in.
            const bool shifted = command.command == &TextCommands::DoDetab;
            editor->loadText(shifted ? EditorCommands::shiftRight(text.text) : text.text);
            if (command.command == &TextCommands::trimSelection)
                editor->selectAll();
            QCoreApplication::processEvents();
            StallMeter meter;
            QElapsedTimer timer;
            timer.start();
            meter.start();
            command.command(editor, window);
            QCoreApplication::processEvents();
            const double stall = meter.stop();
            const double total = timer.nsecsElapsed() / 1e6;
            std::printf("%-28s %-22s %9.0f %9.0f %10.0f %s\n", text.name, command.name, total, stall, goalMs,
                        stall > goalMs ? "over the goal" : "");
            std::fflush(stdout);
        }
    }
    editor->clear();
    window->setContentsChanged(false);
    app.closingForLock = true;
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window's library and anything else the program writes go to a private data folder.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--edits") == 0) {
        editRows(std::atoi(argv[2]));
        return 0;
    }
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const int count = 100000;
    const QString text = sampleLines(count);
    const QString input = folder.filePath(QStringLiteral("lines.txt"));
    const QString empty = folder.filePath(QStringLiteral("empty.txt"));
    const QString output = folder.filePath(QStringLiteral("out.txt"));
    // The tools end their last line with a line end; the editor's text has none after it.
    if (!writeText(input, text + QLatin1Char('\n')) || !writeText(empty, QString())) {
        std::fprintf(stderr, "cannot write the sample\n");
        return 1;
    }
    std::printf("%d lines, %.1f MB; each side the fastest of 5 runs\n", count, text.toUtf8().size() / 1e6);
    std::printf("%-24s %9s %12s %7s %17s  %s\n", "tool", "ours ms", "command ms", "ratio", "ratio w/o start",
                "command");

    const struct {
        const char* name;
        std::function<QString()> ours;
        Command theirs;
    } tools[] = {
        {"Sort Lines",
         [&] { return TextWorkers::sortLines(text); },
         {QStringLiteral("sort"), {QStringLiteral("-s"), QStringLiteral("-f")}}},
        {"Delete Duplicated Lines",
         [&] { return TextWorkers::deleteDuplicatedLines(text); },
         {QStringLiteral("awk"), {QStringLiteral("!seen[tolower($0)]++")}}},
        {"Add Line Numbers",
         [&] {
             return TextWorkers::numberLines(text, {1, 1, true, true, QStringLiteral(". ")});
         },
         {QStringLiteral("awk"), {QStringLiteral("{print NR \". \" $0}")}}},
        {"Replace All",
         [&] { return TextWorkers::replaceAll(text, "[0-9]+", "#", false); },
         {QStringLiteral("sed"), {QStringLiteral("-E"), QStringLiteral("s/[0-9]+/#/g")}}},
    };
    for (const auto& tool : tools) {
        const QString program = QStandardPaths::findExecutable(tool.theirs.program);
        if (program.isEmpty()) {
            std::fprintf(stderr, "%s not found\n", qPrintable(tool.theirs.program));
            return 1;
        }
        const Command command{program, tool.theirs.arguments};
        QString ours;
        const double oursMs = fastestRun(5, [&] { ours = tool.ours(); });
        bool ok = true;
        const double startMs = fastestRun(5, [&] { ok = runCommand(command, empty, output) && ok; });
        const double theirsMs = fastestRun(5, [&] { ok = runCommand(command, input, output) && ok; });
        if (!ok) {
            std::fprintf(stderr, "%s failed\n", qPrintable(command.program));
            return 1;
        }
        if (readText(output) != ours + QLatin1Char('\n')) {
            std::fprintf(stderr, "%s: the command's lines differ from ours\n", tool.name);
            return 1;
        }
        std::printf("%-24s %9.2f %12.2f %7.2f %17.2f  %s %s\n", tool.name, oursMs, theirsMs, oursMs / theirsMs,
                    oursMs / std::max(0.01, theirsMs - startMs), qPrintable(tool.theirs.program),
                    qPrintable(tool.theirs.arguments.join(QLatin1Char(' '))));
    }
    std::fflush(stdout);
    windowRows(1000000);
    editRows(1000000);
    return 0;
}
