#!/bin/sh
# Without a display velk says why on stderr and exits with a failure status.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$1" 2>&1)
status=$?
echo "$out"
if [ "$status" -eq 0 ]; then
  echo "velk exited with status 0 without a display"
  exit 1
fi
echo "$out" | grep -q "error while running velk"
