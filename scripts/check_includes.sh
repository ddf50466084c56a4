#!/usr/bin/env bash
# The include rule of docs/architecture.md: a file under src/ includes headers
# of its own layer and the layers below it, never of a layer above.
#   scripts/check_includes.sh [ROOT]     ROOT: the source tree (default: this one)
# Prints each include that breaks the rule and exits 1; exits 0 when none does.
set -euo pipefail

root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"

# Layers from the bottom up. A new folder under src/ needs a layer here and a
# line in docs/architecture.md.
declare -A layer=(
  [core]=0
  [platform]=1 [ui]=1
  [shell]=2
  [trend]=3 [update]=3 [account]=3 [startup]=3 [academy]=3 [quotes]=3 [webviews]=3
  [app]=4
)

# Includes that break the rule for now: "file included-header", each with the
# reason it stands. An exception that no longer matches any include fails the
# check, so that the list stays true.
exceptions=(
)

status=0
declare -A used=()

is_exception() {
  local entry
  for entry in "${exceptions[@]}"; do
    if [[ "$entry" == "$1 $2" ]]; then
      used[$entry]=1
      return 0
    fi
  done
  return 1
}

while IFS= read -r -d '' file; do
  rel="${file#"$root/src/"}"
  folder="${rel%%/*}"
  if [[ -z "${layer[$folder]+set}" ]]; then
    echo "src/$rel: the folder $folder/ has no layer in scripts/check_includes.sh"
    status=1
    continue
  fi
  while IFS=: read -r line header; do
    target="${header%%/*}"
    [[ "$target" == "$header" ]] && continue          # no folder: not ours
    [[ -z "${layer[$target]+set}" ]] && continue      # a library's folder
    if (( layer[$target] > layer[$folder] )) && ! is_exception "$rel" "$header"; then
      echo "src/$rel:$line: $folder/ (layer ${layer[$folder]}) includes $header (layer ${layer[$target]})"
      status=1
    fi
  done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
             sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/' || true)
done < <(find "$root/src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

for entry in "${exceptions[@]}"; do
  if [[ -z "${used[$entry]+set}" ]]; then
    echo "exception no longer needed, remove it: $entry"
    status=1
  fi
done

exit "$status"
