#!/usr/bin/env bash
# Starts the program against the local reference service: starts
# rongfan-service in the background when nothing listens on its port, runs
# rongfan, and stops the service it started when the program ends. Without a
# display it says so and writes a snapshot of the main window instead.
set -euo pipefail
build=${1:-build}
shift || true
port=${RONGFAN_SERVICE_PORT:-8070}
cd "$(dirname "$0")/.."

listening() {
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null
}

service_pid=""
cleanup() {
  if [ -n "$service_pid" ]; then
    kill "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

if listening; then
  echo "rongfan-service: something already listens on 127.0.0.1:$port; using it"
else
  # The demo member (data/demo_members.txt) is imported into a members
  # database beside the build, so that password changes made while trying
  # the program stay out of the tree (and survive the next run).
  "./$build/rongfan-service" --port "$port" --db "$build/service/members.db" \
    --members data/demo_members.txt &
  service_pid=$!
  for _ in $(seq 1 50); do
    listening && break
    sleep 0.1
  done
fi

export RONGFAN_SERVICE_HOST="127.0.0.1:$port"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  shot="$build/rongfan-main.png"
  echo "No display (DISPLAY is not set): writing a snapshot of the main window to $shot instead."
  QT_QPA_PLATFORM=offscreen "./$build/rongfan" --snapshot "$shot"
  echo "Start it under a desktop, or with: xvfb-run -a -s \"-screen 0 1600x1000x24\" make run"
else
  "./$build/rongfan" "$@"
fi
