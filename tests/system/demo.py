"""Runs Cavuno on two private desktops, pairs them through their windows, and types on one from the other."""

import argparse
import pathlib
import signal
import sys

from desktops import Computer, TwoComputers, become_root, unwind_on_signals


def parse_arguments():
    parser = argparse.ArgumentParser(prog="scripts/demo", description=__doc__)
    parser.add_argument("--keep", action="store_true", help="print the two displays and stay until interrupted")
    parser.add_argument("--rate", help="limit the host's link, such as 20mbit")
    parser.add_argument("--loss", type=float, default=0, metavar="PERCENT", help="lose packets on the host's link")
    parser.add_argument("--output", type=pathlib.Path, default="build/demo", help="the folder for the screenshots")
    arguments = parser.parse_args()
    if not 0 <= arguments.loss < 100:
        parser.error("--loss takes a percentage below 100")
    return arguments


def say(line):
    print(line, flush=True)


def main():
    arguments = parse_arguments()
    become_root()
    unwind_on_signals()

    with TwoComputers(Computer("studio", (1920, 1080)), Computer("laptop", (2200, 1300))) as both:
        host, viewer = both.host, both.viewer
        say(f"Started Cavuno on “{host.name}” and on “{viewer.name}”, each with a desktop and a network of its own.")
        if arguments.rate:
            host.limit_rate(arguments.rate)
            say(f"Limited the link of “{host.name}” to {arguments.rate}.")
        if arguments.loss:
            host.lose_packets(arguments.loss)
            say(f"The link of “{host.name}” loses {arguments.loss:g}% of its packets.")

        say(f"Paired them: both showed the code {both.pair_by_code()}.")
        both.show_picture_pixel_for_pixel()
        say(f"“{viewer.name}” shows the screen of “{host.name}”, pixel for pixel.")

        line = f"Hello from {viewer.name}!"
        both.type_into_terminal(both.open_terminal_on_host(), line)
        say(f"Typed “{line}” on “{viewer.name}”; a terminal on “{host.name}” received it.")

        arguments.output.mkdir(parents=True, exist_ok=True)
        for role, computer in (("host", host), ("viewer", viewer)):
            file = arguments.output.resolve() / f"{role}.png"
            computer.screen.save(file)
            say(f"Saved the {role}'s screen as {file}.")

        if arguments.keep:
            say(f"HOST_DISPLAY={host.display}\nVIEWER_DISPLAY={viewer.display}")
            while True:
                signal.pause()


if __name__ == "__main__":
    main()
