#!/usr/bin/env bash
# The headless program as a user runs it: title, keys from a pipe, the
# command tail, bad options and the exit status.
set -u
bin=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

printf "%s\r\n" \
  "Tolvek's Starfield (Oh joy!)" \
  "----------------------------------------------------" \
  "You should probably have at LEAST a 386 to run this." \
  "It runs best on a 486DX/33.  Hit 'n' if you want  to" \
  "abort now." \
  "-----------------------------------------------------" \
  "'[' makes starfield faster (starts off at max speed.)" \
  "']' slows down starfield (10 settings.)" \
  "<Esc> Quits." >"$dir/title"

# run NAME EXPECTED-STATUS KEYS ARGS...: stdout to $dir/NAME.out, stderr to .err
run() {
  local name=$1 status=$2 keys=$3
  shift 3
  printf "$keys" | "$bin" --display=none "$@" >"$dir/$name.out" 2>"$dir/$name.err"
  local got=$?
  [[ $got == "$status" ]] || fail "$name: exit status $got, expected $status"
}

for key in n N y ''; do
  run "title-$key" 0 "$key"
  cmp -s "$dir/title-$key.out" "$dir/title" || fail "title with key '$key': output differs"
  [[ -s "$dir/title-$key.err" ]] && fail "title with key '$key': wrote to stderr"
done

run empty 0 ''
[[ $(cat "$dir/empty.out") == "$(cat "$dir/title")" ]] || fail "empty input: not the title alone"

for tail in -x -X; do
  run "skip$tail" 0 '' "$tail"
  [[ -s "$dir/skip$tail.out" ]] && fail "$tail: title shown"
done
run skip-blank 0 '' -- ' -x'
[[ -s "$dir/skip-blank.out" ]] && fail "' -x': title shown"
for tail in '-X foo' '-X ' 'x'; do
  run shown 0 'n' -- "$tail"
  cmp -s "$dir/shown.out" "$dir/title" || fail "tail '$tail': title not shown"
done
run options-anywhere 0 '' -X --clock=12:00:00.00
[[ -s "$dir/options-anywhere.out" ]] && fail "-X before an option: title shown"

run speed 0 's\033' -X
printf 'Speed : 0 \r\nthe end.\r\n' | cmp -s - "$dir/speed.out" || fail "speed line and the end: $(od -c "$dir/speed.out" | head -3)"

run fifty 0 "s$(printf '%.0s.' $(seq 48))s\\033" -X
expected="Speed : 0 \r\nSpeed : 0 \r\n$(printf '%17s')\r\nthe end.\r\n"
printf "$expected" | cmp -s - "$dir/fifty.out" || fail "speed line blanked in frame 50"

for bad in --bogus --display=vga --display --clock=24:00:00.00 --clock=12:00 \
           --clock=12:00:00.000 --refresh=0 --refresh=abc --unit-ms=-1 --help=yes --frames= \
           --record="$dir/x.png" --record="$dir/gif" --frames="$dir/missing/sub" \
           $'--display=\e[31mX' $'--display=a\nb' $'--bo\tgus' $'--record=\e[1m.png'; do
  run bad 2 '' "$bad"
  [[ -s "$dir/bad.out" ]] && fail "$bad: wrote to stdout"
  [[ $(wc -l <"$dir/bad.err") == 1 ]] || fail "$bad: not one line on stderr: $(cat "$dir/bad.err")"
  grep -q '^starfield: ' "$dir/bad.err" || fail "$bad: message does not name the program"
  LC_ALL=C grep -q '[[:cntrl:]]' <(tr -d '\n' <"$dir/bad.err") && fail "$bad: control characters in: $(od -c "$dir/bad.err" | head -2)"
  # A message fits in 80 columns, unless it quotes one of this test's long paths.
  [[ $bad == *"$dir"* ]] || (($(wc -L <"$dir/bad.err") <= 80)) || fail "$bad: wider than 80 columns: $(cat "$dir/bad.err")"
done
# C1 controls (which an 8-bit terminal obeys as ESC sequences) are escaped
# too, lone or as UTF-8, whatever the locale.
for locale in C C.UTF-8; do
  LC_ALL=$locale run c1 2 '' $'--x\x9b1;31m\xc2\x9d2;t\x07'
  od -An -tx1 "$dir/c1.err" | grep -qE ' [89][0-9a-f]' && fail "$locale: C1 bytes in: $(od -c "$dir/c1.err" | head -3)"
  grep -qF "'--x\x9B1;31m\xC2\x9D2;t\x07'" "$dir/c1.err" || fail "$locale: C1 bytes not shown escaped: $(cat "$dir/c1.err")"
done
run escaped 2 '' $'--display=\e[31mX\n'
grep -qF "not '\\e[31mX\\n'" "$dir/escaped.err" || fail "value not shown escaped: $(cat "$dir/escaped.err")"
run missing 2 '' --frames="$dir/missing/sub"
grep -qF "'$dir/missing' does not exist" "$dir/missing.err" || fail "missing parent: $(cat "$dir/missing.err")"
[[ -e $dir/x.png || -e $dir/gif || -e $dir/missing ]] && fail "a refused name was made"

# Values within range, however written.
for good in --unit-ms=1e-320 --unit-ms=0 --unit-ms=10000 --refresh=1e3; do
  run good 0 '\033' -X "$good"
  [[ -s "$dir/good.err" ]] && fail "$good: $(cat "$dir/good.err")"
done

# Text lost to a full standard output is a failure, said on stderr.
for args in --help --version "-X" ""; do
  printf 's' | "$bin" --display=none $args >/dev/full 2>"$dir/full.err"
  status=$?
  [[ $status == 1 ]] || fail "'$args' to /dev/full: status $status, not 1"
  grep -q '^starfield: standard output: No space left on device$' "$dir/full.err" ||
    fail "'$args' to /dev/full: $(cat "$dir/full.err")"
done

run help 0 '' --help
grep -q -- '--display' "$dir/help.out" || fail "--help does not list --display"
# The usage line stays on view in a 24-line, 80-column terminal, with the
# shell's prompt below the help.
(($(wc -l <"$dir/help.out") <= 23)) || fail "--help is $(wc -l <"$dir/help.out") lines"
(($(wc -L <"$dir/help.out") < 80)) || fail "--help is wider than 79 columns"
[[ $(head -n 1 "$dir/help.out") == "Usage: starfield "* ]] || fail "--help does not begin with the usage line"
run version 0 '' --version
grep -Eq '^starfield [0-9]+\.[0-9]+\.[0-9]+$' "$dir/version.out" || fail "--version: $(cat "$dir/version.out")"

# The same time of day and keys give the same run.
run same1 0 's]]s\033' -X --clock=01:02:03.04
run same2 0 's]]s\033' -X --clock=01:02:03.04
cmp -s "$dir/same1.out" "$dir/same2.out" || fail "two equal runs differ"

if ((failures)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "all headless command-line checks passed"
