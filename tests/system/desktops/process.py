import contextlib
import os
import pathlib
import signal
import subprocess
import tempfile

from .waiting import wait_for


class Process:
    """A child in a process group of its own. It also dies with this program, however that ends.

    Its end is only looked at, and collected when it is stopped: until then it keeps its id, which is also its group's.
    Once collected, the id goes to another process before long where ids run to only 32,768, and ending the group later
    would end whatever new group has it, such as another test's X server.
    """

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
        return self.status is None

    @property
    def status(self):
        """The exit status once it has ended, negative for a signal, as `subprocess` gives it; None before."""
        if self.popen.returncode is not None:
            return self.popen.returncode
        ended = os.waitid(os.P_PID, self.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT)
        if ended is None:
            return None
        return ended.si_status if ended.si_code == os.CLD_EXITED else -ended.si_status

    def wait_for_output(self, text):
        wait_for(lambda: not self.is_running or text in self.output, lambda: f"{self.name}:\n{self.output}")
        if text not in self.output:
            raise RuntimeError(f"{self.name} ended without writing {text!r}:\n{self.output}")
        return self

    def wait(self, timeout=30):
        """Gives its exit status once it has ended, without collecting it."""
        wait_for(lambda: not self.is_running, lambda: f"{self.name} to end:\n{self.output}", timeout)
        return self.status

    def stop(self, how=signal.SIGTERM):
        """Ends it and all that it started, and gives its exit status once every one of them has exited."""
        if self.popen.returncode is None:
            if self.is_running:
                os.kill(self.pid, how)
            with contextlib.suppress(TimeoutError):
                self.wait(10)
            # What it started may outlive it, in its group, whose id is still its own.
            with contextlib.suppress(ProcessLookupError):
                os.killpg(self.pid, signal.SIGKILL)
            # A killed process lets go of its files and locks only when it runs again to exit, which on a busy
            # computer can be well after the signal: a server started again at once would find the former one's lock
            # still held.
            wait_for(lambda: not living_members(self.pid), lambda: f"{self.name}'s {living_members(self.pid)} to end")
        return self.popen.wait()

    def close(self):
        self.stop()
        for stream in filter(None, [self._log, self.popen.stdin, self.popen.stdout]):
            # What is left to write to a child that is gone is dropped.
            with contextlib.suppress(BrokenPipeError):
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
