#!/usr/bin/env bash
# With ?-X&clock=12:00:00.00 every picture the page holds is, pixel for pixel,
# the picture of the same number that the headless display writes with
# --frames for the same clock, and so is the picture on view.
source "$(dirname "$0")/web_helpers.bash"
web_tool frames
