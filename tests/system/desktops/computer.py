import array
import base64
import cmath
import contextlib
import dataclasses
import json
import math
import os
import pathlib
import pwd
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from .process import Process
from .screen import Screen
from .waiting import wait_for

CHECKOUT = pathlib.Path(__file__).resolve().parents[3]
PROGRAMS = pathlib.Path(os.environ.get("CAVUNO_PROGRAMS", CHECKOUT / "build/release/bin"))

# No service folders, so nothing is started that the computer was not given.
BUS_CONFIGURATION = """<busconfig>
  <listen>unix:path={socket}</listen>
  <policy context="default">
    <allow user="*"/><allow own="*"/><allow send_destination="*"/><allow receive_sender="*"/>
  </policy>
</busconfig>"""

TRAY_HEIGHT = 32

LOGIN_KEYRING = "/org/freedesktop/secrets/collection/login"

# Xorg's dummy driver, with the usual modes on the output DUMMY0; the C++ tests' displays use the same file.
DUMMY_CONFIGURATION = pathlib.Path(__file__).resolve().parents[2] / "support" / "dummy-xorg.conf"


def become_root():
    """Making namespaces takes root. An ordinary user gets that inside a user namespace, by starting again in one."""
    if os.geteuid() != 0:
        arguments = ["--user", "--map-root-user", *_subordinate_ids(), sys.executable, *sys.argv]
        os.execvp("unshare", ["unshare", *arguments])


_ENDING_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


def unwind_on_signals():
    """Makes an interrupt, a termination or a hang-up unwind the program, so that its computers are cleared away."""
    for number in _ENDING_SIGNALS:
        signal.signal(number, _leave)


def _leave(number, _):
    # Further signals must not cut the clearing away short.
    for each in _ENDING_SIGNALS:
        signal.signal(each, signal.SIG_IGN)
    sys.exit(128 + number)


def _subordinate_ids():
    """Maps the ids that this user is granted, from 1 up: Avahi hands its folder to a user of its own."""
    names = {str(os.geteuid()), pwd.getpwuid(os.geteuid()).pw_name}
    options = []
    for kind in ("user", "group"):
        try:
            entries = [line.split(":") for line in pathlib.Path(f"/etc/sub{kind[0]}id").read_text().splitlines()]
        except OSError:
            return []
        granted = next((entry for entry in entries if len(entry) == 3 and entry[0] in names), None)
        if granted is None:
            return []
        options.append(f"--map-{kind}s={granted[1]},1,{granted[2]}")
    return options


# The sound servers' own configuration files, which the C++ tests' servers use too.
SOUND_CONFIGURATION = pathlib.Path(__file__).resolve().parents[2] / "support" / "sound-configuration"


def installed_sound_server():
    """The one that a desktop of this computer would run: PipeWire where it is installed."""
    return "pipewire" if all(map(shutil.which, ("pipewire", "wireplumber", "pipewire-pulse"))) else "pulseaudio"


@dataclasses.dataclass
class Services:
    """What a computer's desktop offers."""

    tray: bool = True
    keyring: bool = True
    avahi: bool = True
    # "pipewire" or "pulseaudio", True for whichever the machine has, or False for none.
    sound: bool | str = True
    xtest: bool = True
    # A screen whose mode can change, as a real one's can; Xvfb has only one.
    modes: bool = False


class Computer(contextlib.ExitStack):
    """A pretend computer. Leaving its `with` block ends all that runs on it and removes its files."""

    def __init__(self, name, size=(1280, 800), services=Services(), environment=None):
        """`environment` adds to what its programs are given."""
        super().__init__()
        self.name = name
        self._added_environment = environment or {}
        self.size = size
        self.services = services
        self.program = PROGRAMS / "cavuno"
        self.cavuno = None
        self.sound_server = installed_sound_server() if services.sound is True else services.sound

    def __enter__(self):
        try:
            self._make_machine()
            self._start_desktop()
        except BaseException:
            self.close()
            raise
        return self

    # Running programs

    def start(self, *command, **options):
        return self._keep(Process([*self._entry, *command], self.environment, str(command[0]), **options))

    def run(self, *command, check=True, **options):
        """Runs a program to its end and gives its output."""
        done = subprocess.run(
            [*self._entry, *map(str, command)], env=self.environment, capture_output=True, text=True, timeout=60, **options
        )
        if check and done.returncode != 0:
            raise RuntimeError(f"{command} failed on {self.name}: {done.stderr}")
        return done.stdout.strip()

    def launch(self, *arguments):
        """Starts Cavuno, or a second copy of it."""
        process = self.start(self.program, *arguments)
        if not self.cavuno or not self.cavuno.is_running:
            self.cavuno = process
        return process

    def restart(self):
        """Quits Cavuno, which must go quietly, and starts it again."""
        if (status := self.cavuno.stop()) != 0:
            raise RuntimeError(f"Cavuno ended with {status} on {self.name}:\n{self.cavuno.output}")
        self.launch()

    def configure(self, **keys):
        """Writes the application configuration for the next launch."""
        file = self.home / ".config/cavuno/application.json"
        file.parent.mkdir(parents=True, exist_ok=True)
        file.write_text(json.dumps(keys))

    @property
    def host_log(self):
        file = self.home / ".local/state/Cavuno/host.log"
        return file.read_text() if file.exists() else ""

    def open_panel(self):
        """Clicks Cavuno's icon, the only one in the tray, unless the panel is open already: a click would close it."""
        if self.screen.matching("Open Cavuno"):
            return
        tray = self.screen.window("panel")
        icon = wait_for(lambda: re.search(r'(0x\w+) "cavuno"', self.run("xwininfo", "-tree", "-id", tray)), "the tray icon")
        wait_for(lambda: "IsViewable" in self.run("xwininfo", "-id", icon[1]), "the tray icon to show")
        self.screen.xdotool("mousemove", "--window", icon[1], 8, 8, "click", 1)
        self.screen.find("Open Cavuno")

    @property
    def clipboard(self):
        return self.run("xclip", "-selection", "clipboard", "-out", check=False)

    # Sound

    def play_tone(self, hertz, sink=None):
        """Plays a tone on the default device, or on `sink` as though the user had once moved it there."""
        source = ["-re", "-f", "lavfi", "-i", f"sine={hertz}:sample_rate=48000", "-af", "volume=4"]
        name = f"tone {hertz}"
        player = self.start("ffmpeg", "-loglevel", "error", *source, "-f", "pulse", "-name", name, "-buffer_duration", 200, "tone")
        if sink:
            self.move(name, sink)
        return player

    def move(self, name, sink):
        """Moves the stream of the application `name` to `sink`, as the user does in a volume control."""
        stream = wait_for(lambda: self._stream_of(name), f"the stream of {name}")

        # WirePlumber may still be placing a new stream, and place it again after the move.
        def move():
            self.run("pactl", "move-sink-input", stream["index"], sink)
            time.sleep(0.1)
            return self.sink_of(name) == sink

        wait_for(move, f"{name} to move to {sink}")

    def move_away_and_back(self, name, away, back, pause):
        """Moves the stream of the application `name` to `away` and, `pause` seconds later, back to `back`, as a quick
        hand does in a volume control."""
        stream = wait_for(lambda: self._stream_of(name), f"the stream of {name}")
        moves = 'pactl move-sink-input "$0" "$1" && sleep "$3" && pactl move-sink-input "$0" "$2"'
        self.run("sh", "-c", moves, stream["index"], away, back, pause)

    def recordings(self):
        """How many streams Cavuno records."""
        streams = json.loads(self.run("pactl", "--format=json", "list", "source-outputs"))
        return sum(stream["properties"].get("media.name") == "Shared sound" for stream in streams)

    def sink_of(self, name):
        """The sink on which the application `name` plays."""
        stream = self._stream_of(name)
        sinks = json.loads(self.run("pactl", "--format=json", "list", "sinks"))
        return next((sink["name"] for sink in sinks if stream and sink["index"] == stream["sink"]), None)

    def _stream_of(self, name):
        streams = json.loads(self.run("pactl", "--format=json", "list", "sink-inputs"))
        return next((stream for stream in streams if stream["properties"].get("application.name") == name), None)

    def hears(self, hertz, sink="speakers"):
        """Whether the sink plays that tone, judged over a quarter of a second."""
        return self.level(hertz, sink) > 8000

    def level(self, hertz, sink="speakers"):
        """The amplitude with which the sink plays that tone over a quarter of a second, of 32,768 at full scale."""
        count = 12000
        record = f"parec --device={sink}.monitor --format=s16le --rate=48000 --channels=1 --latency-msec=20"
        samples = array.array("h", base64.b64decode(self.run("sh", "-c", f"{record} | head -c {2 * count} | base64")))
        # Short blocks, because the player bends the pitch a little to follow the host's clock.
        level = lambda block: 2 * abs(sum(s * cmath.rect(1, math.tau * hertz * i / 48000) for i, s in enumerate(block))) / len(block)
        return statistics.median(level(samples[i : i + 1200]) for i in range(0, count, 1200)) if len(samples) == count else 0

    # The screen

    @property
    def mode(self):
        """The size and rate of the screen's mode, such as "1280x800 59.81"."""
        current = re.search(r"^ +(\d+x\d+) .*?([\d.]+)\*", self.run("xrandr", "--current"), re.MULTILINE)
        return f"{current[1]} {current[2]}"

    def set_mode(self, size):
        """As the computer's user does, with a screen of several modes."""
        self.run("xrandr", "--output", "DUMMY0", "--mode", size)

    # The network

    def limit_rate(self, rate):
        self.run("tc", "qdisc", "replace", "dev", "eth0", "root", "tbf", "rate", rate, "burst", "32kb", "latency", "50ms")

    def lose_packets(self, percent):
        """Drops that share of the packets in each direction, until it is called with 0."""
        lose = f"numgen random mod 10000 <= {round(percent * 100) - 1} drop"
        rules = f"""table inet loss {{
            chain in {{ type filter hook prerouting priority -300; iifname eth0 {lose}; }}
            chain out {{ type filter hook postrouting priority 300; oifname eth0 {lose}; }}
        }}"""
        self.run("nft", "table inet loss; delete table inet loss\n" + (rules if percent else ""))

    # Services that a test may stop and start again

    def start_avahi(self):
        self.avahi = self.start("avahi-daemon", "--no-drop-root", "--no-chroot", "--no-rlimits", "--file", "/dev/null")
        self.avahi.wait_for_output("Server startup complete")

    def start_tray(self):
        tray = self.start("trayer", "--edge", "top", "--align", "right", "--height", TRAY_HEIGHT, "--width", 10)
        self.screen.window("panel")
        return tray

    def start_sound(self):
        """Starts the sound server and its speakers. One that is missing or does not come up fails with the reason."""
        if self.sound_server == "pipewire":
            # Every sound client makes the server's folder on its way in, and pipewire-pulse ends if one does so between
            # its own check and making it: the readiness check below, or Cavuno, which looks for the server meanwhile.
            (self.home / "run/pulse").mkdir(mode=0o700, exist_ok=True)
            # One process group, which `stop` ends whole, as a crash of the session would. A server that was ended so
            # leaves its socket, which would pass for the new one's before that listens, and WirePlumber would give up.
            script = 'rm -f "$XDG_RUNTIME_DIR/pipewire-0"; pipewire & until [ -S "$XDG_RUNTIME_DIR/pipewire-0" ]; do '
            script += "sleep 0.05; done; wireplumber & pipewire-pulse & wait"
            pipewire, wireplumber = map(self._configure_sound, ("pipewire", "wireplumber"))
            folders = [f"PIPEWIRE_CONFIG_DIR={pipewire}", f"WIREPLUMBER_CONFIG_DIR={wireplumber}", f"WIREPLUMBER_DATA_DIR={wireplumber}"]
            self.sound = self.start("env", *folders, "sh", "-c", script)
            ready = lambda: not self.sound.is_running or self.run("pactl", "get-default-sink", check=False) == "speakers"
            wait_for(ready, lambda: f"PipeWire with its speakers:\n{self.sound.output}")
            if not self.sound.is_running:
                raise RuntimeError(f"PipeWire ended on {self.name}:\n{self.sound.output}")
        else:
            self.sound = self.start(
                *"pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --realtime=no".split(),
                "--log-level=info",
                "--load=module-stream-restore",
                "--load=module-native-protocol-unix",
                "--load=module-null-sink sink_name=speakers rate=48000 norewinds=1",
            )
            self.sound.wait_for_output("Daemon startup complete")

    def _configure_sound(self, program):
        """A copy of the configuration that `program` was installed with, with ours over it: nothing that the
        computer's administrator added, nor any of its devices."""
        folder = self.home / "sound" / program
        if not folder.exists():
            shutil.copytree(f"/usr/share/{program}", folder, copy_function=os.symlink)
            shutil.copytree(SOUND_CONFIGURATION / program, folder, dirs_exist_ok=True)
        return folder

    def _keep(self, process):
        self.callback(process.close)
        return process

    def _make_machine(self):
        self.home = pathlib.Path(self.enter_context(tempfile.TemporaryDirectory(prefix="cavuno-")))
        runtime = self.home / "run"
        runtime.mkdir(mode=0o700)
        self.environment = {
            "PATH": "/usr/local/bin:/usr/bin:/usr/sbin:/bin:/sbin",
            "LANG": "C.UTF-8",
            "HOME": str(self.home),
            "XDG_RUNTIME_DIR": str(runtime),
            "DBUS_SESSION_BUS_ADDRESS": f"unix:path={runtime}/session-bus",
            "DBUS_SYSTEM_BUS_ADDRESS": f"unix:path={runtime}/system-bus",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "CAVUNO_LOG": os.environ.get("CAVUNO_LOG", "info"),
            **self._added_environment,
        }
        boot = 'mount -t tmpfs tmpfs /run && hostname "$0" && ip link set lo up && echo booted && exec sleep infinity'
        holder = Process(["unshare", "--net", "--mount", "--uts", "sh", "-c", boot, self.name], self.environment, "unshare")
        self.pid = self._keep(holder).wait_for_output("booted").pid
        self._entry = ["nsenter", f"--target={self.pid}", "--net", "--mount", "--uts", f"--wd={self.home}"]

        for bus in ("session-bus", "system-bus"):
            configuration = runtime / f"{bus}.conf"
            configuration.write_text(BUS_CONFIGURATION.format(socket=runtime / bus))
            self.start("dbus-daemon", "--config-file", configuration, "--nofork", "--print-address").wait_for_output("guid=")

    def _start_desktop(self):
        # The X server stays outside the computer's network, where it can see which display numbers are taken.
        if self.services.modes:
            (self.home / "xorg.conf").write_text(DUMMY_CONFIGURATION.read_text())
            # The server itself, not the wrapper that admits only users at the console.
            command = ["/usr/lib/xorg/Xorg", "-config", self.home / "xorg.conf", "-logfile", self.home / "xorg.log"]
            command += ["-novtswitch", "-sharevts"]
        else:
            command = ["Xvfb", "-screen", "0", "{}x{}x24".format(*self.size)]
        command += ["-displayfd", 1, "-noreset", "-nolisten", "tcp", "-extension", "GLX"]
        command += [] if self.services.xtest else ["-extension", "XTEST"]
        server = self._keep(Process(command, self.environment, command[0], stdout=subprocess.PIPE))
        self.display = self.environment["DISPLAY"] = f":{int(server.popen.stdout.readline())}"
        if self.services.modes:
            self.set_mode("{}x{}".format(*self.size))

        self.run("xsetroot", "-solid", "#3b4a5a", "-cursor_name", "left_ptr")
        # The server's keyboard takes the keymap of the device that last typed. The first synthetic key would change it
        # and announce a new keyboard, on which the window manager drops its shortcuts and grabs them again: a shortcut
        # that comes on that key's heels, such as Alt+F4 on a loaded machine, then reaches the focused program instead.
        # A key before the window manager starts settles the keyboard for good.
        if self.services.xtest:
            self.run("xdotool", "key", "shift")
        self.start("openbox", "--sm-disable", "--startup", "echo managing").wait_for_output("managing")
        self.start("/usr/libexec/at-spi-bus-launcher", "--launch-immediately")
        self._wait_for_service("org.a11y.Bus")
        self.screen = Screen(self)

        if self.services.tray:
            self.start_tray()
        if self.services.keyring:
            self.start("sh", "-c", "printf password | gnome-keyring-daemon --foreground --unlock --components=secrets")
            self._wait_for_service("org.freedesktop.secrets")
            self._wait_for_login_keyring()
        if self.services.avahi:
            self.start_avahi()
        if self.services.sound:
            self.start_sound()

    def _wait_for_service(self, name):
        self.run("gdbus", "wait", "--session", "--timeout", 30, name)

    def _wait_for_login_keyring(self):
        """A desktop's login keyring is there and open before any program of the session starts. The daemon answers on
        the bus before that, and Cavuno would find the keyring missing."""
        locked = [*"gdbus call --session --dest org.freedesktop.secrets".split(), "--object-path", LOGIN_KEYRING]
        locked += [*"--method org.freedesktop.DBus.Properties.Get org.freedesktop.Secret.Collection Locked".split()]
        wait_for(lambda: self.run(*locked, check=False) == "(<false>,)", f"the login keyring on {self.name}")


def connect(first, second, wire=None):
    """Joins two computers by a cable, as a local network of their own, or through a `Wire` between them."""
    if wire:
        wire.plug(first, second)
    else:
        first.run("ip", "link", "add", "eth0", "type", "veth", "peer", "name", "eth0", "netns", second.pid)
    for number, computer in enumerate((first, second), start=1):
        computer.address = f"192.168.77.{number}"
        computer.run("ip", "address", "add", f"{computer.address}/24", "dev", "eth0")
        computer.run("ip", "link", "set", "eth0", "up")
