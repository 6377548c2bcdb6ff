#!/usr/bin/python3
"""Hostile page input on every road from a page to the program: script in Kelvo's own main page
throws a table of malformed calls and events at the web-process extension (kelvoInvoke,
kelvoEmit, kelvoSend, kelvoBytes), the script-message road and POST kelvo://app/ipc/NAME. Each
call is answered, each bad event dropped, and the program keeps running with steady memory and
takes a normal shot afterwards. Sandboxed frames inside a Kelvo page reach no command at all.

The script runs through KELVO_TEST_PAGE_SCRIPT (tests/e2e/page_probe.js) and reports on the
console (KELVO_DEVTOOLS)."""
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import KelvoTestCase, main, wait_until  # noqa: E402
from png_pixels import read_png  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
MALFORMED = "Malformed command call."
NOT_FROM_KELVO = "Only the top frame of a Kelvo page may call Kelvo."
RGBA_PAST_ANY_CARD = 9 * 1024 * 1024  # more than a 1080 × 1920 card, the largest picture without a shot


def command(name, args=None):
    return json.dumps({"name": name, "args": args if args is not None else {}})


def deep_args(depth, name="remember_selection"):
    return ["deep", [depth, '{"name":"%s","args":{"selection":' % name, "}}"]]


def deep_event(depth):
    return ["deep", [depth, '{"event":"claim","payload":', "}"]]


# (name, road, what is sent, expected answer or None for "any answer"; the scheme road's errors
# arrive as "STATUS JSON-string"). Every text is built in the page (tests/e2e/page_probe.js:
# "deep" nests, "lone" puts in a lone surrogate, "long" repeats, "bytes" makes an ArrayBuffer of
# that length).
COMMANDS = [
    # Names that are no UTF-8.
    ("lone surrogate in a name", "invoke", [["lone", '{"name":"<lone>","args":{}}']], None),
    ("lone surrogate in a name", "script", [["lone", '{"name":"<lone>","args":{}}']], None),
    ("escaped lone surrogate", "invoke", [r'{"name":"\ud800","args":{}}'], MALFORMED),
    ("escaped lone surrogate", "script", [r'{"name":"\ud800","args":{}}'], MALFORMED),
    ("lone surrogate in a body's name", "send", [["lone", "<lone>"], "{}", ["bytes", 4]], None),
    ("lone surrogate in a bytes name", "bytes", [["lone", "shot_<lone>"]], None),
    ("percent-encoded 0xFF", "scheme", ["%FF", ["bytes", 0]], '400 "Command \ufffd not found"'),
    ("overlong slash", "scheme", ["%C0%AF", ["bytes", 0]], '400 "Command \ufffd\ufffd not found"'),
    # Deep nesting.
    ("arguments 60,000 deep", "invoke", [deep_args(60000)], MALFORMED),
    ("arguments 150,000 deep", "invoke", [deep_args(150000)], MALFORMED),
    ("arguments 60,000 deep", "script", [deep_args(60000)], MALFORMED),
    ("arguments 150,000 deep", "script", [deep_args(150000)], MALFORMED),
    ("arguments 65 deep", "invoke", [deep_args(65, "get_state")], MALFORMED),
    ("headers 60,000 deep", "send", ["copy_shot", ["deep", [60000, '{"x-width":', "}"]], ["bytes", 4]], MALFORMED),
    ("JSON body 150,000 deep", "scheme",
     ["copy_shot", ["deep", [150000, "", ""]], {"content-type": "application/json", "x-width": "1", "x-height": "1"}],
     '400 "No picture received."'),
    ("selection 30 deep", "invoke", [["deep", [30, '{"name":"remember_selection","args":{"selection":', "}}"]]],
     "invalid args `selection` for command `remember_selection`: expected a selection record, found an array"),
    # Huge and lying sizes.
    ("picture larger than any card", "send",
     ["copy_shot", '{"x-width":"1536","x-height":"1536"}', ["bytes", RGBA_PAST_ANY_CARD]], "The picture is too large."),
    ("picture larger than any card", "scheme",
     ["copy_shot", ["bytes", RGBA_PAST_ANY_CARD], {"x-width": "1536", "x-height": "1536"}],
     '400 "The picture is too large."'),
    ("headers claim 100000 × 100000", "send",
     ["copy_shot", '{"x-width":"100000","x-height":"100000"}', ["bytes", 16]], "The picture is incomplete."),
    ("headers claim 100000 × 100000", "scheme",
     ["copy_shot", ["bytes", 16], {"x-width": "100000", "x-height": "100000"}], '400 "The picture is incomplete."'),
    ("width past 32 bits", "send",
     ["copy_shot", '{"x-width":"4294967296","x-height":"1"}', ["bytes", 16]], "number too large to fit in target type"),
    # Wrong types.
    ("name is a number", "invoke", ['{"name":7}'], MALFORMED),
    ("message is a number", "invoke", [["value", 12345]], MALFORMED),
    ("message is an array", "script", ["[]"], MALFORMED),
    ("message is no JSON", "script", ["{"], MALFORMED),
    ("arguments are a list", "invoke", [command("pause_hotkeys", [1])], "command pause_hotkeys missing required key on"),
    ("argument of the wrong type", "script", [command("pause_hotkeys", {"on": "yes"})],
     "invalid args `on` for command `pause_hotkeys`: expected a boolean, found a string"),
    ("selection of another shape", "invoke", [command("remember_selection", {"selection": {"shape": "rect"}})],
     "invalid args `selection` for command `remember_selection`: missing `x`"),
    ("headers with a number", "send", ["copy_shot", '{"x-width":5}', ["bytes", 4]], MALFORMED),
    ("headers are no JSON", "send", ["copy_shot", "{", ["bytes", 4]], MALFORMED),
    ("body is text", "send", ["copy_shot", "{}", "pixels"], "No picture received."),
    ("bytes name is an object", "bytes", [["value", {"name": "shot_pixels"}]], "Command [object Object] not found"),
    ("raw bytes from a non-editor", "bytes", ["shot_pixels"], "Not an editor window."),
    ("GET instead of POST", "scheme", ["get_state", None, {}, "GET"], '405 "Commands are sent with POST."'),
    # Only the top frame's own fetch carries its key; a bare fetch of the same address does not.
    ("state report", "scheme-without-key", ["get_state", ["bytes", 0]], '403 "%s"' % NOT_FROM_KELVO),
    # Unknown names.
    ("unknown name", "invoke", [command("no_such_command")], "Command no_such_command not found"),
    ("empty name", "script", [command("")], "Command  not found"),
    ("100 KB name", "invoke", [["long", [100000, '{"name":"', '"}']]], None),
    ("unknown name", "send", ["no_such_command", "{}", ["bytes", 4]], "Command no_such_command not found"),
    ("unknown name", "scheme", ["no_such_command", ["bytes", 0]], '400 "Command no_such_command not found"'),
    # The roads still carry ordinary calls.
    ("state report", "invoke", [command("get_state")], None),
    ("state report", "script", [command("get_state")], None),
    ("state report", "scheme", ["get_state", ["bytes", 0]], None),
]

# Events have no answer: each of these is dropped with one line on standard error.
EVENTS = [
    ("payload 60,000 deep", "emit", [deep_event(60000)]),
    ("payload 150,000 deep", "emit", [deep_event(150000)]),
    ("payload 60,000 deep", "script-emit", [deep_event(60000)]),
    ("payload 150,000 deep", "script-emit", [deep_event(150000)]),
    ("lone surrogate in the name", "emit", [["lone", '{"event":"claim<lone>"}']]),
    ("the program's own event", "script-emit", ['{"event":"shot-end"}']),
    ("name is a number", "emit", ['{"event":7}']),
    ("no JSON", "script-emit", ["x"]),
]

ANSWERED = ("resolved", "rejected")


def rows():
    table = [{"name": f"{road}: {name}", "road": road, "send": send} for name, road, send, _ in COMMANDS]
    table += [{"name": f"{road}: {name}", "road": road, "send": send, "event": True} for name, road, send in EVENTS]
    return table


class HostilePages(KelvoTestCase):
    def start_probed(self, mode, **probe):
        script = self.s.path("probe.js")
        with open(script, "w", encoding="utf-8") as f:
            f.write("const PROBE = " + json.dumps({"mode": mode, **probe}) + ";\n")
            with open(os.path.join(HERE, "page_probe.js"), encoding="utf-8") as source:
                f.write(source.read())
        kelvo = self.s.start_kelvo("--hidden", env={"KELVO_TEST_PAGE_SCRIPT": script, "KELVO_DEVTOOLS": "1"})
        self.s.wait_ready()
        # The main window's page is made when the window is first shown, as a second start does.
        self.assertEqual(self.s.run_kelvo(), 0)
        return kelvo

    def probes(self):
        found = []
        for line in self.s.log("kelvo").splitlines():
            at = line.find("kelvo-probe: ")
            if at >= 0:
                found.append(json.loads(line[at + len("kelvo-probe: "):]))
        return found

    def dropped_events(self):
        return [line for line in self.s.log("kelvo").splitlines() if "a page event was dropped" in line]

    def memory_kib(self, pid):
        """Resident memory of the program's own process (its pages live in another)."""
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
        raise AssertionError("no Pss")

    def last_round(self):
        """The number of the last round, once none is running. The view the first showing of the
        main window asked for reaches the page once it has loaded, and may start a round."""
        def settled():
            started = {p["round"] for p in self.probes() if p.get("started")}
            done = {p["round"] for p in self.probes() if p.get("done")}
            return (max(started, default=0),) if started <= done else None

        time.sleep(1)
        return wait_until(settled, timeout=240, what="the round in progress to end")[0]

    def run_round(self):
        # A second start shows the main window, which tells its page to show the start view:
        # that is the probe's cue for one round.
        n = self.last_round() + 1
        self.assertEqual(self.s.run_kelvo(), 0)
        wait_until(lambda: any(p.get("round") == n and p.get("done") for p in self.probes()), timeout=240,
                   what=f"round {n} of the table")
        return [p for p in self.probes() if p.get("round") == n and "row" in p]

    def test_every_road_answers_every_hostile_call_and_the_program_carries_on(self):
        kelvo = self.start_probed("table", rows=rows())
        wait_until(lambda: {"ready": True} in self.probes(), timeout=60, what="the probe in the main page")

        self.last_round()
        dropped_before = len(self.dropped_events())
        results = {r["row"]: r for r in self.run_round()}
        for name, road, _send, expect in COMMANDS:
            with self.subTest(row=f"{road}: {name}"):
                got = results.get(f"{road}: {name}")
                self.assertIsNotNone(got, "the row was not sent")
                self.assertIn(got["outcome"], ANSWERED, got)
                if expect is not None:
                    self.assertEqual(got["text"], expect, got)
        for name, road, _send in EVENTS:
            self.assertEqual(results[f"{road}: {name}"]["outcome"], "sent")
        wait_until(lambda: len(self.dropped_events()) - dropped_before >= len(EVENTS), what="every bad event dropped")
        self.assertEqual(len(self.dropped_events()) - dropped_before, len(EVENTS), self.dropped_events())
        self.assertAlive(kelvo)

        # Memory settles: after a round to warm up, more rounds leave the program's own memory
        # where it was (no page text, body or answer is kept).
        self.run_round()
        before = self.memory_kib(kelvo.pid)
        for _ in range(3):
            self.run_round()
        after = self.memory_kib(kelvo.pid)
        sys.stderr.write(f"program Pss after round 2: {before} KiB, after round 5: {after} KiB\n")
        self.assertLess(after - before, 24 * 1024, f"Pss grew from {before} to {after} KiB")
        self.assertEqual(self.s.crash_log(), "")
        self.assertAlive(kelvo)

        # And a normal shot still works: the marked part reaches the clipboard.
        self.s.key("alt+shift+x")
        self.s.wait_for_call("overlay_ready", "overlay-0")
        self.s.drag(100, 100, 300, 250)
        self.s.key("ctrl+c")
        data = wait_until(lambda: self.s.clipboard("image/png"), timeout=15, what="a PNG on the clipboard")
        width, height, _rows = read_png(data)
        self.assertEqual((width, height), (200, 150))
        self.assertAlive(kelvo)

    def test_sandboxed_frames_in_a_kelvo_page_reach_no_command(self):
        # "open_folder" takes no arguments and shows: the fake opener records every folder opened.
        kelvo = self.start_probed("frames", command="open_folder", event="probe-frame")
        wait_until(lambda: any("top" in p for p in self.probes()), timeout=90, what="the frames' report")
        probes = self.probes()
        top = next(p["top"] for p in probes if "top" in p)
        frames = {(p["frame"], p["road"]): p for p in probes if "frame" in p}

        self.assertEqual(top["frames"], ["page"], probes)
        script = frames[("page", "script")]
        self.assertEqual((script["outcome"], script["text"]), ("rejected", NOT_FROM_KELVO))
        # The extension gives a frame none of its functions, and the top frame's are out of reach
        # of another origin; the engine itself refuses the frame's kelvo://app requests.
        self.assertEqual(frames[("page", "extension")]["text"], "undefined undefined undefined undefined")
        self.assertIn(frames[("page", "parent")]["outcome"], ("threw", "rejected"))
        self.assertNotEqual(frames[("page", "scheme")]["outcome"], "resolved", frames[("page", "scheme")])

        # Only the top frame's own call ran: one folder opened, one call traced, its event heard once.
        self.assertEqual(top["invoke"]["outcome"], "resolved", top)
        self.assertEqual(top["script"]["outcome"], "resolved", top)
        self.assertEqual(top["scheme"]["outcome"], "resolved", top)
        wait_until(lambda: self.s.opened(), what="the top frame's folder opened")
        self.assertEqual(len(self.s.opened()), 1, self.s.opened())
        self.assertEqual(self.s.trace().count("kelvo: open_folder from main"), 1, self.s.trace())
        self.assertEqual(top["heard"], 1, top)
        self.assertEqual(len(self.dropped_events()), 1, self.dropped_events())
        self.assertAlive(kelvo)


if __name__ == "__main__":
    main()
