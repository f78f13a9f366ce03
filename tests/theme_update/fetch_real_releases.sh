#!/usr/bin/env bash
# Fetches real theme releases written by others from the npm registry into DEST/<name>-<version>/, each
# tarball checked against the integrity pinned here before it is unpacked. npm's own cache serves repeats.
set -euo pipefail
dest="$1"
pins=(
  "astro-pure 1.4.6 sha512-m6mFcLfk69LjAOaCZX7qvwgH/ROA6xP6JzpbCT6Ns09CuKnN/vHa7Q+6az4Fd4vNi7A4WmzyfYPU7HDnb6SV+A=="
  "astro-pure 1.4.9 sha512-aSZwie9WhxNZNcnCSlx1E+B2j9xet403w4VBF44Aik1XeocuUP9XwBHS6UPeezO7RMWVCQKUj4/CY313JXhFBA=="
)
mkdir -p "$dest"
for pin in "${pins[@]}"; do
  read -r name version integrity <<<"$pin"
  tarball="$dest/$name-$version.tgz"
  (cd "$dest" && npm pack "$name@$version" --prefer-offline --silent >/dev/null)
  actual="sha512-$(openssl dgst -sha512 -binary "$tarball" | base64 -w0)"
  if [ "$actual" != "$integrity" ]; then
    echo "$name@$version: integrity $actual, pinned $integrity" >&2
    exit 1
  fi
  mkdir -p "$dest/$name-$version"
  tar -xzf "$tarball" -C "$dest/$name-$version" --strip-components=1 --no-same-owner
done
