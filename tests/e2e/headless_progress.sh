#!/usr/bin/env bash
# The progress line of a headless recording: see headless_progress.py.
command -v python3 >/dev/null || { echo "python3 is not installed"; exit 77; }
exec python3 "$(dirname "$0")/headless_progress.py" "${1:?usage: $0 /path/to/starfield}"
