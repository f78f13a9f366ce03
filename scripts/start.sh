#!/usr/bin/env bash
# Installs what Velk needs, builds it and starts it; a folder given as the argument opens at start.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
if [ $# -gt 0 ]; then
  exec ./build/velk --vault "$(realpath "$1")"
fi
exec ./build/velk
