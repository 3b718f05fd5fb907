#!/usr/bin/env bash
# Signals ending a run in a bare terminal: see terminal_ending_signals.py.
command -v python3 >/dev/null || { echo "python3 is not installed"; exit 77; }
# No core files: several of the signals sent here would dump core.
ulimit -c 0
exec python3 "$(dirname "$0")/terminal_ending_signals.py" "${1:?usage: $0 /path/to/starfield}"
