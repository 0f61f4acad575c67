#!/usr/bin/python3
"""A notification server of the test's own on the session bus.

silent: owns the name and never answers a call, as a server that hangs.
answering: says it shows actions, answers each Notify with id 7, and on
SIGUSR1 says that action "default" of notification 8 (not ours) was invoked,
on SIGUSR2 that action "show" of notification 7 was.
"""
import signal
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
INTERFACE = """
<node><interface name="org.freedesktop.Notifications">
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="Notify">
    <arg type="s"/><arg type="u"/><arg type="s"/><arg type="s"/><arg type="s"/>
    <arg type="as"/><arg type="a{sv}"/><arg type="i"/><arg type="u" direction="out"/>
  </method>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
</interface></node>"""

mode = sys.argv[1]
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def drop_calls(_connection, message, incoming):
    if incoming and message.get_message_type() == Gio.DBusMessageType.METHOD_CALL:
        return None
    return message


def answer(_connection, _sender, _path, _interface, method, _parameters, invocation):
    if method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
    else:
        invocation.return_value(GLib.Variant("(u)", (7,)))


def invoked(notification, action):
    bus.emit_signal(None, PATH, NAME, "ActionInvoked", GLib.Variant("(us)", (notification, action)))
    bus.flush_sync(None)
    return True


if mode == "silent":
    bus.add_filter(drop_calls)
else:
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    bus.register_object(PATH, info.interfaces[0], answer, None, None)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, invoked, 8, "default")
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR2, invoked, 7, "show")
bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
              "RequestName", GLib.Variant("(su)", (NAME, 4)), None, 0, -1, None)
GLib.MainLoop().run()
