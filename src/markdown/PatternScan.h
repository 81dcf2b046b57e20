#pragma once

#include <QString>
#include <QStringView>
#include <functional>

class RegEx;
class RegExMatch;

// The two ways the Markdown converter walks a pattern over its text. Each hit is replaced at its
// own place. A start position at which the engine fails is stepped over, so one bad spot never ends
// a scan; each scan answers how many it stepped over.
namespace PatternScan {

// Builds the text that takes the place of one hit.
using Replacement = std::function<QString(const QString& hit)>;

// Every hit of the text as it stood when the scan began, left to right; nothing a replacement
// writes is searched again.
int continuing(QString& text, const RegEx& re, const Replacement& replacement);

// After each hit the rewritten text is searched again from in front of the replacement, as many
// UTF-8 bytes back as the replacement is long (moved back to a character's start), so a marker
// just before a hit can pair with what the replacement wrote. Each search sees the text from its
// start position on only: the pattern must not look behind it or anchor at line starts. The
// replacement must remove characters the pattern needs, or the scan would not end.
int restarting(QString& text, const RegEx& re, const Replacement& replacement);

// The leftmost hit at or after from, stepping over start positions where the engine fails. A
// subject known to be valid UTF-16 is not checked again.
RegExMatch findSkippingFailures(const RegEx& re, QStringView subject, qsizetype from, int& failures,
                                bool subjectIsValid = false);

// The position from which the text before end holds at least bytes UTF-8 bytes, on a character's
// start; 0 when the whole text is shorter.
qsizetype startBefore(QStringView text, qsizetype end, qsizetype bytes);

qsizetype utf8Length(QStringView text);

} // namespace PatternScan
