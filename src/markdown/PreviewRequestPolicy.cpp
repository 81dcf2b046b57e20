#include "markdown/PreviewRequestPolicy.h"

#include <QStringList>
#include <QUrl>
#include <unistd.h>

namespace PreviewRequestPolicy {

bool allows(const QUrl& request, Resource resource, const QUrl& page, bool sandboxed) {
    const QString scheme = request.scheme().toLower();
    if (scheme == QLatin1String("data"))
        return true;
    if (!page.isEmpty() && request.adjusted(QUrl::RemoveFragment) == page.adjusted(QUrl::RemoveFragment))
        return true;
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    return web && resource == Resource::Image && sandboxed;
}

bool engineSandboxed(unsigned effectiveUser, bool disableVariableSet, const QString& engineFlags) {
    if (effectiveUser == 0 || disableVariableSet)
        return false;
    for (const QString& flag : engineFlags.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!flag.startsWith(QLatin1Char('-')))
            continue;
        // The engine reads "-name" as it reads "--name".
        const QString name = flag.section(QLatin1Char('='), 0, 0).mid(flag.startsWith(QLatin1String("--")) ? 2 : 1);
        // One process has no sandbox to keep pages in; any flag that turns a part of the sandbox off counts.
        if (name == QLatin1String("no-sandbox") || name == QLatin1String("single-process") ||
            name == QLatin1String("no-zygote") ||
            (name.startsWith(QLatin1String("disable-")) && name.contains(QLatin1String("sandbox"))))
            return false;
    }
    return true;
}

bool engineSandboxed() {
    // The engine reads the variable's presence, whatever it holds.
    return engineSandboxed(::geteuid(), qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"),
                           qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS"));
}

} // namespace PreviewRequestPolicy
