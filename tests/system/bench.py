"""Measures the real Cavuno from outside: two private desktops at 1080p, one showing the other pixel for pixel.

Each run starts both computers afresh, pairs them and connects, then draws on the host's screen and times the same
pixels on the viewer's. The figures are medians over the runs, on a free link and on one limited to 20 Mbit/s; a link
can also lose a share of its packets, such as loss=1 for 1%, or hold them for a while, such as delay=40 for 40 ms more
on every round trip. Beside each time goes the sum of the stages that the two programs log for the same frames, host and viewer, and
the viewer's own estimate from capture to display.
"""

import argparse
import datetime
import json
import os
import re
import statistics
import subprocess
import sys
import time

from desktops import Computer, TwoComputers, Wire, become_root, unwind_on_signals
from desktops.computer import PROGRAMS

WORKS = ("small", "key", "scrolling", "film", "sharpness")
TIMED_WORKS = ("small", "key", "scrolling", "film")
# Room around the host's screen on the viewer's, for the session window's frame and the tray.
VIEWER_MARGIN = (280, 220)
STILL_AFTER = 3  # seconds
PROBE_TIMEOUT = 120  # seconds


def parse_arguments():
    parser = argparse.ArgumentParser(prog="scripts/bench", description=__doc__)
    parser.add_argument("--runs", type=int, default=3, help="runs on each link, of which the median counts")
    parser.add_argument("--links", default="free,20mbit", help="the links to measure on, such as free,20mbit,loss=5,delay=40")
    parser.add_argument("--host", default="1920x1080", help="the size of the host's screen, such as 3840x2160")
    parser.add_argument("--cpus", default="0-7", help="the processors for all that the benchmark starts, such as 0-3,8")
    parser.add_argument("--works", default=",".join(WORKS),
                        help="the drawings to time, such as film,sharpness; the idle, still and first figures come always")
    arguments = parser.parse_args()
    arguments.host = tuple(int(number) for number in arguments.host.split("x"))
    arguments.cpus = {cpu for part in arguments.cpus.split(",") for cpu in numbers(part)}
    arguments.works = arguments.works.split(",")
    if unknown := set(arguments.works) - set(WORKS):
        parser.error(f"no such work: {', '.join(sorted(unknown))}; the works are {', '.join(WORKS)}")
    return arguments


def numbers(span):
    first, _, last = span.partition("-")
    return range(int(first), int(last or first) + 1)


def cpu_seconds(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def resident_megabytes(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) / 1024
    return float("nan")


def use_of(*computers, seconds=10):
    """The share of one core that Cavuno takes on each computer over the same seconds, and what it holds in memory."""
    pids = [computer.cavuno.pid for computer in computers]
    before = [cpu_seconds(pid) for pid in pids]
    time.sleep(seconds)
    return [
        {"cpu": 100 * (cpu_seconds(pid) - used) / seconds, "rss": resident_megabytes(pid)}
        for pid, used in zip(pids, before)
    ]


# The programs log each frame's stages at the debug level, as "Stages of frame 1798517402573123: encoding 3.91 ms",
# by the time of its capture, or "Stages: capture 0.52 ms" where that is not known yet. The capture includes the
# conversion, which goes band by band while the X server copies the next band.
LOG_LINE = re.compile(r"^(\S+Z) (\w+) \[[\w.]+:\w+\] (.*)$", re.MULTILINE)
STAGES = re.compile(r"^Stages(?: of frame (\d+))?: (.*)$")
STAGE = re.compile(r"(\w+) (-?[\d.]+) ms")
NEW_IMAGE = "of a new image"
CAPTURE_TO_DISPLAY = re.compile(r"capture->display (-?[\d.]+) ms")


def logged(computer, since, until):
    """The messages that Cavuno logged on the computer between two times, in seconds since 1970."""
    for stamp, _, message in LOG_LINE.findall(computer.cavuno.output):
        if since <= datetime.datetime.fromisoformat(stamp).timestamp() <= until:
            yield message


def stage_lines(computer, since, until):
    for message in logged(computer, since, until):
        if found := STAGES.match(message):
            yield found[1], found[2]


HOST_STAGES = {"capture", "encoding", "waiting", "sending"}
VIEWER_STAGES = {"reassembly", "decoding", "drawing", "painting"}


def timed(stage_list):
    return {stage: float(milliseconds) for stage, milliseconds in STAGE.findall(stage_list)}


def frames_shown(host_lines, viewer_lines):
    """The host's and the viewer's stages of each new image that the viewer painted. The host also sends an image again
    to sharpen it, and the viewer paints only the newest of the pictures that it has decoded: the outside figures wait
    for neither."""
    host, viewer, new_images = {}, {}, set()
    capture = {}
    for frame, stage_list in host_lines:
        if frame is None:
            # The capture thread grabs an image and encodes it next.
            capture = timed(stage_list)
            continue
        host.setdefault(frame, {}).update(timed(stage_list))
        if NEW_IMAGE in stage_list:
            host[frame].update(capture)
            new_images.add(frame)
    for frame, stage_list in viewer_lines:
        viewer.setdefault(frame, {}).update(timed(stage_list))
    return [
        (host[frame], viewer[frame])
        for frame in new_images
        if HOST_STAGES <= host[frame].keys() and VIEWER_STAGES <= viewer.get(frame, {}).keys()
    ]


def stage_figures(both, figures):
    """What the two programs say of the frames of a timed work, from their logs: the medians over the frames of the
    sums of their stages, and of each stage."""
    # The last frames are shown a little after the probe has seen them.
    since, until = figures["from"], figures["until"] + 0.2
    frames = frames_shown(list(stage_lines(both.host, since, until)), list(stage_lines(both.viewer, since, until)))
    estimates = [float(found[1]) for message in logged(both.viewer, since, until)
                 if (found := CAPTURE_TO_DISPLAY.search(message)) and float(found[1]) >= 0]
    median = lambda values: statistics.median(values) if frames else None
    return {
        "frames": len(frames),
        "host": median([sum(host.values()) for host, _ in frames]),
        "viewer": median([sum(viewer.values()) for _, viewer in frames]),
        "sum": median([sum(host.values()) + sum(viewer.values()) for host, viewer in frames]),
        "each": {stage: median([{**host, **viewer}[stage] for host, viewer in frames])
                 for stage in sorted(HOST_STAGES | VIEWER_STAGES)},
        "capture->display": statistics.mean(estimates) if estimates else None,
    }


def probe(both, work, *extra):
    left, top = both.picture.box[:2] if work != "first" else (0, 0)
    command = [PROGRAMS / "ScreenToScreen", both.host.display, both.viewer.display, left, top, *both.host.size, work, *extra]
    try:
        done = subprocess.run(list(map(str, command)), capture_output=True, text=True, timeout=PROBE_TIMEOUT)
    except subprocess.TimeoutExpired:
        # On a bad enough link the picture never shows what was drawn: the work has no figures, the others still do.
        print(f"{work}: nothing showed within {PROBE_TIMEOUT} seconds", file=sys.stderr, flush=True)
        return {"work": work}
    if done.returncode != 0:
        raise RuntimeError(f"{work}: {done.stderr}")
    return json.loads(done.stdout)


def impair(host, link):
    if link.startswith("loss="):
        host.lose_packets(float(link.removeprefix("loss=")))
    elif link != "free" and not link.startswith("delay="):
        host.limit_rate(link)


def one_run(link, host_size, works):
    figures = {}
    viewer_size = tuple(side + margin for side, margin in zip(host_size, VIEWER_MARGIN))
    wire = Wire(float(link.removeprefix("delay="))) if link.startswith("delay=") else None
    with TwoComputers(Computer("studio", host_size), Computer("laptop", viewer_size), wire) as both:
        impair(both.host, link)
        time.sleep(2)
        [figures["idle host"]] = use_of(both.host)
        both.pair_by_code()
        both.show_picture_pixel_for_pixel()
        for work in works:
            figures[work] = probe(both, work)
            if work in TIMED_WORKS and "from" in figures[work]:
                figures[work]["stages"] = stage_figures(both, figures[work])
        # The last image goes out a few more times after the drawing stops; then both sides should fall silent.
        time.sleep(STILL_AFTER)
        figures["still host"], figures["still viewer"] = use_of(both.host, both.viewer)

        both.viewer.screen.close(both.host.name)
        both.viewer.screen.wait_until_gone("Remote display")
        time.sleep(2)
        both.viewer.screen.activate("Cavuno")
        left, top, width, height = both.viewer.screen.find(f"{both.host.name}, local, *", role="push button").box
        figures["first"] = probe(both, "first", left + width // 3, top + height - 36)
    return figures


def median(runs, work, key):
    values = [run[work][key] for run in runs if run.get(work, {}).get(key) is not None]
    return statistics.median(values) if values else float("nan")


def report(results):
    links = list(results)
    rows = [
        ("Small change on a page of text, ms", "small", "median", "{:.1f}"),
        ("Key pressed in the viewer until its effect shows, ms", "key", "median", "{:.1f}"),
        ("Full-screen scrolling text, frames/s drawn on the host", "scrolling", "drawn", "{:.1f}"),
        ("Full-screen scrolling text, frames/s shown", "scrolling", "shown", "{:.1f}"),
        ("Full-screen scrolling text, ms (median)", "scrolling", "median", "{:.1f}"),
        ("Full-screen scrolling text, ms (95th percentile)", "scrolling", "p95", "{:.1f}"),
        ("Film-like motion, frames/s drawn on the host", "film", "drawn", "{:.1f}"),
        ("Film-like motion, frames/s shown", "film", "shown", "{:.1f}"),
        ("Film-like motion, ms (median)", "film", "median", "{:.1f}"),
        ("Film-like motion, ms (95th percentile)", "film", "p95", "{:.1f}"),
        ("Text half a second after it stops, dB luma PSNR", "sharpness", "psnr", "{:.1f}"),
        ("First picture after a click on Connect, ms", "first", "median", "{:.0f}"),
        ("Host idle, % of a core", "idle host", "cpu", "{:.2f}"),
        ("Host idle, MB resident", "idle host", "rss", "{:.0f}"),
        ("Host streaming a still screen, % of a core", "still host", "cpu", "{:.2f}"),
        ("Viewer streaming a still screen, % of a core", "still viewer", "cpu", "{:.2f}"),
        ("Host after streaming, MB resident", "still host", "rss", "{:.0f}"),
        ("Viewer after streaming, MB resident", "still viewer", "rss", "{:.0f}"),
    ]
    width = max(len(row[0]) for row in rows)
    print(f"{'Work':<{width}}  " + "  ".join(f"{link:>8} {'stages':>16} {'c->d':>6}" for link in links))
    for title, work, key, form in rows:
        cells = []
        for link in links:
            cell = f"{form.format(median(results[link], work, key)):>8}"
            if work in TIMED_WORKS and key == "median":
                parts = stage_medians(results[link], work)
                both = "{sum:.1f} ({host:.1f}+{viewer:.1f})".format(**parts)
                cell += f" {both:>16} {parts['capture->display']:>6.1f}"
            else:
                cell += " " * 24
            cells.append(cell)
        print(f"{title:<{width}}  " + "  ".join(cells).rstrip())
    print("stages: the median over the frames shown of the sum of their stages, host + viewer, as the programs log them;")
    print("c->d: the viewer's own capture->display figure, from its clock estimate, which ends as a frame reaches its")
    print("session, before decoding.")


def stage_medians(runs, work):
    """The medians over the runs of the stage sums, host, viewer and both, and of the viewer's own estimate."""
    parts = {}
    for part in ("host", "viewer", "sum", "capture->display"):
        values = []
        for run in runs:
            if (value := run.get(work, {}).get("stages", {}).get(part)) is not None:
                values.append(value)
        parts[part] = statistics.median(values) if values else float("nan")
    return parts


def main():
    arguments = parse_arguments()
    # Before anything starts, so that all inherit it: the X servers, both programs and the probe.
    os.sched_setaffinity(0, arguments.cpus)
    os.environ["CAVUNO_LOG"] = "debug"
    become_root()
    unwind_on_signals()
    results = {}
    for link in arguments.links.split(","):
        results[link] = []
        for number in range(1, arguments.runs + 1):
            results[link].append(one_run(link, arguments.host, arguments.works))
            print(f"Run {number} on the {link} link: {json.dumps(results[link][-1])}", flush=True)
    report(results)


if __name__ == "__main__":
    main()
