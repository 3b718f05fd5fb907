#!/usr/bin/env bash
# Runs end after Esc on a machine with every core busy: see terminal_loaded_runs.py.
command -v python3 >/dev/null || { echo "python3 is not installed"; exit 77; }
exec python3 "$(dirname "$0")/terminal_loaded_runs.py" "${1:?usage: $0 /path/to/starfield}"
