/*
 * Lists, edits and completes the tags of the snippet library. A change pairs a list of SQL
 * statements with a small function that binds a TagEntry to them; runTagStatements executes that
 * pairing, and an enclosing transaction lets the whole batch take effect or none of it.
 * Single-kind changes go through runTagBatch, while changeTags spans deletions, renames and
 * additions with one transaction.
 */
#include "platform/RecordSet.h"
#include "platform/SQLitePreparedStatement.h"
#include "platform/SQLiteTransaction.h"
#include "store/SnippetsDatabase.h"

QList<TagEntry> SnippetsDatabase::retrieveAllTags() {
    QList<TagEntry> tags;
    const auto rows = sqlSelect(QStringLiteral("select tag,rowid from tags order by tag asc"));
    for (; rows && !rows->eof(); rows->moveNext())
        tags.append({rows->stringValue(0), rows->stringValue(1)});
    return tags;
}

namespace {

// Runs the statements for every tag; false at the first one that fails.
template <typename BindTag>
bool runTagStatements(SQLiteDatabase& db, const QList<TagEntry>& tags, const QStringList& statements, BindTag bindTag) {
    // Everything is prepared before the first execution, so a statement that fails to compile
    // stops the run before any row of this list is touched. An empty tag list succeeds with
    // nothing executed.
    std::vector<std::unique_ptr<SQLitePreparedStatement>> prepared;
    for (const QString& sql : statements) {
        prepared.push_back(db.prepare(sql));
        if (!prepared.back())
            return false;
    }
    for (const TagEntry& tag : tags) {
        for (const auto& statement : prepared) {
            bindTag(*statement, tag);
            if (!statement->sqlExecute())
                return false;
        }
    }
    return true;
}

const QStringList insertTag = {QStringLiteral("insert into tags(tag) values(?)")};
const QStringList renameTag = {QStringLiteral("update tags set tag=? where rowid=?")};
// Both statements take the tag's row id as their one value.
const QStringList removeTag = {QStringLiteral("delete from tags where rowid=?"),
                               QStringLiteral("delete from tagsforsnippet where tagid=?")};

void bindText(SQLitePreparedStatement& insert, const TagEntry& tag) {
    insert.bind(0, tag.first);
}
void bindTextAndId(SQLitePreparedStatement& update, const TagEntry& tag) {
    update.bind(0, tag.first);
    update.bind(1, tag.second);
}
void bindId(SQLitePreparedStatement& remove, const TagEntry& tag) {
    remove.bind(0, tag.second);
}

// One transaction around the statements; the first failure undoes the whole batch.
template <typename BindTag>
bool runTagBatch(SQLiteDatabase& db, const QList<TagEntry>& tags, const QStringList& statements, BindTag bindTag) {
    SQLiteTransaction transaction(db);
    return transaction.isActive() && runTagStatements(db, tags, statements, bindTag) && transaction.commit();
}

} // namespace

bool SnippetsDatabase::createTags(const QList<TagEntry>& tags) {
    return runTagBatch(*this, tags, insertTag, bindText);
}

bool SnippetsDatabase::updateTags(const QList<TagEntry>& tags) {
    return runTagBatch(*this, tags, renameTag, bindTextAndId);
}

bool SnippetsDatabase::deleteTags(const QList<TagEntry>& tags) {
    return runTagBatch(*this, tags, removeTag, bindId);
}

bool SnippetsDatabase::changeTags(const QList<TagEntry>& deleted, const QList<TagEntry>& renamed,
                                  const QList<TagEntry>& created) {
    // The three lists share this transaction, so runTagBatch, which opens its own, is not used
    // here. Deletions come first: a text freed by one can then be taken by a rename or a new tag.
    SQLiteTransaction transaction(*this);
    return transaction.isActive() && runTagStatements(*this, deleted, removeTag, bindId) &&
           runTagStatements(*this, renamed, renameTag, bindTextAndId) &&
           runTagStatements(*this, created, insertTag, bindText) && transaction.commit();
}

// Nothing to store: completions come straight from the tags table.
void SnippetsDatabase::addWordToDictionary(const QString&) {}

QString SnippetsDatabase::returnMatch(const QString& prefix) {
    // The prefix is literal text: a typed "%" or "_" must not complete to a tag that does not start with it.
    QString escaped = prefix;
    // Backslash goes first; replaced later, it would double the backslashes just put before "%"
    // and "_". The prefix 50% becomes 50\% here and 50\%% once bound, which matches "50% off" but
    // not "500".
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('%'), QLatin1String("\\%"))
        .replace(QLatin1Char('_'), QLatin1String("\\_"));
    const auto query =
        prepare(QStringLiteral("select tag from tags where tag like ? escape '\\' order by tag asc limit 1"));
    if (!query)
        return {};
    query->bind(0, escaped + QLatin1Char('%'));
    const auto rows = query->sqlSelect();
    if (!rows || rows->eof())
        return {};
    // A tag equal to the prefix has nothing to add.
    const QString match = rows->stringValue(0);
    // LIKE ignores ASCII case by default, so lengths are compared: a stored "Car" adds nothing to
    // a typed "car".
    return match.size() > prefix.size() ? match : QString();
}
