#pragma once

#include <QString>
#include <functional>

class SecretKey;
class SQLiteDatabase;

// Connections the program keeps open to its library beside the main one (the search thread's). Leaving the
// write-ahead log, as a rewrite or a backup does, needs the library alone: while a Hold lives, each of them is
// closed and opens nothing, and what was asked of it meanwhile runs once the last hold ends.
class OtherConnections {
public:
    struct Owner {
        // Returns once the connection is closed; what ran on it is stopped, to run again after the hold.
        std::function<void()> hold;
        // The hold ended: the library at `file` opens with `key` now (a rewrite may have changed it).
        std::function<void(const QString& file, const SecretKey& key)> resume;
    };
    static int add(Owner owner);
    static void remove(int id);

    class Hold {
    public:
        // The library's file and key as they are when the hold ends go to the owners.
        explicit Hold(const SQLiteDatabase& library);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        const SQLiteDatabase& m_library;
    };
};
