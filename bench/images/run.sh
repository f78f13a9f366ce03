#!/usr/bin/env bash
# download_image of a 20,971,520-byte image (the cap exactly) served by the loopback fake server, against
# `curl -o` of the same address, RUNS times each (default 5), every run a process of its own under
# /usr/bin/time -v; the median wall time and the highest peak memory are printed. BUILD names the build
# folder (default: build).
set -euo pipefail
runs=${1:-5}
build=${BUILD:-build}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/velk-bench-images-XXXXXX)
server_pid=
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
export XDG_DATA_HOME="$work/data" no_proxy=127.0.0.1 NO_PROXY=127.0.0.1
vault="$work/vault"
mkdir -p "$vault"
image="$work/big.png"
{ printf '\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR'; head -c $((20971520 - 16)) /dev/urandom; } > "$image"
printf '{"/big.png": {"headers": {"Content-Type": "image/png"}, "file": "%s"}}' "$image" > "$work/routes.json"
python3 "$here/../../tests/net/fake_server.py" --routes "$work/routes.json" --log "$work/log" --port-file "$work/port" &
server_pid=$!
for _ in $(seq 100); do [ -f "$work/port" ] && break; sleep 0.1; done
url="http://127.0.0.1:$(cat "$work/port")/big.png"

# Runs a command RUNS times under /usr/bin/time -v; prints the median wall seconds and the highest peak RSS.
measure() { # label, command...
  local label=$1; shift
  local walls=() peak=0
  for i in $(seq "$runs"); do
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" > "$work/out" 2>&1 || { cat "$work/out"; exit 1; }
    read -r wall rss < "$work/time"
    walls+=("$wall")
    (( rss > peak )) && peak=$rss
  done
  local median
  median=$(printf '%s\n' "${walls[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
  printf '%-28s median wall %6.2f s   peak %4d MiB   (%d runs)\n' "$label" "$median" $((peak / 1024)) "$runs"
}

echo "image: 20,971,520 bytes (the cap) from $url"
measure "curl -o" curl -s -o "$work/curl.png" "$url"
cmp "$image" "$work/curl.png"
open_args=$(printf '{"path":"%s"}' "$vault")
download_args=$(printf '{"vault":"%s","relDir":"img","nameHint":"big","url":"%s"}' "$vault" "$url")
measure "velk-cmd download_image" bash -c 'rm -rf "$1/img" && exec "$2" --grant "$1" list_vault "$3" download_image "$4"' \
  _ "$vault" "$build/velk-cmd" "$open_args" "$download_args"
cmp "$image" "$vault/img/big.png" && echo "  the saved file matches the served one"
measure "velk-cmd list_vault alone" "$build/velk-cmd" --grant "$vault" list_vault "$open_args"
