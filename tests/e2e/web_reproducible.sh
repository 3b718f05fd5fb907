#!/usr/bin/env bash
# The web page is the same bytes whichever folder it is built in: two copies
# of the source, at different places, build the same files.
source "$(dirname "$0")/lib/test_processes.bash"
set -euo pipefail
trap 'end_test_processes; rm -rf "$work"' EXIT
work=
skip() { echo "skip: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v em++ >/dev/null || skip "emscripten is not installed"
root=$(cd "$(dirname "$0")/../.." && pwd)
command -v git >/dev/null && git -C "$root" rev-parse >/dev/null 2>&1 || skip "not a git checkout"
work=$(mktemp -d)
for place in one/starfield "another place/deeper/src"; do
  mkdir -p "$work/$place"
  # The files of the checkout as they are now, committed or not.
  git -C "$root" ls-files -z --cached --others --exclude-standard |
    (cd "$root" && xargs -0 cp --parents -t "$work/$place" 2>/dev/null || true)
  (cd "$work/$place" && cmake --preset web >build.log 2>&1 &&
     cmake --build --preset web -j 2 >>build.log 2>&1) ||
    fail "the page did not build in $place: $(tail -n 20 "$work/$place/build.log")"
done
one=$work/one/starfield/build/web/page
other="$work/another place/deeper/src/build/web/page"
diff <(cd "$one" && ls) <(cd "$other" && ls) || fail "the two builds made different files"
for file in "$one"/*; do
  name=$(basename "$file")
  cmp -s "$file" "$other/$name" || fail "$name differs between the two builds"
done
if grep -l -F "$work" "$one"/* "$other"/*; then fail "the page holds the folder it was built in"; fi
echo "pass: the same $(ls "$one" | wc -l) files from both folders"
