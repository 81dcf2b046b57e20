/*
 * Deals quotations like cards: when the stack is empty, next() splits the whole list again and
 * shuffles it, then takes one entry and formats it for display. The generator keeps its state
 * between rounds, so a seed fixes the whole sequence of orders, not just the first.
 */
#include "app/QuoteCycle.h"

#include <algorithm>

QuoteCycle::QuoteCycle(QString list) : QuoteCycle(std::move(list), QRandomGenerator::global()->generate()) {}

QuoteCycle::QuoteCycle(QString list, quint32 seed) : m_list(std::move(list)), m_random(seed) {}

QString QuoteCycle::next() {
    // Filled on demand, so remaining() is 0 before the first call and again after the last entry
    // of a round.
    if (m_quotes.isEmpty()) {
        // The entry separator has to be split first, since it contains the field separator. An
        // empty list still yields one empty entry, so takeLast() below has something to take.
        m_quotes = m_list.split(QStringLiteral("###"));
        std::shuffle(m_quotes.begin(), m_quotes.end(), m_random);
    }
    const QString entry = m_quotes.takeLast();
    const QStringList fields = entry.split(QStringLiteral("##"));
    // "Text##- Name" gives the fields "Text" and "- Name". Without a credit the result still ends
    // in the line end, and fields past the second are dropped.
    const QString credit = fields.size() > 1 ? fields.at(1) : QString();
    return QLatin1Char('"') + fields.at(0) + QLatin1Char('"') + QLatin1Char('\n') + credit;
}

QString QuoteCycle::builtInList() {
    static const char* const entries[] = {
        "Write it once, keep it well, and paste it a thousand times.##- Anonymous",
        "The best snippet is the one you do not have to type again.##- Anonymous",
        "A tidy library of words is a quiet kind of wealth.##\u2013 Anonymous",
        "Every shortcut you keep is a minute you give back to yourself.##- Anonymous",
        "Good text is found twice: once when you write it, once when you need it.##- Anonymous",
        "Tags are the bookmarks of a busy mind.##- Anonymous",
        "If you\u2019ve typed it three times, it deserves a name.##- Rule of the copy desk",
        "Plain text outlives every program that ever opened it.##- Anonymous",
        "Searching beats remembering, and remembering beats retyping.##\u2013 Anonymous",
        "A sentence saved is a sentence you never have to get right again.##- Anonymous",
        "The clipboard forgets; a library remembers.##- Anonymous",
        "Small notes, kept in order, become a manual nobody had to write.##- Anonymous",
        "Don\u2019t trust your memory with what a file can hold for you.##- Anonymous",
        "Markdown is what happens when writers refuse to leave the keyboard.##- Anonymous",
        "Half of programming is knowing where you put the other half.##\u2013 Anonymous",
        "An unlabelled drawer is just a heap with a handle.##- Workshop saying",
        "Copy with care, paste with purpose.##- Anonymous",
        "The shell remembers what you ran; the snippet remembers why.##- Anonymous",
        "Lock the door even when the room holds only words.##- Anonymous",
        "A good title is half of finding anything again.##\u2013 Anonymous",
        "What you write down today is a favour to the person you\u2019ll be tomorrow.##- Anonymous",
        "Order is not a cage for ideas; it is the shelf they rest on.##- Anonymous",
        "Keep it short, keep it sharp, and keep it where you can find it.##- Anonymous",
    };
    QStringList list;
    // Decoded as UTF-8 for the dashes and curly apostrophes written as escapes.
    for (const char* entry : entries)
        list << QString::fromUtf8(entry);
    return list.join(QStringLiteral("###"));
}

QString versionText(int major, int minor, int bug, int nonRelease) {
    return QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(bug).arg(nonRelease);
}
