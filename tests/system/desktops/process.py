import contextlib
import os
import pathlib
import signal
import subprocess
import tempfile

from .waiting import wait_for


class Process:
    """A child in a process group of its own. It also dies with this program, however that ends."""

    def __init__(self, command, environment, name, **options):
        self.name = name
        self._log = tempfile.TemporaryFile("a+b")
        options = {"stdin": subprocess.DEVNULL, "stdout": self._log, "stderr": self._log, **options}
        self.popen = subprocess.Popen(
            ["setpriv", "--pdeathsig", "KILL", *map(str, command)], env=environment, start_new_session=True, **options
        )
        self.pid = self.popen.pid

    @property
    def output(self):
        log = self._log.fileno()
        return os.pread(log, os.fstat(log).st_size, 0).decode(errors="replace")

    @property
    def is_running(self):
        return self.popen.poll() is None

    def wait_for_output(self, text):
        wait_for(lambda: not self.is_running or text in self.output, lambda: f"{self.name}:\n{self.output}")
        if text not in self.output:
            raise RuntimeError(f"{self.name} ended without writing {text!r}:\n{self.output}")
        return self

    def wait(self, timeout=30):
        return self.popen.wait(timeout)

    def stop(self, how=signal.SIGTERM):
        """Ends it and all that it started, and gives its exit status once every one of them has exited."""
        self.popen.send_signal(how)
        with contextlib.suppress(subprocess.TimeoutExpired):
            self.popen.wait(10)
        with contextlib.suppress(ProcessLookupError):
            os.killpg(self.pid, signal.SIGKILL)
        status = self.popen.wait()
        # A killed process lets go of its files and locks only when it runs again to exit, which on a busy computer
        # can be well after the signal: a server started again at once would find the former one's lock still held.
        wait_for(lambda: not living_members(self.pid), lambda: f"{self.name}'s {living_members(self.pid)} to end")
        return status

    def close(self):
        self.stop()
        for stream in filter(None, [self._log, self.popen.stdin, self.popen.stdout]):
            stream.close()


def living_members(group):
    """The processes of a process group that have not exited yet. One that has, but is not yet reaped, holds nothing."""
    try:
        os.killpg(group, 0)
    except ProcessLookupError:
        return []  # not even one to reap
    living = []
    for entry in filter(lambda entry: entry.name.isdigit(), os.scandir("/proc")):
        try:
            stat = pathlib.Path(entry.path, "stat").read_text()
        except OSError:
            continue  # ended meanwhile
        # After the command's name, which may hold anything: the state, the parent and the process group.
        state, _, member_of = stat[stat.rindex(")") + 2 :].split()[:3]
        if int(member_of) == group and state not in "ZX":
            living.append(int(entry.name))
    return living
