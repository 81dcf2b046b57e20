#pragma once

#include <QString>

class SQLiteDatabase;

// Overwrites the first page of a table's tree in a closed library file with garbage, as a failing
// disk would: the file still opens, and every read of that table fails as corrupt. Answers false
// when the table or the file cannot be reached.
bool damageTable(SQLiteDatabase& library, const QString& table);

// Closes the library (plain, in WAL mode) and puts beside it the write-ahead log of another copy of it, as a
// folder copied or restored piecemeal leaves it: the copies grew apart, so the log's pages no longer fit the file's
// and reading through them fails as corrupt. Answers false when a step fails.
bool plantForeignLog(SQLiteDatabase& library);

// Puts beside the library file (closed) the write-ahead log of another library of ours (closed too), taken while
// that one is open with changes its file does not hold yet, as copying a folder while another program runs leaves
// it. Every page of the log parses, so the library opens and reads its own pages mixed with the other's: one
// library's titles in the indexes, the other's rows in the table. Answers false when a step fails.
bool plantAnotherLibrarysLog(const QString& libraryFile, const QString& otherFile);
