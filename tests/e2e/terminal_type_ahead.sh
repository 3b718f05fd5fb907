#!/usr/bin/env bash
# Esc after a burst of keys is neither late nor lost: see terminal_type_ahead.py.
command -v python3 >/dev/null || { echo "python3 is not installed"; exit 77; }
exec python3 "$(dirname "$0")/terminal_type_ahead.py" "${1:?usage: $0 /path/to/starfield}"
