#!/usr/bin/env bash
# A terminal that hangs up ends the run that reads it: see terminal_hang_up.py.
command -v python3 >/dev/null || { echo "python3 is not installed"; exit 77; }
command -v taskset >/dev/null || { echo "taskset is not installed"; exit 77; }
exec python3 "$(dirname "$0")/terminal_hang_up.py" "${1:?usage: $0 /path/to/starfield}"
