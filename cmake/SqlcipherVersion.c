/* Prints the linked engine's versions for the build to check. */
#include <sqlcipher/sqlite3.h>
#include <stdio.h>

static int print(void* label, int columns, char** values, char** names) {
    (void)names;
    /* SQL NULL arrives as a null pointer. */
    printf("%s=%s\n", (const char*)label, columns > 0 && values[0] ? values[0] : "");
    return 0;
}

int main(void) {
    sqlite3* db = NULL;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK)
        return 1;
    int rc = sqlite3_exec(db, "PRAGMA cipher_version", print, "cipher_version", NULL);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "SELECT sqlite_version()", print, "sqlite_version", NULL);
    sqlite3_close(db);
    return rc == SQLITE_OK ? 0 : 1;
}
