#!/usr/bin/env bash
# Late terminal answers never reach the shell: see terminal_late_answers.py.
command -v python3 >/dev/null || { echo "python3 is not installed"; exit 77; }
exec python3 "$(dirname "$0")/terminal_late_answers.py" "${1:?usage: $0 /path/to/starfield}"
