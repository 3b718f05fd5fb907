#!/usr/bin/env bash
# tools/serve_page.py (./run.sh --web): the page on 127.0.0.1 only by
# default; with --lan on the machine's network too, at the address it prints.
source "$(dirname "$0")/web_helpers.bash"
command -v curl >/dev/null || skip "curl is not installed"
work=$(mktemp -d)
trap 'end_test_processes; rm -rf "$work"' EXIT

# serve [--lan]: starts the server; sets its output file and waits for the addresses.
serve() {
  out=$work/serve-$#.out
  python3 "$root/tools/serve_page.py" "$@" "$page" -X >"$out" 2>&1 &
  for _ in $(seq 100); do
    grep -q 'Ctrl+C' "$out" && return 0
    sleep 0.05
  done
  fail "serve_page.py printed no address: $(cat "$out")"
}
fetch() { curl -s -o /dev/null -w '%{http_code}' --max-time 5 "$1" || true; }

serve --lan
cat "$out"
lan=$(sed -n 's|^on the local network open \(http://[^ ]*\)$|\1|p' "$out" | head -n 1)
[[ -n $lan ]] || skip "this machine has no network address: $(cat "$out")"
local_url=$(sed -n 's|^the star field is at \(http://127.0.0.1:[0-9]*/?-X\) .*|\1|p' "$out")
[[ $(fetch "$lan") == 200 ]] || fail "with --lan $lan does not serve the page"
[[ $(fetch "$local_url") == 200 ]] || fail "with --lan $local_url does not serve the page"
host_port=${lan#http://}
host_port=${host_port%%/*}

# Without --lan, the same network address is refused.
serve
plain=$(sed -n 's|^the star field is at http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$out")
[[ -n $plain ]] || fail "no address printed: $(cat "$out")"
grep -q 'local network' "$out" && fail "without --lan the page is offered to the network"
[[ $(fetch "http://127.0.0.1:$plain/") == 200 ]] || fail "127.0.0.1:$plain does not serve the page"
[[ $(fetch "http://${host_port%:*}:$plain/") == 000 ]] ||
  fail "without --lan the page is served on ${host_port%:*}"
echo pass
