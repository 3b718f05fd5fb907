#!/usr/bin/env bash
# The page in a second engine, Firefox (headless, over its Marionette
# protocol): the flow of keys and clicks, the speed line and the live region,
# the browser's keys and the layouts, touch and its controls, a waiting page
# that runs no timer, and the page opened as a file.
source "$(dirname "$0")/web_helpers.bash"
command -v firefox-esr >/dev/null || command -v firefox >/dev/null || skip "firefox is not installed"
web_tool firefox
