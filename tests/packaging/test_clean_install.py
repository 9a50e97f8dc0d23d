"""The .deb installed as a user installs it, into a clean minimal Debian: a chroot of
Debian's own packages (mmdebstrap's apt variant: the essential set and apt), where apt
brings in only what the package declares (no recommends); then `hallway` typed in the
user's home folder there must show the textured hallway on a private X server, and
natively on a Wayland compositor (weston, outside the chroot).

    PYTHONPATH=tests /usr/bin/python3 tests/packaging/test_clean_install.py
        [--linux-build DIR] [unittest options]

Needs root (chroot and mounts), mmdebstrap, and the Debian mirror this machine's apt
uses. The chroot's tarball is kept in DIR/clean-chroot and made again when the apt
sources change; every run unpacks a fresh copy of it and removes that afterwards. The
mounts the chroot needs (/dev, /proc) live in a private mount namespace of each
command, so they end with it and are never seen outside.
"""

import glob
import os
import shutil
import subprocess
import tempfile
import unittest

from driver import viewer as hd
from driver.viewer import FIRST_TITLE, START_CAPTION
from driver.wayland import WaylandRun

LINUX_BUILD = [os.path.join(hd.PROJECT_ROOT, "build", "linux")]
VARIANT = "apt"
# A download the mirror drops half-way is fetched again rather than failing the run.
RETRIES = "Acquire::Retries=5"

# Runs "$@" after the chroot's mounts, in the mount namespace that unshare made for it.
IN_CHROOT = r'''root=$1; shift
mount --rbind /dev "$root/dev" && mount -t proc proc "$root/proc" && exec chroot "$root" "$@"'''


def chroot_command(root, argv):
    """argv run inside the chroot at `root`, its mounts private to it."""
    return ["unshare", "--mount", "--propagation", "private", "--",
            "sh", "-c", IN_CHROOT, "sh", root] + list(argv)


def remove_chroot(root):
    """Removes a chroot made for a test, never through a mount into the host."""
    if root and os.path.isdir(root):
        with open("/proc/self/mountinfo") as f:
            mounted = [line for line in f if (" " + root) in line]
        if mounted:
            raise AssertionError("still mounted below %s: %r" % (root, mounted))
        shutil.rmtree(root)


def os_release():
    fields = {}
    with open("/etc/os-release") as f:
        for line in f:
            if "=" in line:
                key, value = line.rstrip("\n").split("=", 1)
                fields[key] = value.strip('"')
    return fields


def debian_sources(codename):
    """The host's apt sources of Debian's own suites for this release, as one-line
    entries ("deb URI SUITE COMPONENT..."): the same mirror the machine already uses."""
    entries = []
    paths = ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*"))
    for path in paths:
        if not os.path.isfile(path):
            continue
        with open(path) as f:
            text = f.read()
        if path.endswith(".sources"):
            # deb822: stanzas of fields, separated by blank lines.
            for stanza in text.split("\n\n"):
                fields = {}
                for line in stanza.splitlines():
                    if ":" in line and not line.startswith(("#", " ")):
                        key, value = line.split(":", 1)
                        fields[key.strip().lower()] = value.split()
                if "deb" not in fields.get("types", []) or fields.get("enabled", ["yes"]) == ["no"]:
                    continue
                for uri in fields.get("uris", []):
                    for suite in fields.get("suites", []):
                        entries.append((uri, suite, fields.get("components", [])))
        elif path.endswith(".list"):
            for line in text.splitlines():
                words = line.split("#", 1)[0].split()
                if words[:1] != ["deb"]:
                    continue
                words = words[1:]
                if words and words[0].startswith("["):
                    while not words[0].endswith("]"):
                        words.pop(0)
                    words.pop(0)
                if len(words) >= 3:
                    entries.append((words[0], words[1], words[2:]))
    suites = {codename, codename + "-updates", codename + "-security"}
    lines = []
    for uri, suite, components in entries:
        ours = [c for c in components if c == "main"]
        line = "deb %s %s %s" % (uri, suite, " ".join(ours))
        if suite in suites and ours and line not in lines:
            lines.append(line)
    return lines


def base_tarball(cache_dir, codename, sources):
    """The clean chroot as a tarball in cache_dir, made with mmdebstrap unless one made
    from the same sources is there."""
    os.makedirs(cache_dir, exist_ok=True)
    tarball = os.path.join(cache_dir, "debian-%s-%s.tar" % (codename, VARIANT))
    key_file = tarball + ".sources"
    key = "\n".join(sources) + "\n"
    if os.path.isfile(tarball) and os.path.isfile(key_file):
        with open(key_file) as f:
            if f.read() == key:
                return tarball
    partial = tarball + ".partial"
    if os.path.exists(partial):  # left by a run that was stopped
        os.remove(partial)
    made = subprocess.run(["mmdebstrap", "--quiet", "--mode=root", "--format=tar", "--variant=" + VARIANT,
                           "--aptopt=" + RETRIES.replace("=", " ") + ";", codename, partial] + sources,
                          capture_output=True, text=True, timeout=900)
    if made.returncode != 0:
        raise AssertionError("mmdebstrap failed (%d): %s" % (made.returncode, made.stderr[-3000:]))
    os.replace(partial, tarball)
    with open(key_file, "w") as f:
        f.write(key)
    return tarball


class CleanDebianInstall(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            raise AssertionError("the clean install needs root (chroot and mounts)")
        if shutil.which("mmdebstrap") is None:
            raise AssertionError("mmdebstrap is missing (scripts/install-deps installs it)")
        debs = glob.glob(os.path.join(LINUX_BUILD[0], "hallway_*_*.deb"))
        if len(debs) != 1:
            raise AssertionError("expected one .deb in %s, found %r (build the packages first)"
                                 % (LINUX_BUILD[0], debs))
        codename = os_release().get("VERSION_CODENAME", "bookworm")
        sources = debian_sources(codename)
        if not sources:
            raise AssertionError("no apt source of Debian's %s in /etc/apt" % codename)
        cache = os.path.join(LINUX_BUILD[0], "clean-chroot")
        tarball = base_tarball(cache, codename, sources)

        cls.root = tempfile.mkdtemp(prefix="root-", dir=cache)
        try:
            subprocess.run(["tar", "-xf", tarball, "-C", cls.root], check=True, timeout=300)
            shutil.copy(debs[0], os.path.join(cls.root, "tmp"))
            shutil.copy("/etc/resolv.conf", os.path.join(cls.root, "etc", "resolv.conf"))
            deb = "/tmp/" + os.path.basename(debs[0])
            # As a user would: apt resolves the package's dependencies from the mirror.
            cls.install = subprocess.run(
                chroot_command(cls.root, ["env", "DEBIAN_FRONTEND=noninteractive", "sh", "-c",
                                          "apt-get update -qq -o %s && apt-get install -y -qq "
                                          "-o %s --no-install-recommends %s" % (RETRIES, RETRIES, deb)]),
                capture_output=True, text=True, timeout=900)
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        remove_chroot(getattr(cls, "root", None))

    def in_chroot(self, *argv):
        return subprocess.run(chroot_command(self.root, argv), capture_output=True, text=True,
                              timeout=120)

    def test_apt_installs_the_deb_with_what_it_declares(self):
        self.assertEqual(self.install.returncode, 0, self.install.stdout + self.install.stderr)
        status = self.in_chroot("dpkg-query", "-W", "-f=${Status}", "hallway")
        self.assertEqual(status.stdout, "install ok installed", status.stderr)
        found = self.in_chroot("sh", "-c", "command -v hallway")
        self.assertEqual(found.stdout.strip(), "/usr/bin/hallway", "the launcher on the PATH")

    def test_hallway_typed_in_the_home_folder_shows_the_textured_hallway(self):
        self.assertEqual(self.install.returncode, 0, "the install failed")
        # A fresh login's environment but for the display; the command ($0) is looked up
        # on that PATH, from the home folder.
        login = ('cd /root && exec env -i DISPLAY="$DISPLAY" HOME=/root '
                 'PATH=/usr/local/bin:/usr/bin:/bin "$0"')
        prefix = chroot_command(self.root, ["sh", "-c", login])
        with hd.HallwayRun("hallway", prefix=prefix, screen=(1024, 768), name="clean-install") as run:
            run.answer(START_CAPTION, "no")
            win = run.wait_viewer(FIRST_TITLE)  # fails on untextured walls
            self.assertEqual(run.escape(win), 0)

    def test_hallway_natively_on_wayland_shows_the_textured_hallway(self):
        self.assertEqual(self.install.returncode, 0, "the install failed")
        # weston runs outside; its socket's folder is bound into the chroot at the same
        # path, in the viewer's own mount namespace. A Wayland session's environment
        # with no X display: SDL makes its GL context through EGL.
        login = ('mkdir -p "$0$XDG_RUNTIME_DIR" && mount --bind "$XDG_RUNTIME_DIR" "$0$XDG_RUNTIME_DIR" '
                 '&& exec chroot "$0" sh -c \'cd /root && exec env -i HOME=/root '
                 'PATH=/usr/local/bin:/usr/bin:/bin XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" '
                 'WAYLAND_DISPLAY="$WAYLAND_DISPLAY" SDL_VIDEODRIVER=wayland hallway\'')
        prefix = ["unshare", "--mount", "--propagation", "private", "--", "sh", "-c",
                  'mount --rbind /dev "$0/dev" && mount -t proc proc "$0/proc" && ' + login, self.root]
        with WaylandRun("hallway", prefix=prefix, native=True, xwayland=False, no_key="n",
                        name="clean-install-wayland") as run:
            run.answer(START_CAPTION, "no")
            win = run.wait_viewer(FIRST_TITLE)  # fails on untextured walls
            self.assertEqual(run.escape(win), 0)

    def test_a_user_copies_the_pictures_and_a_picture_changed_there_shows(self):
        self.assertEqual(self.install.returncode, 0, "the install failed")
        made = self.in_chroot("useradd", "--create-home", "walker")
        self.assertEqual(made.returncode, 0, made.stderr)
        # The user's fresh login, but for the display, with the command ($0) run from
        # the home folder.
        ids = self.in_chroot("sh", "-c", "id -u walker; id -g walker").stdout.split()
        login = ["setpriv", "--reuid=" + ids[0], "--regid=" + ids[1], "--init-groups", "sh", "-c",
                 'cd /home/walker && exec env -i DISPLAY="$DISPLAY" HOME=/home/walker '
                 'PATH=/usr/local/bin:/usr/bin:/bin "$0" "$@"']
        folder = "/home/walker/.local/share/hallway/pic"
        copied = self.in_chroot(*login, "hallway", "--copy-pictures")
        self.assertEqual((copied.returncode, copied.stderr), (0, ""))
        self.assertEqual(copied.stdout.splitlines()[-1], "hallway now reads its pictures from " + folder)

        # The floor's picture made one green, as an image editor would save it.
        floor = self.root + folder + "/try.bmp"
        with open(floor, "rb") as f:
            shipped = f.read()
        self.assertEqual(len(shipped), 54 + 128 * 128 * 3, "a 128x128 24-bit bitmap")
        with open(floor, "wb") as f:
            f.write(shipped[:54] + bytes((30, 200, 30)) * (128 * 128))
        green = {(30, 200, 30)}

        def floor_colours(img):  # the band along the bottom of the view, all floor
            return set(img.region(0.3, 0.85, 0.4, 0.15).samples(4))
        with hd.HallwayRun("hallway", prefix=chroot_command(self.root, login), screen=(1024, 768),
                           name="clean-install-user") as run:
            run.answer(START_CAPTION, "no")
            win = run.wait_viewer(FIRST_TITLE)
            run.wait_picture(win, lambda img: floor_colours(img) == green, "the user's green floor",
                             describe=lambda img: "floor colours %r" % sorted(floor_colours(img))[:5])
            self.assertEqual(run.escape(win), 0)

    def test_the_manual_the_menu_icon_and_the_software_centre_entry_once_installed(self):
        self.assertEqual(self.install.returncode, 0, "the install failed")
        version = self.in_chroot("dpkg-query", "-W", "-f=${Version}", "hallway").stdout
        said = self.in_chroot("hallway", "--version")
        # The package's version is the program's with the Debian revision after it.
        self.assertRegex(version, r"^[0-9.]+-[0-9]+$")
        self.assertEqual((said.returncode, said.stdout), (0, "hallway %s\n" % version.rsplit("-", 1)[0]))
        icon = self.in_chroot("sh", "-c", "grep -x 'Icon=hallway' /usr/share/applications/hallway.desktop && "
                              "ls /usr/share/icons/hicolor/48x48/apps/")
        self.assertEqual(icon.stdout.split(), ["Icon=hallway", "hallway.png"], icon.stderr)
        # What a user types to read the manual and what a software centre reads: their
        # tools, installed as a user would.
        tools = self.in_chroot("env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "install", "-y", "-qq",
                               "-o", RETRIES, "--no-install-recommends", "man-db", "appstream")
        self.assertEqual(tools.returncode, 0, tools.stdout + tools.stderr)
        manual = self.in_chroot("env", "MANWIDTH=80", "man", "--warnings", "hallway")
        self.assertEqual((manual.returncode, manual.stderr), (0, ""))
        self.assertIn("hallway - walk along a short lit hallway", manual.stdout)
        entry = self.in_chroot("appstreamcli", "get", "org.example.hallway")
        self.assertEqual(entry.returncode, 0, entry.stderr)
        self.assertIn("Name: Hallway", entry.stdout)
        self.assertIn("Icon: hallway", entry.stdout)


if __name__ == "__main__":
    import argparse
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--linux-build", default=LINUX_BUILD[0])
    args, rest = parser.parse_known_args()
    LINUX_BUILD[0] = os.path.abspath(args.linux_build)
    hd.run_suite(rest)
