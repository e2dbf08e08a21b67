"""The set-up scripts on computers of several kinds, whose package tools are stand-ins that record what they are asked."""

import json
import os
import pathlib
import shlex
import subprocess
import tempfile
import textwrap
import unittest

from desktops.computer import CHECKOUT, PROGRAMS

# Each answers from the files of the folder that $MACHINE names, and notes its arguments in $MACHINE/calls.
TOOLS = {
    "dpkg-query": """
        if [ "$#" = 2 ]; then sed 's/^/installed /' "$MACHINE/installed"; exit; fi
        grep -qxF "$3" "$MACHINE/installed" && printf installed
    """,
    "apt-get": """
        echo "apt-get $*" >>"$MACHINE/calls"
        case " $* " in *" --simulate "*) cat "$MACHINE/plan" ;; esac
    """,
    "apt-cache": """[ -f "$MACHINE/control/$3" ] && cat "$MACHINE/control/$3" """,
    "cmake": """echo "cmake $*" >>"$MACHINE/calls" """,
}

# What apt-get planned on Debian 12's GNOME, once pulseaudio was asked for.
GNOME_PLAN = """\
Remv gnome [1:43+1]
Remv task-gnome-desktop [3.73]
Remv gnome-core [1:43+1]
Remv pipewire-audio [0.3.65-3+deb12u1]
Inst pulseaudio (16.1+dfsg1-2+b1 Debian:12.12/stable [amd64])
Conf pulseaudio (16.1+dfsg1-2+b1 Debian:12.12/stable [amd64])
"""


class Machine:
    """A computer that has the packages named, and whose apt-get would carry out `plan`."""

    def __init__(self, test, installed=(), plan="", control=None):
        self.folder = pathlib.Path(test.enterContext(tempfile.TemporaryDirectory(prefix="cavuno-setup-")))
        (self.folder / "installed").write_text("".join(f"{name}\n" for name in installed))
        (self.folder / "plan").write_text(plan)
        (self.folder / "calls").touch()
        (self.folder / "control").mkdir()
        for name, fields in (control or {}).items():
            (self.folder / "control" / name).write_text(fields)
        (self.folder / "bin").mkdir()
        for name, body in TOOLS.items():
            tool = self.folder / "bin" / name
            tool.write_text("#!/bin/sh\n" + textwrap.dedent(body))
            tool.chmod(0o755)

    def run(self, *command):
        environment = {**os.environ, "MACHINE": str(self.folder), "PATH": f"{self.folder / 'bin'}:{os.defpath}"}
        return subprocess.run(command, cwd=CHECKOUT, env=environment, capture_output=True, text=True, timeout=60)

    def shell(self, line):
        return self.run("bash", "-c", f"source scripts/common.sh && {line}")

    @property
    def calls(self):
        return (self.folder / "calls").read_text().splitlines()


def options_in(done):
    """The ctest options that a shell function gave, one after each NUL."""
    return done.stdout.split("\0")[:-1]


class Setup(unittest.TestCase):
    def test_an_install_that_would_remove_a_package_installs_nothing_and_names_the_conflict(self):
        conflicts = {"pipewire-audio": "Conflicts: pulseaudio, pulseaudio-module-bluetooth\n"}
        machine = Machine(self, plan=GNOME_PLAN, control=conflicts)
        (machine.folder / "pulseaudio.txt").write_text("# A list\npulseaudio\n")
        done = machine.shell(f"install_packages {machine.folder / 'pulseaudio.txt'}")
        self.assertEqual(done.returncode, 1)
        self.assertIn("would remove gnome task-gnome-desktop gnome-core pipewire-audio", done.stderr)
        self.assertIn("pulseaudio conflicts with pipewire-audio.", done.stderr)
        self.assertIn("depend on those: gnome task-gnome-desktop gnome-core.", done.stderr)
        self.assertEqual([call for call in machine.calls if "--simulate" not in call], ["apt-get update --quiet"])

    def test_an_install_never_lets_apt_get_remove(self):
        machine = Machine(self, plan="Inst xterm (379-1 Debian:12.12/stable [amd64])\n")
        (machine.folder / "xterm.txt").write_text("xterm\n")
        self.assertEqual(machine.shell(f"install_packages {machine.folder / 'xterm.txt'}").returncode, 0)
        self.assertIn("--no-remove", machine.calls[-1])

    def test_the_private_desktops_get_the_sound_server_that_the_computer_has(self):
        pipewire, pulseaudio = "scripts/pipewire-packages.txt", "scripts/pulseaudio-packages.txt"
        cases = [
            (["pipewire", "pipewire-pulse", "pipewire-audio"], [pipewire], ["pulseaudio"]),
            (["pipewire", "pipewire-pulse"], [pipewire], ["pulseaudio"]),
            (["pulseaudio"], [pulseaudio], ["pipewire"]),
            (["pulseaudio", "pipewire", "pipewire-pulse"], [pipewire, pulseaudio], []),
            ([], [pipewire, pulseaudio], ["pipewire", "pulseaudio"]),
        ]
        for installed, lists, absent in cases:
            with self.subTest(installed=installed):
                machine = Machine(self, installed)
                self.assertEqual(machine.shell("sound_server_lists").stdout.split(), lists)
                done = machine.shell("leave_out_absent_sound_servers")
                self.assertEqual(options_in(done), ["--label-exclude", f"^({'|'.join(absent)})$"] if absent else [])
                self.assertEqual(bool(absent), "left out" in done.stderr)

    def test_the_tests_of_a_missing_sound_server_are_left_out_whatever_labels_are_asked_for(self):
        machine = Machine(self, ["pipewire", "pipewire-pulse"])
        # What is asked for, and the labels that the tests run then have between them.
        cases = [
            ([], {"system", "pipewire"}),
            (["-L", "system"], {"system", "pipewire"}),
            (["-L", "pulseaudio"], set()),
            (["-LE", "^system$"], {"pipewire"}),
            (["--label-exclude", "^system$"], {"pipewire"}),
            (["--label-exclude=^system$"], {"pipewire"}),
            (["-LE", "pipewire|system", "-R", "Sound"], set()),
        ]
        for asked, labels in cases:
            with self.subTest(asked=asked):
                done = machine.shell("leave_out_absent_sound_servers " + shlex.join(asked))
                self.assertIn("the tests labelled pulseaudio are left out", done.stderr)
                listing = ["ctest", "--test-dir", PROGRAMS.parent, "--show-only=json-v1", *options_in(done)]
                tests = json.loads(subprocess.run(listing, capture_output=True, text=True, check=True).stdout)["tests"]
                found = {label for test in tests for p in test.get("properties", []) if p["name"] == "LABELS" for label in p["value"]}
                self.assertEqual(found & {"system", "pipewire", "pulseaudio"}, labels)

    def test_help_answers_before_anything_is_installed_or_built(self):
        machine = Machine(self)
        for script in ("scripts/bench", "scripts/demo", "scripts/soak"):
            with self.subTest(script=script):
                done = machine.run(script, "--help")
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn(f"usage: {script}", done.stdout)
                self.assertEqual(machine.calls, [])


if __name__ == "__main__":
    unittest.main()
