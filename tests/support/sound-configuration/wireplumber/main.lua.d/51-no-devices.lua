-- The speakers are the only device: the computer's sound cards would become the default and play the tests aloud,
-- and its cameras are of no use.
alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
