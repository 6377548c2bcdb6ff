"""The desktop as KWin's screenshot service sees it, as the test's reference:
`kwin_capture.py X Y WIDTH HEIGHT OUT` writes the area's pixels to OUT as a binary PPM.
KWin serves only a program its desktop entries grant the service to (the test grants it to
its Python)."""
import os
import sys

from gi.repository import Gio, GLib


def main(x, y, width, height, destination):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    read_end, write_end = os.pipe()
    sent = Gio.UnixFDList.new()
    sent.append(write_end)  # a copy: KWin's end is closed here once the call is made
    os.close(write_end)
    reply, _ = bus.call_with_unix_fd_list_sync(
        "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureArea",
        GLib.Variant("(iiuua{sv}h)", (x, y, width, height, {"native-resolution": GLib.Variant("b", True)}, 0)),
        GLib.VariantType("(a{sv})"), Gio.DBusCallFlags.NONE, 10000, sent, None)
    for fd in sent.steal_fds():
        os.close(fd)
    with os.fdopen(read_end, "rb") as f:
        raw = f.read()
    info = reply.unpack()[0]
    w, h, stride, kind = info["width"], info["height"], info["stride"], info["format"]
    if kind not in (4, 5, 6):  # B, G, R, A bytes in memory
        sys.exit(f"unexpected pixel format {kind}")
    rgb = bytearray(w * h * 3)
    for row in range(h):
        line = raw[row * stride:row * stride + w * 4]
        out = rgb[row * w * 3:(row + 1) * w * 3]
        out[0::3], out[1::3], out[2::3] = line[2::4], line[1::4], line[0::4]
        rgb[row * w * 3:(row + 1) * w * 3] = out
    with open(destination, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h) + bytes(rgb))


if __name__ == "__main__":
    main(*map(int, sys.argv[1:5]), sys.argv[5])
