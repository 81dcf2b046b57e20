#!/bin/sh
# Runs a test program inside a private session bus with a throwaway, unlocked keyring, in a home
# folder of its own, so the user's keychain is never touched.
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime" VERBATIX_TEST_KEEP_HOME=1
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# No display: a keyring prompt must fail at once rather than wait on a screen nobody sees.
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS XDG_CURRENT_DESKTOP KDE_SESSION_VERSION
status=0
dbus-run-session -- sh -c \
    'printf "%s" keyring-unlock | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' \
    keychain-session "$@" || status=$?
exit "$status"
