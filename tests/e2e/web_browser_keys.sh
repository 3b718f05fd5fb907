#!/usr/bin/env bash
# The browser's keys (Ctrl, Meta or Alt with a key, the F-keys, Tab) are never
# cancelled at the title, during the run or after the end, and pass no title;
# "[", "]" and "s" work on the us, uk, de, fr, es, it and ch layouts.
source "$(dirname "$0")/web_helpers.bash"
web_tool browser-keys
