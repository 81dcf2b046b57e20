// Converts snippets of 1 KB, 100 KB and 1 MB with HTMLParser and, on the same text, with the cmark
// program, and prints the times side by side as ratios. The output of the two differs (they speak
// different dialects); cmark stands for how fast a Markdown converter can be. Then the shapes that
// are hardest on the converter's patterns: one long bold span (peak memory per character, and
// whether it was rendered) and a long table, each beside cmark on the same text.
#include "BenchSupport.h"
#include "markdown/HTMLParser.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// About 1 KB of the notations a snippet uses, every pass having something to do.
QString sampleBlock(int n) {
    const QString i = QString::number(n);
    return QStringLiteral("## Section ") + i +
           QStringLiteral("\n"
                          "Some **bold text**, some *emphasis* and __more bold__ with a `code span` and a "
                          "[link](https://example.org/page") +
           i +
           QStringLiteral(" \"Title\") in one line; also ~~struck~~ words and a plain [reference](docs/index.html).\n"
                          "![diagram](img/diagram.png \"Diagram\" =640x480)\n"
                          "> A quoted remark about snake_case_names and other things.\n"
                          "---\n"
                          "|Name|Size|Kind|\n"
                          "|===|\n"
                          "|alpha|12|file|\n"
                          "|beta|3400|folder|\n"
                          "1. first step\n"
                          "2. second step with `inline code`\n"
                          "- an item\n"
                          "- another item\n"
                          "\n"
                          "```\n"
                          "let total = items.count - 1\n"
                          "print total\n"
                          "```\n"
                          "A closing paragraph with \u00e9l\u00e8ve, na\u00efve and a few more words to read.\n\n");
}

QString sampleText(qsizetype bytes) {
    QString text;
    qsizetype size = 0;
    for (int n = 1; size < bytes; ++n) {
        const QString block = sampleBlock(n);
        text += block;
        size += block.toUtf8().size();
    }
    // Cut at a line end close to the size.
    while (size > bytes) {
        const qsizetype cut = text.lastIndexOf(QLatin1Char('\n'), text.size() - 2);
        if (cut <= 0)
            break;
        size -= QStringView(text).mid(cut + 1).toUtf8().size();
        text.truncate(cut + 1);
    }
    return text;
}

// Peak resident memory a conversion adds to what the process holds before it, in bytes.
qint64 peakGrowth(const std::function<void()>& work) {
    resetPeak();
    const double before = residentMegabytes();
    work();
    return qint64((peakMegabytes() - before) * 1024 * 1024);
}

struct ChildRun {
    double ms = 0;
    double peakMB = 0;
    bool ok = false;
};

// cmark on a file, with its time and its peak memory as GNU time reports it: a child spawned from this
// process itself would count this process's memory as its own.
ChildRun cmarkRun(const QString& program, const QString& file, const QString& report) {
    QProcess cmark;
    cmark.setStandardOutputFile(QProcess::nullDevice());
    ChildRun run;
    QElapsedTimer timer;
    timer.start();
    cmark.start(QStringLiteral("/usr/bin/time"),
                {QStringLiteral("-o"), report, QStringLiteral("-f"), QStringLiteral("%M"), program, file});
    run.ok = cmark.waitForFinished(120000) && cmark.exitStatus() == QProcess::NormalExit && cmark.exitCode() == 0;
    run.ms = timer.nsecsElapsed() / 1e6;
    QFile kilobytes(report);
    if (kilobytes.open(QIODevice::ReadOnly))
        run.peakMB = kilobytes.readAll().trimmed().toDouble() / 1024.0;
    return run;
}

bool writeFile(const QString& file, const QString& text) {
    QFile out(file);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(text.toUtf8()) >= 0;
}

// Plain words of about the given size in UTF-8, no notation in them.
QString words(qsizetype bytes) {
    const QString phrase = QStringLiteral("lorem ipsum dolor sit amet consectetur adipiscing elit ");
    QString text;
    text.reserve(bytes + phrase.size());
    while (text.size() < bytes)
        text += phrase;
    return text;
}

QString tableRows(qsizetype bytes) {
    QString text = QStringLiteral("Inventory:\n|Name|Size|Kind|Owner|\n|===|\n");
    for (int n = 1; text.size() < bytes; ++n)
        text += QStringLiteral("|item %1|%2|file|someone|\n").arg(n).arg(n * 37 % 10000);
    return text + QStringLiteral("\nAfter the table.\n");
}

bool runCmark(const QString& program, const QString& file) {
    QProcess cmark;
    cmark.setStandardOutputFile(QProcess::nullDevice());
    cmark.start(program, {file});
    return cmark.waitForFinished(60000) && cmark.exitStatus() == QProcess::NormalExit && cmark.exitCode() == 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString cmark = QStandardPaths::findExecutable(QStringLiteral("cmark"));
    if (cmark.isEmpty())
        std::printf("cmark not found (scripts/install-deps installs it); only HTMLParser is timed\n");

    // The first conversion of a run also compiles the patterns, which later ones share.
    const QString first = sampleText(1024);
    std::printf("first HTMLParser conversion of 1 KB (compiles the patterns): %.2f ms\n",
                fastestRun(1, [&] { HTMLParser(first).Parse(false); }));

    double cmarkStart = 0;
    if (!cmark.isEmpty()) {
        const QString empty = folder.filePath(QStringLiteral("empty.md"));
        QFile(empty).open(QIODevice::WriteOnly);
        cmarkStart = fastestRun(20, [&] { runCmark(cmark, empty); });
        std::printf("cmark start-up (empty input): %.2f ms\n", cmarkStart);
    }
    std::printf("%-8s %14s %12s %16s %22s\n", "snippet", "HTMLParser ms", "cmark ms", "ratio to cmark",
                "ratio without start-up");

    const struct {
        const char* name;
        qsizetype bytes;
        int runs;
    } sizes[] = {{"1 KB", 1024, 200}, {"100 KB", 100 * 1024, 10}, {"1 MB", 1024 * 1024, 3}};
    for (const auto& s : sizes) {
        const QString text = sampleText(s.bytes);
        qsizetype pageSize = 0;
        const double ours = fastestRun(s.runs, [&] { pageSize = HTMLParser(text).Parse(false).size(); });
        if (pageSize <= text.size()) {
            std::fprintf(stderr, "conversion of %s gave no page\n", s.name);
            return 1;
        }
        if (cmark.isEmpty()) {
            std::printf("%-8s %14.2f\n", s.name, ours);
            continue;
        }
        const QString file = folder.filePath(QStringLiteral("sample.md"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text.toUtf8()) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
        out.close();
        bool ok = true;
        const double theirs = fastestRun(std::max(5, s.runs / 10), [&] { ok = runCmark(cmark, file) && ok; });
        if (!ok) {
            std::fprintf(stderr, "cmark failed\n");
            return 1;
        }
        const double work = std::max(0.01, theirs - cmarkStart);
        std::printf("%-8s %14.2f %12.2f %16.1f %22.1f\n", s.name, ours, theirs, ours / theirs, ours / work);
    }

    // One bold span of many MB: the converter's peak memory per character of text, against cmark's.
    for (const qsizetype megabytes : {6, 12}) {
        const QString text = QStringLiteral("Before.\n\n**") + words(megabytes * 1024 * 1024) + QStringLiteral("**\n");
        bool rendered = false;
        QElapsedTimer timer;
        timer.start();
        const qint64 growth = peakGrowth([&] {
            const QString page = HTMLParser(text).Parse(false);
            rendered = page.contains(QStringLiteral("<b>lorem")) && page.contains(QStringLiteral("elit</b>"));
        });
        const double ms = timer.nsecsElapsed() / 1e6;
        std::printf("bold span of %lld MB: HTMLParser %.0f ms, peak +%.0f MB (%.1f bytes per character), %s",
                    static_cast<long long>(megabytes), ms, growth / 1048576.0, double(growth) / text.size(),
                    rendered ? "rendered" : "NOT rendered");
        const QString file = folder.filePath(QStringLiteral("span.md"));
        if (!cmark.isEmpty() && writeFile(file, text)) {
            const ChildRun theirs = cmarkRun(cmark, file, folder.filePath(QStringLiteral("time.txt")));
            std::printf("; cmark %.0f ms, peak %.0f MB (%.1f bytes per character)", theirs.ms, theirs.peakMB,
                        theirs.peakMB * 1048576.0 / text.size());
        }
        std::printf("\n");
    }

    // Table rows: each row is a line of its own in the page, which the later passes all walk.
    {
        const QString text = tableRows(1024 * 1024);
        qsizetype pageSize = 0;
        const double ours = fastestRun(3, [&] { pageSize = HTMLParser(text).Parse(false).size(); });
        std::printf("1 MB of table rows: HTMLParser %.2f ms", ours);
        const QString file = folder.filePath(QStringLiteral("table.md"));
        if (!cmark.isEmpty() && writeFile(file, text)) {
            const double theirs = fastestRun(5, [&] { runCmark(cmark, file); });
            const double work = std::max(0.01, theirs - cmarkStart);
            std::printf(", cmark %.2f ms, ratio %.1f, without start-up %.1f", theirs, ours / theirs, ours / work);
        }
        std::printf("%s\n", pageSize > text.size() ? "" : " (no page)");
    }
    return 0;
}
