"""The real Kelvo run inside a headless Wayland session, for a test class: started hidden with
its output in a log, waited for, read, and ended."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import wait_until  # noqa: E402


class RunsKelvo:
    """Mixin for a test class that sets `session` (with `base` and `env`), `kelvo`'s program
    path in `kelvo_program`, its extra environment in `kelvo_env`, `log_path` and `kelvo_cwd`."""

    @classmethod
    def start_kelvo(cls, env=()):
        cls.log = open(cls.log_path, "ab")
        mark = os.path.getsize(cls.log_path)
        cls.kelvo = subprocess.Popen(
            cls.session.base + cls.session.env + cls.kelvo_env + list(env) + [cls.kelvo_program, "--hidden"],
            stdout=cls.log, stderr=subprocess.STDOUT, cwd=cls.kelvo_cwd)
        # A hidden start makes only the editor page ahead; it asks for its shot once loaded.
        wait_until(lambda: "kelvo: shot_info from overlay-0" in cls.read_log()[mark:], timeout=60, what="Kelvo to start")

    @classmethod
    def end_kelvo(cls):
        if getattr(cls, "log", None) is None or cls.log.closed:
            return
        cls.kelvo.terminate()
        try:
            cls.kelvo.wait(timeout=10)
        except subprocess.TimeoutExpired:
            cls.kelvo.kill()
        cls.log.close()

    @classmethod
    def read_log(cls):
        with open(cls.log_path, "rb") as f:
            return f.read().decode(errors="replace")
