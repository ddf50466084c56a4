#!/usr/bin/env bash
# Runs a command with a Secret Service of its own: a private D-Bus session
# (dbus-run-session) in a temporary home, with gnome-keyring-daemon's login
# keyring created and unlocked in it. The tests of the remembered login use
# it (RONGFAN_TEST_KEYRING=1); nothing of the user's own session or keyring
# is reached, and the daemon ends with the session.
#   scripts/with_keyring.sh COMMAND [ARG...]
set -euo pipefail

home=$(mktemp -d "${TMPDIR:-/tmp}/rongfan-keyring.XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home"
export XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/run"
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
export RONGFAN_TEST_KEYRING=1
# No display: nothing may ask on a screen (a keyring prompt would wait for
# ever).
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

dbus-run-session -- bash -c '
  # --unlock creates the login keyring with this password when there is none.
  printf %s rongfan-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  "$@"
' with_keyring "$@"
