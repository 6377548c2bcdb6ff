#!/usr/bin/python3
"""The Debian package, made by scripts/package from the build under test: it carries everything
the install step installs, computed dependencies and release notes; lintian and appstream find
nothing wrong; installed with dpkg into a throw-away root it runs from /usr/bin, saves the
screen, and purging it leaves nothing behind but the user's pictures.

The throw-away root is the machine's own root under a copy-on-write overlay, in a mount
namespace of this test alone: dpkg installs, runs its triggers and purges exactly as on the
machine, every write lands in a temporary layer, and that layer shows afterwards what the
package left. This needs root (CI runs the tests as root); without it that part is skipped."""
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

# Mounts made here must vanish with the test and never reach the machine: run in a private
# mount namespace.
if os.geteuid() == 0 and os.environ.get("KELVO_PRIVATE_MOUNTS") != "1" and shutil.which("unshare"):
    os.environ["KELVO_PRIVATE_MOUNTS"] = "1"
    os.execvp("unshare", ["unshare", "--mount", "--propagation", "private", sys.executable, *sys.argv])

import harness  # noqa: E402
from harness import KelvoTestCase, wait_until  # noqa: E402

BUILD = os.path.dirname(os.path.abspath(harness.KELVO_BIN))
SOURCE = os.path.abspath(harness.SOURCE_DIR)
SYSTEM_DIRS = ("proc", "sys", "dev", "run", "tmp")
CHROOT = shutil.which("chroot", path="/usr/sbin:/usr/bin:/sbin:/bin")


def project_version():
    with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(kelvo VERSION ([0-9.]+)", f.read()).group(1)


def run(argv, **kwargs):
    return subprocess.run(argv, check=True, capture_output=True, text=True, timeout=300, **kwargs).stdout


PACKAGES = tempfile.mkdtemp(prefix="kelvo-package-", dir="/tmp")  # where the throw-away root sees it too
ARCH = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout.strip()
DEB = os.path.join(PACKAGES, f"kelvo_{project_version()}_{ARCH}.deb")
DBGSYM = os.path.join(PACKAGES, f"kelvo-dbgsym_{project_version()}_{ARCH}.deb")


def setUpModule():
    """The packages of the build under test, made once for every test here."""
    run([os.path.join(SOURCE, "scripts", "package"), "--built", BUILD], env={**os.environ, "OUT_DIR": PACKAGES})


def tearDownModule():
    shutil.rmtree(PACKAGES, ignore_errors=True)


def listing(deb):
    """The files and links of a package, as absolute paths."""
    return {line.split(None, 5)[5].split(" -> ")[0].lstrip(".")
            for line in run(["dpkg-deb", "--contents", deb]).splitlines() if not line.startswith("d")}


def unpacked(deb, into):
    run(["dpkg-deb", "--extract", deb, into])
    return into


class PackageContents(unittest.TestCase):
    def field(self, name, deb=DEB):
        return run(["dpkg-deb", "--field", deb, name]).strip()

    def test_control_fields_and_computed_dependencies(self):
        self.assertEqual(self.field("Package"), "kelvo")
        self.assertEqual(self.field("Version"), project_version())
        # From dpkg-shlibdeps: the libraries the program and the extension link, most with the
        # lowest version that has every symbol they use.
        # Names without the "t64" that Debian 13 added to libraries with a 64-bit time_t.
        depends = dict(re.fullmatch(r"([a-z0-9.+-]+?)(?:t64)?(?: \((.+)\))?", d).groups()
                       for d in self.field("Depends").split(", "))
        for library in ("libc6", "libgtk-3-0", "libwebkit2gtk-4.1-0", "libxcb1", "libxcb-randr0", "libdbusmenu-glib4",
                        "libturbojpeg0"):
            self.assertIn(library, depends)
        for library in ("libc6", "libgtk-3-0", "libwebkit2gtk-4.1-0"):
            self.assertRegex(depends[library] or "", r"^>= ", library)
        self.assertFalse([d for d in depends if d.endswith("-dev")])
        self.assertEqual(self.field("Depends", DBGSYM), f"kelvo (= {project_version()})")
        # What the source package says (debian/control), the same in the quick package.
        self.assertIn("runs on X11 and Wayland desktops", " ".join(self.field("Description").split()))
        self.assertEqual(self.field("Recommends"), "xdg-desktop-portal")
        self.assertEqual(self.field("Suggests"), "xdg-desktop-portal-gnome, xdg-desktop-portal-kde, xdg-desktop-portal-wlr")
        with tempfile.TemporaryDirectory() as root:
            unpacked(DEB, root)
            with open(os.path.join(root, "usr/share/doc/kelvo/copyright"), encoding="utf-8") as f:
                copyright = f.read()
        # The Expat-licensed code compiled into the program, named with its licence.
        for origin in ("nlohmann-json3-dev", "wlr-screencopy-unstable-v1", "xdg-output-unstable-v1",
                       "Permission is hereby granted"):
            self.assertIn(origin, copyright)

    def test_carries_everything_the_install_step_installs(self):
        with tempfile.TemporaryDirectory() as stage:
            run([os.path.join(SOURCE, "scripts", "install"), "--built", BUILD], env={**os.environ, "DESTDIR": stage, "PREFIX": "/usr"})
            installed = {"/" + os.path.relpath(os.path.join(d, name), stage)
                         for d, _dirs, files in os.walk(stage) for name in files}
        # Manual pages are compressed in the package.
        expected = {path + ".gz" if path.startswith("/usr/share/man/") else path for path in installed}
        files = listing(DEB)
        self.assertEqual(expected - files, set())
        for path in ("/usr/bin/kelvo", "/usr/lib/kelvo/webext/libkelvo_webext.so",
                     "/usr/share/applications/com.maelwick.kelvo.desktop",
                     "/usr/share/icons/hicolor/192x192/apps/com.maelwick.kelvo.png",
                     "/usr/share/icons/hicolor/scalable/apps/com.maelwick.kelvo.svg",
                     "/usr/share/metainfo/com.maelwick.kelvo.metainfo.xml",
                     "/usr/share/doc/kelvo/copyright", "/usr/share/doc/kelvo/changelog.gz"):
            self.assertIn(path, files)

    def test_programs_are_stripped_and_their_debug_information_is_in_the_dbgsym_package(self):
        with tempfile.TemporaryDirectory() as root:
            unpacked(DEB, root)
            debug = unpacked(DBGSYM, os.path.join(root, "dbgsym"))
            for path in ("usr/bin/kelvo", "usr/lib/kelvo/webext/libkelvo_webext.so"):
                sections = run(["readelf", "--sections", "--wide", os.path.join(root, path)])
                self.assertNotIn(".debug_info", sections, path)
                self.assertIn(".gnu_debuglink", sections, path)
                build_id = re.search(r"Build ID: ([0-9a-f]+)", run(["readelf", "-n", os.path.join(root, path)])).group(1)
                separate = os.path.join(debug, "usr/lib/debug/.build-id", build_id[:2], build_id[2:] + ".debug")
                self.assertIn(".debug_info", run(["readelf", "--sections", "--wide", separate]), path)

    def test_desktop_entry_metainfo_and_changelog(self):
        with tempfile.TemporaryDirectory() as root:
            unpacked(DEB, root)
            with open(os.path.join(root, "usr/share/applications/com.maelwick.kelvo.desktop"), encoding="utf-8") as f:
                self.assertIn("Exec=/usr/bin/kelvo\n", f.read())
            metainfo = os.path.join(root, "usr/share/metainfo/com.maelwick.kelvo.metainfo.xml")
            result = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo],
                                    capture_output=True, text=True, timeout=60)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            with open(metainfo, encoding="utf-8") as f:
                text = f.read()
            self.assertRegex(text, r"<screenshot type=\"default\">\s*<caption>[^<]+</caption>"
                                   r"(\s*<caption xml:lang=\"[a-z_A-Z]+\">[^<]+</caption>)+\s*<image>https://")
            self.assertIn(f'<release version="{project_version()}"', text)
            with gzip.open(os.path.join(root, "usr/share/doc/kelvo/changelog.gz"), "rt", encoding="utf-8") as f:
                changelog = f.read()
            self.assertTrue(changelog.startswith(f"kelvo ({project_version()}) unstable; urgency=medium\n"), changelog)
            self.assertRegex(changelog, r"\n -- maelwick <[^>]+>  \w{3}, \d\d \w{3} \d{4} ")

    def test_lintian_finds_no_errors_or_warnings(self):
        # Warnings that stay are overridden, with their reason, in packaging/lintian-overrides.
        result = subprocess.run(["lintian", "--fail-on", "error,warning", "--display-info", DEB],
                                capture_output=True, text=True, timeout=600)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotRegex(result.stdout, r"(?m)^[EW]: ")


class ThrowAwayRoot:
    """The machine's root under an overlay whose upper layer is a fresh tmpfs, with the
    machine's /proc, /sys, /dev, /run and /tmp (where the test session lives) bound in."""

    def __init__(self):
        self.base = tempfile.mkdtemp(prefix="kelvo-root-")
        run(["mount", "-t", "tmpfs", "tmpfs", self.base])
        self.upper, work, self.path = (os.path.join(self.base, name) for name in ("upper", "work", "root"))
        for folder in (self.upper, work, self.path):
            os.mkdir(folder)
        run(["mount", "-t", "overlay", "overlay", "-o", f"lowerdir=/,upperdir={self.upper},workdir={work}", self.path])
        for name in SYSTEM_DIRS:
            run(["mount", "--rbind", "/" + name, os.path.join(self.path, name)])

    def run(self, *argv, check=True):
        return subprocess.run([CHROOT, self.path, *argv], check=check, capture_output=True, text=True, timeout=600)

    def written(self):
        """Paths the overlay holds now, other than dpkg's records and logs: files written
        (new, or the machine's own rewritten) and folders made."""
        found = []
        for folder, dirs, files in os.walk(self.upper):
            relative = os.path.relpath(folder, self.upper)
            if relative.startswith(("var/lib/dpkg", "var/log")) or relative.split(os.sep)[0] in SYSTEM_DIRS:
                dirs.clear()
                continue
            found.append(os.path.normpath("/" + relative))
            # Character devices are the overlay's marks for deleted files: nothing is left there.
            found += [os.path.join("/", relative, name) for name in files
                      if os.path.isfile(os.path.join(folder, name))]
        return found

    def close(self):
        subprocess.run(["umount", "--recursive", "--lazy", self.base], check=False)
        shutil.rmtree(self.base, ignore_errors=True)


@unittest.skipUnless(os.geteuid() == 0, "installing into a throw-away root needs root")
class InstalledPackage(KelvoTestCase):
    session_options = {"width": 640, "height": 400}

    def setUp(self):
        # Unmounted last, once the session has stopped the program running inside.
        self.root = ThrowAwayRoot()
        self.addCleanup(self.root.close)
        super().setUp()
        # The session starts the installed program inside the throw-away root.
        wrapper = self.s.path("kelvo-in-root")
        with open(wrapper, "w") as f:
            f.write(f'#!/bin/sh\nexec {CHROOT} "{self.root.path}" /usr/bin/env --chdir="$PWD" /usr/bin/kelvo "$@"\n')
        os.chmod(wrapper, 0o755)
        self.addCleanup(setattr, harness, "KELVO_BIN", harness.KELVO_BIN)
        harness.KELVO_BIN = wrapper

    def test_installs_runs_saves_and_purges_without_a_trace(self):
        installed = self.root.run("dpkg", "--install", DEB, check=False)
        self.assertEqual(installed.returncode, 0, installed.stdout + installed.stderr)
        self.assertIn("Status: install ok installed", self.root.run("dpkg", "--status", "kelvo").stdout)
        self.assertEqual(self.root.run("/usr/bin/kelvo", "--version").stdout, f"kelvo {project_version()}\n")

        # Both pages load (their state calls take the installed web-process extension's road)
        # and Shift+Print saves the screen.
        process = self.s.start_kelvo("--hidden")
        self.s.wait_ready(timeout=60)
        self.s.key("shift+Print")
        note = wait_until(lambda: [n["body"] for n in self.s.notifications() if n["body"].startswith("Saved: ")],
                          timeout=30, what="the Saved notification")[0]
        picture = os.path.join(self.s.path("home", "Pictures", "Kelvo"), note[len("Saved: "):])
        with open(picture, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        self.assertAlive(process)
        self.s.stop_kelvo()

        purged = self.root.run("dpkg", "--purge", "kelvo", check=False)
        self.assertEqual(purged.returncode, 0, purged.stdout + purged.stderr)
        self.assertNotEqual(self.root.run("dpkg", "--status", "kelvo", check=False).returncode, 0)
        # What dpkg's triggers rewrote (the icon cache, the menu's cache) no longer names Kelvo,
        # and nothing else is left: no file, no folder.
        written = [p for p in self.root.written() if not p.startswith("/var/cache/man")]
        for path in written:
            if os.path.isfile(self.root.upper + path):
                with open(self.root.upper + path, "rb") as f:
                    self.assertFalse(b"kelvo" in f.read().lower(), f"{path} names Kelvo")
        self.assertEqual([p for p in written if not os.path.exists(p)], [], "left behind")
        # The manual pages' index is man-db's: its trigger adds pages but leaves removing stale
        # entries to its daily run. Once that has run, the index no longer knows Kelvo.
        self.root.run("mandb", "--quiet")
        self.assertNotEqual(self.root.run("whatis", "kelvo", check=False).returncode, 0)
        self.assertEqual(self.root.run("sh", "-c", "ls /var/lib/dpkg/info | grep -i kelvo", check=False).stdout, "")
        # The user's own picture stays.
        self.assertTrue(os.path.isfile(picture))


if __name__ == "__main__":
    harness.main()
