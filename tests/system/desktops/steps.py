import contextlib

from .computer import Computer, connect


class TwoComputers(contextlib.ExitStack):
    """A host and a viewer on one network, each running Cavuno, and the steps that their users take."""

    def __init__(self, host=None, viewer=None):
        super().__init__()
        self.host = host or Computer("studio")
        self.viewer = viewer or Computer("laptop", (1600, 1000))

    def __enter__(self):
        try:
            connect(self.enter_context(self.host), self.enter_context(self.viewer))
            self.host.launch()
            self.viewer.launch()
        except BaseException:
            self.close()
            raise
        return self
