#!/usr/bin/env bash
# write_binary_file and read_file_bytes of a generated image (20 MB unless SIZE_MB is given), through the
# bridge's message handling and through velk-cmd, each run in its own process under /usr/bin/time -v, then
# through the real window when it is built.
# BUILD names the build folder (default: build).
set -euo pipefail
size_mb=${1:-20}
build=${BUILD:-build}
work=$(mktemp -d /tmp/velk-bench-files-XXXXXX)
trap 'rm -rf "$work"' EXIT
vault="$work/vault"
mkdir -p "$vault/img"
export XDG_DATA_HOME="$work/data"
head -c $((size_mb * 1024 * 1024)) /dev/urandom > "$vault/img/source.png"
image="$vault/img/source.png"

measure() { # label, command...
  local label=$1; shift
  /usr/bin/time -v "$@" > "$work/out" 2> "$work/time" || { cat "$work/out" "$work/time"; exit 1; }
  local wall rss
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time")
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time")
  printf '%-34s wall %-8s peak %4d MiB\n' "$label" "$wall" $((rss / 1024))
  grep -h "via bridge" "$work/out" || true
}

echo "image: $size_mb MiB of random bytes"
measure "reference: base64 of the file" bash -c "base64 -w0 '$image' > /dev/null"
measure "bridge write_binary_file" "$build/bench_files_bridge" write "$vault" "$image"
measure "bridge read_file_bytes" "$build/bench_files_bridge" read "$vault" "$image"

python3 - "$vault" "$image" "$work/args.json" <<'PY'
import base64, json, sys
vault, image, out = sys.argv[1:]
with open(image, 'rb') as f:
    payload = base64.b64encode(f.read()).decode()
with open(out, 'w') as f:
    json.dump({'vault': vault, 'relDir': 'img', 'name': 'Cmd Photo.png', 'bytes': payload}, f)
PY
open_args=$(printf '{"path":"%s"}' "$vault")
measure "velk-cmd write_binary_file" "$build/velk-cmd" --grant "$vault" list_vault "$open_args" write_binary_file "@$work/args.json"
written=$(tail -n1 "$work/out" | python3 -c 'import json,sys; print(json.load(sys.stdin))')
cmp "$image" "$written" && echo "  written file matches the source"
read_args=$(printf '{"vault":"%s","path":"%s"}' "$vault" "$written")
measure "velk-cmd read_file_bytes" "$build/velk-cmd" --grant "$vault" list_vault "$open_args" read_file_bytes "$read_args"
tail -n1 "$work/out" | python3 -c 'import base64,json,sys; sys.stdout.buffer.write(base64.b64decode(json.load(sys.stdin)))' | cmp - "$image" \
  && echo "  bytes read match the source"

# The same through the real window, when it is built and an X server can be had: base64 in the bridge's
# JSON against raw bytes through the scheme.
if [ -x "$build/velk" ] && command -v xvfb-run > /dev/null && command -v dbus-run-session > /dev/null; then
  echo "through the window:"
  VELK_BIN="$build/velk" WEBKIT_DISABLE_DMABUF_RENDERER=1 NO_AT_BRIDGE=1 \
    xvfb-run -a --server-args='-screen 0 1600x1000x24' dbus-run-session -- node "$(dirname "$0")/webview.mjs" "$size_mb" 2> /dev/null
fi
