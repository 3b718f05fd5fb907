#!/usr/bin/env bash
# Every option is in both --help and the manual page, and the install puts
# the program and the manual in place.
set -u
bin=$1
here=$(cd "$(dirname "$0")/../.." && pwd)
manual=$here/man/starfield.6
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

help_options=$("$bin" --help | grep -oE -- '(^| )--?[A-Za-z][A-Za-z-]*' | tr -d ' ' | sort -u)
man_options=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$manual" | grep -E '^\.B' |
  grep -oE -- '\\-\\-[a-z][a-z\\-]*|\\-X' | sed 's/\\//g' | sort -u)
[[ -n $help_options ]] || fail "no options found in --help"
[[ "$help_options" == "$man_options" ]] ||
  fail "--help and the manual differ: $(diff <(echo "$help_options") <(echo "$man_options") | tr '\n' ' ')"
grep -q '^\.SH EXIT STATUS' "$manual" || fail "manual has no EXIT STATUS"

# Every environment variable the program reads is in the manual's ENVIRONMENT.
environment=$(sed -n '/^\.SH ENVIRONMENT/,/^\.SH /p' "$manual")
[[ -n $environment ]] || fail "manual has no ENVIRONMENT"
for name in $(grep -rhoE '(getenv|variable|set)\("[A-Z_]+"\)' "$here/src" | grep -oE '[A-Z_]{2,}' | sort -u); do
  grep -qw -- "$name" <<<"$environment" || fail "manual's ENVIRONMENT does not name $name"
done

# The version in the manual is the program's.
version=$("$bin" --version | awk '{print $2}')
grep -q "starfield $version" "$manual" || fail "manual's version is not $version"

# cmake --install puts both in place.
build=$(dirname "$bin")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
if cmake --install "$build" --prefix "$prefix" >/dev/null; then
  [[ -x $prefix/bin/starfield ]] || fail "install: no bin/starfield"
  cmp -s <(zcat "$prefix/share/man/man6/starfield.6.gz" 2>/dev/null) "$manual" ||
    fail "install: share/man/man6/starfield.6.gz is not the manual page"
  # The installed program finds its window module where it was installed.
  if [[ -f $build/starfield-window.so ]]; then
    module=$(find "$prefix" -name starfield-window.so | head -n 1)
    [[ -n $module ]] || fail "install: no starfield-window.so"
    out=$(DISPLAY= WAYLAND_DISPLAY= "$prefix/bin/starfield" --display=window 2>&1 </dev/null)
    [[ $out == *"not installed"* || $out == *"cannot be loaded"* ]] &&
      fail "installed program does not find its window module: $out"
  fi
else
  fail "cmake --install failed"
fi

((failures)) && { echo "$failures failure(s)"; exit 1; }
echo "help, manual and install agree"
