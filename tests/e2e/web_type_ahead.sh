#!/usr/bin/env bash
# Esc after a burst of keys on the page is neither late nor lost: the
# type-ahead holds 15 keys, so "the end." comes within the fall's time.
source "$(dirname "$0")/web_helpers.bash"
web_tool type-ahead
