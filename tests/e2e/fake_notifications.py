#!/usr/bin/python3
"""A stand-in desktop notification server on the session bus.

Every Notify call is appended to the record file as one JSON line
({"app": ..., "icon": ..., "summary": ..., "body": ..., "actions": [...], "hints": {...}}, the
hints that are strings only). With --hang it never answers, like a notification server that has
stopped responding. --capabilities=a,b,c is what GetCapabilities answers (default: "body").
--invoke=KEY answers each notification that offers the action KEY by invoking it, as a click
on its button would.
"""
import json
import sys

from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>
"""


def main():
    record_path = sys.argv[1]
    hang = "--hang" in sys.argv[2:]
    options = dict(a[2:].split("=", 1) for a in sys.argv[2:] if "=" in a)
    capabilities = options.get("capabilities", "body").split(",")
    invoke = options.get("invoke")
    loop = GLib.MainLoop()
    next_id = [0]
    held = []  # invocations left unanswered in --hang mode

    def on_call(conn, sender, path, iface, method, params, invocation):
        if method == "Notify":
            app, _replaces, icon, summary, body, actions, hints, _timeout = params.unpack()
            strings = {k: v for k, v in hints.items() if isinstance(v, str)}
            with open(record_path, "a", encoding="utf-8") as f:
                f.write(json.dumps({"app": app, "icon": icon, "summary": summary, "body": body,
                                    "actions": actions, "hints": strings}) + "\n")
            if hang:
                held.append(invocation)
                return
            next_id[0] += 1
            invocation.return_value(GLib.Variant("(u)", (next_id[0],)))
            if invoke and invoke in actions[0::2]:
                conn.emit_signal(None, path, iface, "ActionInvoked", GLib.Variant("(us)", (next_id[0], invoke)))
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (capabilities,)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("fake", "kelvo-tests", "1", "1.2")))
        else:
            invocation.return_value(None)

    node = Gio.DBusNodeInfo.new_for_xml(XML)

    def on_bus(conn, name):
        conn.register_object("/org/freedesktop/Notifications", node.interfaces[0], on_call, None, None)

    def on_name(conn, name):
        print("ready", flush=True)

    Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications", Gio.BusNameOwnerFlags.NONE,
                     on_bus, on_name, lambda *a: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
