// Runs that end by SIGKILL at a random moment. The test starts its own binary again as a child that
// saves, encrypts, decrypts or backs up a library, kills it, and then opens the library as the next
// start would: nothing reported saved is lost, the file is sound, and none of our temporary files
// is left. The seed is printed so a failing sequence can be replayed (VERBATIX_DEATH_SEED), and
// VERBATIX_DEATH_RUNS sets the number of kills per kind.
#include "markdown/HTMLParser.h"
#include "platform/SQLiteBackup.h"
#include "store/SnippetsDatabase.h"
#include "support/AnotherUser.h"
#include "support/ProgramHome.h"
#include "support/TempFolder.h"
#include "support/TempLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <signal.h>
#include <unistd.h>

namespace {

const char* const childSwitch = "--killed-child";
const QString key = QStringLiteral("death key");

// What a child does, told through its arguments: kind, library, log, target.
int runChild(const QStringList& arguments) {
    if (arguments.size() < 4)
        return 2;
    const QString kind = arguments[0];
    SnippetsDatabase db(arguments[1]);
    if (db.encryptionError()) {
        db.setEncryptionKey(key);
        db.connect();
    }
    if (!db.isConnected())
        return 3;
    const int log =
        ::open(QFile::encodeName(arguments[2]).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (log < 0)
        return 4;
    // Written only after the store said done; the kernel keeps it when the process is killed.
    const auto note = [log](const QByteArray& line) {
        return ::write(log, line.constData(), size_t(line.size())) == line.size();
    };
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    if (kind == QLatin1String("save")) {
        for (int i = 0;; ++i) {
            const QString id = db.newSnippet().first;
            const QString text = QStringLiteral("saved %1 %2").arg(i).arg(QRandomGenerator::global()->generate());
            const QStringList tags{QStringLiteral("shared%1").arg(i % 7), QStringLiteral("own%1").arg(i)};
            if (!id.isEmpty() && db.saveSnippetForID(id, text, QStringLiteral("title %1").arg(i), {}, tags))
                note((QStringList{id, text} + tags).join(QLatin1Char('\t')).toUtf8() + '\n');
        }
    }
    bool done = false;
    if (kind == QLatin1String("encrypt"))
        done = db.encrypt(SecretKey(key));
    else if (kind == QLatin1String("decrypt"))
        done = db.decrypt();
    else if (kind == QLatin1String("export")) {
        db.setPageMaker([](const QString& text) { return HTMLParser(text).Parse(false); });
        const QString rowID = db.selectValue(QStringLiteral("select max(rowid) from snippets"));
        const QString target = arguments[2] + QStringLiteral(".out");
        const QString format = arguments[3];
        done = format == QLatin1String("PDF")   ? db.exportSnippetToPDFWithID(target, rowID)
               : format == QLatin1String("RTF") ? db.exportSnippetToRTFWithID(target, rowID)
                                                : db.exportSnippetToWordWithID(target, rowID);
    } else if (kind == QLatin1String("backup")) {
        SQLiteBackup backup(db, arguments[3]);
        backup.setPagesPerStep(2);
        done = backup.run();
    } else if (kind == QLatin1String("backup-stalled")) {
        // Midway through the copy, until it is killed.
        SQLiteBackup backup(db, arguments[3]);
        backup.setPagesPerStep(2);
        for (int i = 0; i < 3; ++i)
            backup.step();
        std::fputs(backup.state() == SQLiteBackup::State::Running ? "copying\n" : "not copying\n", stdout);
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    ::close(log);
    std::fputs("finished\n", stdout);
    std::fflush(stdout);
    return done ? 0 : 1;
}

quint32 seed() {
    static const quint32 chosen = qEnvironmentVariableIsSet("VERBATIX_DEATH_SEED")
                                      ? quint32(qEnvironmentVariableIntValue("VERBATIX_DEATH_SEED"))
                                      : QRandomGenerator::system()->generate();
    return chosen;
}

int runs() {
    const int wanted = qEnvironmentVariableIntValue("VERBATIX_DEATH_RUNS");
    return wanted > 0 ? wanted : 30;
}

QStringList leftovers(const QString& folder) {
    QStringList found;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.contains(QLatin1String(".rewrite-")) || name.contains(QLatin1String(".part-")))
            found << name;
    }
    return found;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct ChildRun {
    bool killed = false;
    qint64 milliseconds = 0;
};

class ProcessDeath : public ::testing::Test {
protected:
    void SetUp() override {
        std::cout << "seed " << seed() << " (VERBATIX_DEATH_SEED), " << runs() << " kills per kind" << std::endl;
        m_random.seed(seed());
        for (int i = 0; i < 150; ++i) {
            const QString id = m_library->newSnippet().first;
            ASSERT_TRUE(m_library->saveSnippetForID(id, QString(3000, QLatin1Char('a' + i % 26)),
                                                    QStringLiteral("first %1").arg(i), {},
                                                    {QStringLiteral("shared%1").arg(i % 7)}));
        }
        m_snippets = count(*m_library);
        m_library.close();
    }

    // Starts the child, kills it after the delay (a negative one lets it finish), and answers
    // whether it was killed and how long it ran after it was ready.
    ChildRun runChildFor(const QString& kind, qint64 killAfter, const QString& target = QString()) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(childSwitch), kind, m_library.path(),
                                                              m_log.filePath(QStringLiteral("log")), target});
        ChildRun run;
        EXPECT_TRUE(child.waitForStarted(60000));
        const auto nextLine = [&child] {
            while (!child.canReadLine() && child.state() == QProcess::Running)
                child.waitForReadyRead(60000);
            return child.readLine();
        };
        EXPECT_EQ(nextLine(), QByteArray("ready\n"));
        QElapsedTimer clock;
        clock.start();
        if (killAfter < 0) {
            // How long the work itself takes, without the process's exit.
            EXPECT_EQ(nextLine(), QByteArray("finished\n"));
            run.milliseconds = clock.elapsed();
        } else if (!child.waitForFinished(int(killAfter))) {
            child.kill();
            run.killed = true;
        }
        if (child.state() != QProcess::NotRunning) {
            EXPECT_TRUE(child.waitForFinished(120000));
        }
        if (!run.killed) {
            EXPECT_EQ(child.exitCode(), 0) << kind.toStdString();
        }
        return run;
    }

    // Opens the library as the next start does (keyed when it is encrypted); answers whether it was.
    bool openAsTheNextStart(std::unique_ptr<SnippetsDatabase>& db) {
        db = std::make_unique<SnippetsDatabase>(m_library.path());
        const bool encrypted = db->encryptionError();
        if (encrypted) {
            db->setEncryptionKey(key);
            EXPECT_TRUE(db->connect()) << db->errorMessage().toStdString();
        }
        EXPECT_TRUE(db->isConnected()) << db->errorMessage().toStdString();
        EXPECT_EQ(db->selectValue(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        EXPECT_TRUE(db->multiUser());
        EXPECT_EQ(leftovers(m_library.folder()), QStringList());
        return encrypted;
    }

    static int count(SnippetsDatabase& db) {
        return db.selectValue(QStringLiteral("select count(*) from snippets")).toInt();
    }

    qint64 randomDelay(qint64 longest) { return qint64(m_random.bounded(quint32(longest + 1))); }

    TempLibrary m_library;
    TempFolder m_log;
    QRandomGenerator m_random;
    int m_snippets = 0;
};

QStringList exportFolders(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("verbatix-export-*")}, QDir::Dirs | QDir::Hidden | QDir::System);
}

// Runs a backup of the library into the target in a child and kills it midway through the copy; answers the
// partial copy it left beside the target (empty when there is none).
QString killBackupMidway(const QString& library, const QString& target, const QString& log) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(childSwitch), QStringLiteral("backup-stalled"), library, log, target});
    EXPECT_TRUE(child.waitForStarted(60000));
    const auto nextLine = [&child] {
        while (!child.canReadLine() && child.state() == QProcess::Running)
            child.waitForReadyRead(60000);
        return child.readLine();
    };
    EXPECT_EQ(nextLine(), QByteArray("ready\n"));
    EXPECT_EQ(nextLine(), QByteArray("copying\n"));
    child.kill();
    EXPECT_TRUE(child.waitForFinished(60000));
    const QFileInfo info(target);
    const QStringList parts = QDir(info.absolutePath())
                                  .entryList({QLatin1Char('.') + info.fileName() + QStringLiteral(".part-??????")},
                                             QDir::Files | QDir::Hidden | QDir::System);
    EXPECT_EQ(parts.size(), 1) << parts.join(QLatin1Char(' ')).toStdString();
    return parts.isEmpty() ? QString() : QDir(info.absolutePath()).filePath(parts.first());
}

QByteArray readAllOf(const QString& folder, const QStringList& names) {
    QByteArray all;
    for (const QString& name : names) {
        QFile file(QDir(folder).filePath(name));
        all += name.toUtf8() + ':' + (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unread>")) + '\n';
    }
    return all;
}

// A summary line for each kind, what the kills showed.
void report(const char* kind, const QMap<QString, int>& outcomes) {
    std::cout << kind << ":";
    for (auto it = outcomes.begin(); it != outcomes.end(); ++it)
        std::cout << " " << it.value() << " " << it.key().toStdString() << ";";
    std::cout << std::endl;
}

} // namespace

TEST_F(ProcessDeath, SavesReportedDoneSurviveAKill) {
    QMap<QString, int> outcomes;
    for (int i = 0; i < runs(); ++i) {
        SCOPED_TRACE(i);
        const bool encrypted = i % 2 == 1;
        {
            std::unique_ptr<SnippetsDatabase> db;
            if (openAsTheNextStart(db) != encrypted) {
                ASSERT_TRUE(encrypted ? db->encrypt(SecretKey(key)) : db->decrypt())
                    << db->errorMessage().toStdString();
            }
        }
        QFile::remove(m_log.filePath(QStringLiteral("log")));
        const ChildRun run = runChildFor(QStringLiteral("save"), 20 + randomDelay(400));
        ASSERT_TRUE(run.killed);

        std::unique_ptr<SnippetsDatabase> db;
        EXPECT_EQ(openAsTheNextStart(db), encrypted);
        const QList<QByteArray> lines = readAll(m_log.filePath(QStringLiteral("log"))).split('\n');
        int saves = 0;
        for (const QByteArray& line : lines) {
            const QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
            if (fields.size() < 2)
                continue;
            ++saves;
            const SnippetContent stored = db->retrieveSnippetForID(fields[0]);
            EXPECT_EQ(stored.text, fields[1]);
            QStringList tags = stored.tags;
            QStringList expected = fields.mid(2);
            tags.sort();
            expected.sort();
            EXPECT_EQ(tags, expected) << "snippet " << fields[0].toStdString();
        }
        EXPECT_GE(count(*db), m_snippets + saves);
        m_snippets = count(*db);
        ++outcomes[(encrypted ? QStringLiteral("encrypted") : QStringLiteral("plain")) +
                   QStringLiteral(" kills, every save reported done found whole")];
        outcomes[QStringLiteral("saves reported done before the kills")] += saves;
    }
    report("save", outcomes);
}

TEST_F(ProcessDeath, AKilledEncryptOrDecryptLeavesOneWholeLibraryAndNoCopy) {
    QMap<QString, int> outcomes;
    // Without a kill first, to learn how long each rewrite takes here.
    const qint64 encrypting = runChildFor(QStringLiteral("encrypt"), -1).milliseconds + 10;
    const qint64 decrypting = runChildFor(QStringLiteral("decrypt"), -1).milliseconds + 10;
    for (int i = 0; i < 2 * runs(); ++i) {
        SCOPED_TRACE(i);
        // As many kills of each kind; a killed run may leave the library as it was.
        const bool encrypted = i % 2 == 1;
        {
            std::unique_ptr<SnippetsDatabase> db;
            if (openAsTheNextStart(db) != encrypted) {
                ASSERT_TRUE(encrypted ? db->encrypt(SecretKey(key)) : db->decrypt())
                    << db->errorMessage().toStdString();
            }
        }
        const QString kind = encrypted ? QStringLiteral("decrypt") : QStringLiteral("encrypt");
        const ChildRun run = runChildFor(kind, randomDelay(encrypted ? decrypting : encrypting));
        const bool copyLeft = !leftovers(m_library.folder()).isEmpty();

        std::unique_ptr<SnippetsDatabase> db;
        const bool nowEncrypted = openAsTheNextStart(db);
        EXPECT_EQ(count(*db), m_snippets);
        QString outcome = kind + QString::fromLatin1(run.killed ? " killed: " : " finished before the kill: ");
        outcome +=
            nowEncrypted == encrypted ? QStringLiteral("library as before") : QStringLiteral("library rewritten");
        if (copyLeft)
            outcome += QStringLiteral(", its copy left and removed at the next open");
        ++outcomes[outcome];
    }
    report("encrypt and decrypt", outcomes);
}

TEST_F(ProcessDeath, AKilledBackupLeavesTheLibraryWholeAndNoPartialCopy) {
    QMap<QString, int> outcomes;
    TempFolder backups;
    const QString target = backups.filePath(QStringLiteral("Backup.sql"));
    // Most of a backup's time is the copy; kills are spread over its first part, and a few land later.
    const qint64 longest = runChildFor(QStringLiteral("backup"), -1, target).milliseconds * 2 / 3 + 10;
    for (int i = 0; i < runs(); ++i) {
        SCOPED_TRACE(i);
        QFile::remove(target);
        const ChildRun run = runChildFor(QStringLiteral("backup"), randomDelay(longest), target);
        const bool partialLeft = !leftovers(backups.path()).isEmpty();
        const bool complete = QFile::exists(target);

        std::unique_ptr<SnippetsDatabase> db;
        openAsTheNextStart(db);
        EXPECT_EQ(leftovers(backups.path()), QStringList()) << "the next start removes the partial copy";
        EXPECT_EQ(count(*db), m_snippets);
        if (complete) {
            SnippetsDatabase copy(target);
            EXPECT_EQ(copy.selectValue(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
            EXPECT_EQ(count(copy), m_snippets);
        }
        // The next backup to the same place finds nothing in its way.
        SQLiteBackup next(*db, target);
        EXPECT_TRUE(next.run()) << next.errorMessage().toStdString();
        EXPECT_EQ(QDir(backups.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("Backup.sql")});
        EXPECT_TRUE(db->multiUser());
        QString outcome = QString::fromLatin1(run.killed ? "killed: " : "finished before the kill: ");
        outcome += complete ? QStringLiteral("a complete backup in place") : QStringLiteral("no backup in place");
        if (partialLeft)
            outcome += QStringLiteral(", a partial copy left and removed at the next start");
        ++outcomes[outcome];
    }
    report("backup", outcomes);
}

// An export of an encrypted library, killed while its converter runs (a stand-in that waits): the decrypted page
// it left is in the program's private folder alone, and the next start removes it.
TEST_F(ProcessDeath, AKilledExportLeavesItsDecryptedPageOnlyUntilTheNextStart) {
    const QString secret = QStringLiteral("decrypted-marker-4471");
    {
        std::unique_ptr<SnippetsDatabase> db;
        openAsTheNextStart(db);
        const QString id = db->newSnippet().first;
        ASSERT_TRUE(db->saveSnippetForID(id, QStringLiteral("# Notes\n\n") + secret, QStringLiteral("notes"), {}, {}));
        ASSERT_TRUE(db->encrypt(SecretKey(key))) << db->errorMessage().toStdString();
    }
    TempFolder runtime; // private, as the session's runtime folder is
    TempFolder temporary;
    TempFolder tools;
    const QString mark = tools.filePath(QStringLiteral("converter-pid"));
    for (const char* tool : {"wkhtmltopdf", "pandoc"}) {
        const QString path = tools.filePath(QString::fromLatin1(tool));
        tools.write(QString::fromLatin1(tool), "#!/bin/sh\necho $$ > '" + mark.toUtf8() + "'\nexec sleep 300\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray previousRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"),
                       tools.path() + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    environment.insert(QStringLiteral("TMPDIR"), temporary.path());

    for (const char* format : {"PDF", "RTF", "Word"}) {
        SCOPED_TRACE(format);
        QFile::remove(mark);
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(childSwitch), QStringLiteral("export"), m_library.path(),
                     m_log.filePath(QStringLiteral("log")), QString::fromLatin1(format)});
        ASSERT_TRUE(child.waitForStarted(60000));
        // The converter has the page once it has written its process id.
        qint64 converter = 0;
        QElapsedTimer waited;
        waited.start();
        while ((converter = readAll(mark).trimmed().toLongLong()) <= 0 && child.state() == QProcess::Running &&
               !waited.hasExpired(120000))
            QThread::msleep(20);
        child.kill();
        child.waitForFinished(60000);
        if (converter > 0)
            ::kill(pid_t(converter), SIGKILL);
        ASSERT_GT(converter, 0) << "the converter never started";

        EXPECT_EQ(QDir(temporary.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
        const QStringList left = exportFolders(runtime.path());
        ASSERT_EQ(left.size(), 1);
        EXPECT_TRUE(readAll(QDir(runtime.filePath(left.first())).filePath(QStringLiteral("page.html")))
                        .contains(secret.toUtf8()));

        std::unique_ptr<SnippetsDatabase> db;
        EXPECT_TRUE(openAsTheNextStart(db));
        EXPECT_EQ(exportFolders(runtime.path()), QStringList());
    }
    qputenv("XDG_RUNTIME_DIR", previousRuntime);
}

// A backup killed midway leaves its partial copy, as large as the library, hidden beside the target: the next start
// of the program removes it, and nothing else in that folder.
TEST(KilledBackup, TheNextStartOfTheProgramRemovesThePartialCopyAndNothingElse) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = programHome(home.path());
    const QString library = QDir(environment.value(QStringLiteral("XDG_DATA_HOME")))
                                .filePath(QStringLiteral(VERBATIX_IDENTIFIER ".Snippets/Snippets.sql"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(library).absolutePath()));
    {
        // An empty file is made a library by the store's opening.
        QFile empty(library);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    {
        SnippetsDatabase db(library);
        ASSERT_TRUE(db.isConnected()) << db.errorMessage().toStdString();
        for (int i = 0; i < 60; ++i) {
            const QString id = db.newSnippet().first;
            ASSERT_TRUE(db.saveSnippetForID(id, QString(3000, QLatin1Char('a' + i % 26)),
                                            QStringLiteral("snippet %1").arg(i), {}, {}));
        }
    }
    const QString backups = QDir(home.path()).filePath(QStringLiteral("backups"));
    ASSERT_TRUE(QDir().mkpath(backups));
    // What else lies there: an older backup of that name, another program's hidden file, the user's notes.
    const QStringList others = {QStringLiteral("Backup.sql"), QStringLiteral(".Other.part-Ab12Cd"),
                                QStringLiteral("notes.txt")};
    for (const QString& name : others) {
        QFile file(QDir(backups).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept: " + name.toUtf8());
    }
    const QByteArray othersBefore = readAllOf(backups, others);
    const QStringList libraryFolderBefore =
        QDir(QFileInfo(library).absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System);

    const QString part = killBackupMidway(library, QDir(backups).filePath(QStringLiteral("Backup.sql")),
                                          QDir(home.path()).filePath(QStringLiteral("log")));
    ASSERT_FALSE(part.isEmpty());

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(VERBATIX_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(120000));
    // The program has the library open once its shared-memory file is there; leftovers go before that.
    const bool opened = QTest::qWaitFor(
        [&] { return QFile::exists(library + QStringLiteral("-shm")) || program.state() == QProcess::NotRunning; },
        120000);
    EXPECT_TRUE(opened && program.state() == QProcess::Running);
    EXPECT_FALSE(QFile::exists(part)) << "the partial copy is still there after the next start";
    QStringList left = QDir(backups).entryList(QDir::Files | QDir::Hidden | QDir::System);
    QStringList expected = others;
    left.sort();
    expected.sort();
    EXPECT_EQ(left, expected);
    EXPECT_EQ(readAllOf(backups, others), othersBefore);

    ::kill(program.processId(), SIGTERM);
    EXPECT_TRUE(program.waitForFinished(120000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // The program's lock file stays for good; nothing of the killed backup does.
    QStringList besideLibrary =
        QDir(QFileInfo(library).absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    besideLibrary.removeAll(QStringLiteral(".Snippets.sql.lock"));
    EXPECT_EQ(besideLibrary, libraryFolderBefore);
}

// What the next start finds in the partial copy's place is removed only when it is that copy: a link put there
// (and what it points to) stays, as does a file of another user's.
TEST_F(ProcessDeath, TheNextStartLeavesWhatIsNoLongerThePartialCopyInItsPlace) {
    const struct {
        const char* name;
        bool needsRoot;
        std::function<void(const QString& part, const QString& elsewhere)> replace;
    } cases[] = {
        {"a link to a file of the user's", false,
         [](const QString& part, const QString& elsewhere) {
             ASSERT_TRUE(QFile::remove(part));
             ASSERT_TRUE(QFile::link(elsewhere, part));
         }},
        {"a file of another user's", true,
         [](const QString& part, const QString&) { ASSERT_EQ(::chown(QFile::encodeName(part).constData(),
                                                                   AnotherUser::uid, AnotherUser::uid), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !AnotherUser::available()) {
            std::cout << "skipped without root: " << c.name << std::endl;
            continue;
        }
        TempFolder backups;
        const QString elsewhere = backups.filePath(QStringLiteral("elsewhere.txt"));
        {
            QFile file(elsewhere);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("the user's own");
        }
        const QString part = killBackupMidway(m_library.path(), backups.filePath(QStringLiteral("Backup.sql")),
                                              m_log.filePath(QStringLiteral("log")));
        ASSERT_FALSE(part.isEmpty());
        c.replace(part, elsewhere);
        std::unique_ptr<SnippetsDatabase> db;
        openAsTheNextStart(db);
        EXPECT_TRUE(QFileInfo(part).exists() || QFileInfo(part).isSymLink());
        EXPECT_EQ(readAll(elsewhere), QByteArray("the user's own"));
    }
}

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], childSwitch) == 0) {
        QCoreApplication app(argc, argv);
        QStringList arguments = app.arguments().mid(2);
        return runChild(arguments);
    }
    ::testing::InitGoogleTest(&argc, argv);
    // A private data folder: the libraries are made where the program keeps its own.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
