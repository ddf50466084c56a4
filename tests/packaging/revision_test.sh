#!/usr/bin/env bash
# The revision the build writes into the programs, for the ways a source tree
# comes: a git work tree (clean or with changes), a tarball without .git, and
# a tarball unpacked inside some other git repository.
#   revision_test.sh tools/write_revision.cmake
set -euo pipefail
script=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The revision in the C++ file the script writes for a source folder.
revision_of() {
  cmake -DSOURCE_DIR="$1" -DOUT="$work/revision.cpp" -P "$script"
  sed -n 's/.*return "\(.*\)";.*/\1/p' "$work/revision.cpp"
}

git_in() { git -C "$1" -c user.name=t -c user.email=t@example.org "${@:2}"; }

repo=$work/repo
mkdir -p "$repo/src"
git_in "$repo" init -q
echo one >"$repo/src/file"
git_in "$repo" add src/file
git_in "$repo" commit -q -m one
head=$(git -C "$repo" rev-parse --short=12 HEAD)

[ "$(revision_of "$repo")" = "$head" ] || fail "clean work tree: $(revision_of "$repo"), not $head"
echo untracked >"$repo/new"
[ "$(revision_of "$repo")" = "$head" ] || fail "an untracked file made it $(revision_of "$repo")"
echo two >"$repo/src/file"
[ "$(revision_of "$repo")" = "$head-dirty" ] || fail "changed work tree: $(revision_of "$repo")"

mkdir "$work/tarball"
[ "$(revision_of "$work/tarball")" = "" ] || fail "tarball: $(revision_of "$work/tarball")"
# Unpacked inside another repository: that repository's revision is not ours.
[ "$(revision_of "$repo/src")" = "" ] || fail "inside another repository: $(revision_of "$repo/src")"

# Unchanged text leaves the file alone, so nothing is recompiled.
revision_of "$repo" >/dev/null
touch -d '2000-01-01' "$work/revision.cpp"
revision_of "$repo" >/dev/null
[ "$(stat -c %Y "$work/revision.cpp")" = "$(date -d '2000-01-01' +%s)" ] ||
  fail "the same revision rewrote the file"

echo "revision lookup: OK"
