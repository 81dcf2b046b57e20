// Saved searches, Shell Runs and text expansions: small tables whose long texts are stored as Base64.
#include "platform/RecordSet.h"
#include "platform/SQLitePreparedStatement.h"
#include "store/Base64Lines.h"
#include "store/SnippetsDatabase.h"
#include "store/UUIDString.h"

namespace {

// Runs a write with its values bound in order; true when it succeeded and, for an update or delete,
// touched a row (a row id that names no row writes nothing).
bool execute(SnippetsDatabase& db, const QString& sql, const QStringList& values, bool mustTouchRow) {
    // The && order matters: changes() is asked about a statement that has just succeeded. SQLite
    // counts a matched row as changed even when the new values equal the old, so saving an
    // unedited record still answers true.
    return db.sqlExecute(sql, values) && (!mustTouchRow || db.changes() > 0);
}

// Each row as (first column, second column), both as text.
QList<RecordListEntry> listOf(SnippetsDatabase& db, const QString& sql) {
    // Callers must select exactly the pair they want in that order; the list queries below pass
    // title, then rowid.
    QList<RecordListEntry> entries;
    auto rows = db.sqlSelect(sql);
    if (!rows)
        return entries;
    for (; !rows->eof(); rows->moveNext())
        entries.append({rows->stringValue(0), rows->stringValue(1)});
    // A failed step can end the loop just as the last row does. The error state is therefore
    // checked afterwards, and a partial list is dropped, so an empty answer means either no rows
    // or a failed read.
    if (db.error())
        return {};
    return entries;
}

// Values are bound as text, so a switch is written as "1" or "0"; getSearchForID reads it back as
// a number and takes anything but 0 as on.
QString flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// ---- Saved searches

bool SnippetsDatabase::addSearch(const Dictionary& record) {
    // The closest thing to no record at all.
    if (record.isEmpty())
        return false;
    // The values follow the column list by position. Search and replace go in as Base64 while the
    // title stays plain, which lets getAllSearchs list it without decoding.
    return execute(*this,
                   QStringLiteral("insert into searchs(title, search, replace, casesensitive, grep, UUID) "
                                  "values(?, ?, ?, ?, ?, ?)"),
                   {record.value(QStringLiteral("title")).toString(),
                    Base64Lines::encodeText(record.value(QStringLiteral("search")).toString()),
                    Base64Lines::encodeText(record.value(QStringLiteral("replace")).toString()),
                    flag(record.value(QStringLiteral("caseSensitive")).toBool()),
                    flag(record.value(QStringLiteral("grep")).toBool()), newUUIDString()},
                   false);
}

QList<RecordListEntry> SnippetsDatabase::getAllSearchs() {
    return listOf(*this, QStringLiteral("select title, rowid from searchs order by rowid"));
}

// An empty dictionary stands for both a failed query and an unknown row id. A search that exists
// gives four keys even when its texts are empty.
Dictionary SnippetsDatabase::getSearchForID(const QString& rowID) {
    auto row =
        sqlSelect(QStringLiteral("select search, replace, casesensitive, grep from searchs where rowid = ?"), {rowID});
    if (!row || row->eof())
        return {};
    // The keys follow the column spelling: the letter-case switch is "casesensitive" here, while
    // addSearch reads it from "caseSensitive".
    return {{QStringLiteral("search"), Base64Lines::decodeText(row->stringValue(0))},
            {QStringLiteral("replace"), Base64Lines::decodeText(row->stringValue(1))},
            {QStringLiteral("casesensitive"), row->integerValue(2) != 0},
            {QStringLiteral("grep"), row->integerValue(3) != 0}};
}

bool SnippetsDatabase::updateSearchWithID(const QString& search, const QString& replace, bool caseSensitive,
                                          const QString& rowID) {
    // Title and the regular-expression switch stay as the search was added.
    return execute(
        *this, QStringLiteral("update searchs set search = ?, replace = ?, casesensitive = ? where rowid = ?"),
        {Base64Lines::encodeText(search), Base64Lines::encodeText(replace), flag(caseSensitive), rowID}, true);
}

// A second delete of the same row id touches nothing and answers false.
bool SnippetsDatabase::deleteSearchForID(const QString& rowID) {
    return execute(*this, QStringLiteral("delete from searchs where rowid = ?"), {rowID}, true);
}

// ---- Shell Runs

bool SnippetsDatabase::newShellRun(const QString& title, const QString& run) {
    return execute(*this, QStringLiteral("insert into shellRuns(title, shellrun, UUID) values(?, ?, ?)"),
                   {title, Base64Lines::encodeText(run), newUUIDString()}, false);
}

// The arguments are run, row id, title, while newShellRun takes title before run. All are strings,
// so the compiler won't catch a swap. The bound values follow the SQL instead, with the row id
// last.
bool SnippetsDatabase::updateShellRunWithID(const QString& run, const QString& rowID, const QString& title) {
    return execute(*this, QStringLiteral("update shellRuns set shellrun = ?, title = ? where rowid = ?"),
                   {Base64Lines::encodeText(run), title, rowID}, true);
}

bool SnippetsDatabase::deleteShellRunWithID(const QString& rowID) {
    return execute(*this, QStringLiteral("delete from shellRuns where rowid = ?"), {rowID}, true);
}

QList<RecordListEntry> SnippetsDatabase::getAllShellRuns() {
    return listOf(*this, QStringLiteral("select title, rowid from shellRuns order by rowid"));
}

// The pair is the plain title, then the decoded run. A run whose text is empty still gives a pair;
// no value means the row is absent or the query failed.
std::optional<TextPair> SnippetsDatabase::getShellRunWithID(const QString& rowID) {
    auto row = sqlSelect(QStringLiteral("select title, shellrun from shellRuns where rowid = ?"), {rowID});
    if (!row || row->eof())
        return std::nullopt;
    return TextPair{row->stringValue(0), Base64Lines::decodeText(row->stringValue(1))};
}

// False also covers a failed query, so it does not prove that the run was deleted.
bool SnippetsDatabase::shellRunIDStillValid(const QString& rowID) {
    auto row = sqlSelect(QStringLiteral("select rowid from shellRuns where rowid = ?"), {rowID});
    return row && !row->eof();
}

// ---- Text expansions

std::optional<RecordListEntry> SnippetsDatabase::newExpansionRecord() {
    // The last insert's row id belongs to the connection: after a failed insert it names some other record.
    if (!execute(*this, QStringLiteral("insert into textexpansion(title, UUID) values(?, ?)"),
                 {QStringLiteral("New Expansion"), newUUIDString()}, false))
        return std::nullopt;
    // The new row is read back by its id, so the answer holds what was stored. lastRowID() must be
    // taken before this connection inserts anything else.
    auto row = sqlSelect(QStringLiteral("select title, rowid from textexpansion where rowid = ?"),
                         {QString::number(lastRowID())});
    if (!row || row->eof())
        return std::nullopt;
    return RecordListEntry{row->stringValue(0), row->stringValue(1)};
}

QList<RecordListEntry> SnippetsDatabase::getAllExpandedRecords() {
    return listOf(*this, QStringLiteral("select title, rowid from textexpansion order by rowid"));
}

std::optional<Dictionary> SnippetsDatabase::getExpandedTextRecordForID(const QString& rowID) {
    // The columns are fetched by name below, so their order in the table does not matter, but
    // renaming one would break the lookup.
    auto row = sqlSelect(QStringLiteral("select * from textexpansion where rowid = ?"), {rowID});
    if (!row || row->eof())
        return std::nullopt;
    return Dictionary{
        {QStringLiteral("Title"), row->field(QStringLiteral("title"))},
        {QStringLiteral("Shortcut"), row->field(QStringLiteral("shortcut"))},
        {QStringLiteral("Expanded Text"), Base64Lines::decodeText(row->field(QStringLiteral("textExpanded")))},
        {QStringLiteral("Cursor position"), row->field(QStringLiteral("cursorposition"))}};
}

// The shortcut is stored plain because textExpandForString compares it inside SQL; the expanded
// text alone is encoded. Shortcuts are not checked for duplicates here.
bool SnippetsDatabase::updateExpansionRecord(const QString& title, const QString& shortcut, const QString& expandedText,
                                             const QString& cursorPosition, const QString& rowID) {
    return execute(*this,
                   QStringLiteral("update textexpansion set title = ?, shortcut = ?, textExpanded = ?, "
                                  "cursorposition = ? where rowid = ?"),
                   {title, shortcut, Base64Lines::encodeText(expandedText), cursorPosition, rowID}, true);
}

bool SnippetsDatabase::deleteExpansionRecordWithID(const QString& rowID) {
    return execute(*this, QStringLiteral("delete from textexpansion where rowid = ?"), {rowID}, true);
}

namespace {

// Takes over the record set and reads its current row alone. The query must select the encoded
// text first and the cursor position second; the position is passed on as stored text.
std::optional<TextPair> expansionOf(std::unique_ptr<RecordSet> row) {
    if (!row || row->eof())
        return std::nullopt;
    return TextPair{Base64Lines::decodeText(row->stringValue(0)), row->stringValue(1)};
}

} // namespace

std::optional<TextPair> SnippetsDatabase::textExpandForID(const QString& rowID) {
    return expansionOf(
        sqlSelect(QStringLiteral("select textExpanded, cursorposition from textexpansion where rowid = ?"), {rowID}));
}

// When rows 3 and 7 share a shortcut, row 3 answers, and 7 takes over once 3 is deleted or its
// shortcut changed. No match and a failed query both give no value.
std::optional<TextPair> SnippetsDatabase::textExpandForString(const QString& abbreviation) {
    // Runs on every Space typed after a word: one query that decodes only the oldest match.
    // "=" compares exactly (letter case and blanks count) and never matches a shortcut not yet saved.
    return expansionOf(sqlSelect(QStringLiteral("select textExpanded, cursorposition from textexpansion "
                                                "where shortcut = ? order by rowid limit 1"),
                                 {abbreviation}));
}
