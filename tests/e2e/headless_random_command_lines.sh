#!/usr/bin/env bash
# Random command lines: see headless_random_command_lines.py.
command -v python3 >/dev/null || { echo "python3 is not installed"; exit 77; }
exec python3 "$(dirname "$0")/headless_random_command_lines.py" "${1:?usage: $0 /path/to/starfield}"
