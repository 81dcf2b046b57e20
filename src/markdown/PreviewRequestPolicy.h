#pragma once

#include <QString>

class QUrl;

// What a snippet page in the preview may fetch. A snippet is anyone's text: a page that fetched would tell a server
// when and from where it was viewed, and what it fetched would be decoded by the web engine. So the page gets its
// own address and data: addresses, and remote images only where the engine decodes them inside its sandbox.
namespace PreviewRequestPolicy {

enum class Resource { Image, Other };

bool allows(const QUrl& request, Resource resource, const QUrl& page, bool sandboxed);

// Whether the web engine runs its pages in its sandbox: it refuses root, and an environment variable or a flag
// handed to it turns it off.
bool engineSandboxed(unsigned effectiveUser, bool disableVariableSet, const QString& engineFlags);
// The same for this process.
bool engineSandboxed();

} // namespace PreviewRequestPolicy
