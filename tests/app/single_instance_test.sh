#!/usr/bin/env bash
# One running copy per user and data folder, with real processes on a real
# desktop (Xvfb, openbox; no tray):
#  - a second start brings the minimised main window back, shown and
#    active, and ends at once;
#  - --snapshot runs beside the running copy;
#  - after the running copy is killed (SIGKILL leaves its socket behind) the
#    next start runs by itself, and a start after it brings its login window
#    in front of another program's window.
# The windows are found by the class the desktop entry names.
#   single_instance_test.sh RONGFAN RONGFAN_SERVICE MEMBERS_FILE DESKTOP_ENTRY
set -euo pipefail
rongfan=$1 service=$2 members=$3 desktop=$4

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  # SHOT_ON_FAILURE=FILE keeps a picture of the screen as it was.
  if [ -n "${SHOT_ON_FAILURE:-}" ] && [ -n "${DISPLAY:-}" ]; then
    import -window root "$SHOT_ON_FAILURE" || true
  fi
  for log in "$work"/*.log; do
    [ -s "$log" ] && { echo "--- $log" >&2; tail -20 "$log" >&2; }
  done
  exit 1
}
# Runs the command until it succeeds, at most $1 seconds.
wait_for() {
  local seconds=$1
  shift
  for _ in $(seq 1 $((seconds * 5))); do
    "$@" && return 0
    sleep 0.2
  done
  return 1
}

class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[ -n "$class" ] || fail "no StartupWMClass in $desktop"

# ---------------------------------------------------------------- the desktop
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
disown
wait_for 20 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=:$(head -1 "$work/display")
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
disown
wait_for 20 wmctrl -m >/dev/null 2>&1 || fail "openbox did not start"

# A user of our own: runtime folder (where the socket lives), settings, data.
export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/share
export RONGFAN_DATA_DIR=$work/data
# No secret store of the user's: the remembered member's password stays here.
unset DBUS_SESSION_BUS_ADDRESS
export QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu
unset QT_QPA_PLATFORM
mkdir -m 700 "$work/run"
mkdir -p "$work/data" "$work/config/rongfan"
# err.txt skips the start-up check; the remembered member logs in by itself.
touch "$work/data/err.txt"
printf '[Data]\nUsername=13800138000\nPassword=123456\n' >"$work/config/rongfan/rongfan.ini"
chmod 600 "$work/config/rongfan/rongfan.ini"

cp "$members" "$work/members.txt"
"$service" --port 0 --members "$work/members.txt" >"$work/service.log" 2>&1 &
pids+=($!)
disown
port() { sed -n 's/^rongfan-service listening on [0-9.]*:\([0-9]*\).*/\1/p' "$work/service.log"; }
has_port() { [ -n "$(port)" ]; }
wait_for 20 has_port || fail "rongfan-service did not start"
export RONGFAN_SERVICE_HOST=127.0.0.1:$(port)

# The managed window of our class with this title, if any.
window_titled() {
  wmctrl -lx | awk -v c="$class" -v t="$1" '{
    cls = $3; sub(/^[^.]*\./, "", cls)
    title = $0; sub(/^[^ ]+ +[^ ]+ +[^ ]+ +[^ ]+ +/, "", title)
    if (cls == c && title == t) { print $1; exit }
  }'
}
has_window() { [ -n "$(window_titled "$1")" ]; }
mapped() { xwininfo -id "$1" | grep -q 'Map State: IsViewable'; }
active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$(($1))" ]; }
start_second() {
  timeout 30 "$rongfan" >"$work/second.log" 2>&1 || fail "the second start ended with $?"
}

# ---------------------------------------------------------------- after the login
"$rongfan" >"$work/first.log" 2>&1 &
first=$!
pids+=("$first")
wait_for 60 has_window 榕帆最新走势图 || fail "the main window did not come"
main=$(window_titled 榕帆最新走势图)

# Without a tray the minimised main window waits in the window manager
# (closing it would end the program); a second start brings it back.
xdotool windowminimize "$main"
wait_for 10 eval '! mapped "$main"' || fail "minimising did not take the main window away"

start_second
wait_for 10 mapped "$main" || fail "a second start did not show the main window"
wait_for 10 active "$main" || fail "a second start did not make the main window active"
kill -0 "$first" 2>/dev/null || fail "the running copy ended"

# ---------------------------------------------------------------- a snapshot beside it
QT_QPA_PLATFORM=offscreen timeout 60 "$rongfan" --snapshot "$work/shot.png" --window guanyu \
  >"$work/snapshot.log" 2>&1 || fail "--snapshot beside the running copy failed"
[ -s "$work/shot.png" ] || fail "--snapshot wrote nothing"

# ---------------------------------------------------------------- after SIGKILL
kill -9 "$first"
wait "$first" 2>/dev/null || true
# Forgotten login: the next copy stays at its login window.
rm "$work/config/rongfan/rongfan.ini"
touch "$work/data/err.txt"
"$rongfan" >"$work/third.log" 2>&1 &
third=$!
pids+=("$third")
wait_for 60 has_window 榕帆股票软件（登录） ||
  fail "after a killed copy, a new start did not run"
login=$(window_titled 榕帆股票软件（登录）)

xmessage -geometry +400+200 "another program" &
pids+=($!)
disown
wait_for 10 eval '! active "$login"' || fail "another program's window did not take the focus"
start_second
wait_for 10 active "$login" || fail "a second start did not bring the login window forward"
kill -0 "$third" 2>/dev/null || fail "the running copy ended"

echo "one running copy: OK"
