#!/usr/bin/env bash
# Builds the Debian package with CPack and checks it: its name, version and
# derived dependencies, its files (under /usr, stripped), that it has no
# maintainer scripts, and that dpkg installs and removes it in a scratch
# root without leaving anything behind. The machine's own package database
# is never touched.
#   package_test.sh BUILD_DIR VERSION APP_ID
set -euo pipefail
build=$1 version=$2 id=$3
source "$(dirname "$0")/expected_files.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$work/cpack.log")"
debs=("$work"/out/rongfan_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single rongfan_*.deb: $(ls "$work/out")"
deb=${debs[0]}

# ---------------------------------------------------------------- control
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = rongfan ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version), not $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is $(field Architecture)"
depends=$(field Depends)
depended=$(echo "$depends" | tr ',|' '\n\n' | sed 's/^ *//; s/[ (].*//')
# What dpkg-shlibdeps finds in the three programs, and the display plugins
# named by hand. Later Debian releases add "t64" to some of these names.
for package in libc6 libstdc++6 libqt6core6 libqt6widgets6 libqt6network6 \
  libqt6webenginecore6 libcurl4 qt6-qpa-plugins; do
  echo "$depended" | grep -Fqx -e "$package" -e "${package}t64" || fail "Depends lacks $package: $depends"
done

# ---------------------------------------------------------------- files
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | sort >"$work/files"
expected_files "$id" | sed 's|^|usr/|' >"$work/expected"
diff "$work/expected" "$work/files" || fail "package files differ from the list (above)"

# Only control and md5sums: no maintainer scripts that could change the
# system, no conffiles that apt-get remove would leave behind.
control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | sort | tr '\n' ' ')
[ "$control" = "control md5sums " ] || fail "control archive holds: $control"

# ---------------------------------------------------------------- install and remove
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg_root() { dpkg --root="$root" --log=/dev/null --force-depends --force-script-chrootless "$@"; }
dpkg_root -i "$deb" >"$work/dpkg.log" 2>&1 || fail "dpkg -i: $(cat "$work/dpkg.log")"
for program in rongfan rongfan-cli rongfan-service; do
  [ -x "$root/usr/bin/$program" ] || fail "dpkg -i left no usr/bin/$program"
  file -L "$root/usr/bin/$program" | grep -q ', stripped' || fail "usr/bin/$program is not stripped"
done
"$root/usr/bin/rongfan-cli" --version | grep -q "^rongfan-cli $version" ||
  fail "the packaged rongfan-cli --version: $("$root/usr/bin/rongfan-cli" --version)"
dpkg_root -r rongfan >"$work/dpkg.log" 2>&1 || fail "dpkg -r: $(cat "$work/dpkg.log")"
left=$(cd "$root" && find . -mindepth 1 ! -path './var/lib/dpkg*' ! -path './var/lib' ! -path './var')
[ -z "$left" ] || fail "dpkg -r left behind: $left"

echo "Debian package $(basename "$deb"): OK"
