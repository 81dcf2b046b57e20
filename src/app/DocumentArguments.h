#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A file named on the command line that cannot become a snippet, and why, in words for the user.
struct SkippedDocument {
    QString path;
    QString reason;

    bool operator==(const SkippedDocument&) const = default;
};

// The files named on the command line, sorted into those that are handed on as documents and those that
// are skipped. Only the kind of each path is looked at; reading it is left to the import.
struct DocumentArguments {
    QStringList documents;
    QList<SkippedDocument> skipped;

    static DocumentArguments sort(const QStringList& paths);

    // One message naming the skipped files with their reasons (the first ones of many, and how many more);
    // empty when nothing was skipped.
    static QString skippedMessage(const QList<SkippedDocument>& skipped);
};
