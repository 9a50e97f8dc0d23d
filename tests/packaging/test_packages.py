"""The packages as users get them: the .deb and .tar.gz unpacked, their launcher
started from another folder to a textured hallway, and the Windows zip's contents.

    /usr/bin/python3 tests/packaging/test_packages.py [--linux-build DIR]
        [--win32-build DIR] [unittest options]

Needs build/linux's packages (cmake --build --preset linux --target package) and
scripts/build-windows's zip. Unpacks into temporary directories; installs nothing.
"""

import glob
import gzip
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
import zipfile
import zlib


from driver import viewer as hd
from driver.viewer import FIRST_TITLE, START_CAPTION
from pe_image import RT_GROUP_ICON, RT_ICON, RT_VERSION, PeImage, ico_images, icon_group, version_info

BUILD = os.path.join(hd.PROJECT_ROOT, "build")
# Where the packages are; build/linux and build/win32 unless given.
DIRS = {"linux": os.path.join(BUILD, "linux"), "win32": os.path.join(BUILD, "win32")}
PICTURES = {"try.bmp", "wall.bmp", "rightwall.bmp", "ceilinglampday.bmp", "ceilinglampnight.bmp"}
# What every Windows installation has; anything else would have to ship in the zip.
# (advapi32: the stack protector seeds its canary with CryptGenRandom.)
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "opengl32.dll", "glu32.dll", "msvcrt.dll",
               "advapi32.dll"}


def one(pattern):
    found = glob.glob(pattern)
    if len(found) != 1:
        raise AssertionError("expected one %s, found %r (build the packages first)" % (pattern, found))
    return found[0]


def desktop_entry(path):
    entry, section = {}, None
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("["):
                section = line
            elif section == "[Desktop Entry]" and "=" in line:
                key, value = line.split("=", 1)
                entry[key] = value
    return entry


ICON_SIZES = (16, 32, 48, 64, 128, 256)
# The software centres' id: reverse DNS below a domain reserved for names of no one's.
APPSTREAM_ID = "org.example.hallway"


def png_rgba(path):
    """An 8-bit RGBA PNG as (width, height, its rows' RGBA bytes from the top); only
    unfiltered rows, as the picture tool writes them."""
    with open(path, "rb") as f:
        return png_data_rgba(f.read(), path)


def png_data_rgba(data, path):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError("%s is no PNG" % path)
    at, chunks = 8, {}
    while at < len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8:at + 8 + length]
        crc, = struct.unpack_from(">I", data, at + 8 + length)
        if zlib.crc32(kind + body) != crc:
            raise AssertionError("%s: bad CRC in %r" % (path, kind))
        chunks[kind] = chunks.get(kind, b"") + body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
    if (depth, colour, interlace) != (8, 6, 0):
        raise AssertionError("%s: not 8-bit RGBA without interlace" % path)
    raw = zlib.decompress(chunks[b"IDAT"])
    stride = 1 + width * 4
    if len(raw) != stride * height or any(raw[y * stride] for y in range(height)):
        raise AssertionError("%s: rows of another size, or filtered" % path)
    return width, height, b"".join(raw[y * stride + 1:(y + 1) * stride] for y in range(height))


def ico_rgba(image):
    """A 32-bit image of an .ico file as its RGBA bytes from the top."""
    if image.startswith(b"\x89PNG"):
        return png_data_rgba(image, "the icon's PNG image")[2]
    width = struct.unpack_from("<i", image, 4)[0]
    rows = [image[40 + y * width * 4:40 + (y + 1) * width * 4] for y in range(width)]
    return b"".join(bytes(b for i in range(0, len(row), 4) for b in (row[i + 2], row[i + 1], row[i], row[i + 3]))
                    for row in reversed(rows))


# The one tag lintian is told to accept, in the .deb and in the source package's.
FIRST_UPLOAD_OVERRIDE = "initial-upload-closes-no-bugs [usr/share/doc/hallway/changelog.Debian.gz:1]"


def lintian_tags(*paths):
    """What lintian says of the packages, notes aside, pedantic and with overrides."""
    checked = subprocess.run(["lintian", "--info", "--display-info", "--pedantic", "--show-overrides",
                              "--no-cfg"] + list(paths), capture_output=True, text=True, timeout=600)
    return sorted(line for line in checked.stdout.splitlines() if re.match(r"^[A-MO-Z]: ", line))


def licence_text():
    with open(os.path.join(hd.PROJECT_ROOT, "LICENSE")) as f:
        return f.read()


def dep5_paragraphs(text):
    """A machine-readable copyright file as its paragraphs, each a dict of fields whose
    continuation lines are joined with their " ." lines as empty ones."""
    paragraphs = []
    for block in text.strip("\n").split("\n\n"):
        fields, key = {}, None
        for line in block.splitlines():
            if line.startswith(" "):
                fields[key] += "\n" + ("" if line == " ." else line[1:])
            else:
                key, value = line.split(":", 1)
                fields[key] = value.strip()
        paragraphs.append(fields)
    return paragraphs


class LinuxPackages(unittest.TestCase):

    def check_documents(self, usr, debian):
        """The licence in Debian's copyright format, with LICENSE's own terms; in a
        .deb (`debian`) alone a Debian changelog whose latest entry is the package's
        version."""
        with open(os.path.join(usr, "share/doc/hallway/copyright")) as f:
            header, files, licence = dep5_paragraphs(f.read())
        self.assertEqual(header["Format"],
                         "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        self.assertEqual((files["Files"], files["License"]), ("*", "Expat"))
        self.assertRegex(files["Copyright"], r"^20\d\d the Hallway developers$")
        terms = licence["License"].split("\n", 1)
        self.assertEqual(terms[0], "Expat")
        self.assertTrue(licence_text().strip().endswith(terms[1].strip()), "LICENSE's terms whole")
        self.assertIn("Permission is hereby granted", terms[1])
        changelog = os.path.join(usr, "share/doc/hallway/changelog.Debian.gz")
        self.assertEqual(os.path.exists(changelog), debian, "Debian's changelog in the .deb alone")
        self.assertEqual(os.path.exists(os.path.join(usr, "share/lintian")), debian)
        compressed = ["share/man/man1/hallway.1.gz"]
        if debian:
            with gzip.open(changelog, "rt") as f:
                latest = f.readline()
            self.assertRegex(latest, r"^hallway \(%s-\d+\) unstable; urgency=\w+$" % re.escape(project_version()))
            compressed.append("share/doc/hallway/changelog.Debian.gz")
        for compressed in compressed:
            with open(os.path.join(usr, compressed), "rb") as f:
                header = f.read(10)
            # gzip -9n: the best compression (flag 2), no file name (flag 8), no time.
            self.assertEqual((header[3] & 8, header[4:8], header[8]), (0, bytes(4), 2), compressed)

    def check_manual(self, usr):
        """`man hallway` as installed renders at 80 columns without a warning, and
        tells what the launcher's help does not."""
        page = os.path.join(usr, "share/man/man1/hallway.1.gz")
        shown = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True,
                               env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="", LC_ALL="C.UTF-8"),
                               timeout=60)
        self.assertEqual((shown.returncode, shown.stderr), (0, ""), "renders without warnings")
        sections = re.findall(r"^([A-Z][A-Z ]+)$", shown.stdout, re.M)
        self.assertEqual(sections, ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "PICTURES",
                                    "DIAGNOSTICS", "EXIT STATUS", "ENVIRONMENT", "FILES", "SEE ALSO"])
        for needed in ("hallway - ", "Start FullScreen?", "--copy-pictures", "Escape",
                       "~/.local/share/hallway", "Unknown DIB file format.", "SHUTDOWN ERROR",
                       "hallway %s" % project_version()):
            self.assertIn(needed, shown.stdout)
        self.assertLessEqual(max(len(line) for line in shown.stdout.splitlines()), 80)

    def check_icons(self, usr):
        """The icon in every size of the hicolor theme, as the picture tool draws it
        (the build ships its drawings, which a cross build could not make), the same
        drawing as the Windows icon in the sizes both have."""
        with open(os.path.join(hd.PROJECT_ROOT, "cmake", "hallway.ico"), "rb") as f:
            windows = {w: ico_rgba(image) for (w, _, _), image in ico_images(f.read()).items()
                       if image[:4] == b"\x28\0\0\0"}  # the uncompressed ones
        themed = glob.glob(os.path.join(usr, "share/icons/hicolor/*/apps/*"))
        self.assertEqual(sorted(os.path.relpath(p, os.path.join(usr, "share/icons/hicolor")) for p in themed),
                         sorted("%dx%d/apps/hallway.png" % (n, n) for n in ICON_SIZES))
        for n in ICON_SIZES:
            width, height, rgba = png_rgba(os.path.join(usr, "share/icons/hicolor/%dx%d/apps/hallway.png" % (n, n)))
            self.assertEqual((width, height), (n, n))
            self.assertLess(rgba[3], 255, "the rounded corner shows what is behind it")
            if n in windows:
                self.assertEqual(rgba, windows[n], "the %dx%d icon as on Windows" % (n, n))
            with tempfile.TemporaryDirectory() as out:
                drawn = os.path.join(out, "hallway.png")
                subprocess.run([os.path.join(DIRS["linux"], "make_pictures"), "--icon", drawn, str(n)],
                               check=True, timeout=60)
                with open(drawn, "rb") as a, open(os.path.join(
                        usr, "share/icons/hicolor/%dx%d/apps/hallway.png" % (n, n)), "rb") as b:
                    self.assertEqual(a.read(), b.read(), "cmake/icons/%dx%d/hallway.png is the tool's "
                                     "drawing (make_pictures --icon FILE.png %d)" % (n, n, n))

    def check_unpacked(self, root, prefix, debian):
        """The tree unpacked at `root` holds the viewer off the PATH and a launcher on
        it, which the menu entry runs; started from another folder, the launcher shows
        textured walls."""
        entries = glob.glob(os.path.join(root, prefix.lstrip("/"), "share/applications/*.desktop"))
        self.assertEqual(len(entries), 1, entries)
        check = subprocess.run(["desktop-file-validate", entries[0]], capture_output=True, text=True,
                               timeout=60)
        self.assertEqual((check.returncode, check.stdout + check.stderr), (0, ""), "a valid menu entry")
        entry = desktop_entry(entries[0])
        self.assertEqual(entry.get("Icon"), "hallway", "the program's own icon, by its theme name")
        self.assertIn("walk", entry.get("Keywords", "").split(";"))
        self.assertEqual(entry.get("Type"), "Application")
        self.assertEqual(entry.get("Terminal"), "false")
        self.assertEqual(entry["Exec"], prefix + "/bin/hallway", "the launcher")
        self.assertNotIn("Path", entry, "the launcher, not the entry, picks the folder")
        usr = os.path.join(root, prefix.lstrip("/"))
        self.assertEqual(sorted(os.listdir(os.path.join(usr, "bin"))), ["hallway"])
        self.assertTrue(os.access(os.path.join(usr, "libexec/hallway/hallway"), os.X_OK))
        self.assertEqual(set(os.listdir(os.path.join(usr, "share/hallway/pic"))), PICTURES)
        self.check_documents(usr, debian)
        self.check_icons(usr)
        self.check_manual(usr)

        launcher = root + entry["Exec"]
        with tempfile.TemporaryDirectory() as elsewhere:  # no pic/ here
            with hd.HallwayRun(launcher, screen=(1024, 768), cwd=elsewhere, name="package") as run:
                run.answer(START_CAPTION, "no")
                win = run.wait_viewer(FIRST_TITLE)  # fails on untextured walls
                self.assertEqual(run.escape(win), 0)

    def test_deb_installs_into_usr_with_a_launcher_that_finds_the_pictures(self):
        deb = one(os.path.join(DIRS["linux"], "hallway_*_*.deb"))
        package = subprocess.run(["dpkg-deb", "-f", deb, "Package"], check=True, capture_output=True,
                                 text=True, timeout=60).stdout.strip()
        self.assertEqual(package, "hallway")
        # Each dependency as its set of alternatives, versions left out.
        depends = subprocess.run(["dpkg-deb", "-f", deb, "Depends"], check=True, capture_output=True,
                                 text=True, timeout=60).stdout
        wanted = [{alt.split("(")[0].strip() for alt in dep.split("|")} for dep in depends.split(",")]
        # What the binary links, what SDL opens at run time (libGL on X11, libEGL on
        # native Wayland) and the boxes' font (the clean install shows these are enough).
        for needed in ({"libsdl2-2.0-0"}, {"libsdl2-ttf-2.0-0"}, {"libgl1"}, {"libegl1"},
                       {"fonts-dejavu-core"}):
            self.assertIn(needed, wanted, depends)
        with tempfile.TemporaryDirectory() as root:
            subprocess.run(["dpkg-deb", "-x", deb, root], check=True, timeout=60)
            self.check_unpacked(root, "/usr", debian=True)

    def test_lintian_finds_nothing_but_what_the_package_overrides_with_its_reasons(self):
        deb = one(os.path.join(DIRS["linux"], "hallway_*_*.deb"))
        self.assertEqual(lintian_tags(deb), ["O: hallway: " + FIRST_UPLOAD_OVERRIDE])
        with tempfile.TemporaryDirectory() as root:
            subprocess.run(["dpkg-deb", "-x", deb, root], check=True, timeout=60)
            with open(os.path.join(root, "usr/share/lintian/overrides/hallway")) as f:
                overrides = f.read()
        with open(os.path.join(hd.PROJECT_ROOT, "debian/hallway.lintian-overrides")) as f:
            self.assertEqual(overrides, f.read(), "the source package's overrides")
        self.assertRegex(overrides, r"# .*no bug asks for it.*\n(#.*\n)*hallway: initial-upload-closes-no-bugs ")

    def test_the_viewer_is_hardened_as_debian_builds_its_packages(self):
        deb = one(os.path.join(DIRS["linux"], "hallway_*_*.deb"))
        with tempfile.TemporaryDirectory() as root:
            subprocess.run(["dpkg-deb", "-x", deb, root], check=True, timeout=60)
            viewer = os.path.join(root, "usr/libexec/hallway/hallway")
            # Position independent, stack protector, fortified calls, read-only
            # relocations bound at start; control-flow protection is not among the
            # flags Debian 12 builds with.
            checked = subprocess.run(["hardening-check", "--nocfprotection", viewer], capture_output=True,
                                     text=True, timeout=60)
            self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
            for feature in ("Position Independent Executable: yes", "Stack protected: yes",
                            "Fortify Source functions: yes", "Read-only relocations: yes",
                            "Immediate binding: yes"):
                self.assertIn(feature, checked.stdout)
            sections = subprocess.run(["readelf", "-W", "-S", viewer], check=True, capture_output=True,
                                      text=True, timeout=60).stdout
        names = re.findall(r"^\s*\[\s*\d+\]\s+(\S+)", sections, re.M)
        self.assertTrue(names, "readelf lists the sections")
        self.assertEqual([n for n in names if n in (".comment", ".note") or n.startswith(".debug")], [],
                         "stripped as Debian strips")

    def test_software_centres_find_one_component_with_its_icon_in_the_deb(self):
        deb = one(os.path.join(DIRS["linux"], "hallway_*_*.deb"))
        with tempfile.TemporaryDirectory() as work:
            root = os.path.join(work, "root")
            subprocess.run(["dpkg-deb", "-x", deb, root], check=True, timeout=60)
            self.assertEqual(os.listdir(os.path.join(root, "usr/share/metainfo")),
                             [APPSTREAM_ID + ".metainfo.xml"])
            valid = subprocess.run(["appstreamcli", "validate", "--pedantic", "--no-net",
                                    os.path.join(root, "usr/share/metainfo", APPSTREAM_ID + ".metainfo.xml")],
                                   capture_output=True, text=True, timeout=60)
            self.assertEqual((valid.returncode, valid.stdout.strip()), (0, "✔ Validation was successful."),
                             "not an info nor a pedantic note")
            out, hints = os.path.join(work, "out"), os.path.join(work, "hints")
            composed = subprocess.run(["appstreamcli", "compose", "--no-net", "--prefix=/usr", "--origin=hallway",
                                       "--result-root=" + out, "--hints-dir=" + hints, root],
                                      capture_output=True, text=True, timeout=120)
            self.assertEqual(composed.returncode, 0, composed.stdout + composed.stderr)
            with open(os.path.join(hints, "hallway.hints.yaml")) as f:
                self.assertEqual(f.read().split("\n---\n")[-1].split(), ["-", "Unit:", root, "Hints:", "[]"],
                                 "no hint about the package")
            with gzip.open(os.path.join(out, "usr/share/swcatalog/xml/hallway.xml.gz")) as f:
                catalog = ElementTree.parse(f).getroot()
            components = catalog.findall("component")
            self.assertEqual([c.findtext("id") for c in components], [APPSTREAM_ID])
            component = components[0]
            self.assertEqual(component.findtext("launchable"), "hallway.desktop")
            self.assertEqual(component.findtext("project_license"), "MIT")
            self.assertEqual([r.get("version") for r in component.iter("release")], [project_version()])
            cached = {int(i.get("width")) for i in component.findall("icon") if i.get("type") == "cached"}
            self.assertLessEqual({64, 128}, cached, "the icon in the sizes software centres show")
            for size in cached:
                self.assertTrue(os.path.isfile(os.path.join(
                    out, "usr/share/swcatalog/icons/hallway/%dx%d/%s.png" % (size, size, APPSTREAM_ID))))

    def test_tarball_unpacks_below_usr_local_with_the_same_layout(self):
        tarball = one(os.path.join(DIRS["linux"], "hallway-*-Linux.tar.gz"))
        with tempfile.TemporaryDirectory() as root:
            subprocess.run(["tar", "-xzf", tarball, "-C", root], check=True, timeout=60)
            self.assertEqual(os.listdir(root), ["usr"], "unpacks with tar -C / as it is")
            self.check_unpacked(root, "/usr/local", debian=False)

    def test_tarball_leaves_the_systems_folders_as_they_were(self):
        """tar gives each folder the archive holds its time and mode: the tarball holds
        no entry for a folder the system owns, only for the project's own."""
        tarball = one(os.path.join(DIRS["linux"], "hallway-*-Linux.tar.gz"))
        listed = subprocess.run(["tar", "-tzf", tarball], check=True, capture_output=True, text=True,
                                timeout=60).stdout.split()
        folders = [name for name in listed if name.endswith("/")]
        self.assertEqual(sorted(folders), ["usr/local/libexec/hallway/", "usr/local/share/doc/hallway/",
                                           "usr/local/share/hallway/", "usr/local/share/hallway/pic/"])
        with tempfile.TemporaryDirectory() as root:
            # Every folder above what the tarball holds that is not its own, as a system
            # with them all has them.
            above = set()
            for name in listed:
                name = os.path.dirname(name.rstrip("/"))
                while name:
                    above.add(name)
                    name = os.path.dirname(name)
            system = sorted(above - {f.rstrip("/") for f in folders})
            self.assertIn("usr/local/share/man/man1", system)
            for folder in system:
                os.makedirs(os.path.join(root, folder), exist_ok=True)
            for i, folder in enumerate(system):
                os.chmod(os.path.join(root, folder), 0o750)
                os.utime(os.path.join(root, folder), (1000000000 + i, 1000000000 + i))
            before = {f: os.stat(os.path.join(root, f)) for f in system}
            subprocess.run(["tar", "-xzf", tarball, "-C", root], check=True, timeout=60)
            # A folder that gets a new entry of its own takes the time of that change.
            gaining = {os.path.dirname(name.rstrip("/")) for name in listed}
            for folder in system:
                after = os.stat(os.path.join(root, folder))
                self.assertEqual(after.st_mode, before[folder].st_mode, folder)
                if folder not in gaining:
                    self.assertEqual(after.st_mtime, before[folder].st_mtime, folder)
            self.assertLessEqual({"usr", "usr/local", "usr/local/share/icons"}, set(system) - gaining)
            self.assertTrue(os.path.isfile(os.path.join(root, "usr/local/share/man/man1/hallway.1.gz")))


class Launcher(unittest.TestCase):
    """The launcher of the unpacked tarball, with a stand-in viewer that records the
    folder it was started in and its arguments."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="hallway-launcher-")
        self.addCleanup(shutil.rmtree, self.root)
        tarball = one(os.path.join(DIRS["linux"], "hallway-*-Linux.tar.gz"))
        subprocess.run(["tar", "-xzf", tarball, "-C", self.root], check=True, timeout=60)
        self.usr = os.path.join(self.root, "usr/local")
        self.shipped = os.path.join(self.usr, "share/hallway")
        self.started = os.path.join(self.root, "started")
        viewer = os.path.join(self.usr, "libexec/hallway/hallway")
        with open(viewer, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s %%s\\n" "$(pwd)" "$#" > %s\n' % self.started)
        self.home = os.path.join(self.root, "home")
        os.makedirs(self.home)

    def launch(self, *args, **env):
        environment = {"PATH": os.environ["PATH"], "HOME": self.home}
        environment.update(env)
        return subprocess.run([os.path.join(self.usr, "bin/hallway")] + list(args), env=environment,
                              capture_output=True, text=True, timeout=60)

    def started_in(self):
        """The folder the stand-in viewer was started in, checked to have no arguments."""
        with open(self.started) as f:
            folder, count = f.read().split()
        os.remove(self.started)
        self.assertEqual(count, "0", "the viewer gets no arguments")
        return folder

    def test_options_answer_on_their_own_without_starting_the_viewer(self):
        for args, code, out, err in (
                (["--help"], 0, "Usage: hallway [--copy-pictures | --help | --version]\n", ""),
                (["--version"], 0, "hallway %s\n" % project_version(), ""),
                (["--fullscreen"], 2, "", "unknown option '--fullscreen'"),
                (["-h"], 2, "", "unknown option '-h'"),
                (["pic"], 2, "", "unexpected argument 'pic'"),
                ([""], 2, "", "unexpected empty argument"),
                (["--help", "--version"], 2, "", "one option at most")):
            with self.subTest(args=args):
                ran = self.launch(*args)
                self.assertEqual(ran.returncode, code, ran.stderr)
                if code == 0:
                    self.assertTrue(ran.stdout.startswith(out), ran.stdout)
                    self.assertEqual(ran.stderr, "")
                else:
                    self.assertEqual(ran.stdout, "")
                    self.assertIn(err, ran.stderr)
                    self.assertIn("hallway --help", ran.stderr, "says where to look")
                self.assertFalse(os.path.exists(self.started), "the viewer was started")
        usage = self.launch("--help").stdout
        for needed in ("Escape", "F1", "--copy-pictures", self.home + "/.local/share/hallway/pic",
                       self.shipped + "/pic"):
            self.assertIn(needed, usage)

    def test_the_users_pictures_folder_is_used_once_it_holds_pic_and_never_written_over(self):
        data = os.path.join(self.root, "data")
        mine = os.path.join(data, "hallway")
        self.assertEqual(self.launch(XDG_DATA_HOME=data).returncode, 0)
        self.assertEqual(self.started_in(), self.shipped, "no copy yet: the shipped pictures")

        copied = self.launch("--copy-pictures", XDG_DATA_HOME=data)
        self.assertEqual((copied.returncode, copied.stderr), (0, ""))
        self.assertIn(mine + "/pic", copied.stdout.splitlines()[-1], "says where they went")
        for name in PICTURES:
            self.assertIn("copied " + os.path.join(mine, "pic", name), copied.stdout)
            with open(os.path.join(mine, "pic", name), "rb") as a, \
                    open(os.path.join(self.shipped, "pic", name), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)
        self.assertFalse(os.path.exists(self.started))
        self.assertEqual(self.launch(XDG_DATA_HOME=data).returncode, 0)
        self.assertEqual(self.started_in(), mine)

        # The user's own picture, and a link the user left, stay as they are.
        with open(os.path.join(mine, "pic/wall.bmp"), "wb") as f:
            f.write(b"mine")
        os.remove(os.path.join(mine, "pic/try.bmp"))
        os.symlink("elsewhere.bmp", os.path.join(mine, "pic/try.bmp"))
        again = self.launch("--copy-pictures", XDG_DATA_HOME=data)
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertIn("kept   " + os.path.join(mine, "pic/wall.bmp"), again.stdout)
        with open(os.path.join(mine, "pic/wall.bmp"), "rb") as f:
            self.assertEqual(f.read(), b"mine")
        self.assertEqual(os.readlink(os.path.join(mine, "pic/try.bmp")), "elsewhere.bmp")
        self.assertFalse(os.path.exists(os.path.join(mine, "pic/elsewhere.bmp")))

        # Unset or relative, XDG_DATA_HOME gives way to ~/.local/share.
        default = os.path.join(self.home, ".local/share/hallway")
        for env in ({}, {"XDG_DATA_HOME": "data"}):
            with self.subTest(env=env):
                self.assertEqual(self.launch("--copy-pictures", **env).returncode, 0)
                self.assertEqual(self.launch(**env).returncode, 0)
                self.assertEqual(self.started_in(), default)
                shutil.rmtree(default)

    def launch_as_user(self, *args, **env):
        """As launch, by a user who is not root: root reads and writes past any mode."""
        if os.geteuid() != 0:
            return self.launch(*args, **env)
        os.chmod(self.root, 0o755)

        def user():
            os.setgroups([])
            os.setgid(65534)
            os.setuid(65534)
        environment = {"PATH": os.environ["PATH"], "HOME": self.home}
        environment.update(env)
        return subprocess.run([os.path.join(self.usr, "bin/hallway")] + list(args), env=environment,
                              capture_output=True, text=True, timeout=60, preexec_fn=user)

    def assert_whole_copies(self, folder, names):
        """folder holds exactly `names`, each the shipped picture to the byte: no partial
        copy, no temporary file."""
        self.assertEqual(sorted(os.listdir(folder)), sorted(names))
        for name in names:
            with open(os.path.join(folder, name), "rb") as a, \
                    open(os.path.join(self.shipped, "pic", name), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)

    def not_copied(self, ran):
        """The pictures the one line on standard error names as not copied, with why."""
        lines = ran.stderr.splitlines()
        self.assertEqual(len(lines), 1, ran.stderr)
        self.assertIn("not copied", lines[0])
        return dict(re.findall(r"(\w+\.bmp) \(([^)]*)\)", lines[0]))

    def test_a_copy_onto_a_full_disk_leaves_only_whole_pictures(self):
        if os.geteuid() != 0:
            self.skipTest("mounting a small tmpfs needs root")
        data = os.path.join(self.root, "data")
        os.makedirs(data)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=100k", "tmpfs", data], check=True, timeout=20)
        self.addCleanup(subprocess.run, ["umount", data], timeout=20)
        pic = os.path.join(data, "hallway", "pic")

        full = self.launch("--copy-pictures", XDG_DATA_HOME=data)
        self.assertEqual(full.returncode, 1)
        missing = self.not_copied(full)
        self.assertTrue(missing, "some picture did not fit")
        self.assertEqual(set(missing.values()), {"No space left on device"})
        copied = PICTURES - set(missing)
        self.assertTrue(copied, "some picture fitted")
        self.assert_whole_copies(pic, copied)

        subprocess.run(["mount", "-o", "remount,size=1m", data], check=True, timeout=20)
        again = self.launch("--copy-pictures", XDG_DATA_HOME=data)
        self.assertEqual((again.returncode, again.stderr), (0, ""))
        self.assert_whole_copies(pic, PICTURES)

    def test_a_damaged_copy_is_not_taken_for_the_users_pictures_and_is_mended(self):
        data = os.path.join(self.root, "data")
        mine = os.path.join(data, "hallway")
        self.assertEqual(self.launch("--copy-pictures", XDG_DATA_HOME=data).returncode, 0)
        with open(os.path.join(self.shipped, "pic/ceilinglampnight.bmp"), "rb") as f:
            whole = f.read()
        # What the launchers before wrote in place: cut off by a full disk, or empty.
        for name, left in (("ceilinglampnight.bmp", whole[:49152]), ("try.bmp", b"")):
            with open(os.path.join(mine, "pic", name), "wb") as f:
                f.write(left)
        with open(os.path.join(mine, "pic/wall.bmp"), "wb") as f:
            f.write(whole[:100] + b"the user's own")  # not a part of the shipped one: kept

        started = self.launch(XDG_DATA_HOME=data)
        self.assertEqual(started.returncode, 0)
        self.assertEqual(self.started_in(), self.shipped, "a damaged copy is not the user's picture")
        self.assertIn("ceilinglampnight.bmp try.bmp", started.stderr)
        self.assertIn("hallway --copy-pictures", started.stderr)

        mended = self.launch("--copy-pictures", XDG_DATA_HOME=data)
        self.assertEqual((mended.returncode, mended.stderr), (0, ""))
        self.assertIn("mended " + os.path.join(mine, "pic/try.bmp"), mended.stdout)
        self.assertIn("kept   " + os.path.join(mine, "pic/wall.bmp"), mended.stdout)
        os.remove(os.path.join(mine, "pic/wall.bmp"))
        self.assert_whole_copies(os.path.join(mine, "pic"), PICTURES - {"wall.bmp"})
        self.assertEqual(self.launch(XDG_DATA_HOME=data).returncode, 0)
        self.assertEqual(self.started_in(), mine)

    def test_a_shipped_picture_that_cannot_be_read_is_not_copied_at_all(self):
        data = os.path.join(self.root, "data")
        os.makedirs(data)
        os.chown(data, 65534 if os.geteuid() == 0 else -1, -1)
        unreadable = os.path.join(self.shipped, "pic/try.bmp")
        os.chmod(unreadable, 0)
        ran = self.launch_as_user("--copy-pictures", XDG_DATA_HOME=data)
        self.assertEqual(ran.returncode, 1)
        self.assertEqual(self.not_copied(ran), {"try.bmp": "Permission denied"})
        pic = os.path.join(data, "hallway", "pic")
        self.assert_whole_copies(pic, PICTURES - {"try.bmp"})
        os.chmod(unreadable, 0o644)
        again = self.launch_as_user("--copy-pictures", XDG_DATA_HOME=data)
        self.assertEqual((again.returncode, again.stderr), (0, ""))
        self.assert_whole_copies(pic, PICTURES)

    def test_a_link_planted_at_a_name_during_the_copy_is_never_followed(self):
        # A cat that, copying try.bmp, first plants a link to a named pipe at its name:
        # what another program could do between the launcher's look and its link.
        data = os.path.join(self.root, "data")
        pic = os.path.join(data, "hallway", "pic")
        pipe = os.path.join(self.root, "pipe")
        os.mkfifo(pipe)
        shims = os.path.join(self.root, "shims")
        os.makedirs(shims)
        with open(os.path.join(shims, "cat"), "w") as f:
            f.write('#!/bin/sh\ncase "$2" in */try.bmp) ln -s %s %s/try.bmp ;; esac\n'
                    'exec /bin/cat "$@"\n' % (pipe, pic))
        os.chmod(os.path.join(shims, "cat"), 0o755)
        ran = self.launch("--copy-pictures", XDG_DATA_HOME=data,
                          PATH=shims + os.pathsep + os.environ["PATH"])
        self.assertEqual(ran.returncode, 1)
        self.assertEqual(self.not_copied(ran), {"try.bmp": "File exists"})
        self.assertEqual(os.readlink(os.path.join(pic, "try.bmp")), pipe, "the link left as it was")
        os.remove(os.path.join(pic, "try.bmp"))
        self.assert_whole_copies(pic, PICTURES - {"try.bmp"})

    def test_the_users_folder_is_named_plainly_and_one_that_cannot_be_made_says_why(self):
        usage = self.launch("--help", HOME="/").stdout
        self.assertIn(" /.local/share/hallway/pic\n", usage)
        self.assertIn(" %s/.local/share/hallway/pic\n" % self.home,
                      self.launch("--help", HOME=self.home + "//").stdout)
        # A home the user cannot write to.
        ran = self.launch_as_user("--copy-pictures")
        self.assertEqual(ran.returncode, 1)
        self.assertEqual(ran.stderr, "hallway: cannot make the folder %s/.local/share/hallway/pic for "
                         "the pictures: Permission denied\n" % self.home)

    def test_launcher_without_its_pictures_folder_says_so(self):
        shutil.rmtree(self.shipped)
        for args, what in (([], "cannot enter"), (["--copy-pictures"], "cannot find the shipped")):
            with self.subTest(args=args):
                ran = self.launch(*args)
                self.assertEqual(ran.returncode, 1)
                self.assertIn(what, ran.stderr)
                self.assertIn(self.shipped, ran.stderr)
        self.assertFalse(os.path.exists(self.started))


# Functions of the system DLLs that Windows XP does not have, by DLL: what the
# compiler's runtimes and our code must not import for the exe to start on XP. Any
# msvcrt function of the "secure" _s family counts too: they came with Vista's msvcrt.
AFTER_XP = {
    "kernel32.dll": {
        # time, thread pools, processors
        "GetTickCount64", "GetSystemTimePreciseAsFileTime", "QueryThreadCycleTime",
        "QueryProcessCycleTime", "GetCurrentProcessorNumber", "GetLogicalProcessorInformationEx",
        "CreateThreadpoolWork", "SubmitThreadpoolWork", "CloseThreadpoolWork",
        "CreateThreadpoolTimer", "SetThreadpoolTimer", "FlushProcessWriteBuffers",
        # slim reader/writer locks, condition variables, one-time initialisation
        "InitializeSRWLock", "AcquireSRWLockExclusive", "AcquireSRWLockShared",
        "ReleaseSRWLockExclusive", "ReleaseSRWLockShared", "TryAcquireSRWLockExclusive",
        "TryAcquireSRWLockShared", "InitializeConditionVariable", "SleepConditionVariableCS",
        "SleepConditionVariableSRW", "WakeConditionVariable", "WakeAllConditionVariable",
        "InitOnceInitialize", "InitOnceExecuteOnce", "InitOnceBeginInitialize", "InitOnceComplete",
        "InitializeCriticalSectionEx", "CreateEventExA", "CreateEventExW", "CreateMutexExA",
        "CreateMutexExW", "CreateSemaphoreExA", "CreateSemaphoreExW", "CreateWaitableTimerExW",
        # fiber-local storage
        "FlsAlloc", "FlsFree", "FlsGetValue", "FlsSetValue",
        # files and processes
        "GetFileInformationByHandleEx", "SetFileInformationByHandle", "GetFinalPathNameByHandleA",
        "GetFinalPathNameByHandleW", "CreateSymbolicLinkA", "CreateSymbolicLinkW", "CancelIoEx",
        "CancelSynchronousIo", "GetQueuedCompletionStatusEx", "SetFileCompletionNotificationModes",
        "QueryFullProcessImageNameA", "QueryFullProcessImageNameW", "GetThreadId",
        "GetProcessIdOfThread", "GetErrorMode", "GetThreadErrorMode", "SetThreadErrorMode",
        "SetDefaultDllDirectories", "AddDllDirectory", "RemoveDllDirectory",
        "RaiseFailFastException", "K32GetProcessMemoryInfo", "K32EnumProcessModules",
        # locale names
        "CompareStringEx", "LCMapStringEx", "GetLocaleInfoEx", "GetUserDefaultLocaleName",
        "LocaleNameToLCID", "LCIDToLocaleName", "GetDynamicTimeZoneInformation",
    },
    "user32.dll": {
        "SetProcessDPIAware", "IsProcessDPIAware", "GetDpiForWindow", "GetDpiForSystem",
        "SetProcessDpiAwarenessContext", "ChangeWindowMessageFilter", "ChangeWindowMessageFilterEx",
        "RegisterTouchWindow", "GetGestureInfo", "AddClipboardFormatListener",
        "ShutdownBlockReasonCreate", "RegisterPowerSettingNotification",
    },
    "gdi32.dll": {"D3DKMTOpenAdapterFromHdc", "D3DKMTCloseAdapter"},
    "msvcrt.dll": {"_fseeki64", "_ftelli64", "_get_errno", "_set_errno", "_aligned_msize"},
}


def project_version():
    with open(os.path.join(hd.PROJECT_ROOT, "CMakeLists.txt")) as f:
        return re.search(r"project\(hallway VERSION ([0-9.]+)", f.read()).group(1)


def zip_member(build, name):
    """A file of the Windows zip's one folder."""
    archive = one(os.path.join(build, "hallway-*-win32.zip"))
    with zipfile.ZipFile(archive) as z:
        top = z.namelist()[0].split("/")[0]
        return z.read(top + "/" + name)


class WindowsZip(unittest.TestCase):

    def test_zip_holds_a_gui_exe_that_needs_only_system_dlls_and_the_pictures_beside_it(self):
        archive = one(os.path.join(DIRS["win32"], "hallway-*-win32.zip"))
        with zipfile.ZipFile(archive) as z:
            names = [n for n in z.namelist() if not n.endswith("/")]
            tops = {n.split("/")[0] for n in names}
            self.assertEqual(len(tops), 1, "one folder to unpack: %r" % tops)
            top = tops.pop()
            self.assertIn(top + "/hallway.exe", names)
            self.assertEqual({n[len(top) + 5:] for n in names if n.startswith(top + "/pic/")}, PICTURES)
            exe = PeImage(z.read(top + "/hallway.exe"))
            guide = z.read(top + "/README.txt").decode("ascii")
            licence = z.read(top + "/LICENSE.txt").decode("ascii")
        # Notepad of older Windows shows only CRLF lines as lines.
        for text in (guide, licence):
            self.assertNotIn("\n", text.replace("\r\n", ""), "CRLF line ends")
        for needed in ("pic\\", "Escape", "F1", "Tavrin GL", "Unknown DIB file format.", "MIT licence",
                       "LICENSE.txt"):
            self.assertIn(needed, guide)
        self.assertEqual(licence.replace("\r\n", "\n"), licence_text())
        self.assertEqual(exe.machine, 0x14C, "a 32-bit x86 program")
        self.assertEqual(exe.subsystem, 2, "the GUI subsystem: no console window")
        self.assertLessEqual(set(exe.imports), SYSTEM_DLLS, "no runtime DLLs to ship")
        self.assertIn("opengl32.dll", exe.imports)
        # What the guide tells of its needs: the system's C runtime, and SSE2, which the
        # build's floating point uses.
        self.assertIn("msvcrt.dll", exe.imports)
        for needed in ("msvcrt.dll", "SSE2", "Windows XP"):
            self.assertIn(needed, guide)

    def test_exe_imports_nothing_newer_than_windows_xp_and_says_it_runs_there(self):
        exe = PeImage(zip_member(DIRS["win32"], "hallway.exe"))
        # The list is read at all: functions the viewer is known to call.
        for dll, function in (("gdi32.dll", "ChoosePixelFormat"), ("user32.dll", "CreateWindowExA"),
                              ("kernel32.dll", "GetModuleHandleA")):
            self.assertIn(function, exe.imports.get(dll, []))
        newer = sorted("%s!%s" % (dll, f) for dll, functions in exe.imports.items() for f in functions
                       if f in AFTER_XP.get(dll, ()) or (dll == "msvcrt.dll" and f.endswith("_s")))
        self.assertEqual(newer, [], "imports that Windows XP lacks")
        by_ordinal = sorted("%s!%s" % (dll, f) for dll, functions in exe.imports.items()
                            for f in functions if f.startswith("#"))
        self.assertEqual(by_ordinal, [], "imports by ordinal, which the list cannot check")
        # Windows XP is 5.1: the oldest system the header names, for the loader and for
        # the tools that read it.
        self.assertEqual(exe.subsystem_version, (5, 1))
        self.assertEqual(exe.os_version, (5, 1))

    def test_exe_carries_version_information_and_its_icon(self):
        exe = PeImage(zip_member(DIRS["win32"], "hallway.exe"))
        versions = exe.resources.get(RT_VERSION, {})
        self.assertEqual(len(versions), 1, "one version resource")
        fixed, strings = version_info(next(iter(versions.values())))
        version = project_version()
        self.assertEqual(fixed, tuple(int(n) for n in version.split(".")) + (0,))
        self.assertEqual(strings.get("ProductName"), "Hallway")
        self.assertEqual(strings.get("ProductVersion"), version)
        self.assertEqual(strings.get("FileVersion"), version)
        self.assertEqual(strings.get("OriginalFilename"), "hallway.exe")
        self.assertIn("hallway", strings.get("FileDescription", "").lower())
        self.assertRegex(strings.get("LegalCopyright", ""), r"^Copyright \(C\) 20\d\d the Hallway developers$")

        # The icon Explorer shows is the first group's: our own, as the picture tool
        # draws it, every size of it in the exe.
        groups = exe.resources.get(RT_GROUP_ICON, {})
        self.assertEqual(len(groups), 1, "one icon group")
        entries = icon_group(next(iter(groups.values())))
        with tempfile.TemporaryDirectory() as out:
            drawn = os.path.join(out, "hallway.ico")
            subprocess.run([os.path.join(DIRS["linux"], "make_pictures"), "--icon", drawn], check=True,
                           timeout=60)
            with open(drawn, "rb") as f:
                images = ico_images(f.read())
        with open(os.path.join(hd.PROJECT_ROOT, "cmake", "hallway.ico"), "rb") as f:
            self.assertEqual(ico_images(f.read()), images, "cmake/hallway.ico is the tool's drawing")
        self.assertEqual(sorted((w, h, bits) for w, h, bits, _ in entries), sorted(images))
        self.assertEqual({(w, h) for w, h, _ in images}, {(16, 16), (32, 32), (48, 48), (256, 256)})
        for w, h, bits, icon_id in entries:
            self.assertEqual(exe.resources.get(RT_ICON, {}).get(icon_id), images[(w, h, bits)],
                             "the %dx%d image" % (w, h))


def read_build_dirs():
    """Reads [--linux-build DIR] [--win32-build DIR] into DIRS; gives the rest."""
    import argparse
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--linux-build", default=DIRS["linux"])
    parser.add_argument("--win32-build", default=DIRS["win32"])
    args, rest = parser.parse_known_args()
    DIRS["linux"], DIRS["win32"] = os.path.abspath(args.linux_build), os.path.abspath(args.win32_build)
    return rest


if __name__ == "__main__":
    hd.run_suite(read_build_dirs())
