#!/usr/bin/env bash
# tools/embed_data.py makes the committed palette and font sources again,
# byte for byte, from the tables in data/.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
python3 "$root/tools/embed_data.py" "$out"
status=0
for file in vga_palette.cpp vga_fonts.cpp; do
    if ! cmp "$out/$file" "$root/src/machine/$file"; then
        diff -u "$root/src/machine/$file" "$out/$file" | head -20
        status=1
    fi
done
exit $status
