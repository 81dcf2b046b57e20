#pragma once

#include <QString>

class SQLiteDatabase;

// Overwrites the first page of a table's tree in a closed library file with garbage, as a failing
// disk would: the file still opens, and every read of that table fails as corrupt. Answers false
// when the table or the file cannot be reached.
bool damageTable(SQLiteDatabase& library, const QString& table);
