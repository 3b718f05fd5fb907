#!/usr/bin/env bash
# The page keeps the largest 4:3 picture with crisp pixels as it is resized,
# at one and at several device pixels per pixel; Alt+Enter and the button
# switch full screen on and off, and the run goes on.
source "$(dirname "$0")/web_helpers.bash"
web_tool resize
