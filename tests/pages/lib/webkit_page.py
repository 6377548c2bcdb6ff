"""Runs a page from tests/pages in WebKitGTK and returns what it reports.

The page serves the same layout as browser.mjs (pages/ at /, tests/pages/ at /tests/) and ends by
setting document.title to "done:" followed by a JSON value. Needs a display (run under xvfb-run).
"""
import http.server
import json
import os
import threading
import urllib.parse

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS_DIR = os.path.dirname(HERE)
PAGES_DIR = os.path.abspath(os.path.join(TESTS_DIR, "..", "..", "pages"))
TYPES = {".html": "text/html", ".js": "text/javascript", ".mjs": "text/javascript", ".css": "text/css"}


class _Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        path = urllib.parse.urlparse(self.path).path
        if path.startswith("/tests/"):
            root, rel = TESTS_DIR, path[len("/tests/"):]
        else:
            root, rel = PAGES_DIR, path.lstrip("/")
        file = os.path.realpath(os.path.join(root, rel))
        if not file.startswith(root + os.sep) or not os.path.isfile(file):
            self.send_error(404)
            return
        with open(file, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(os.path.splitext(file)[1], "application/octet-stream"))
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def run_page(page_path, timeout_s=120, size=(800, 600), settings=None):
    """Loads /<page_path> in a WebKit view and returns (decoded JSON result, WebKit version).
    `settings` maps WebKitSettings property names to values."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), _Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    outcome = {}
    loop = GLib.MainLoop()

    window = Gtk.OffscreenWindow()
    view = WebKit2.WebView()
    for name, value in (settings or {}).items():
        view.get_settings().set_property(name, value)
    window.set_default_size(*size)
    window.add(view)
    window.show_all()

    def on_title(v, _param):
        title = v.get_title() or ""
        if title.startswith("done:"):
            outcome["result"] = json.loads(title[len("done:"):])
            loop.quit()

    def on_timeout():
        outcome["error"] = f"no answer from {page_path} within {timeout_s} s"
        loop.quit()
        return False

    view.connect("notify::title", on_title)
    GLib.timeout_add_seconds(timeout_s, on_timeout)
    view.load_uri(f"http://127.0.0.1:{server.server_address[1]}/{page_path}")
    loop.run()
    server.shutdown()
    window.destroy()
    version = f"{WebKit2.get_major_version()}.{WebKit2.get_minor_version()}.{WebKit2.get_micro_version()}"
    if "error" in outcome:
        raise TimeoutError(outcome["error"])
    return outcome["result"], version
