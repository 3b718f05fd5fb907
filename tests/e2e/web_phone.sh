#!/usr/bin/env bash
# The page on a phone (390 x 844 at a pixel ratio of 3, touch only): a tap
# passes the title, the on-screen controls (a finger's size, below the
# picture held upright, beside it in landscape) change the speed, show it
# and end the run, and a tap after the end runs again.
source "$(dirname "$0")/web_helpers.bash"
web_tool phone
