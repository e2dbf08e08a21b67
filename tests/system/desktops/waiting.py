import time


def wait_for(condition, what, timeout=30):
    """Polls until `condition` gives something true, and returns that."""
    deadline = time.monotonic() + timeout
    while not (result := condition()):
        if time.monotonic() > deadline:
            raise TimeoutError(f"Waited {timeout} s in vain for {what() if callable(what) else what}")
        time.sleep(0.05)
    return result
