/*
 * Sorts a line given to a shell window into a directive or shell input, reading the number of a
 * refresh or wait. parse() leaves that number unclamped in 64 bits; ShellDriver passes it through
 * pollPeriodFor() or waitPeriodFor() before starting a timer. Nothing is kept between calls.
 */
#include "shell/ShellDirective.h"

#include "expansion/LeadingNumber.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int shortestPollPeriod = 10;

// The number after the first marker: the text up to the next marker, without its last character (the
// closing brace when the directive is well formed), read from its start.
qint64 valueAfter(const QString& command, QLatin1StringView marker) {
    // The marker must be present, as a -1 from indexOf would still yield an offset; parse() checks
    // with contains() first.
    const qsizetype start = command.indexOf(marker, 0, Qt::CaseInsensitive) + marker.size();
    const qsizetype next = command.indexOf(marker, start, Qt::CaseInsensitive);
    // "{wait:5}{wait:7}" gives "5}" here and "5" after the chop; without a second marker, -1 takes
    // the rest.
    QStringView part = QStringView(command).mid(start, next < 0 ? -1 : next - start);
    if (!part.isEmpty())
        part.chop(1);
    return leadingNumber(part);
}

} // namespace

ShellDirective ShellDirective::parse(const QString& command) {
    static constexpr QLatin1StringView refreshMarker{"{refresh:"};
    static constexpr QLatin1StringView waitMarker{"{wait:"};

    ShellDirective directive;
    directive.command = command.trimmed();
    if (directive.command.contains(refreshMarker, Qt::CaseInsensitive)) {
        directive.kind = Kind::Refresh;
        directive.value = valueAfter(command, refreshMarker);
    } else if (directive.command.compare(QLatin1String("{clear}"), Qt::CaseInsensitive) == 0) {
        directive.kind = Kind::Clear;
    } else if (directive.command.contains(waitMarker, Qt::CaseInsensitive)) {
        directive.kind = Kind::Wait;
        directive.value = valueAfter(command, waitMarker);
    } else if (directive.command.compare(QLatin1String("{doCreate}"), Qt::CaseInsensitive) == 0) {
        directive.kind = Kind::Create;
    }
    return directive;
}

int ShellDirective::pollPeriodFor(qint64 value) {
    // Clamped before narrowing, so 3000000000 becomes 2147483647 rather than wrapping; 3 becomes
    // 10.
    return int(std::clamp<qint64>(value, shortestPollPeriod, std::numeric_limits<int>::max()));
}

int ShellDirective::waitPeriodFor(qint64 value) {
    return int(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
}
