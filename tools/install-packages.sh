#!/usr/bin/env bash
# Installs the Debian packages listed in the given files that are missing.
# usage: tools/install-packages.sh LIST...
set -euo pipefail
wanted=()
for list in "$@"; do
  while read -r name _; do
    [[ -z $name || $name == \#* ]] && continue
    dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed' || wanted+=("$name")
  done <"$list"
done
((${#wanted[@]})) || exit 0
echo "Installing: ${wanted[*]}" >&2
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "need root or sudo to install: ${wanted[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${wanted[@]}" >/dev/null
