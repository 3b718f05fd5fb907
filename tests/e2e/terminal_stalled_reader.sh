#!/usr/bin/env bash
# Standard output that nobody reads never holds the run: see
# terminal_stalled_reader.py.
command -v python3 >/dev/null || { echo "python3 is not installed"; exit 77; }
exec python3 "$(dirname "$0")/terminal_stalled_reader.py" "${1:?usage: $0 /path/to/starfield}"
