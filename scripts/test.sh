#!/usr/bin/env bash
# Installs what Velk needs, builds it and runs every test: the core's, the interface's and the
# end-to-end tests that drive the real window under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
source scripts/env.sh
bash scripts/build.sh

status=0
echo "== web interface"
(cd ui && npx vitest run) || status=1
(cd ui && npx svelte-check --tsconfig ./tsconfig.json --threshold error) || status=1
echo "== core and end to end"
export WEBKIT_DISABLE_DMABUF_RENDERER=1 NO_AT_BRIDGE=1
ctest --test-dir build --output-on-failure -j "$(nproc)" || status=1
if [ -n "${VELK_SANITIZER_TESTS:-}" ]; then
  echo "== core under AddressSanitizer and UndefinedBehaviorSanitizer"
  bash scripts/sanitize.sh || status=1
fi
exit $status
