#!/usr/bin/python3
"""Where Kelvo's memory is: Pss per process and per kind of mapping (from /proc/PID/smaps), idle
and after the first 4K shot (taken, closed and settled), beside a bare WebKitGTK program (one
hidden window with a trivial page, bench/bare_webview) measured in the same X session once
Kelvo has ended.

Pss shares a library's pages among every process on the machine that maps them, so another
WebKitGTK program running anywhere lowers it by tens of MiB. "As if alone" counts each
physical page the process tree maps once (from /proc/PID/pagemap; needs root): what Pss is when
nothing else maps those pages, plus the system libraries it shares with everything else and,
whole, the capture segment it shares with the X server.

Run: KELVO_BIN=$PWD/build/kelvo /usr/bin/python3 bench/memory_split.py [--idle S] [--env NAME=VALUE ...]
"""
import argparse
import array
import collections
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from peer_compare import BUILD, prepare_session  # noqa: E402

KINDS = [  # (kind, test on the mapping's path), first match wins
    ("GL driver", lambda p: "dri" in p or "libLLVM" in p or "libgallium" in p or "swrast" in p or "libGL" in p
     or "libEGL" in p or "mesa" in p),
    ("WebKit, JSC", lambda p: "webkit" in p or "javascriptcore" in p),
    ("other libraries", lambda p: ".so" in p),
    ("heap and anonymous", lambda p: p in ("", "[heap]", "[anon]") or p.startswith("[anon:")),
    ("stacks", lambda p: p.startswith("[stack")),
    ("shared memory", lambda p: p.startswith(("/memfd:", "/dev/shm", "/SYSV", "/dev/dri")) or "(deleted)" in p),
    ("other files", lambda p: True),
]


def descendants(root):
    children = collections.defaultdict(list)
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    children[int(f.read().rsplit(")", 1)[1].split()[1])].append(int(entry))
            except (OSError, ValueError, IndexError):
                pass
    out, todo = [], [root]
    while todo:
        pid = todo.pop()
        out.append(pid)
        todo.extend(children.get(pid, []))
    return out


def split(root):
    """{process name: {kind: Pss KiB}} for a process and its descendants."""
    table = collections.defaultdict(lambda: collections.defaultdict(int))
    for pid in descendants(root):
        try:
            with open(f"/proc/{pid}/comm") as f:
                name = f.read().strip()
            with open(f"/proc/{pid}/smaps") as f:
                path = ""
                for line in f:
                    first = line.split(None, 1)[0]
                    if "-" in first and not first.endswith(":"):
                        fields = line.split(None, 5)
                        path = fields[5].strip() if len(fields) > 5 else ""
                        kind = next(k for k, test in KINDS if test(path))
                    elif first == "Pss:":
                        table[name][kind] += int(line.split()[1])
        except OSError:
            pass
    return table


def alone(root):
    """{kind: KiB} of the distinct physical pages mapped by a process and its descendants."""
    kinds = {}
    for pid in descendants(root):
        try:
            ranges, current = [], None
            with open(f"/proc/{pid}/smaps") as f:
                for line in f:
                    first = line.split(None, 1)[0]
                    if "-" in first and not first.endswith(":"):
                        fields = line.split(None, 5)
                        low, high = (int(x, 16) for x in first.split("-"))
                        current = [low, high, fields[5].strip() if len(fields) > 5 else "", 0]
                        ranges.append(current)
                    elif first == "Rss:":
                        current[3] = int(line.split()[1])
            with open(f"/proc/{pid}/pagemap", "rb") as pagemap:
                for low, high, path, rss in ranges:
                    if not rss:
                        continue
                    kind = next(k for k, test in KINDS if test(path))
                    for start in range(low // 4096, high // 4096, 65536):
                        count = min(65536, high // 4096 - start)
                        pagemap.seek(start * 8)
                        entries = array.array("Q")
                        entries.frombytes(pagemap.read(count * 8))
                        for entry in entries:
                            if entry >> 63:  # present: the frame number is in the low 55 bits
                                kinds.setdefault(entry & ((1 << 55) - 1), kind)
        except OSError:
            pass
    table = collections.Counter(kinds.values())
    return {kind: pages * 4 for kind, pages in table.items()}


def show_alone(root):
    table = alone(root)
    if not table:
        print("  as if alone: no frame numbers (not root)")
        return
    print(f"  as if alone: {sum(table.values()) / 1024:.1f} MiB  (" + ", ".join(
        f"{kind} {table[kind] / 1024:.1f}" for kind, _ in KINDS if table.get(kind)) + ")")


def show(title, table, before=None):
    total = sum(sum(kinds.values()) for kinds in table.values())
    print(f"{title}: Pss {total / 1024:.1f} MiB")
    for name, kinds in sorted(table.items()):
        def figure(kind):
            now = kinds.get(kind, 0) / 1024
            if before is None:
                return f"{now:.1f}"
            return f"{now - before.get(name, {}).get(kind, 0) / 1024:+.1f}"
        print(f"  {name:18} {sum(kinds.values()) / 1024:6.1f}  " + ", ".join(
            f"{kind} {figure(kind)}" for kind, _ in KINDS if kinds.get(kind) or (before and before.get(name, {}).get(kind))))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--idle", type=float, default=20)
    parser.add_argument("--env", action="append", default=[], help="NAME=VALUE for Kelvo")
    options = parser.parse_args()
    env = dict(item.split("=", 1) for item in options.env)
    session, bench = prepare_session(env=env or None, with_peer=False)
    try:
        # One program at a time: programs running side by side share library pages, lowering Pss.
        time.sleep(options.idle)
        idle = split(bench.kelvo.pid)
        show("Kelvo idle", idle)
        show_alone(bench.kelvo.pid)
        time.sleep(2)
        bench.kelvo_shot()
        bench.kelvo_close()
        time.sleep(options.idle)
        after = split(bench.kelvo.pid)
        show("Kelvo after the first 4K shot, closed and settled", after)
        show("  change per kind", after, idle)
        show_alone(bench.kelvo.pid)
        session.stop_kelvo()
        for flag, what in (([], "bare WebKitGTK program"), (["--never-accelerate"], "bare, hardware acceleration NEVER")):
            bare = subprocess.Popen([os.path.join(BUILD, "bench", "bare_webview"), *flag], env=session.env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                time.sleep(options.idle)
                show(what, split(bare.pid))
                show_alone(bare.pid)
            finally:
                bare.kill()
                bare.wait()
    finally:
        session.stop()


if __name__ == "__main__":
    main()
