"""The packagers' set: the suites a plain configure registers (HALLWAY_ALL_TESTS off),
which a distribution's build runs as a plain `ctest` (dh_auto_test, Fedora's %ctest).
They must need nothing but the build: no display, no network, no home to write in,
no Wine, browser or cross toolchain.

    PYTHONPATH=tests /usr/bin/python3 tests/packaging/test_packagers_set.py
        --work DIR [unittest options]

Configures and builds in DIR/build as a distribution would (no preset), then runs
ctest there without DISPLAY or WAYLAND_DISPLAY, in a network namespace of its own
(no network at all), with HOME a read-only file system. Needs root (unshare, mount).
"""

import json
import os
import shutil
import subprocess
import unittest

from driver import viewer as hd

WORK = [None]
# The labels of the quick suites; the table on Win32 itself (contract and wine) needs
# the cross build and Wine.
PACKAGERS_LABELS = {"unit", "pixels", "sdl", "contract"}

# Runs "$@" with HOME a read-only file system (root may write anywhere else); inside
# the namespaces unshare made, so the mount ends with it.
READ_ONLY_HOME = r'''mount -t tmpfs -o ro,mode=755 none "$HOME" && exec "$@"'''


class PackagersSet(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        work = WORK[0]
        cls.build = os.path.join(work, "build")
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(os.path.join(work, "home"))
        cls.home = os.path.join(work, "home")
        for step in (["cmake", "-S", hd.PROJECT_ROOT, "-B", cls.build, "-G", "Ninja"],
                     ["cmake", "--build", cls.build, "-j4"]):
            subprocess.run(step, check=True, stdout=subprocess.DEVNULL, timeout=1200)

    def test_only_the_suites_that_need_nothing_but_the_build_are_registered(self):
        listed = subprocess.run(["ctest", "--test-dir", self.build, "--show-only=json-v1"], check=True,
                                capture_output=True, text=True, timeout=120)
        tests = json.loads(listed.stdout)["tests"]
        labels = {}
        for test in tests:
            for prop in test.get("properties", []):
                if prop["name"] == "LABELS":
                    for label in prop["value"]:
                        labels.setdefault(label, []).append(test["name"])
        self.assertEqual(set(labels), PACKAGERS_LABELS, "labels of the registered tests")
        unlabelled = [t["name"] for t in tests
                      if not any(p["name"] == "LABELS" for p in t.get("properties", []))]
        self.assertEqual(unlabelled, [])
        self.assertGreater(len(labels["pixels"]), 0)

    def test_they_pass_offline_without_a_display_or_a_writable_home(self):
        env = {"PATH": "/usr/bin:/bin:/usr/sbin:/sbin", "HOME": self.home, "LC_ALL": "C.UTF-8"}
        ran = subprocess.run(["unshare", "--net", "--mount", "--propagation", "private", "--",
                              "sh", "-c", READ_ONLY_HOME, "sh",
                              "ctest", "--test-dir", self.build, "-j4", "--output-on-failure",
                              "--no-tests=error"],
                             env=env, capture_output=True, text=True, timeout=900)
        self.assertEqual(ran.returncode, 0, ran.stdout[-6000:] + ran.stderr[-3000:])
        self.assertIn("100% tests passed", ran.stdout)
        self.assertEqual(os.listdir(self.home), [], "nothing was written into the home folder")


if __name__ == "__main__":
    import argparse
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--work", required=True)
    args, rest = parser.parse_known_args()
    WORK[0] = os.path.abspath(args.work)
    hd.run_suite(rest)
