#!/usr/bin/env bash
# The terminal at its limits, on a pseudo-terminal the test drives itself:
# see terminal_output_limits.py.
command -v python3 >/dev/null || { echo "python3 is not installed"; exit 77; }
exec python3 "$(dirname "$0")/terminal_output_limits.py" "${1:?usage: $0 /path/to/starfield}"
