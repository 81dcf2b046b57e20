// Single-snippet exports against a real library and the real converters (wkhtmltopdf, pandoc).
#include "../mainwindow/LocalHttpServer.h"
#include "markdown/HTMLParser.h"
#include "platform/ExportToolRunner.h"
#include "platform/SQLitePreparedStatement.h"
#include "support/FailingWrites.h"
#include "support/TempFolder.h"
#include "support/TempLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>

namespace {

const char pixel[] = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==";
// Opaque and large enough that the PDF converter draws it as an image of its own.
const char redSquare[] =
    "iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAIAAABLbSncAAAAEklEQVR4nGP4z8CAFWEXHbQSACj/P8Fu7N9hAAAAAElFTkSuQmCC";

using Exporter = bool (SnippetsDatabase::*)(const QString&, const QString&);

// Ties an export to its label in failure traces and to the name under which
// ExportToolRunner::setToolPath() knows its converter, so the tests can loop over formats and
// replace a converter only where *tool is not 0.
struct Format {
    const char* name;
    Exporter exporter;
    const char* tool; // empty for the exports that need no converter
};

const Format textFormat{"Text", &SnippetsDatabase::exportSnippetToTextWithID, ""};
const Format htmlFormat{"HTML", &SnippetsDatabase::exportSnippetToHTMLWithID, ""};
const Format pdfFormat{"PDF", &SnippetsDatabase::exportSnippetToPDFWithID, "wkhtmltopdf"};
const Format rtfFormat{"RTF", &SnippetsDatabase::exportSnippetToRTFWithID, "pandoc"};
const Format wordFormat{"Word", &SnippetsDatabase::exportSnippetToWordWithID, "pandoc"};

// Gives back what the program wrote to standard output. A failure comes back as readable text
// instead of an empty array, so an assertion that prints the result names the program.
QByteArray runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return "<" + program.toUtf8() + " failed>";
    return process.readAllStandardOutput();
}

QByteArray pdfText(const QString& file) {
    return runTool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
}
QByteArray zipListing(const QString& file) {
    return runTool(QStringLiteral("unzip"), {QStringLiteral("-l"), file});
}
QByteArray zipMember(const QString& file, const QString& member) {
    return runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), file, member});
}

// A file that cannot be opened gives the same empty array as an empty file, so compare the result
// with content that is not empty, or check that the file exists as well.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden and system files are listed too, since a leftover may begin with a dot. The names come
// sorted, so expected lists must be in name order, as in {"Notes.rtf", "tools"}.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Gives each test its own library and output folder, m_out, and points the exports' environment at
// folders that must be empty again at the end. A test adds a row with addSnippet(), exports it
// with exportAs() and reads the result in m_out; fakeTool() makes a converter that misbehaves or
// records on purpose.
class SnippetExports : public ::testing::Test {
protected:
    void SetUp() override {
        // Every temporary folder of the exports goes here, so the tests can see that none is left.
        m_previousTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_temp.path().toLocal8Bit());
        // The converters' pages go to the program's private folder, and never to the temporary folder.
        m_previousRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
        // The converter the program gives its library.
        m_library.database().setPageMaker([](const QString& text) { return HTMLParser(text).Parse(false); });
    }
    // Runs even when an ASSERT ended the test early. The environment variables, tool paths and
    // timeout belong to the whole process and would reach the next test if they were not put back
    // here.
    void TearDown() override {
        EXPECT_EQ(entries(m_temp.path()), QStringList()) << "temporary files left behind";
        EXPECT_EQ(entries(m_runtime.path()), QStringList()) << "pages left behind";
        qputenv("TMPDIR", m_previousTemp);
        qputenv("XDG_RUNTIME_DIR", m_previousRuntime);
        ExportToolRunner::setToolPath(QStringLiteral("wkhtmltopdf"), {});
        ExportToolRunner::setToolPath(QStringLiteral("pandoc"), {});
        ExportToolRunner::setTimeoutMilliseconds(m_previousTimeout);
    }

    // A snippet row as the store writes it; a null text stays NULL.
    QString addSnippet(const QString& text) {
        auto insert = m_library->prepare(QStringLiteral("insert into snippets(title, snippet) values('Exported', ?)"));
        EXPECT_TRUE(insert);
        // isNull() tells QString() from an empty text: QStringLiteral("") is empty but not null
        // and is stored as '', while QString() becomes NULL. EmptySnippetAndWholePages needs both
        // rows.
        if (text.isNull())
            insert->bindNull(0);
        else
            insert->bind(0, text);
        EXPECT_TRUE(insert->sqlExecute());
        return QString::number(m_library->lastRowID());
    }
    bool exportAs(const Format& format, const QString& target, const QString& rowID) {
        return (m_library.database().*format.exporter)(target, rowID);
    }
    // A stand-in converter: a shell script written into the test folder.
    QString fakeTool(const QString& name, const QByteArray& body) {
        // The scripts lie in a "tools" folder inside m_out, so a test that lists m_out after
        // calling this must expect that entry.
        const QString path = m_out.filePath(QStringLiteral("tools/") + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body + "\n");
        // Closing flushes the script and must come before its first run: Linux refuses to execute
        // a file that is still open for writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // Members are constructed before SetUp() changes TMPDIR, so none of these folders ends up
    // inside m_temp, where TearDown() would take it for a leftover.
    TempFolder m_temp;
    TempFolder m_runtime;
    TempFolder m_out;
    TempLibrary m_library;
    QByteArray m_previousTemp;
    QByteArray m_previousRuntime;
    int m_previousTimeout = ExportToolRunner::timeoutMilliseconds();
};

// Mixes CRLF and LF line ends, letters outside ASCII and a table. U+1F600 takes two code units in
// the QString and four bytes in UTF-8, so a text export that converted unit by unit or evened out
// the line ends would not match. marker-word-7731 is the word looked for in the converted
// documents.
const QString sampleText =
    QStringLiteral("# Quarterly figures\r\n\r\nGr\u00FC\u00DFe from marker-word-7731 \U0001F600\n"
                   "| a | b |\n|---|---|\n| 1 | 2 |");

} // namespace

TEST_F(SnippetExports, WriteEachFormat) {
    const QString rowID = addSnippet(sampleText);
    // Made by the same call as the page maker set in SetUp(), so the HTML export can be compared
    // byte for byte.
    const QByteArray page = HTMLParser(sampleText).Parse(false).toUtf8();
    const struct {
        Format format;
        const char* target;
        std::function<void(const QString&)> check;
    } cases[] = {
        {textFormat, "notes.txt",
         [](const QString& file) {
             EXPECT_EQ(readFile(file), sampleText.toUtf8());
         }},
        {htmlFormat, "notes.html",
         [&](const QString& file) {
             EXPECT_EQ(readFile(file), page);
         }},
        {pdfFormat, "notes.pdf",
         [](const QString& file) {
             EXPECT_TRUE(readFile(file).startsWith("%PDF"));
             const QByteArray text = pdfText(file);
             EXPECT_TRUE(text.contains("marker-word-7731")) << text.toStdString();
             // The literal is split because a hex escape takes as many hex digits as follow: in
             // "\x9Fe" the e would become part of the number. The bytes C3 BC and C3 9F are ü and
             // ß in UTF-8.
             EXPECT_TRUE(text.contains("Gr\xC3\xBC\xC3\x9F"
                                       "e"))
                 << text.toStdString();
         }},
        {rtfFormat, "notes.rtf",
         [](const QString& file) {
             const QByteArray rtf = readFile(file);
             EXPECT_TRUE(rtf.startsWith("{\\rtf1")) << rtf.left(40).toStdString();
             EXPECT_TRUE(rtf.contains("marker-word-7731"));
         }},
        {wordFormat, "notes.docx",
         [](const QString& file) {
             EXPECT_TRUE(zipListing(file).contains("word/document.xml"));
             EXPECT_TRUE(zipMember(file, QStringLiteral("word/document.xml")).contains("marker-word-7731"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format.name);
        const QString target = m_out.filePath(QString::fromLatin1(c.target));
        ASSERT_TRUE(exportAs(c.format, target, rowID));
        c.check(target);
    }
}

TEST_F(SnippetExports, EmptySnippetAndWholePages) {
    // The two rows differ in the store, '' against NULL, yet must export alike: an empty file as
    // text and the same page as HTML.
    const QString empty = addSnippet(QStringLiteral(""));
    const QString null = addSnippet(QString());
    // Starts with blanks and has its tag in capitals, and neither may keep it from being taken as
    // a whole page. The expected file is this text unchanged, with the blanks and the last line
    // end.
    const QString whole = QStringLiteral("  <HTML><body><p>kept <b>as</b> typed</p></body></HTML>\n");
    const QString page = addSnippet(whole);

    ASSERT_TRUE(exportAs(textFormat, m_out.filePath(QStringLiteral("empty")), empty));
    EXPECT_TRUE(QFileInfo::exists(m_out.filePath(QStringLiteral("empty"))));
    EXPECT_EQ(m_out.readAll(QStringLiteral("empty")), QByteArray());

    ASSERT_TRUE(exportAs(textFormat, m_out.filePath(QStringLiteral("null")), null));
    EXPECT_TRUE(QFileInfo::exists(m_out.filePath(QStringLiteral("null"))));
    EXPECT_EQ(m_out.readAll(QStringLiteral("null")), QByteArray());

    ASSERT_TRUE(exportAs(htmlFormat, m_out.filePath(QStringLiteral("empty.html")), empty));
    EXPECT_EQ(m_out.readAll(QStringLiteral("empty.html")), HTMLParser(QString()).Parse(false).toUtf8());
    ASSERT_TRUE(exportAs(htmlFormat, m_out.filePath(QStringLiteral("null.html")), null));
    EXPECT_EQ(m_out.readAll(QStringLiteral("null.html")), HTMLParser(QString()).Parse(false).toUtf8());

    ASSERT_TRUE(exportAs(htmlFormat, m_out.filePath(QStringLiteral("page.html")), page));
    EXPECT_EQ(m_out.readAll(QStringLiteral("page.html")), whole.toUtf8());

    // An empty page still converts to a document.
    ASSERT_TRUE(exportAs(pdfFormat, m_out.filePath(QStringLiteral("empty.pdf")), empty));
    ASSERT_TRUE(exportAs(rtfFormat, m_out.filePath(QStringLiteral("empty.rtf")), empty));
    ASSERT_TRUE(exportAs(wordFormat, m_out.filePath(QStringLiteral("empty.docx")), empty));
}

// RTF and Word take the name before the first "." and their own extension; the other exports keep the name.
TEST_F(SnippetExports, FinalNames) {
    const QString rowID = addSnippet(QStringLiteral("named"));
    // For RTF and Word the part after the last "." is replaced, or the extension is added if there
    // is none: "a.b.c" gives "a.b.rtf", "v1.2 notes.rtf" stays as it is, and "Report.rtf" exported
    // to Word becomes "Report.docx".
    const struct {
        Format format;
        const char* chosen;
        const char* final;
    } cases[] = {
        {rtfFormat, "Notes", "Notes.rtf"},       {rtfFormat, "Notes.txt", "Notes.rtf"},
        {rtfFormat, "a.b.c", "a.b.rtf"},         {rtfFormat, "v1.2 notes.rtf", "v1.2 notes.rtf"},
        {rtfFormat, "Report.rtf", "Report.rtf"}, {wordFormat, "Report.rtf", "Report.docx"},
        {wordFormat, "Notes", "Notes.docx"},     {textFormat, "Notes", "Notes"},
        {htmlFormat, "Notes.txt", "Notes.txt"},  {pdfFormat, "Notes", "Notes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format.name) + " " + c.chosen);
        // Spaces, quotes and shell syntax in folder and file names must reach nothing but the file system.
        const QString folder = m_out.filePath(QStringLiteral("it's a $(touch injected); `touch x` folder"));
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(exportAs(c.format, QDir(folder).filePath(QString::fromLatin1(c.chosen)), rowID));
        // The exact listing also shows that no file of the chosen name is left when the two names
        // differ, and that the `touch x` in the folder's name made nothing here.
        EXPECT_EQ(entries(folder), QStringList{QString::fromLatin1(c.final)});
        EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("injected"))));
    }
}

TEST_F(SnippetExports, ReplaceAnExistingFileOfTheFinalName) {
    const QString rowID = addSnippet(QStringLiteral("fresh marker-word-7731"));
    // The user chose "Notes" (no file yet) and an old Notes.rtf lies beside it.
    m_out.write(QStringLiteral("Notes.rtf"), "old document");
    ASSERT_TRUE(exportAs(rtfFormat, m_out.filePath(QStringLiteral("Notes")), rowID));
    EXPECT_TRUE(m_out.readAll(QStringLiteral("Notes.rtf")).contains("marker-word-7731"));
    EXPECT_EQ(entries(m_out.path()), QStringList{QStringLiteral("Notes.rtf")});

    m_out.write(QStringLiteral("old.pdf"), "old document");
    ASSERT_TRUE(exportAs(pdfFormat, m_out.filePath(QStringLiteral("old.pdf")), rowID));
    EXPECT_TRUE(m_out.readAll(QStringLiteral("old.pdf")).startsWith("%PDF"));
}

// A converter that is missing, fails, writes nothing or hangs leaves every file of the user as it was.
TEST_F(SnippetExports, FailedConversionChangesNothing) {
    const QString rowID = addSnippet(QStringLiteral("text"));
    // Keeps the "hangs" case short: its script sleeps for 30 seconds and would otherwise hold up
    // each of the three formats.
    ExportToolRunner::setTimeoutMilliseconds(500);
    // Each entry fails in its own way. "hang" uses exec so that the sleep replaces the shell, and
    // stopping the tool leaves no child behind. "half" writes a PDF header without an end to its
    // last argument, which is the output for wkhtmltopdf; for pandoc the last argument is the
    // input page, so there the output is missing.
    const struct {
        const char* what;
        QString program;
    } tools[] = {
        {"missing", m_out.filePath(QStringLiteral("tools/no-such-tool"))},
        {"relative path", QStringLiteral("bin/false")},
        {"exit status 1", QStringLiteral("/bin/false")},
        {"no output", QStringLiteral("/bin/true")},
        {"hangs", fakeTool(QStringLiteral("hang"), "exec sleep 30")},
        {"crashes", fakeTool(QStringLiteral("crash"), "kill -SEGV $$")},
        {"half a PDF", fakeTool(QStringLiteral("half"), "for last; do :; done; printf '%%PDF-1.4 cut' > \"$last\"")},
    };
    for (const Format& format : {pdfFormat, rtfFormat, wordFormat}) {
        for (const auto& tool : tools) {
            SCOPED_TRACE(std::string(format.name) + ", tool " + tool.what);
            ExportToolRunner::setToolPath(QString::fromLatin1(format.tool), tool.program);
            // Written anew for each tool, so damage shows up in the round that did it. Notes.txt
            // is the chosen name; Notes.rtf and Notes.docx are the final names RTF and Word derive
            // from it.
            m_out.write(QStringLiteral("Notes.txt"), "chosen file");
            m_out.write(QStringLiteral("Notes.rtf"), "old rtf");
            m_out.write(QStringLiteral("Notes.docx"), "old docx");
            EXPECT_FALSE(exportAs(format, m_out.filePath(QStringLiteral("Notes.txt")), rowID));
            EXPECT_EQ(m_out.readAll(QStringLiteral("Notes.txt")), QByteArray("chosen file"));
            EXPECT_EQ(m_out.readAll(QStringLiteral("Notes.rtf")), QByteArray("old rtf"));
            EXPECT_EQ(m_out.readAll(QStringLiteral("Notes.docx")), QByteArray("old docx"));
            EXPECT_EQ(entries(m_out.path()).size(), 4); // the three files and the tools folder
            EXPECT_EQ(entries(m_temp.path()), QStringList());
        }
        ExportToolRunner::setToolPath(QString::fromLatin1(format.tool), {});
    }
}

// The fake converter takes the argument after -o as its output, or the last argument if there is
// no -o, as with wkhtmltopdf. It wraps 12000 bytes in the start and end that suit the extension,
// so the document itself gives no cause for refusal. Word's first run asks for page.json, which
// falls to the last branch and gets the bytes alone. What must fail is the export's own writing of
// the result.
TEST_F(SnippetExports, FullDiskKeepsTheUsersFile) {
    // Larger than the disk's room, smaller than what a buffered file holds back before writing.
    const QString rowID = addSnippet(QString(12000, QLatin1Char('x')));
    // A converter that writes a whole document of that size, beyond the limit set for the export.
    const QString converter = fakeTool(QStringLiteral("large"), R"(ulimit -S -f unlimited
out=; previous=
for argument; do [ "$previous" = "-o" ] && out=$argument; previous=$argument; done
[ -n "$out" ] || out=$argument
filler() { head -c 12000 /dev/zero | tr '\0' x; }
case "$out" in
*.pdf) { printf '%%PDF-1.4\n'; filler; printf '\n%%%%EOF\n'; } > "$out" ;;
*.rtf) { printf '{\\rtf1 '; filler; printf '}'; } > "$out" ;;
*.docx) { printf 'PK\003\004'; filler; } > "$out" ;;
*) filler > "$out" ;;
esac)");
    for (const Format& format : {textFormat, htmlFormat, pdfFormat, rtfFormat, wordFormat}) {
        SCOPED_TRACE(format.name);
        if (*format.tool)
            ExportToolRunner::setToolPath(QString::fromLatin1(format.tool), converter);
        // The name the export will end up with, so the user's file stands exactly where the result
        // would go. PDF, like text and HTML, keeps the chosen name, hence Notes.txt.
        const QString name = format.exporter == rtfFormat.exporter    ? QStringLiteral("Notes.rtf")
                             : format.exporter == wordFormat.exporter ? QStringLiteral("Notes.docx")
                                                                      : QStringLiteral("Notes.txt");
        m_out.write(name, "the user's file");
        {
            // The snippet has 12000 one-byte characters and the room is 4096, so no format fits.
            // The block limits the shortage to the export, before the file is read back and the
            // next one is written.
            DiskFull full(4096);
            EXPECT_FALSE(exportAs(format, m_out.filePath(name), rowID));
        }
        EXPECT_EQ(m_out.readAll(name), QByteArray("the user's file"));
        EXPECT_EQ(entries(m_out.path()), QStringList({name, QStringLiteral("tools")}));
        QFile::remove(m_out.filePath(name));
        if (*format.tool)
            ExportToolRunner::setToolPath(QString::fromLatin1(format.tool), {});
    }
}

TEST_F(SnippetExports, UnknownSnippetWritesNothing) {
    for (const Format& format : {textFormat, htmlFormat, pdfFormat, rtfFormat, wordFormat}) {
        SCOPED_TRACE(format.name);
        // The last ID would match any row if it were pasted into the SQL text.
        for (const char* rowID : {"", "999", "1 or 1=1"})
            EXPECT_FALSE(exportAs(format, m_out.filePath(QStringLiteral("target")), QString::fromLatin1(rowID)));
    }
    EXPECT_EQ(entries(m_out.path()), QStringList());
}

// The converters get argument lists naming files inside a folder only the user can enter.
TEST_F(SnippetExports, ConvertersWorkInAPrivateFolder) {
    const QString rowID = addSnippet(QStringLiteral("x"));
    // The recorder script appends one record per run: the mode of its working folder, the folder,
    // one line per argument, then "--" as the end mark, so no expected argument may be "--" alone.
    // It also creates an empty file for the argument after -o, which lets Word's second run take
    // place. The log's path stands between single quotes in the script and must not hold one.
    const QByteArray log = m_out.filePath(QStringLiteral("log")).toUtf8();
    // Logs the folder's mode, the folder and the arguments of each run, and leaves an empty output file.
    const QString recorder = fakeTool(QStringLiteral("recorder"),
                                      "{ stat -c %a \"$PWD\"; pwd; for a; do echo \"$a\"; done; echo --; } >> '" + log +
                                          "'\nprevious=\nfor a; do [ \"$previous\" = -o ] && : > \"$a\"; "
                                          "previous=$a; done\nexit 0");
    const struct {
        Format format;
        QList<QStringList> runs; // "{dir}" stands for the working folder
    } cases[] = {
        {pdfFormat,
         {{"--quiet", "--disable-javascript", "--disable-local-file-access", "--proxy", "http://127.0.0.1:0",
           "--proxy-hostname-lookup", "{dir}/page.html", "{dir}/converted.pdf"}}},
        {rtfFormat, {{"--sandbox", "-s", "-f", "html", "-t", "rtf", "-o", "{dir}/converted.rtf", "{dir}/page.html"}}},
        {wordFormat,
         {{"--sandbox", "-f", "html", "-t", "json", "--lua-filter={dir}/drop-nondata-images.lua", "-o",
           "{dir}/page.json", "{dir}/page.html"},
          {"-f", "json", "-t", "docx", "-o", "{dir}/converted.docx", "{dir}/page.json"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format.name);
        QFile::remove(QString::fromUtf8(log));
        ExportToolRunner::setToolPath(QString::fromLatin1(c.format.tool), recorder);
        // The empty outputs are no documents, so the export fails after the last run.
        EXPECT_FALSE(exportAs(c.format, m_out.filePath(QStringLiteral("it's $(x).out")), rowID));
        QStringList lines = QString::fromUtf8(readFile(QString::fromUtf8(log))).split(QLatin1Char('\n'));
        lines.removeLast(); // after the last line end
        for (const QStringList& arguments : c.runs) {
            // Mode, folder and end mark are the least a record has; without this check takeFirst()
            // could run on an empty list.
            ASSERT_GE(lines.size(), 3);
            EXPECT_EQ(lines.takeFirst(), QStringLiteral("700"));
            const QString dir = lines.takeFirst();
            EXPECT_TRUE(dir.startsWith(m_runtime.path() + QStringLiteral("/verbatix-export-"))) << dir.toStdString();
            QStringList expected = arguments;
            // The folder's name is known only from the record, so it is put into the expected
            // arguments here. The whole lists are compared, so the order and number of arguments
            // count.
            expected.replaceInStrings(QStringLiteral("{dir}"), dir);
            const qsizetype end = lines.indexOf(QStringLiteral("--"));
            EXPECT_EQ(lines.mid(0, end), expected);
            lines = lines.mid(end + 1);
        }
        EXPECT_EQ(lines, QStringList()) << "more runs than expected";
    }
}

// What a snippet page holds must not run, and no file it names may end up in the document.
TEST_F(SnippetExports, PagesCannotRunScriptsOrReadLocalFiles) {
    // Outside the test folders, whose names hold underscores the converter would turn into emphasis.
    QTemporaryDir secrets(QStringLiteral("/tmp/vxsecret-XXXXXX"));
    const QString secret = QDir(secrets.path()).filePath(QStringLiteral("secret.png"));
    {
        QFile file(secret);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A real image, so a converter that followed the path would have something to put into the
        // document. The block closes the file, and so flushes it, before an export runs.
        file.write(QByteArray::fromBase64(pixel));
    }
    // Both %1 become the same path, once bare and once as a file: URL. missing.png names no file,
    // and the exports must still succeed with it in the page.
    const QString local = addSnippet(QStringLiteral("<p>visible-text</p><script>document.write('script-ran')</script>"
                                                    "<img src=\"%1\"><img src=\"file://%1\"><img src=\"missing.png\">")
                                         .arg(secret));
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString remote = addSnippet(QStringLiteral("<p>text</p><img src=\"http://127.0.0.1:%1/a.png\">"
                                                     "<iframe src=\"http://127.0.0.1:%1/frame\"></iframe>")
                                          .arg(server.serverPort()));
    const QString inline_ =
        addSnippet(QStringLiteral("<p><img src=\"data:image/png;base64,%1\"></p>").arg(QString::fromLatin1(pixel)));

    ASSERT_TRUE(exportAs(pdfFormat, m_out.filePath(QStringLiteral("a.pdf")), local));
    const QByteArray text = pdfText(m_out.filePath(QStringLiteral("a.pdf")));
    // Shows that the conversion and pdftotext worked; without it, the absence of "script-ran"
    // would prove little.
    EXPECT_TRUE(text.contains("visible-text"));
    EXPECT_FALSE(text.contains("script-ran"));

    ASSERT_TRUE(exportAs(rtfFormat, m_out.filePath(QStringLiteral("a.rtf")), local));
    // \pict is the RTF control word that starts an embedded picture; a .docx keeps its pictures
    // under word/media/.
    EXPECT_FALSE(m_out.readAll(QStringLiteral("a.rtf")).contains("\\pict"));
    ASSERT_TRUE(exportAs(wordFormat, m_out.filePath(QStringLiteral("a.docx")), local));
    EXPECT_FALSE(zipListing(m_out.filePath(QStringLiteral("a.docx"))).contains("word/media/"));

    // Documents fetch nothing from the network either (a fetch would wait here for a server that never answers).
    ExportToolRunner::setTimeoutMilliseconds(20000);
    ASSERT_TRUE(exportAs(rtfFormat, m_out.filePath(QStringLiteral("b.rtf")), remote));
    ASSERT_TRUE(exportAs(wordFormat, m_out.filePath(QStringLiteral("b.docx")), remote));
    // With a time of 0 this only asks whether a connection is waiting. The system queues
    // connections on a listening socket by itself, so one made during the exports would still be
    // seen here.
    EXPECT_FALSE(server.waitForNewConnection(0));

    // Images inside the page itself are kept.
    ASSERT_TRUE(exportAs(wordFormat, m_out.filePath(QStringLiteral("c.docx")), inline_));
    // Also proves that the listing does show an embedded picture, on which the check of a.docx
    // rests.
    EXPECT_TRUE(zipListing(m_out.filePath(QStringLiteral("c.docx"))).contains("word/media/"));
}

// The PDF converter fetches nothing from outside, whatever in the page names it; the page's own text and inline
// images stay.
TEST_F(SnippetExports, PdfFetchesNothingFromOutside) {
    LocalHttpServer server;
    const QByteArray image = LocalHttpServer::response(200, QByteArray::fromBase64(pixel),
                                                       "Content-Type: image/png\r\nConnection: close\r\n");
    // Registers the answer for a path and returns its full URL: at("img.png") answers "/img.png".
    // The cases call it while the table is built, so those answers are in place before the first
    // export.
    const auto at = [&](const char* path) {
        const QString name = QLatin1Char('/') + QString::fromLatin1(path);
        server.answer(name, image); // what a converter that fetched would get, so it never waits
        return server.url(name);
    };
    const struct {
        const char* kind;
        QString html;
    } cases[] = {
        {"img", QStringLiteral("<img src=\"%1\">").arg(at("img.png"))},
        {"srcset", QStringLiteral("<img srcset=\"%1 1x\">").arg(at("srcset.png"))},
        {"input image", QStringLiteral("<input type=\"image\" src=\"%1\">").arg(at("input.png"))},
        {"svg image", QStringLiteral("<svg width=\"9\" height=\"9\"><image href=\"%1\" width=\"9\" height=\"9\"/>"
                                     "</svg>")
                          .arg(at("svg.png"))},
        {"video", QStringLiteral("<video src=\"%1\" poster=\"%2\"></video>").arg(at("video.webm"), at("poster.png"))},
        {"audio", QStringLiteral("<audio src=\"%1\"></audio>").arg(at("audio.ogg"))},
        {"inline style url", QStringLiteral("<div style=\"background: url('%1')\">x</div>").arg(at("inline.png"))},
        {"style element url",
         QStringLiteral("<style>p { background: url('%1'); }</style><p>x</p>").arg(at("style-element.png"))},
        {"@import", QStringLiteral("<style>@import url('%1');</style>").arg(at("import.css"))},
        {"stylesheet link", QStringLiteral("<link rel=\"stylesheet\" href=\"%1\">").arg(at("link.css"))},
        {"preload link", QStringLiteral("<link rel=\"preload\" as=\"image\" href=\"%1\">").arg(at("preload.png"))},
        {"prefetch link", QStringLiteral("<link rel=\"prefetch\" href=\"%1\">").arg(at("prefetch"))},
        {"@font-face", QStringLiteral("<style>@font-face { font-family: Remote; src: url('%1'); } "
                                      "p { font-family: Remote; }</style><p>x</p>")
                           .arg(at("font.woff"))},
        {"iframe srcdoc", QStringLiteral("<iframe srcdoc=\"<img src='%1'>\"></iframe>").arg(at("srcdoc.png"))},
        {"base href", QStringLiteral("<base href=\"%1\"><img src=\"relative.png\">").arg(at("base/"))},
        {"iframe", QStringLiteral("<iframe src=\"%1\"></iframe>").arg(at("frame.html"))},
        {"frameset", QStringLiteral("<frameset><frame src=\"%1\"></frameset>").arg(at("frameset.html"))},
        {"object", QStringLiteral("<object data=\"%1\" type=\"image/png\"></object>").arg(at("object.png"))},
        {"embed", QStringLiteral("<embed src=\"%1\" type=\"image/png\">").arg(at("embed.png"))},
        {"host name", QStringLiteral("<img src=\"http://localhost:%1/by-name.png\">").arg(server.port())},
    };
    // The table does not pass these two paths to at(): the first comes from joining the base href
    // with relative.png, the second is reached through localhost.
    at("base/relative.png");
    at("by-name.png");
    // A converter that waited for an answer would end here.
    ExportToolRunner::setTimeoutMilliseconds(20000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // The page's own text and inline image come before the fragment under test, so each PDF
        // can show that keeping out the fetch did not cost them.
        const QString rowID = addSnippet(QStringLiteral("<p>visible-text</p>\n<p><img src=\"data:image/png;base64,%1\" "
                                                        "width=\"40\" height=\"40\"></p>%2")
                                             .arg(QString::fromLatin1(redSquare), c.html));
        const QString target = m_out.filePath(QStringLiteral("fetch.pdf"));
        // Off this thread, which answers the converter if it fetches.
        auto exported = std::async(std::launch::async, [&] { return exportAs(pdfFormat, target, rowID); });
        // Waiting this way keeps this thread's event loop turning, which the server needs to take
        // and answer a request; get() alone would block it. The 60 seconds outlast the converter's
        // limit of 20, so a stuck converter ends first.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return exported.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
        ASSERT_TRUE(exported.get());
        EXPECT_TRUE(pdfText(target).contains("visible-text"));
        // The inline image is in the document.
        const QByteArray images = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), target});
        // pdfimages -list prints two heading lines and then one line per image, so three line ends
        // mean at least one image.
        EXPECT_GE(images.count('\n'), 3) << images.toStdString();
    }
    QTest::qWait(500); // a fetch the converter started just before it ended
    EXPECT_EQ(server.requests, QStringList());
}
