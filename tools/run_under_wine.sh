#!/bin/sh
# Runs a Windows GoogleTest program under Wine, all its tests in one process.
#   run_under_wine.sh PREFIX PROGRAM [ARGS...]
# PREFIX is the Wine prefix, made on first use. On success only the totals and
# every skipped test with its reason are printed; on failure the whole output.
set -eu

export WINEPREFIX="$(realpath -m "$1")"
shift
export WINEDEBUG=-all
# No Mono or Gecko: the tests need neither, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
# The tests must not reach a display.
unset DISPLAY WAYLAND_DISPLAY

wine=$(command -v wine64 || true)
if [ -z "$wine" ] && [ -x /usr/lib/wine/wine64 ]; then wine=/usr/lib/wine/wine64; fi
if [ -z "$wine" ]; then
  echo "run_under_wine: wine64 is not installed" >&2
  exit 1
fi

mkdir -p "$WINEPREFIX"
# One prefix per build folder; a second run waits for the first to make it.
(
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "run_under_wine: making the Wine prefix $WINEPREFIX"
    "$wine" wineboot --init >/dev/null 2>&1 || true
    "${wine%64}server64" -w 2>/dev/null || wineserver -w 2>/dev/null || true
  fi
) 9>"$WINEPREFIX.lock"

log="$WINEPREFIX.$(basename "$1").log"
status=0
"$wine" "$@" >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  cat "$log"
  echo "run_under_wine: $(basename "$1") ended with status $status"
  exit "$status"
fi
# A skipped test prints "file:line: Skipped", its reason, then "[  SKIPPED ]";
# a skipped row of a table test prints "[ SKIPPED  ] row: reason".
tr -d '\r' <"$log" | awk '
  /^\[ SKIPPED  \]/ { print; next }
  /: Skipped$/ { reason = ""; inskip = 1; next }
  inskip && /^\[  SKIPPED \]/ { print $0 " --" reason; inskip = 0; next }
  inskip { reason = reason " " $0; next }
  /^\[==========\]/ || /^\[  PASSED  \]/ || /^\[  FAILED  \]/ { print }
'
