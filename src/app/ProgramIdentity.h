#pragma once

// How the program names itself to the desktop: its name, version and desktop file.
namespace ProgramIdentity {

// Sets them on the running application. It sets no display name: Qt adds one to every window title it
// hands the window system, so the main window would read "Verbatix — Verbatix" once modified and the
// lock prompt "Verbatix Lock — Verbatix". Each window's own title names it.
void apply();

} // namespace ProgramIdentity
