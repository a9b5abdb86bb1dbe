#!/usr/bin/env python3
"""Runs our frames benchmark and the LÖVE peer alternately, row by row, and prints per-row
medians and the median of the pair ratios (ours / LÖVE, wall time per frame), with calling-
thread and process CPU, draw calls, our heap allocations and both sides' page faults per frame.

Usage: compare.py BUILD_DIR [PAIRS] [SECONDS] [ROW...]   (rows such as "text" or "sprites 1000")
Both sides: 1024 x 768 offscreen SDL, Mesa's llvmpipe with LP_NUM_THREADS=8, vsync off, the
same sprite pixels, positions and blend, the same paragraph."""
import json
import os
import statistics
import subprocess
import sys

ROWS = [("empty", 0), ("sprites", 1000), ("sprites", 10000), ("sprites", 50000),
        ("text", 500), ("text", 2000), ("text", 8000), ("text", 32000),
        ("nine_slice", 458)]
HERE = os.path.dirname(os.path.abspath(__file__))


def environment():
    env = dict(os.environ)
    env.setdefault("SDL_VIDEODRIVER", "offscreen")
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    env.setdefault("LP_NUM_THREADS", "8")
    return env


def ours(build, kind, count, seconds):
    name = {"empty": "BM_Empty", "sprites": "BM_Sprites", "text": "BM_Text",
            "nine_slice": "BM_NineSlice"}[kind]
    program = "bench_nine_slice" if kind == "nine_slice" else "bench_frames"
    single = kind in ("empty", "nine_slice")
    pattern = f"^{name}/real_time$" if single else f"^{name}/{count}/real_time$"
    out = subprocess.run([os.path.join(build, "bench", program),
                          f"--benchmark_filter={pattern}", "--benchmark_format=json",
                          f"--benchmark_min_time={seconds}"],
                         env=environment(), capture_output=True, text=True, check=True).stdout
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    last = runs[-1]
    # Only bench_frames counts allocations and page faults.
    return {k: float(last.get(k, 0)) for k in
            ("wall_ms", "thread_cpu_ms", "process_cpu_ms", "draw_calls", "allocations",
             "page_faults")}


def love(kind, count, seconds):
    out = subprocess.run(["love", os.path.join(HERE, "love"), kind, str(count), str(seconds)],
                         env=environment(), capture_output=True, text=True, check=True).stdout
    line = [l for l in out.splitlines() if l.startswith("{")][-1]
    return {k: float(v) for k, v in json.loads(line).items()}


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
    pairs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 2.0
    wanted = sys.argv[4:]
    print(f"{pairs} pairs per row, {seconds} s per run; medians per frame (ms); "
          f"load average {os.getloadavg()[0]:.1f} at the start")
    header = (f"{'row':<14}{'ratio':>7}{'wall':>9}{'peer':>9}{'thread':>9}{'peer':>9}"
              f"{'process':>9}{'peer':>9}{'draws':>8}{'peer':>7}{'allocs':>9}{'faults':>9}"
              f"{'peer':>7}")
    print(header)
    for kind, count in ROWS:
        if wanted and kind not in wanted and f"{kind} {count}" not in wanted:
            continue
        mine, theirs, ratios = [], [], []
        for pair in range(pairs):
            # Alternate which side goes first, so drift in the machine's load falls on both.
            if pair % 2 == 0:
                a = ours(build, kind, count, seconds)
                b = love(kind, count, seconds)
            else:
                b = love(kind, count, seconds)
                a = ours(build, kind, count, seconds)
            mine.append(a)
            theirs.append(b)
            ratios.append(a["wall_ms"] / b["wall_ms"])

        def med(runs, key):
            return statistics.median(r[key] for r in runs)

        label = kind if kind in ("empty", "nine_slice") else f"{kind} {count}"
        print(f"{label:<14}{statistics.median(ratios):>7.2f}"
              f"{med(mine, 'wall_ms'):>9.2f}{med(theirs, 'wall_ms'):>9.2f}"
              f"{med(mine, 'thread_cpu_ms'):>9.2f}{med(theirs, 'thread_cpu_ms'):>9.2f}"
              f"{med(mine, 'process_cpu_ms'):>9.2f}{med(theirs, 'process_cpu_ms'):>9.2f}"
              f"{med(mine, 'draw_calls'):>8.0f}{med(theirs, 'draw_calls'):>7.0f}"
              f"{med(mine, 'allocations'):>9.1f}{med(mine, 'page_faults'):>9.1f}"
              f"{med(theirs, 'page_faults'):>7.1f}  load {os.getloadavg()[0]:.1f}", flush=True)


if __name__ == "__main__":
    main()
