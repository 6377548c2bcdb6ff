"""Start-up: hidden or shown, and one running copy however often the program is started."""
import select
import socket
import time

from harness import KelvoTestCase, main, wait_until


class StartUp(KelvoTestCase):
    def test_starts_showing_the_app_window_only(self):
        process = self.start_ready()
        main_window = self.s.wait_for_window("Kelvo")
        _x, _y, width, height = self.s.geometry(main_window)
        self.assertEqual((width, height), (520, 560))
        self.assertEqual(self.s.windows("About Kelvo"), [])
        self.assertAlive(process)

    def test_hidden_start_shows_no_window(self):
        process = self.start_ready("--hidden")
        time.sleep(1)  # a window shown late would appear now
        self.assertEqual(self.s.windows("Kelvo"), [])
        self.assertEqual(self.s.windows("About Kelvo"), [])
        self.assertAlive(process)

    def test_hidden_counts_only_when_written_exactly(self):
        # Another spelling is no option of ours: the usage on standard error, status 2, and
        # nothing is started.
        for spelling in ["--HIDDEN", "--hidden=1", "--hiddenx"]:
            result = self.s.command(spelling)
            self.assertEqual(result.returncode, 2, spelling)
            self.assertEqual(result.stdout, b"")
            self.assertTrue(result.stderr.startswith("kelvo: "), result.stderr)
            self.assertIn("\nUsage: kelvo [--hidden]\n", result.stderr)
        self.assertEqual(self.s.kelvo_pids(), [])


class SecondStart(KelvoTestCase):
    def second_start_shows_main(self):
        first = self.start_ready("--hidden")
        # Its own arguments do not matter: even "--hidden" brings the running copy forward.
        self.assertEqual(self.s.run_kelvo("--hidden"), 0)
        self.s.wait_for_window("Kelvo")
        self.assertAlive(first)
        self.assertEqual(len(self.s.windows("Kelvo")), 1)
        self.assertEqual([p for p in self.s.kelvo if p.poll() is None], [first])
        # The running copy tells its page to show the start view.
        wait_until(lambda: self.s.answers("get_state").__len__() >= 1, what="the state report")

    def test_with_a_session_bus(self):
        self.second_start_shows_main()

    def test_second_start_restores_a_minimized_window(self):
        self.start_ready()
        window = self.s.wait_for_window("Kelvo")
        self.s.run(["xdotool", "windowminimize", "--sync", str(window)])
        self.s.wait_no_window("Kelvo")
        self.assertEqual(self.s.run_kelvo(), 0)
        self.s.wait_for_window("Kelvo")


class SecondStartWithoutBus(KelvoTestCase):
    session_options = {"bus": False}

    def test_without_a_session_bus(self):
        SecondStart.second_start_shows_main(self)

    def test_silent_connections_hold_up_no_second_start_and_are_closed(self):
        first = self.start_ready("--hidden")
        address = self.s.path("runtime", "com.maelwick.kelvo.socket")
        silent = []
        for _ in range(5):
            peer = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            peer.connect(address)
            silent.append(peer)
        try:
            started = time.monotonic()
            self.assertEqual(self.s.run_kelvo(), 0)
            self.s.wait_for_window("Kelvo", timeout=5)
            # The second start itself takes a moment; five silent peers read one after the
            # other for a second each took five.
            self.assertLess(time.monotonic() - started, 2.5)
            self.assertAlive(first)

            # Each silent peer is closed by the program once its time-out has passed.
            def all_closed():
                readable, _, _ = select.select(silent, [], [], 0)
                return len(readable) == len(silent) and all(peer.recv(1) == b"" for peer in readable)

            wait_until(all_closed, timeout=10, what="the silent connections to be closed")
            self.assertGreater(time.monotonic() - started, 1.0)
        finally:
            for peer in silent:
                peer.close()


if __name__ == "__main__":
    main()
