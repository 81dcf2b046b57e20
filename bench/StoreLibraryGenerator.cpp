// Writes a large library through the store, as years of use would: texts from 100 bytes to 1 MB (most near 4 KB),
// 3,000 tags with 8 on each snippet, and dates spread over ten years.
//
//   bench_store_generate --snippets 100000 --output /tmp/verbatix-bench/library-100000.sql [--seed 1]
//
// The library is written under a temporary name and renamed when complete, so an interrupted run never leaves a
// library that looks finished.
#include "platform/SQLitePreparedStatement.h"
#include "store/SnippetsDatabase.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

constexpr int tagCount = 3000;
// Must stay at or below tagCount: main draws until it holds this many different tags, and would
// never finish otherwise.
constexpr int tagsPerSnippet = 8;

// Makes words, titles and texts from one random engine, which main also draws from. The order of
// the draws therefore decides the content: an added, removed or moved draw changes everything
// generated after it for the same seed.
class TextMaker {
public:
    explicit TextMaker(quint64 seed) : m_random(seed) {
        const char* syllables[] = {"ka",  "lo",  "mi",  "ne",  "ra",  "tu",  "vo",  "sel", "dar", "pin",
                                   "qua", "rex", "tor", "bel", "fen", "gor", "hal", "jin", "mox", "pra"};
        std::uniform_int_distribution<int> pick(0, int(std::size(syllables)) - 1);
        std::uniform_int_distribution<int> length(1, 4);
        // Each word joins one to four syllables, so it has 2 to 12 letters. The list may hold a
        // word twice, and callers must not count on words being different.
        while (m_words.size() < 2000) {
            QString word;
            for (int n = length(m_random); n > 0; --n)
                word += QLatin1String(syllables[pick(m_random)]);
            m_words.append(word);
        }
    }

    // Returned by reference so that main's draws advance this same engine; a copy would repeat
    // numbers already used here.
    std::mt19937_64& random() { return m_random; }
    QString word() { return m_words[std::uniform_int_distribution<int>(0, int(m_words.size()) - 1)(m_random)]; }

    QString words(int count) {
        QStringList list;
        for (int i = 0; i < count; ++i)
            list.append(word());
        return list.join(QLatin1Char(' '));
    }

    // Sizes cluster near 4 KB; one snippet in a thousand is a pasted page or log of 64 KB to 1 MB.
    int textSize() {
        if (std::uniform_int_distribution<int>(0, 999)(m_random) == 0) {
            // Drawing the logarithm evenly makes each doubling equally likely: 64 to 128 KB comes
            // up as often as 512 KB to 1 MB.
            const double exponent =
                std::uniform_real_distribution<double>(std::log(65536.0), std::log(1048576.0))(m_random);
            return int(std::exp(exponent));
        }
        // The logarithm is normally distributed, so half the sizes fall below 4,096 and about two
        // thirds lie between 2,250 and 7,460 (4,096 divided or multiplied by e^0.6). The clamp
        // cuts off the rare extremes.
        const double size = std::exp(std::normal_distribution<double>(std::log(4096.0), 0.6)(m_random));
        return std::clamp(int(size), 100, 1048576);
    }

    QString text(int size) {
        QString text;
        // The loop can overshoot by one word and its separator, at most 12 characters past size,
        // so the text never has to grow its buffer.
        text.reserve(size + 16);
        int onLine = 0;
        while (text.size() < size) {
            text += word();
            // The 12th, 24th, 36th word and so on end a line.
            text += ++onLine % 12 == 0 ? QLatin1Char('\n') : QLatin1Char(' ');
        }
        // Gives exactly the size asked for, even if that cuts the last word short. The letters are
        // ASCII, so characters equal bytes in UTF-8.
        text.truncate(size);
        return text;
    }

private:
    std::mt19937_64 m_random;
    QStringList m_words;
};

// Every field has a fixed width and the zone is UTC, so comparing these texts also compares the
// times.
QString sqliteTime(const QDateTime& time) {
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("snippets"), QStringLiteral("Number of snippets."), QStringLiteral("n"),
                      QStringLiteral("100000")});
    parser.addOption({QStringLiteral("output"), QStringLiteral("Library file to write."), QStringLiteral("file")});
    parser.addOption(
        {QStringLiteral("seed"), QStringLiteral("Random seed."), QStringLiteral("n"), QStringLiteral("1")});
    parser.process(app);
    const int snippets = parser.value(QStringLiteral("snippets")).toInt();
    const QString output = QFileInfo(parser.value(QStringLiteral("output"))).absoluteFilePath();
    // toInt gives 0 for text that is no number, so that is refused here too.
    if (snippets <= 0 || parser.value(QStringLiteral("output")).isEmpty()) {
        std::fprintf(stderr, "bench_store_generate: give --snippets N and --output FILE\n");
        return 2;
    }
    if (QFile::exists(output)) {
        std::fprintf(stderr, "bench_store_generate: %s exists already\n", qPrintable(output));
        return 2;
    }

    // Kept in the output's own folder, so the final rename stays within one file system.
    const QString partial = QFileInfo(output).fileName() + QStringLiteral(".partial");
    const QString folder = QFileInfo(output).absolutePath();
    // Clears what an interrupted run left. The log files must go as well, as SQLite could
    // otherwise take an old log for part of the new database.
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(QDir(folder).filePath(partial + QLatin1String(suffix)));

    QElapsedTimer elapsed;
    elapsed.start();
    {
        // The enclosing block ends this object's life before the file is renamed.
        SnippetsDatabase db(folder, partial); // an absolute folder is used as it stands
        if (!db.isConnected() || !db.creationError().isEmpty()) {
            std::fprintf(stderr, "bench_store_generate: %s%s\n", qPrintable(db.creationError()),
                         qPrintable(db.errorMessage()));
            return 1;
        }
        // Only to write faster: no sync per commit, and lookups for the save's link and tag steps. The indexes are
        // dropped again, so the library has the schema every user's library has.
        db.sqlExecute(QStringLiteral("PRAGMA synchronous = NORMAL"));
        db.sqlExecute(QStringLiteral("create index generatorLinks on tagsforsnippet(snippetid)"));
        db.sqlExecute(QStringLiteral("create index generatorTags on tags(tag)"));

        TextMaker maker(parser.value(QStringLiteral("seed")).toULongLong());
        QList<TagEntry> tags;
        QStringList tagTexts;
        for (int i = 0; i < tagCount; ++i) {
            // The number keeps tags distinct even when the same word is drawn twice.
            tagTexts.append(maker.word() + QLatin1Char('-') + QString::number(i));
            tags.append({tagTexts.last(), QString()});
        }
        if (!db.createTags(tags)) {
            std::fprintf(stderr, "bench_store_generate: %s\n", qPrintable(db.errorMessage()));
            return 1;
        }

        // Read once, so all dates share one range. They follow the time of the run: the same seed
        // repeats texts and tags, not dates.
        const QDateTime end = QDateTime::currentDateTimeUtc();
        const qint64 tenYears = qint64(3653) * 24 * 3600;
        const QDateTime start = end.addSecs(-tenYears);
        std::uniform_int_distribution<qint64> age(0, tenYears);
        std::uniform_int_distribution<int> anyTag(0, tagCount - 1);
        std::uniform_int_distribution<int> titleLength(2, 6);
        auto setCreated = db.prepare(QStringLiteral("update snippets set date=? where rowid=?"));
        for (int n = 1; n <= snippets; ++n) {
            const QDateTime modified = end.addSecs(-age(maker.random()));
            // Limits the age to the time since start: a snippet modified 100 days after start was
            // created at most 100 days earlier, so never before start.
            const qint64 olderBy = std::uniform_int_distribution<qint64>(0, start.secsTo(modified))(maker.random());
            const QDateTime created = modified.addSecs(-olderBy);
            QStringList chosen;
            while (chosen.size() < tagsPerSnippet) {
                const QString tag = tagTexts[anyTag(maker.random())];
                if (!chosen.contains(tag))
                    chosen.append(tag);
            }
            const QString title = maker.words(titleLength(maker.random()));
            const QString text = maker.text(maker.textSize());

            const QString id = db.newSnippet().first;
            // The clock must be set before the save, which is meant to date the snippet by it. The
            // lambda holds its own copy because modified ends with this pass of the loop.
            db.setClock([modified] { return modified; });
            if (id.isEmpty() || !db.saveSnippetForID(id, text, title, QStringLiteral("12"), chosen)) {
                std::fprintf(stderr, "bench_store_generate: snippet %d: %s\n", n, qPrintable(db.errorMessage()));
                return 1;
            }
            // Bind positions count from 0: the date is the first question mark, the rowid the
            // second.
            setCreated->bind(0, sqliteTime(created));
            setCreated->bind(1, id);
            setCreated->sqlExecute();
            if (n % 10000 == 0)
                std::fprintf(stderr, "  %d snippets, %.0f s\n", n, elapsed.elapsed() / 1000.0);
        }
        // Releases the prepared update first, since SQLite refuses to drop an index while a
        // statement is still active.
        setCreated.reset();
        db.sqlExecute(QStringLiteral("drop index generatorLinks"));
        db.sqlExecute(QStringLiteral("drop index generatorTags"));
        // Moves the write-ahead log's content into the main file and empties the log, because the
        // rename below takes along the main file only.
        db.sqlExecute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    // QFile::rename does not overwrite, so a file that appeared at output meanwhile is kept and
    // the run fails, leaving the partial file for the next run to remove.
    if (!QFile::rename(QDir(folder).filePath(partial), output)) {
        std::fprintf(stderr, "bench_store_generate: cannot rename to %s\n", qPrintable(output));
        return 1;
    }
    std::printf("%s: %d snippets in %.0f s, %.0f MB\n", qPrintable(output), snippets, elapsed.elapsed() / 1000.0,
                QFileInfo(output).size() / 1048576.0);
    return 0;
}
