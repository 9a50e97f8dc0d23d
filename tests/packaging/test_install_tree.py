"""A plain `cmake --install`, as another distribution's build makes it: the folders are
GNUInstallDirs' as the build sets them, the launcher finds the viewer and the pictures
there, and Debian's own files stay out.

    PYTHONPATH=tests /usr/bin/python3 tests/packaging/test_install_tree.py
        --work DIR [unittest options]

Configures and builds the viewer alone (no tests) in DIR/build, with the prefix
/usr/local and Debian's layout for games (bin in games/, the viewer in lib/games/, the
pictures in share/games/) and a distribution's flags, with its own fortify level, installs
it below DIR/root with DESTDIR, and starts the installed launcher from another folder
on a private X server.
"""

import gzip
import os
import shutil
import subprocess
import tempfile
import unittest

from driver import viewer as hd
from driver.viewer import FIRST_TITLE, START_CAPTION

WORK = [None]
PREFIX = "/usr/local"
# Folders none of which is GNUInstallDirs' default, so that each one is seen followed.
LAYOUT = {"BINDIR": "games", "LIBEXECDIR": "lib/games", "DATADIR": "share/games"}
DISTRIBUTION_FLAGS = "-O2 -g -Wp,-D_FORTIFY_SOURCE=3 -fstack-protector-strong -fexceptions"


class InstallTree(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        work = WORK[0]
        cls.build, cls.root = os.path.join(work, "build"), os.path.join(work, "root")
        shutil.rmtree(work, ignore_errors=True)
        configure = ["cmake", "-S", hd.PROJECT_ROOT, "-B", cls.build, "-G", "Ninja", "-DHALLWAY_TESTS=OFF",
                     "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_INSTALL_PREFIX=" + PREFIX]
        configure += ["-DCMAKE_INSTALL_%s=%s" % item for item in LAYOUT.items()]
        # Flags as a distribution gives them, with its own fortify level (Fedora's).
        env = dict(os.environ, CXXFLAGS=DISTRIBUTION_FLAGS)
        subprocess.run(configure, check=True, stdout=subprocess.DEVNULL, env=env, timeout=300)
        cls.compiled = subprocess.run(["cmake", "--build", cls.build, "-j4", "--verbose"], check=True, capture_output=True,
                                      text=True, env=env, timeout=900)
        subprocess.run(["cmake", "--install", cls.build], check=True, stdout=subprocess.DEVNULL,
                       env=dict(os.environ, DESTDIR=cls.root), timeout=300)
        cls.usr = cls.root + PREFIX

    def test_every_file_lies_in_the_folder_the_build_was_given(self):
        found = sorted(os.path.relpath(os.path.join(d, f), self.usr)
                       for d, _, files in os.walk(self.root) for f in files)
        self.assertEqual([f for f in found if f.startswith("..")], [], "nothing outside the prefix")
        self.assertEqual([f for f in found if f.startswith("games/")], ["games/hallway"])
        self.assertEqual([f for f in found if f.startswith("lib/")], ["lib/games/hallway/hallway"])
        self.assertIn("share/games/hallway/pic/wall.bmp", found)
        self.assertIn("share/man/man1/hallway.1.gz", found)
        # Debian's changelog and lintian's overrides are the .deb's alone.
        self.assertEqual([f for f in found if "lintian" in f or "changelog" in f], [])
        with open(os.path.join(self.usr, "share/applications/hallway.desktop")) as f:
            self.assertIn("Exec=%s/games/hallway\n" % PREFIX, f.read())
        with gzip.open(os.path.join(self.usr, "share/man/man1/hallway.1.gz"), "rt") as f:
            manual = f.read()
        for folder in ("%s/share/games/hallway/pic/" % PREFIX, "%s/lib/games/hallway/hallway" % PREFIX):
            self.assertIn(folder, manual, "the manual's FILES")

    def test_a_distributions_fortify_level_is_left_alone(self):
        """A second definition of _FORTIFY_SOURCE warns on every file, an error with
        warnings as errors."""
        said = self.compiled.stdout + self.compiled.stderr
        self.assertNotIn("redefined", said)
        self.assertIn("-D_FORTIFY_SOURCE=3", said, "the build shows its commands")
        self.assertNotIn("-D_FORTIFY_SOURCE=2", said)

    def test_the_installed_launcher_starts_the_viewer_with_its_pictures(self):
        launcher = os.path.join(self.usr, "games/hallway")
        usage = subprocess.run([launcher, "--help"], capture_output=True, text=True, check=True, timeout=60)
        self.assertIn(os.path.join(self.usr, "share/games/hallway/pic"), usage.stdout)
        with tempfile.TemporaryDirectory() as elsewhere:  # no pic/ here, and an empty home
            env = {"HOME": elsewhere, "XDG_DATA_HOME": os.path.join(elsewhere, "data")}
            with hd.HallwayRun(launcher, screen=(1024, 768), cwd=elsewhere, env=env, name="install") as run:
                run.answer(START_CAPTION, "no")
                win = run.wait_viewer(FIRST_TITLE)  # fails on untextured walls
                self.assertEqual(run.escape(win), 0)


if __name__ == "__main__":
    import argparse
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--work", required=True)
    args, rest = parser.parse_known_args()
    WORK[0] = os.path.abspath(args.work)
    hd.run_suite(rest)
