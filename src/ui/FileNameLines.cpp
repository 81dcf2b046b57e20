/*
 * Joins file names into message text; 23 lines give the first 20 and then "… and 3 more."
 */
#include "ui/FileNameLines.h"

namespace FileNameLines {

QString join(const QStringList& lines) {
    if (lines.size() <= shown)
        return lines.join(QLatin1Char('\n'));
    return lines.first(shown).join(QLatin1Char('\n')) +
           QStringLiteral("\n\u2026 and %1 more.").arg(lines.size() - shown);
}

} // namespace FileNameLines
