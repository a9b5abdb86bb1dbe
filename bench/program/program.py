#!/usr/bin/env python3
"""The program as a player meets it: the real quennary (Release, offscreen video, dummy audio)
driven by input scripts whose "mark" steps write time stamps, run several times interleaved
with LÖVE's first frame. Prints a table of medians and spreads per step.

Usage: program.py BUILD_DIR [RUNS]

Each of our runs starts on a fresh copy of a data folder that already has a player (made by a
first run through the players' window is what a returning player has; here it is made once by
running the program through the menu's Play), so Play starts the demo from its first scene.
Times come from one clock: the monotonic clock read by this script just before it starts a
program and when the program has ended, and by the programs at their marks, in the one file
KS50_MARKS names. Besides the marks of its input script, the game marks the first frame it
draws of a scene it went to as "drawn_<name>". That frame is drawn under the new scene's fade,
so the time from a click to it is the scene change's own work (the old scene's fade out,
leaving it, loading the new one) and the time from it to the fade's end is the fade. Every mark
is stamped once its frame is presented."""
import glob
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
# A run that takes longer than this has hung: the table says so instead of waiting for ever.
TIMEOUT_SECONDS = 120
# The main menu's introduction (assets/videos/video_front.ogv) plays for this long from the
# first frame; the menu's buttons wait for its end.
INTRO_MS = 1000.0


def environment(data, marks, script=None):
    env = dict(os.environ)
    env.update({"SDL_VIDEODRIVER": "offscreen", "SDL_AUDIODRIVER": "dummy",
                "XDG_DATA_HOME": data, "KS50_MARKS": marks})
    env.pop("KS50_INPUT_SCRIPT", None)
    if script:
        env["KS50_INPUT_SCRIPT"] = script
    return env


def read_marks(path):
    marks = {}
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                name, stamp = line.split()[:2]
                marks.setdefault(name, int(stamp))
    return marks


def run(command, env, cwd):
    """Starts a program, waits for its end; returns (start, end, marks, exit code) in ns."""
    marks_path = env["KS50_MARKS"]
    if os.path.exists(marks_path):
        os.remove(marks_path)
    start = time.monotonic_ns()
    process = subprocess.Popen(command, env=env, cwd=cwd, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        code = process.wait(timeout=TIMEOUT_SECONDS)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        code = None
    end = time.monotonic_ns()
    return start, end, read_marks(marks_path), code


def failure_line(data):
    """The line the program's log gives for a script that stopped, if any."""
    for path in glob.glob(os.path.join(data, "**", "logfile.txt"), recursive=True):
        with open(path, errors="replace") as f:
            stops = [line.strip() for line in f if "the play stops" in line]
        if stops:
            return stops[-1]
    return None


class Program:
    def __init__(self, build, work):
        self.program = os.path.join(build, "quennary")
        self.work = work
        self.template = os.path.join(work, "template")
        os.makedirs(self.template)
        # The program reads its data from the folder it lives in.
        assets = os.path.join(build, "assets")
        if not os.path.exists(assets):
            os.symlink(os.path.join(ROOT, "assets"), assets)

    def prepare(self):
        """A returning player: one run that makes the player the way the game does at a first
        start, then quits from the menu. The data folder it leaves is every run's start."""
        marks = os.path.join(self.work, "prepare.txt")
        script = os.path.join(HERE, "new_player.txt")
        _, _, got, code = run([self.program, "--multiple"],
                              environment(self.template, marks, script), self.work)
        if code != 0 or "player_made" not in got:
            sys.exit(f"program.py: preparing the player failed (exit {code}, marks {got})")

    def once(self, script, *options):
        data = os.path.join(self.work, "data")
        shutil.rmtree(data, ignore_errors=True)
        shutil.copytree(self.template, data, symlinks=True)
        marks = os.path.join(self.work, "marks.txt")
        start, end, got, code = run([self.program, "--multiple", *options],
                                    environment(data, marks, os.path.join(HERE, script)),
                                    self.work)
        if code != 0:
            ended = f"ended with {code}" if code is not None else \
                f"was stopped after {TIMEOUT_SECONDS} s"
            print(f"  (a run of {script} {ended}; marks {sorted(got)})")
            why = failure_line(data)
            if why:
                print(f"    {why}")
            return None
        got["launch"] = start
        got["end"] = end
        return got


def love_once(work, mode):
    marks = os.path.join(work, "love_marks.txt")
    args = ["love", os.path.join(HERE, "love"), mode]
    if mode == "picture":
        args.append(os.path.join(ROOT, "assets", "windows", "menu", "buttons_base.png"))
    start, end, got, code = run(args, environment(work, marks), work)
    if code != 0 or "first_frame" not in got:
        return None
    got["launch"] = start
    got["end"] = end
    return got


def span(marks, a, b):
    if marks is None or a not in marks or b not in marks:
        return None
    return (marks[b] - marks[a]) / 1e6


def summary(values):
    values = [v for v in values if v is not None]
    if not values:
        return None, None, 0
    return statistics.median(values), (min(values), max(values)), len(values)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    if shutil.which("love") is None:
        sys.exit("program.py: LÖVE (Debian's love package) is needed for the peer's steps")
    work = tempfile.mkdtemp(prefix="ks50_program_bench_")
    try:
        program = Program(os.path.abspath(build), work)
        program.prepare()
        rows = {}

        def add(name, value):
            rows.setdefault(name, []).append(value)

        print(f"{runs} interleaved runs; load average {os.getloadavg()[0]:.1f} at the start")
        for i in range(runs):
            # Alternate the order so drift in the machine's load falls on both sides.
            order = ["ours", "love"] if i % 2 == 0 else ["love", "ours"]
            for side in order:
                if side == "love":
                    empty = love_once(work, "empty")
                    picture = love_once(work, "picture")
                    add("love first frame (empty)", span(empty, "launch", "first_frame"))
                    add("love first frame (picture)", span(picture, "launch", "first_frame"))
                    add("love quit", span(empty, "first_frame", "end"))
                    continue
                road = program.once("road.txt")
                menu = program.once("menu_quit.txt")
                add("first frame", span(road, "launch", "first_frame"))
                add("first frame (menu road)", span(menu, "launch", "first_frame"))
                add("menu takes clicks", span(road, "launch", "menu_clickable"))
                intro = span(road, "first_frame", "menu_clickable")
                add("menu clicks after intro", None if intro is None else intro - INTRO_MS)
                add("play to first scene", span(road, "play", "hall"))
                add("play to first scene drawn", span(road, "play", "drawn_hall"))
                add("door within a level", span(road, "door", "garden"))
                add("door: first frame drawn", span(road, "door", "drawn_garden"))
                add("jump to another level", span(road, "hatch", "cellar"))
                add("jump: first frame drawn", span(road, "hatch", "drawn_cellar"))
                add("quit with save", span(road, "quit", "end"))
                add("quit from the menu", span(menu, "quit", "end"))
                big = program.once("largest_level.txt", "options=first_scene=maproom")
                add("play to the largest level", span(big, "play", "shown"))
                add("largest level: first frame", span(big, "play", "drawn_maproom"))

        peers = {"first frame": "love first frame (picture)",
                 "first frame (menu road)": "love first frame (picture)",
                 "quit from the menu": "love quit"}
        # "runs": the runs that gave the step a time, of all runs made.
        print(f"{'step':<30}{'ours ms':>10}{'spread':>20}{'LÖVE ms':>10}{'ratio':>8}"
              f"{'runs':>8}")
        for name, values in rows.items():
            if name.startswith("love "):
                continue
            median, spread, count = summary(values)
            counted = f"{count}/{len(values)}"
            if median is None:
                print(f"{name:<30}{'failed':>10}{'':>38}{counted:>8}")
                continue
            peer = peers.get(name)
            peer_median = summary(rows.get(peer, []))[0] if peer else None
            ratio = f"{median / peer_median:.2f}" if peer_median else ""
            peer_text = f"{peer_median:.1f}" if peer_median else ""
            print(f"{name:<30}{median:>10.1f}{f'{spread[0]:.1f}-{spread[1]:.1f}':>20}"
                  f"{peer_text:>10}{ratio:>8}{counted:>8}")
        for name in ("love first frame (empty)", "love first frame (picture)", "love quit"):
            values = rows.get(name, [])
            median, spread, count = summary(values)
            if median is not None:
                print(f"{name:<30}{'':>10}{f'{spread[0]:.1f}-{spread[1]:.1f}':>20}"
                      f"{median:>10.1f}{'':>8}{f'{count}/{len(values)}':>8}")
        save = summary(rows.get("quit with save", []))[0]
        bare = summary(rows.get("quit from the menu", []))[0]
        if save is not None and bare is not None:
            print(f"save of the game (quit with save - quit from the menu): {save - bare:.1f} ms")
        door = summary(rows.get("door: first frame drawn", []))[0]
        jump = summary(rows.get("jump: first frame drawn", []))[0]
        if door is not None and jump is not None:
            print("another level's save and load (jump - door, first frames drawn): "
                  f"{jump - door:.1f} ms")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
