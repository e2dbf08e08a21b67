-- Bluetooth asks the login manager which seat is active, and WirePlumber quits where none runs.
bluez_monitor.enabled = false
