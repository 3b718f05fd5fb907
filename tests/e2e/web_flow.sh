#!/usr/bin/env bash
# The page in a browser: the title in light grey, a key starts the star field
# in its three colours, Esc gives the fall and "the end.", which stays until a
# key starts a new run; "n" on the title ends the run and a click starts the next;
# a click on the title passes it.
source "$(dirname "$0")/web_helpers.bash"
web_tool flow
