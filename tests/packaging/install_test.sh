#!/usr/bin/env bash
# Installs the build into a temporary prefix, and again with DESTDIR, and
# checks what lands there: the expected files and nothing else, nothing
# outside the prefix, the validators on the desktop entry and the metainfo,
# the man pages, the icon drawn alike as SVG and PNGs, and the installed
# programs running from the prefix (moved elsewhere, too).
#   install_test.sh BUILD_DIR SOURCE_DIR VERSION APP_ID
set -euo pipefail
build=$1 src=$2 version=$3 id=$4
source "$(dirname "$0")/expected_files.sh"

work=$(mktemp -d)
service_pid=""
cleanup() {
  if [ -n "$service_pid" ]; then kill "$service_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

files_under() {
  (cd "$1" && find . -mindepth 1 ! -type d | sed 's|^\./||' | sort)
}

# ---------------------------------------------------------------- what is installed, and where
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
diff <(expected_files "$id") <(files_under "$prefix") || fail "installed files differ from the list (above)"
outside=$(grep -v "^$prefix/" "$build/install_manifest.txt" || true)
[ -z "$outside" ] || fail "written outside the prefix: $outside"
for program in rongfan rongfan-cli rongfan-service; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
done

dest=$work/dest
DESTDIR=$dest cmake --install "$build" --prefix /usr >/dev/null
diff <(expected_files "$id" | sed 's|^|usr/|') <(files_under "$dest") ||
  fail "DESTDIR install differs from the list under usr/ (above)"

# ---------------------------------------------------------------- desktop entry
desktop=$prefix/share/applications/$id.desktop
entry() { sed -n "s/^$1=//p" "$desktop"; }
# desktop-file-validate up to 0.26 knows the entry format 1.4 only and refuses
# what came with 1.5 (Version=1.5, SingleMainWindow); it checks the rest.
checked=$desktop
if desktop-file-validate --help | grep -q 'specification 1\.4'; then
  checked=$work/$id.desktop
  sed -e '/^SingleMainWindow=/d' -e 's/^Version=1\.5$/Version=1.4/' "$desktop" >"$checked"
fi
report=$(desktop-file-validate "$checked" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
[ "$(entry SingleMainWindow)" = true ] || fail "SingleMainWindow is not true"
[ -x "$prefix/bin/$(entry Exec)" ] || fail "Exec=$(entry Exec) is no installed program"
[ "$(entry Icon)" = "$id" ] || fail "Icon=$(entry Icon), not $id"
for key in Name 'Name\[zh_CN\]' Comment 'Comment\[zh_CN\]'; do
  [ -n "$(entry "$key")" ] || fail "no $key in the desktop entry"
done

# ---------------------------------------------------------------- metainfo
metainfo=$prefix/share/metainfo/$id.metainfo.xml
report=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli: $report"
grep -q "<id>$id</id>" "$metainfo" || fail "metainfo id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "metainfo does not launch $id.desktop"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo has no release $version"
shots=$(grep -o '<image>[^<]*</image>' "$metainfo" | sed 's|</image>||; s|.*/||')
[ -n "$shots" ] || fail "metainfo shows no screenshot"
for shot in $shots; do
  [ -f "$src/docs/screenshots/$shot" ] || fail "screenshot $shot is not in docs/screenshots"
done

# ---------------------------------------------------------------- man pages
# Every option a program lists in its help has an item in its page; items are
# the lines after .TP, read with roff's \- as -.
items() { zcat "$prefix/share/man/man1/$1.1.gz" | sed 's/\\-/-/g' | awk '/^\.TP/ { getline; print }'; }
has_item() { items "$1" | grep -Eq -- "(^|[^a-z0-9-])$2([^a-z0-9-]|$)"; }
for page in rongfan rongfan-cli rongfan-service; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page.1: $warnings"
done
# Options in the help, not the "--name=VALUE" that explains their form.
options_of() { "$prefix/bin/$1" --help | grep -oE -- '--[a-z][a-z0-9-]*([] ]|$)' | tr -d '] ' | sort -u; }
for program in rongfan rongfan-service; do
  for option in $(options_of "$program"); do
    has_item "$program" "$option" || fail "$program.1 has no item for $option"
  done
done
for command in $("$prefix/bin/rongfan-cli" help | sed -n 's/^  \([a-z-]*\).*/\1/p') --version; do
  has_item rongfan-cli "$command" || fail "rongfan-cli.1 has no item for $command"
done

# ---------------------------------------------------------------- icon
# The PNGs and the SVG come from one drawing: an independent renderer draws
# the SVG at each size, and the pictures agree.
svg=$prefix/share/icons/hicolor/scalable/apps/$id.svg
for size in 16 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
  [ "$(identify -format '%wx%h' "$png")" = "${size}x${size}" ] || fail "$png is not ${size}x${size}"
  rsvg-convert -w "$size" -h "$size" "$svg" -o "$work/svg.png"
  # RMSE of all channels, alpha included, as a fraction of full scale.
  rmse=$(compare -metric RMSE "$png" "$work/svg.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/') || true
  awk -v e="$rmse" 'BEGIN { exit !(e + 0 < 0.05) }' ||
    fail "the ${size}px PNG and the SVG differ (RMSE $rmse)"
done

# ---------------------------------------------------------------- the installed programs
# --version needs no display and names the revision when the build knows it.
revision_pattern=''
if git -C "$src" rev-parse --show-toplevel >/dev/null 2>&1; then
  revision_pattern=' \(git [0-9a-f]{12}(-dirty)?\)'
fi
for program in rongfan rongfan-cli rongfan-service; do
  line=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/$program" --version)
  echo "$line" | grep -Eqx "$program $version$revision_pattern" ||
    fail "$program --version printed \"$line\""
done

# The installed programs keep working when the prefix moves: built-in files
# are compiled in, and the service finds its history beside its bin/.
moved=$work/moved
mv "$prefix" "$moved"
RONGFAN_DATA_DIR=$work/data "$moved/bin/rongfan-cli" chart >"$work/chart.txt" ||
  fail "installed rongfan-cli chart failed"
grep -q '^month ' "$work/chart.txt" || fail "installed rongfan-cli chart printed: $(cat "$work/chart.txt")"

QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work RONGFAN_DATA_DIR=$work/data \
  "$moved/bin/rongfan" --snapshot "$work/main.png" >"$work/snapshot.log" 2>&1 ||
  fail "installed rongfan --snapshot: $(cat "$work/snapshot.log")"
[ "$(identify -format %m "$work/main.png")" = PNG ] || fail "installed rongfan drew no PNG"

# A shorter history under the moved prefix shows which file the service read.
history=$moved/share/rongfan/sse_composite_daily.csv
awk -F, 'NR == 1 || $1 <= "2010-06-30"' "$history" >"$work/short.csv"
mv "$work/short.csv" "$history"
"$moved/bin/rongfan-service" --port 0 --db :memory: >"$work/service.out" 2>&1 &
service_pid=$!
port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/^rongfan-service listening on [0-9.]*:\([0-9]*\).*/\1/p' "$work/service.out")
  [ -n "$port" ] && break
  kill -0 "$service_pid" 2>/dev/null || fail "installed rongfan-service: $(cat "$work/service.out")"
  sleep 0.1
done
[ -n "$port" ] || fail "installed rongfan-service did not start"
exec 3<>"/dev/tcp/127.0.0.1/$port"
printf 'GET /dapan/1210zuixin_rq.asp HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' >&3
answer=$(timeout 10 cat <&3 | tr -d '\r')
exec 3<&-
echo "$answer" | grep -q 'riqi_jilu="2010-6-30"' ||
  fail "installed rongfan-service did not serve its installed history: $answer"

echo "install into a prefix: OK"
