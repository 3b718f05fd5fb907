#!/usr/bin/env bash
# While the title or "the end." waits for a key, the page runs at most a few
# timers or animation frames in 3 s; the key wakes it.
source "$(dirname "$0")/web_helpers.bash"
web_tool idle
