"""Measures the real Cavuno from outside: two private desktops at 1080p, one showing the other pixel for pixel.

Each run starts both computers afresh, pairs them and connects, then draws on the host's screen and times the same
pixels on the viewer's. The figures are medians over the runs, on a free link and on one limited to 20 Mbit/s; a link
can also lose a share of its packets, such as loss=1 for 1%.
"""

import argparse
import json
import os
import statistics
import subprocess
import time

from desktops import Computer, TwoComputers, become_root
from desktops.computer import PROGRAMS

WORKS = ("small", "key", "scrolling", "film", "sharpness")
# Room around the host's screen on the viewer's, for the session window's frame and the tray.
VIEWER_MARGIN = (280, 220)
STILL_AFTER = 3  # seconds


def parse_arguments():
    parser = argparse.ArgumentParser(prog="scripts/bench", description=__doc__)
    parser.add_argument("--runs", type=int, default=3, help="runs on each link, of which the median counts")
    parser.add_argument("--links", default="free,20mbit", help="the links to measure on, such as free,20mbit,loss=5")
    parser.add_argument("--host", default="1920x1080", help="the size of the host's screen, such as 3840x2160")
    arguments = parser.parse_args()
    arguments.host = tuple(int(number) for number in arguments.host.split("x"))
    return arguments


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


def probe(both, work, *extra):
    left, top = both.picture.box[:2] if work != "first" else (0, 0)
    command = [PROGRAMS / "ScreenToScreen", both.host.display, both.viewer.display, left, top, *both.host.size, work, *extra]
    done = subprocess.run(list(map(str, command)), capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        raise RuntimeError(f"{work}: {done.stderr}")
    return json.loads(done.stdout)


def impair(host, link):
    if link.startswith("loss="):
        host.lose_packets(float(link.removeprefix("loss=")))
    elif link != "free":
        host.limit_rate(link)


def one_run(link, host_size):
    figures = {}
    viewer_size = tuple(side + margin for side, margin in zip(host_size, VIEWER_MARGIN))
    with TwoComputers(Computer("studio", host_size), Computer("laptop", viewer_size)) as both:
        impair(both.host, link)
        time.sleep(2)
        [figures["idle host"]] = use_of(both.host)
        both.pair_by_code()
        both.show_picture_pixel_for_pixel()
        for work in WORKS:
            figures[work] = probe(both, work)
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
    values = [run[work][key] for run in runs if run[work].get(key) is not None]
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
    print(f"{'Work':<{width}}  " + "  ".join(f"{link:>8}" for link in links))
    for title, work, key, form in rows:
        print(f"{title:<{width}}  " + "  ".join(f"{form.format(median(results[link], work, key)):>8}" for link in links))


def main():
    arguments = parse_arguments()
    become_root()
    results = {}
    for link in arguments.links.split(","):
        results[link] = []
        for number in range(1, arguments.runs + 1):
            results[link].append(one_run(link, arguments.host))
            print(f"Run {number} on the {link} link: {json.dumps(results[link][-1])}", flush=True)
    report(results)


if __name__ == "__main__":
    main()
