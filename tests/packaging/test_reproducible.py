"""The same sources give the same bytes: two builds of one commit, made as differently
as two machines would make them, give byte-identical packages and exe.

    PYTHONPATH=tests /usr/bin/python3 tests/packaging/test_reproducible.py
        --work DIR [unittest options]

Each build clones the commit checked out (uncommitted changes are not in it) and makes
the CPack .deb and tarball, package_source's tarball of the worktree, the source
tarball, and with scripts/build-windows the exe and the zip. The first builds in DIR/first on the disk with umask 022, 4 jobs, UTC and
C.UTF-8; the second in a folder of another name and length on a tmpfs (another file
system: other folder sizes, another order of listing), with umask 002, 2 jobs, another
time zone and locale, and its clock 3 days ahead (faketime). Needs root (the tmpfs is
mounted in a mount namespace of the build's own).
"""

import os
import shutil
import subprocess
import unittest

from driver import viewer as hd
from test_packages import project_version

WORK = [None]

# Builds the commit of $SOURCE in $HERE/src and copies what it made to $OUT.
BUILD = r'''set -e
export CMAKE_BUILD_PARALLEL_LEVEL="$JOBS"
git clone -q --shared "$SOURCE" "$HERE/src"
cd "$HERE/src"
cmake -S . -B build/linux -G Ninja -DHALLWAY_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/linux >/dev/null
cmake --build build/linux --target package package_source source_tarball >/dev/null
scripts/build-windows >/dev/null
mkdir -p "$OUT"
cp build/linux/hallway_*.deb build/linux/hallway-*-Linux.tar.gz build/linux/hallway-"$VERSION".tar.gz \
  build/linux/hallway-"$VERSION"-worktree.tar.gz \
  build/win32/hallway.exe build/win32/hallway-*-win32.zip "$OUT"/
'''
# The second build's own file system, mounted where it builds.
ON_TMPFS = r'''mount -t tmpfs -o size=4g none "$HERE" && exec "$@"'''

ARTEFACTS = ["hallway_%(v)s-1_amd64.deb", "hallway-%(v)s-Linux.tar.gz", "hallway-%(v)s.tar.gz",
             "hallway-%(v)s-worktree.tar.gz",
             "hallway.exe", "hallway-%(v)s-win32.zip"]


def build(here, out, jobs, umask, env, prefix=()):
    environment = {"PATH": os.environ["PATH"], "HOME": os.environ.get("HOME", "/root"), "SOURCE": hd.PROJECT_ROOT,
                   "HERE": here, "OUT": out, "JOBS": str(jobs), "VERSION": project_version()}
    environment.update(env)
    os.makedirs(here)
    return subprocess.run(list(prefix) + ["sh", "-c", "umask %s && exec sh -c \"$0\"" % umask, BUILD],
                          env=environment, capture_output=True, text=True, timeout=1800)


class Reproducible(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        work = WORK[0]
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        cls.first, cls.second = os.path.join(work, "first-out"), os.path.join(work, "second-out")
        cls.built = [
            build(os.path.join(work, "first"), cls.first, 4, "022", {"TZ": "UTC", "LC_ALL": "C.UTF-8"}),
            build(os.path.join(work, "the-second-build-somewhere-else"), cls.second, 2, "002",
                  {"TZ": "Pacific/Chatham", "LC_ALL": "fr_FR.UTF-8", "LANG": "fr_FR.UTF-8"},
                  prefix=["unshare", "--mount", "--propagation", "private", "--", "sh", "-c", ON_TMPFS, "sh",
                          "faketime", "-f", "+3d"]),
        ]

    def test_two_builds_give_the_same_bytes(self):
        for built in self.built:
            self.assertEqual(built.returncode, 0, built.stdout[-3000:] + built.stderr[-3000:])
        for name in ARTEFACTS:
            name = name % {"v": project_version()}
            with self.subTest(name):
                with open(os.path.join(self.first, name), "rb") as a, open(os.path.join(self.second, name), "rb") as b:
                    same = a.read() == b.read()
                if not same and shutil.which("diffoscope"):
                    shown = subprocess.run(["diffoscope", "--text", "-", os.path.join(self.first, name),
                                            os.path.join(self.second, name)], capture_output=True, text=True,
                                           timeout=600)
                    self.fail("%s differs:\n%s" % (name, shown.stdout[:4000]))
                self.assertTrue(same, "%s differs" % name)


if __name__ == "__main__":
    import argparse
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--work", required=True)
    args, rest = parser.parse_known_args()
    WORK[0] = os.path.abspath(args.work)
    hd.run_suite(rest)
