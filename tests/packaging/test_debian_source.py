"""The release as a distribution takes it: the source tarball, and Debian's source
package (debian/) built from it offline with dpkg-buildpackage, lintian clean.

    PYTHONPATH=tests /usr/bin/python3 tests/packaging/test_debian_source.py
        --linux-build DIR --work WORK [unittest options]

Takes DIR/hallway-VERSION.tar.gz from the build's source_tarball target (the commit
checked out: uncommitted changes are not in it), unpacks it in WORK, and runs
`dpkg-buildpackage -us -uc` there with no network (unshare -n: root) and no display.
Compares the result with the CPack .deb of DIR (cmake --build DIR --target package
source_tarball makes both). Reprotest runs reprotest over the same source package.
"""

import os
import re
import shutil
import subprocess
import tarfile
import unittest

from driver import viewer as hd
from test_packages import FIRST_UPLOAD_OVERRIDE, lintian_tags, one, project_version

DIRS = {"linux": None, "work": None}
# What the source package accepts, with the reason in debian/source/lintian-overrides.
SOURCE_OVERRIDES = ["O: hallway source: debian-watch-file-is-missing", "O: hallway source: no-homepage-field"]


def deb_field(deb, field):
    return subprocess.run(["dpkg-deb", "-f", deb, field], check=True, capture_output=True, text=True,
                          timeout=60).stdout.strip()


def dependencies(deb):
    """The Depends field as its package names, alternatives and versions left out."""
    return {alt.split("(")[0].strip() for dep in deb_field(deb, "Depends").split(",") for alt in dep.split("|")}


class DebianSource(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        build, work = DIRS["linux"], DIRS["work"]
        cls.version = project_version()
        cls.tarball = os.path.join(build, "hallway-%s.tar.gz" % cls.version)
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        shutil.copy(cls.tarball, os.path.join(work, "hallway_%s.orig.tar.gz" % cls.version))
        with tarfile.open(cls.tarball) as t:
            t.extractall(work)
        cls.tree = os.path.join(work, "hallway-" + cls.version)
        # Debian's packaging from the same commit, which the tarball leaves out.
        archive = subprocess.run(["git", "-C", hd.PROJECT_ROOT, "archive", "--format=tar", "--prefix=debian/",
                                  "HEAD:debian"],
                                 check=True, capture_output=True, timeout=60).stdout
        subprocess.run(["tar", "-xf", "-", "-C", cls.tree], input=archive, check=True, timeout=60)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["DEB_BUILD_OPTIONS"] = "parallel=4"  # a machine shared with other builds
        cls.built = subprocess.run(["unshare", "--net", "--", "dpkg-buildpackage", "-us", "-uc"], cwd=cls.tree,
                                   env=env, capture_output=True, text=True, timeout=1500)
        cls.arch = subprocess.run(["dpkg-architecture", "-qDEB_HOST_ARCH"], check=True, capture_output=True,
                                  text=True, timeout=60).stdout.strip()
        cls.work = work

    def product(self, name):
        return os.path.join(self.work, name % {"v": self.version, "a": self.arch})

    def test_the_tarball_holds_the_committed_sources_below_one_folder(self):
        committed = subprocess.run(["git", "-C", hd.PROJECT_ROOT, "ls-tree", "-r", "--name-only", "HEAD"],
                                   check=True, capture_output=True, text=True, timeout=60).stdout.split()
        # Debian's packaging comes as the source package's own part.
        committed = [f for f in committed if not f.startswith("debian/")]
        with tarfile.open(self.tarball) as t:
            members = t.getmembers()
        top = "hallway-%s/" % self.version
        self.assertEqual([m.name for m in members if not m.name.startswith(top) and m.name != top[:-1]], [])
        files = sorted(m.name[len(top):] for m in members if m.isfile() or m.issym())
        self.assertEqual(files, sorted(committed), "the commit's files and no others")
        for needed in ("CMakeLists.txt", "LICENSE", "pic/wall.bmp", "cmake/icons/256x256/hallway.png"):
            self.assertIn(needed, files)
        commit_time = int(subprocess.run(["git", "-C", hd.PROJECT_ROOT, "log", "-1", "--format=%ct"], check=True,
                                         capture_output=True, text=True, timeout=60).stdout)
        self.assertEqual({m.mtime for m in members}, {commit_time}, "every time the commit's")
        self.assertEqual({(m.uid, m.gid) for m in members}, {(0, 0)})

    def test_dpkg_buildpackage_builds_offline_into_the_package_and_its_debug_symbols(self):
        self.assertEqual(self.built.returncode, 0, self.built.stdout[-6000:] + self.built.stderr[-3000:])
        for name in ("hallway_%(v)s-1.dsc", "hallway_%(v)s-1.debian.tar.xz", "hallway_%(v)s-1_%(a)s.changes",
                     "hallway_%(v)s-1_%(a)s.deb", "hallway-dbgsym_%(v)s-1_%(a)s.deb"):
            self.assertTrue(os.path.isfile(self.product(name)), name)
        # The tests it ran: the packagers' set, every one of them passed.
        ran = re.findall(r"^\s*\d+/\d+ Test\s+#\d+: .* \.+\s+(\S+)\s+[\d.]+ sec$", self.built.stdout, re.M)
        self.assertGreater(len(ran), 100)
        # One test skips itself on a 64-bit build (a 32-bit process's limit).
        self.assertLessEqual(set(ran), {"Passed", "***Skipped"})
        self.assertIn("100% tests passed", self.built.stdout)
        symbols = subprocess.run(["dpkg-deb", "-c", self.product("hallway-dbgsym_%(v)s-1_%(a)s.deb")], check=True,
                                 capture_output=True, text=True, timeout=60).stdout
        self.assertRegex(symbols, r"\./usr/lib/debug/\.build-id/[0-9a-f]{2}/[0-9a-f]+\.debug\n")

    def test_lintian_finds_nothing_but_what_the_packages_override_with_their_reasons(self):
        self.assertEqual(self.built.returncode, 0, "built")
        tags = lintian_tags(self.product("hallway_%(v)s-1_%(a)s.changes"))
        self.assertEqual(tags, sorted(["O: hallway: " + FIRST_UPLOAD_OVERRIDE] + SOURCE_OVERRIDES))

    def test_the_package_is_the_one_users_build_themselves(self):
        """The same files and the same declared dependencies as the CPack .deb."""
        self.assertEqual(self.built.returncode, 0, "built")
        ours = self.product("hallway_%(v)s-1_%(a)s.deb")
        theirs = one(os.path.join(DIRS["linux"], "hallway_*_*.deb"))
        self.assertEqual(deb_field(ours, "Version"), deb_field(theirs, "Version"))
        self.assertEqual(dependencies(ours), dependencies(theirs))

        def listing(deb):
            return sorted(line.split()[-1] for line in subprocess.run(
                ["dpkg-deb", "-c", deb], check=True, capture_output=True, text=True, timeout=60).stdout.splitlines()
                if not line.startswith("d"))
        self.assertEqual(listing(ours), listing(theirs))
        with open(os.path.join(hd.PROJECT_ROOT, "debian/copyright")) as a, \
                open(os.path.join(DIRS["linux"], "copyright")) as b:
            self.assertEqual(a.read(), b.read(), "debian/copyright is the one the build writes from LICENSE")


# What reprotest varies between its two builds of the source package.
VARIATIONS = "-all,+environment,+build_path,+home,+locales,+time,+timezone,+umask,+num_cpus"


class Reprotest(unittest.TestCase):
    """reprotest over the source package: two builds, the second in another folder,
    with another environment, home, locale, time zone, umask and CPU count and its
    clock ahead, give the same .debs. The tests are left out of both (nocheck): the
    set's own run is DebianSource's, and a package must not differ by them."""

    def test_reprotest_finds_the_two_builds_the_same(self):
        work = DIRS["work"]
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        tarball = os.path.join(DIRS["linux"], "hallway-%s.tar.gz" % project_version())
        with tarfile.open(tarball) as t:
            t.extractall(work)
        tree = os.path.join(work, "hallway-" + project_version())
        archive = subprocess.run(["git", "-C", hd.PROJECT_ROOT, "archive", "--format=tar", "--prefix=debian/",
                                  "HEAD:debian"], check=True, capture_output=True, timeout=60).stdout
        subprocess.run(["tar", "-xf", "-", "-C", tree], input=archive, check=True, timeout=60)
        env = dict(os.environ, DEB_BUILD_OPTIONS="nocheck parallel=4")
        ran = subprocess.run(["reprotest", "--vary=" + VARIATIONS, "--store-dir=" + os.path.join(work, "out"),
                              ".", "--", "null"], cwd=tree, env=env, capture_output=True, text=True, timeout=1500)
        self.assertEqual(ran.returncode, 0, ran.stdout[-4000:] + ran.stderr[-4000:])
        self.assertIn("Reproduction successful", ran.stdout + ran.stderr)


if __name__ == "__main__":
    import argparse
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--linux-build", required=True)
    parser.add_argument("--work", required=True)
    args, rest = parser.parse_known_args()
    DIRS["linux"], DIRS["work"] = os.path.abspath(args.linux_build), os.path.abspath(args.work)
    hd.run_suite(rest)
