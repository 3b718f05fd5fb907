#!/usr/bin/env bash
# The page refuses options that make no sense there, and a bad value, with a
# message on the page; a page whose WebAssembly is missing, or a browser
# without WebAssembly, says so on the page.
source "$(dirname "$0")/web_helpers.bash"
web_tool refusals
