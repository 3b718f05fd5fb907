#!/usr/bin/env bash
# "s" in the page's star field shows "Speed : 0". The page runs at
# ?refresh=10 so that the line's 50 frames last long enough to be seen.
source "$(dirname "$0")/web_helpers.bash"
web_tool speed-line
