#include "platform/ExportToolRunner.h"
#include "platform/PrivateFolder.h"
#include "platform/RecordSet.h"
#include "platform/SQLitePreparedStatement.h"
#include "store/ExportFile.h"
#include "store/SnippetsDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

namespace {

QByteArray fileStart(const QString& path, qint64 length) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(length);
}

// wkhtmltopdf answers 1 when it could not load a resource (a local one, or any remote one, which it is kept from
// fetching), and still writes the whole document.
bool isCompletePDF(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 16)
        return false;
    if (!file.read(5).startsWith("%PDF-"))
        return false;
    file.seek(qMax<qint64>(0, file.size() - 1024));
    return file.readAll().trimmed().endsWith("%%EOF");
}

bool pdfConversionSucceeded(const ExportToolRunner::Result& run, const QString& output) {
    if (!run.finished || !isCompletePDF(output))
        return false;
    return run.exitCode == 0 || (run.exitCode == 1 && run.errorOutput.contains("network error"));
}

// The converted file's name: the target's name without its last extension, then the extension. Cutting at the
// first "." instead would turn a confirmed "v1.2 notes.rtf" into "v1.rtf" and replace a file nobody chose.
QString finalPathFor(const QString& target, const QString& extension) {
    const QFileInfo info(target);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot <= 0 ? name : name.left(dot);
    return info.dir().filePath(base + extension);
}

// The page of a snippet from an encrypted library is decrypted text: it is written only in the program's private
// folder, and a run killed during the export leaves it for the next start to remove.
class ExportFolder : public PrivateFolder::WorkFolder {
public:
    ExportFolder() : WorkFolder(QStringLiteral("export")) {}
    // Whether the folder is there; otherwise the refusal says why.
    bool isReady(QString* refusal) const {
        if (isValid())
            return true;
        *refusal =
            QStringLiteral("no private folder could be made for the converter's page (") + problem() + QLatin1Char(')');
        return false;
    }
};

// The stored text as the editor shows it, in UTF-8; none when the query fails or no snippet has the row id. NULL is
// empty.
std::optional<QByteArray> snippetText(SnippetsDatabase& database, const QString& rowID) {
    auto statement = database.prepare(QStringLiteral("select snippet from snippets where rowid = ?"));
    if (!statement)
        return std::nullopt;
    statement->bind(0, rowID);
    const auto row = statement->sqlSelect();
    if (!row || row->eof())
        return std::nullopt;
    return row->shownUtf8(0);
}

// The page in UTF-8; none without a page maker.
std::optional<QByteArray> pageFor(const SnippetsDatabase::PageMaker& maker, const QByteArray& text) {
    if (!maker)
        return std::nullopt;
    return maker(QString::fromUtf8(text)).toUtf8();
}

enum class PandocFormat { RTF, Word };

bool exportThroughPandoc(SnippetsDatabase& database, const SnippetsDatabase::PageMaker& maker,
                         const QString& targetFile, const QString& rowID, PandocFormat format, QString* refusal) {
    const bool word = format == PandocFormat::Word;
    const auto text = snippetText(database, rowID);
    if (!text)
        return false;
    const ExportFolder folder;
    if (!folder.isReady(refusal))
        return false;
    const QString extension = word ? QStringLiteral(".docx") : QStringLiteral(".rtf");
    const QString page = folder.filePath(QStringLiteral("page.html"));
    const QString converted = folder.filePath(QStringLiteral("converted") + extension);
    const auto html = pageFor(maker, *text);
    if (!html || !ExportFile::write(page, *html))
        return false;

    const auto pandoc = [&](const QStringList& arguments) {
        return ExportToolRunner::run(QStringLiteral("pandoc"), arguments, folder.path()).succeeded();
    };
    if (word) {
        // pandoc's --sandbox cannot write docx, and without it pandoc reads every image the page names (a
        // missing one ends the run) before any filter sees it. So the page is read in the sandbox, where a
        // filter keeps only the images inside the page, and only that is written as a document.
        const QString filter = folder.filePath(QStringLiteral("drop-nondata-images.lua"));
        const QString document = folder.filePath(QStringLiteral("page.json"));
        if (!QFile::copy(QStringLiteral(":/export/drop-nondata-images.lua"), filter))
            return false;
        if (!pandoc({QStringLiteral("--sandbox"), QStringLiteral("-f"), QStringLiteral("html"), QStringLiteral("-t"),
                     QStringLiteral("json"), QStringLiteral("--lua-filter=") + filter, QStringLiteral("-o"), document,
                     page}))
            return false;
        if (!pandoc({QStringLiteral("-f"), QStringLiteral("json"), QStringLiteral("-t"), QStringLiteral("docx"),
                     QStringLiteral("-o"), converted, document}))
            return false;
    } else if (!pandoc({QStringLiteral("--sandbox"), QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("html"),
                        QStringLiteral("-t"), QStringLiteral("rtf"), QStringLiteral("-o"), converted, page})) {
        return false;
    }

    const QByteArray signature = word ? QByteArray("PK\x03\x04") : QByteArray("{\\rtf");
    if (!fileStart(converted, signature.size()).startsWith(signature))
        return false;

    const QString finalPath = finalPathFor(targetFile, extension);
    if (!ExportFile::copy(converted, finalPath, refusal))
        return false;
    // The chosen file ends up under the final name, as a rename of it would leave it.
    const QFileInfo target(targetFile);
    if (target.absoluteFilePath() != QFileInfo(finalPath).absoluteFilePath() && target.isFile())
        QFile::remove(targetFile);
    return true;
}

} // namespace

bool SnippetsDatabase::exportSnippetToTextWithID(const QString& targetFile, const QString& rowID) {
    m_exportRefusal.clear();
    const auto text = snippetText(*this, rowID);
    if (!text)
        return false;
    return ExportFile::write(targetFile, *text, &m_exportRefusal);
}

bool SnippetsDatabase::exportSnippetToHTMLWithID(const QString& targetFile, const QString& rowID) {
    m_exportRefusal.clear();
    const auto text = snippetText(*this, rowID);
    if (!text)
        return false;
    const auto html = pageFor(m_pageMaker, *text);
    return html && ExportFile::write(targetFile, *html, &m_exportRefusal);
}

bool SnippetsDatabase::exportSnippetToPDFWithID(const QString& targetFile, const QString& rowID) {
    m_exportRefusal.clear();
    const auto text = snippetText(*this, rowID);
    if (!text)
        return false;
    const ExportFolder folder;
    if (!folder.isReady(&m_exportRefusal))
        return false;
    const QString page = folder.filePath(QStringLiteral("page.html"));
    const QString converted = folder.filePath(QStringLiteral("converted.pdf"));
    const auto html = pageFor(m_pageMaker, *text);
    if (!html || !ExportFile::write(page, *html))
        return false;
    // The converter runs with no sandbox, so the page fetches nothing: every address goes to a proxy on port 0,
    // which no program can listen on, host names included (looked up, they would tell a name server).
    const auto run = ExportToolRunner::run(QStringLiteral("wkhtmltopdf"),
                                           {QStringLiteral("--quiet"), QStringLiteral("--disable-javascript"),
                                            QStringLiteral("--disable-local-file-access"), QStringLiteral("--proxy"),
                                            QStringLiteral("http://127.0.0.1:0"),
                                            QStringLiteral("--proxy-hostname-lookup"), page, converted},
                                           folder.path());
    if (!pdfConversionSucceeded(run, converted))
        return false;
    return ExportFile::copy(converted, targetFile, &m_exportRefusal);
}

bool SnippetsDatabase::exportSnippetToRTFWithID(const QString& targetFile, const QString& rowID) {
    m_exportRefusal.clear();
    return exportThroughPandoc(*this, m_pageMaker, targetFile, rowID, PandocFormat::RTF, &m_exportRefusal);
}

bool SnippetsDatabase::exportSnippetToWordWithID(const QString& targetFile, const QString& rowID) {
    m_exportRefusal.clear();
    return exportThroughPandoc(*this, m_pageMaker, targetFile, rowID, PandocFormat::Word, &m_exportRefusal);
}
