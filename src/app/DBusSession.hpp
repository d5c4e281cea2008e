// The desktop session's D-Bus bus: used when it is there, never started. Without an address,
// libdbus and GLib start one with "dbus-launch --autolaunch", and that daemon outlives the
// program.
#pragma once

namespace quorvant::app {

// True when DBUS_SESSION_BUS_ADDRESS names a bus whose socket exists (an address of another
// kind counts as there), or, without an address, when the per-user socket $XDG_RUNTIME_DIR/bus
// exists.
bool sessionBusReachable();

// Run before anything touches D-Bus: without DBUS_SESSION_BUS_ADDRESS, sets it to the per-user
// socket ($XDG_RUNTIME_DIR/bus, whether it is there or not), so that no library autolaunches a
// bus; a bus that is not there then simply fails to connect.
void preventBusAutolaunch();

}  // namespace quorvant::app
