#include "platform/RecordSet.h"
#include "platform/SQLitePreparedStatement.h"
#include "platform/SQLiteTransaction.h"
#include "store/SnippetsDatabase.h"
#include "store/UUIDString.h"

#include <QDate>
#include <limits>

TextPair SnippetsDatabase::newSnippet() {
    const auto insert = prepare(QStringLiteral("insert into snippets(title, UUID) values(?, ?)"));
    if (!insert)
        return {};
    insert->bind(0, QStringLiteral("New Snippet"));
    insert->bind(1, newUUIDString());
    // The last row id belongs to the connection: after a failed insert it names some other row.
    if (!insert->sqlExecute())
        return {};
    const auto rows =
        sqlSelect(QStringLiteral("Select rowid, title from snippets where rowid=") + QString::number(lastRowID()));
    if (!rows || rows->eof())
        return {};
    return {rows->stringValue(0), rows->stringValue(1)};
}

namespace {

// `sql` with "%1" for the snippets table, read through `index`, or through none when `index` is empty. A library
// that lacks the index (one that could not be written, say) is read as SQLite sees fit, with the same answer.
std::unique_ptr<SQLitePreparedStatement> prepareThrough(SQLiteDatabase& connection, const QString& sql,
                                                        const QString& index) {
    if (index.isEmpty())
        return connection.prepare(sql.arg(QStringLiteral("snippets not indexed")));
    if (auto statement = connection.prepare(sql.arg(QStringLiteral("snippets indexed by ") + index)))
        return statement;
    return connection.prepare(sql.arg(QStringLiteral("snippets")));
}

} // namespace

QList<SnippetListEntry> SnippetsDatabase::retrieveAllRecords() {
    return retrieveAllRows().entries();
}

SnippetRows SnippetsDatabase::retrieveAllRows() {
    SnippetRows list;
    // Each page of the index is read once here and by nothing else soon: kept in the page cache they would hold
    // as many MB as the titles themselves.
    sqlExecute(QStringLiteral("PRAGMA cache_size = -%1").arg(listPageCacheKibibytes));
    // The titles alone, from the index that holds them in the list's order: a few MB rather than every text.
    bool ordered = true;
    qint64 last = std::numeric_limits<qint64>::min();
    const bool read = readIdsAndTexts(QStringLiteral("rowid"), QStringLiteral("title"),
                                      QStringLiteral("snippets indexed by snippets_rowid"),
                                      [&](qint64 id, QByteArrayView title) {
                                          ordered = ordered && id > last;
                                          last = id;
                                          list.appendStored(id, title);
                                      });
    // Without the index, or should a scan ever read it out of order, row by row in the order asked for.
    if (!read || !ordered) {
        list = SnippetRows();
        const auto query = prepareThrough(*this, QStringLiteral("select rowid, title from %1 order by rowid"),
                                          QStringLiteral("snippets_rowid"));
        if (query) {
            const Held held(*this);
            const auto rows = query->sqlSelect();
            for (; rows && !rows->eof(); rows->moveNext())
                list.appendStored(rows->integerValue(0), rows->utf8Value(1));
        }
    }
    // A read that failed is still told after the cache is given its bound back.
    const int code = errorCode();
    const QString message = errorMessage();
    boundPageCache();
    if (code != 0)
        setError(code, message);
    return list;
}

SnippetContent SnippetsDatabase::retrieveSnippetForID(const QString& rowID) {
    SnippetContent content;
    if (const auto row = prepare(QStringLiteral("select snippet, styledtext from snippets where rowid=?"))) {
        row->bind(0, rowID);
        if (const auto rows = row->sqlSelect(); rows && !rows->eof()) {
            content.text = rows->field(QStringLiteral("snippet"));
            content.styledText = rows->field(QStringLiteral("styledtext"));
        }
    }
    // A membership test, so a tag linked twice is listed once.
    const auto tags = prepare(QStringLiteral(
        "select tag from tags where rowid in (select tagid from tagsforsnippet where snippetid=?) order by rowid"));
    if (tags) {
        tags->bind(0, rowID);
        const auto rows = tags->sqlSelect();
        for (; rows && !rows->eof(); rows->moveNext())
            content.tags.append(rows->stringValue(0));
    }
    return content;
}

QString SnippetsDatabase::titleForRowID(const QString& rowID) {
    const auto query = prepare(QStringLiteral("select title from snippets where rowid=?"));
    if (!query)
        return {};
    query->bind(0, rowID);
    const auto rows = query->sqlSelect();
    return rows && !rows->eof() ? rows->stringValue(0) : QString();
}

bool SnippetsDatabase::saveSnippetForID(const QString& rowID, const QString& text, const QString& title,
                                        const QString& styledText, const QStringList& tags) {
    const QString modified = now().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // All or nothing: a snippet never keeps its new text with half of its tags.
    SQLiteTransaction transaction(*this);
    const auto update = prepare(
        QStringLiteral("update snippets set snippet=?, title=?, styledtext=?, modificationdate=? where rowid=?"));
    const auto unlink = prepare(QStringLiteral("delete from tagsforsnippet where snippetid=?"));
    const auto findTag = prepare(QStringLiteral("select rowid from tags where tag=?"));
    const auto addTag = prepare(QStringLiteral("insert into tags(tag) values(?)"));
    const auto link = prepare(QStringLiteral("insert into tagsforsnippet(snippetid, tagid) values(?, ?)"));
    if (!transaction.isActive() || !update || !unlink || !findTag || !addTag || !link)
        return false;

    update->bind(0, text);
    update->bind(1, title);
    update->bind(2, styledText);
    update->bind(3, modified);
    update->bind(4, rowID);
    if (!update->sqlExecute() || changes() == 0)
        return false; // no such snippet: links for it would be orphans
    unlink->bind(0, rowID);
    if (!unlink->sqlExecute())
        return false;

    for (const QString& tag : tags) {
        QString tagID;
        findTag->bind(0, tag);
        if (const auto rows = findTag->sqlSelect(); !rows)
            return false;
        else if (!rows->eof())
            tagID = rows->stringValue(0);
        if (tagID.isEmpty()) {
            addTag->bind(0, tag);
            if (!addTag->sqlExecute())
                return false;
            tagID = QString::number(lastRowID());
        }
        link->bind(0, rowID);
        link->bind(1, tagID);
        if (!link->sqlExecute())
            return false;
    }
    return transaction.commit();
}

bool SnippetsDatabase::removeEntryWithID(const QString& rowID) {
    SQLiteTransaction transaction(*this);
    const auto remove = prepare(QStringLiteral("delete from snippets where rowid=?"));
    const auto unlink = prepare(QStringLiteral("delete from tagsforsnippet where snippetid=?"));
    if (!transaction.isActive() || !remove || !unlink)
        return false;
    remove->bind(0, rowID);
    if (!remove->sqlExecute() || changes() == 0)
        return false;
    unlink->bind(0, rowID);
    return unlink->sqlExecute() && transaction.commit();
}

bool SnippetsDatabase::duplicateSnippetWithID(const QString& rowID) {
    SQLiteTransaction transaction(*this);
    const auto copy = prepare(QStringLiteral("insert into snippets(title, snippet, styledtext, UUID) "
                                             "select title, snippet, styledtext, ? from snippets where rowid=?"));
    const auto copyLinks = prepare(QStringLiteral(
        "insert into tagsforsnippet(snippetid, tagid) select ?, tagid from tagsforsnippet where snippetid=?"));
    if (!transaction.isActive() || !copy || !copyLinks)
        return false;
    copy->bind(0, newUUIDString());
    copy->bind(1, rowID);
    if (!copy->sqlExecute() || changes() == 0)
        return false;
    copyLinks->bind(0, QString::number(lastRowID()));
    copyLinks->bind(1, rowID);
    return copyLinks->sqlExecute() && transaction.commit();
}

namespace {

QString orderColumn(const QString& sortField) {
    // Only these fixed words reach the SQL text.
    const std::pair<const char*, const char*> columns[] = {
        {"creation date", "date"}, {"modification date", "modificationdate"}, {"title", "title"}};
    for (const auto& [word, column] : columns) {
        if (sortField.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return QLatin1String(column);
    }
    return {};
}

// The windows are deliberately wider than their names: dates are local while the stored times are UTC.
std::pair<QString, QString> dateBounds(const QString& dateRange, const QDate& today) {
    const auto day = [](const QDate& date) {
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    };
    const QString start = QStringLiteral(" 00:00:00");
    const QString end = QStringLiteral(" 23:59:00");
    const QDate yesterday = today.addDays(-1);
    const QDate tomorrow = today.addDays(1);
    const auto is = [&](const char* word) {
        return dateRange.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    };

    if (is("any date"))
        return {QStringLiteral("1997-01-01"), QStringLiteral("9999-12-31")};
    if (is("today"))
        return {day(yesterday) + start, day(tomorrow) + end};
    if (is("yesterday"))
        return {day(today.addDays(-2)) + start, day(today) + start};
    if (is("last week"))
        return {day(today.addDays(-8)) + start, day(tomorrow) + end};
    if (is("last month"))
        return {day(today.addMonths(-1)) + start, day(tomorrow) + end}; // the day is clamped to the month's end
    if (is("last year"))
        return {day(QDate(yesterday.year(), 1, 1)) + start, day(tomorrow) + end};
    // A period "start#end", used as given.
    return {dateRange.section(QLatin1Char('#'), 0, 0), dateRange.section(QLatin1Char('#'), 1, 1)};
}

} // namespace

QList<SnippetListEntry> SnippetsDatabase::searchSnippetsForText(const QString& text, const QString& scope,
                                                                const QString& dateRange, const QString& sortField,
                                                                bool descending) {
    return querySnippets(*this, text, scope, dateRange, sortField, descending, now().toLocalTime().date())
        .value_or(QList<SnippetListEntry>());
}

std::optional<QList<SnippetListEntry>> SnippetsDatabase::querySnippets(SQLiteDatabase& connection, const QString& text,
                                                                       const QString& scope, const QString& dateRange,
                                                                       const QString& sortField, bool descending,
                                                                       const QDate& today) {
    const QString column = orderColumn(sortField);
    if (column.isEmpty())
        return QList<SnippetListEntry>();

    // "%" and "_" typed by the user stay wildcards here, as in any LIKE search.
    const QString contains = QLatin1Char('%') + text + QLatin1Char('%');
    // Tags first, so the links are read through their tag index rather than all of them.
    const QString tagged = QStringLiteral(
        "rowid in (select snippetid from tagsforsnippet where tagid in (select rowid from tags where tag like ?))");
    QString filter;
    QStringList patterns;
    // Dates and titles are read from the index of dates; the texts only from the table, in its own order: read
    // through an index, the rows of a text search would be fetched one by one out of order.
    QString index = QStringLiteral("snippets_modificationdate");
    const auto is = [&](const char* word) {
        return scope.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    };
    if (text.isEmpty()) {
    } else if (is("title")) {
        filter = QStringLiteral(" and title like ?");
        patterns = {contains};
    } else if (is("text")) {
        filter = QStringLiteral(" and snippet like ?");
        patterns = {contains};
        index.clear();
    } else if (is("tag")) {
        filter = QStringLiteral(" and ") + tagged;
        patterns = {text};
        // The tagged rows are looked up by row id.
        index = QStringLiteral("snippets_rowid");
    } else if (is("all")) {
        // The cheap tests first, so a snippet's text is only read when its tags and title did not match.
        filter = QStringLiteral(" and (") + tagged + QStringLiteral(" or title like ? or snippet like ?)");
        patterns = {text, contains, contains};
        index.clear();
    } else {
        return QList<SnippetListEntry>();
    }

    // Rows alike in the sort field come in row order, whichever way the rows were read.
    const auto query =
        prepareThrough(connection,
                       QStringLiteral("select rowid, title from %1 where modificationdate between ? and ?") + filter +
                           QStringLiteral(" order by ") + column +
                           (descending ? QStringLiteral(" desc") : QStringLiteral(" asc")) + QStringLiteral(", rowid"),
                       index);
    if (!query)
        return std::nullopt;
    const auto [lower, upper] = dateBounds(dateRange, today);
    query->bind(0, lower);
    query->bind(1, upper);
    for (int i = 0; i < patterns.size(); ++i)
        query->bind(2 + i, patterns[i]);

    QList<SnippetListEntry> entries;
    const auto rows = query->sqlSelect();
    if (!rows)
        return std::nullopt;
    for (; !rows->eof(); rows->moveNext())
        entries.append({rows->stringValue(0), rows->stringValue(1)});
    // A cursor that stopped early (interrupted, or a read error) is no answer.
    if (connection.error())
        return std::nullopt;
    return entries;
}
