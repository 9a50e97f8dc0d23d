"""Debian's source package built as Debian's build machines build it: in a clean minimal
Debian with build-essential and nothing but what debian/control asks for (apt-get
build-dep), so that a build-dependency missing from it fails here.

    PYTHONPATH=tests /usr/bin/python3 tests/packaging/test_clean_build.py
        [--linux-build DIR] [unittest options]

Needs root, mmdebstrap, the Debian mirror this machine's apt uses (test_clean_install's
chroot, kept in DIR/clean-chroot) and DIR/hallway-VERSION.tar.gz (cmake --build DIR
--target source_tarball); debian/ is the commit's, as the tarball is.
"""

import os
import shutil
import subprocess
import tarfile
import tempfile
import unittest

from driver import viewer as hd
from test_clean_install import RETRIES, base_tarball, chroot_command, debian_sources, os_release, remove_chroot
from test_packages import project_version

LINUX_BUILD = [os.path.join(hd.PROJECT_ROOT, "build", "linux")]

BUILD = ("apt-get update -qq -o {r} && apt-get install -y -qq -o {r} --no-install-recommends build-essential "
         "&& cd /src/hallway-{v} && apt-get build-dep -y -qq -o {r} --no-install-recommends ./ "
         "&& DEB_BUILD_OPTIONS=parallel=4 dpkg-buildpackage -us -uc")


class CleanDebianBuild(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        codename = os_release().get("VERSION_CODENAME", "bookworm")
        cache = os.path.join(LINUX_BUILD[0], "clean-chroot")
        chroot = base_tarball(cache, codename, debian_sources(codename))
        cls.version = project_version()
        cls.root = tempfile.mkdtemp(prefix="build-root-", dir=cache)
        try:
            subprocess.run(["tar", "-xf", chroot, "-C", cls.root], check=True, timeout=300)
            shutil.copy("/etc/resolv.conf", os.path.join(cls.root, "etc", "resolv.conf"))
            src = os.path.join(cls.root, "src")
            os.makedirs(src)
            tarball = os.path.join(LINUX_BUILD[0], "hallway-%s.tar.gz" % cls.version)
            shutil.copy(tarball, os.path.join(src, "hallway_%s.orig.tar.gz" % cls.version))
            with tarfile.open(tarball) as t:
                t.extractall(src)
            archive = subprocess.run(["git", "-C", hd.PROJECT_ROOT, "archive", "--format=tar", "--prefix=debian/",
                                      "HEAD:debian"], check=True, capture_output=True, timeout=60).stdout
            subprocess.run(["tar", "-xf", "-", "-C", os.path.join(src, "hallway-" + cls.version)], input=archive,
                           check=True, timeout=60)
            cls.built = subprocess.run(
                chroot_command(cls.root, ["env", "DEBIAN_FRONTEND=noninteractive", "sh", "-c",
                                          BUILD.format(r=RETRIES, v=cls.version)]),
                capture_output=True, text=True, timeout=1500)
            cls.products = sorted(os.listdir(src))
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        remove_chroot(getattr(cls, "root", None))

    def test_it_builds_and_passes_its_tests_with_its_declared_build_dependencies(self):
        self.assertEqual(self.built.returncode, 0, self.built.stdout[-5000:] + self.built.stderr[-3000:])
        self.assertIn("100% tests passed", self.built.stdout)
        for name in ("hallway_%s-1.dsc", "hallway_%s-1_amd64.deb", "hallway-dbgsym_%s-1_amd64.deb"):
            self.assertIn(name % self.version, self.products)


if __name__ == "__main__":
    import argparse
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--linux-build", default=LINUX_BUILD[0])
    args, rest = parser.parse_known_args()
    LINUX_BUILD[0] = os.path.abspath(args.linux_build)
    hd.run_suite(rest)
