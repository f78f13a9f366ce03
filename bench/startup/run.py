#!/usr/bin/env python3
"""Start-up benchmark: time from process start to the first painted frame of the shown window.

Runs velk and a minimal WebKitGTK program (blank_webkit.cpp) side by side, alternating which goes first,
under a private Xvfb and D-Bus session. Both print "first-paint <microseconds since the epoch>" after
the first frame of their window once shown (GDK frame clock "after-paint") when VELK_BENCH_FIRST_PAINT=1;
velk shows its window when its page calls reveal_window, the baseline when its page has loaded.

    bench/startup/run.py --velk build/velk --blank build/velk-bench-blank-webkit [--runs 15]
"""

import argparse
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time


def start_xvfb():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        display = pipe.readline().strip()
    if not display:
        server.kill()
        sys.exit("run.py: Xvfb did not start")
    return server, f":{display}"


def first_paint_ms(program, env, timeout):
    """Milliseconds from spawning `program` to the first-paint time it prints; None if it never does."""
    started_us = time.time_ns() // 1000
    child = subprocess.Popen([program], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + timeout
        buffered = b""
        while time.monotonic() < deadline:
            ready, _, _ = select.select([child.stdout], [], [], 0.2)
            if not ready:
                if child.poll() is not None:
                    return None
                continue
            chunk = os.read(child.stdout.fileno(), 4096)
            if not chunk:
                return None
            buffered += chunk
            for line in buffered.split(b"\n"):
                if line.startswith(b"first-paint "):
                    return (int(line.split()[1]) - started_us) / 1000.0
        return None
    finally:
        child.send_signal(signal.SIGTERM)
        try:
            child.wait(timeout=5)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--velk", required=True)
    parser.add_argument("--blank", required=True)
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--timeout", type=float, default=30.0)
    options = parser.parse_args()

    # A private session bus, so nothing of the desktop's leaks in.
    if "VELK_BENCH_IN_SESSION" not in os.environ and shutil.which("dbus-run-session"):
        os.environ["VELK_BENCH_IN_SESSION"] = "1"
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable, *sys.argv])

    server, display = start_xvfb()
    home = tempfile.mkdtemp(prefix="velk-bench-")
    env = dict(os.environ, DISPLAY=display, VELK_BENCH_FIRST_PAINT="1", WEBKIT_DISABLE_DMABUF_RENDERER="1",
               NO_AT_BRIDGE="1", XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_CACHE_HOME=os.path.join(home, "cache"))
    env.pop("WAYLAND_DISPLAY", None)
    programs = {"velk": options.velk, "blank webkit": options.blank}
    times = {name: [] for name in programs}
    failures = {name: 0 for name in programs}
    try:
        # One warm-up each, not counted: the first start pays for cold disk caches.
        for program in programs.values():
            first_paint_ms(program, env, options.timeout)
        for run in range(options.runs):
            order = list(programs.items())
            if run % 2:
                order.reverse()
            for name, program in order:
                elapsed = first_paint_ms(program, env, options.timeout)
                if elapsed is None:
                    failures[name] += 1
                else:
                    times[name].append(elapsed)
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(home, ignore_errors=True)

    print(f"start to first painted frame, {options.runs} runs each (ms)")
    for name, values in times.items():
        if values:
            print(f"  {name:13} median {statistics.median(values):8.1f}   min {min(values):8.1f}   "
                  f"max {max(values):8.1f}   failed {failures[name]}")
        else:
            print(f"  {name:13} no frame in any run")
    if times["velk"] and times["blank webkit"]:
        ratio = statistics.median(times["velk"]) / statistics.median(times["blank webkit"])
        print(f"  velk / blank webkit: {ratio:.2f}x")
    return 0 if all(times.values()) else 1


if __name__ == "__main__":
    sys.exit(main())
