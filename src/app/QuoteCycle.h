#pragma once

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

// The about box's quotations: a shuffled cycle that shows every entry once before any repeats.
// Entries are joined by "###"; each is the quotation, "##" and its credit.
class QuoteCycle {
public:
    explicit QuoteCycle(QString list = builtInList());
    // A fixed seed makes the order repeatable.
    QuoteCycle(QString list, quint32 seed);

    // The next quotation as the label shows it: the text in straight double quotation marks, a line
    // end, the credit.
    QString next();

    // Entries of the current cycle not yet shown.
    qsizetype remaining() const { return m_quotes.size(); }

    static QString builtInList();

private:
    QString m_list;
    QStringList m_quotes;
    QRandomGenerator m_random;
};

// "Major.Minor.Bug.NonRelease", every number written, zeros included.
QString versionText(int major, int minor, int bug, int nonRelease);
