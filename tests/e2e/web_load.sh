#!/usr/bin/env bash
# A normal load has no console error or failed request; the screen's text is
# in a live region (the title, "the end."); with reduced motion ?-X waits for
# a key; a slow download shows its progress; opened as a file the page runs
# or says how to serve it.
source "$(dirname "$0")/web_helpers.bash"
web_tool load
