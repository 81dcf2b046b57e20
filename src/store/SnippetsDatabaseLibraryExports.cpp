// The whole library as one text file or one JSON document. Both stream row by row into a file that
// replaces the target only once it is complete, so neither the library's size nor a failure midway
// can cost the user the file that was there before.
#include "platform/RecordSet.h"
#include "platform/SQLitePreparedStatement.h"
#include "store/CompactJsonWriter.h"
#include "store/ExportFile.h"
#include "store/SnippetsDatabase.h"

#include <functional>
#include <limits>

namespace {

// Columns of the snippet query, in this order.
enum SnippetColumn { RowID, Title, Text, StyledText, CreationDate, ModificationDate };

// Snippet row ids whose tags one query reads and sorts.
constexpr qint64 tagWindow = 16384;

struct ExportedSnippet {
    QByteArray title, text, styledText, creationDate, modificationDate;
    QList<QByteArray> tags;
};

// Walks every snippet in ascending row id with its tags in ascending tag row id. The link table has
// no index: a tag query per snippet would scan it once per snippet, and one query for the whole
// library would sort every link in memory. So the tags come from one joined query per window of
// snippet row ids, merged with the snippet scan: a few scans, and a sort no larger than a window.
bool forEachSnippet(SnippetsDatabase& db, const std::function<bool(const ExportedSnippet&)>& visit) {
    auto snippets = db.sqlSelect(QStringLiteral("select rowid, title, snippet, styledtext, date, modificationdate "
                                                "from snippets order by rowid"));
    if (!snippets)
        return false;
    auto linkQuery =
        db.prepare(QStringLiteral("select tagsforsnippet.snippetid, tags.rowid, tags.tag "
                                  "from tagsforsnippet join tags on tags.rowid = tagsforsnippet.tagid "
                                  "where tagsforsnippet.snippetid between cast(? as integer) and cast(? as integer) "
                                  "order by tagsforsnippet.snippetid, tags.rowid"));
    if (!linkQuery)
        return false;
    std::unique_ptr<RecordSet> links;
    qint64 windowEnd = 0;

    // moveNext answers false both at the end and on a failed step; only the error state tells them apart.
    const auto advance = [&db](RecordSet& rows) {
        db.clearError();
        return rows.moveNext() || !db.error();
    };

    ExportedSnippet snippet;
    while (!snippets->eof()) {
        const qint64 rowID = snippets->integerValue(RowID);
        snippet.title = snippets->shownUtf8(Title);
        snippet.text = snippets->shownUtf8(Text);
        snippet.styledText = snippets->shownUtf8(StyledText);
        snippet.creationDate = snippets->shownUtf8(CreationDate);
        snippet.modificationDate = snippets->shownUtf8(ModificationDate);
        snippet.tags.clear();

        if (!links || rowID > windowEnd) {
            links.reset();
            windowEnd = rowID > std::numeric_limits<qint64>::max() - tagWindow ? std::numeric_limits<qint64>::max()
                                                                               : rowID + tagWindow - 1;
            linkQuery->bind(0, QString::number(rowID));
            linkQuery->bind(1, QString::number(windowEnd));
            links = linkQuery->sqlSelect();
            if (!links)
                return false;
        }
        // Links to snippets that no longer exist sort before the next real one and are skipped.
        while (!links->eof() && links->integerValue(0) < rowID) {
            if (!advance(*links))
                return false;
        }
        qint64 previousTag = 0;
        bool first = true;
        while (!links->eof() && links->integerValue(0) == rowID) {
            // A tag linked twice is still one tag of the snippet.
            const qint64 tagID = links->integerValue(1);
            if (first || tagID != previousTag)
                snippet.tags.append(links->shownUtf8(2));
            previousTag = tagID;
            first = false;
            if (!advance(*links))
                return false;
        }

        if (!visit(snippet))
            return false;
        if (!advance(*snippets))
            return false;
    }
    return true;
}

} // namespace

bool SnippetsDatabase::exportAllAsText(const QString& targetFile) {
    const auto fill = [this](QByteArray& out, const std::function<bool()>& flushWhenFull) {
        return forEachSnippet(*this, [&](const ExportedSnippet& snippet) {
            out.append(snippet.title).append('\n').append(snippet.text).append('\n');
            out.append(snippet.creationDate).append('\n').append(snippet.modificationDate);
            for (const QByteArray& tag : snippet.tags)
                out.append('\n').append(tag);
            out.append("\n\n");
            return flushWhenFull();
        });
    };
    m_exportRefusal.clear();
    return ExportFile::write(targetFile, &m_exportRefusal, fill);
}

bool SnippetsDatabase::exportAsJSON(const QString& targetFile) {
    const auto fill = [this](QByteArray& out, const std::function<bool()>& flushWhenFull) {
        CompactJsonWriter json(out);
        json.beginObject();
        bool any = false;
        const bool read = forEachSnippet(*this, [&](const ExportedSnippet& snippet) {
            // An empty library is the empty object, without a "Snippets" member.
            if (!any) {
                json.key("Snippets");
                json.beginArray();
                any = true;
            }
            json.beginObject();
            json.key("Title");
            json.string(QByteArrayView(snippet.title));
            json.key("Snippet");
            json.string(QByteArrayView(snippet.text));
            json.key("StyledText");
            json.string(QByteArrayView(snippet.styledText));
            json.key("CreationDate");
            json.string(QByteArrayView(snippet.creationDate));
            json.key("ModificationDate");
            json.string(QByteArrayView(snippet.modificationDate));
            json.key("Tags");
            json.beginArray();
            for (const QByteArray& tag : snippet.tags)
                json.string(QByteArrayView(tag));
            json.endArray();
            json.endObject();
            return flushWhenFull();
        });
        if (!read)
            return false;
        if (any)
            json.endArray();
        json.endObject();
        return true;
    };
    m_exportRefusal.clear();
    return ExportFile::write(targetFile, &m_exportRefusal, fill);
}
