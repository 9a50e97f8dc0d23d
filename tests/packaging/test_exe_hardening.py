"""The Windows exe as a user's security tools see it: ASLR and DEP on with the
relocations ASLR needs, a stack protector in the code that reads the pictures, and an
icon with a 256 px image for the large views of Windows Vista and later.

    /usr/bin/python3 tests/packaging/test_exe_hardening.py [--win32-build DIR]
        [--linux-build DIR] [unittest options]

Needs scripts/build-windows's exe and zip (DIR, build/win32 unless given) and the Linux
build's make_pictures.
"""

import glob
import os
import re
import subprocess
import tempfile
import unittest
import zipfile

from driver import viewer as hd
from pe_image import RT_GROUP_ICON, RT_ICON, PeImage, icon_group
from test_packages import DIRS, read_build_dirs

OBJDUMP = "i686-w64-mingw32-objdump"


def objdump(*args):
    return subprocess.run([OBJDUMP] + list(args), check=True, capture_output=True, text=True,
                          timeout=120).stdout


def shipped_exe(tmp):
    """The zip's hallway.exe, written to tmp (the stripped copy users get): its path."""
    archives = glob.glob(os.path.join(DIRS["win32"], "hallway-*-win32.zip"))
    if len(archives) != 1:
        raise AssertionError("expected one zip in %s, found %r" % (DIRS["win32"], archives))
    with zipfile.ZipFile(archives[0]) as z:
        name = next(n for n in z.namelist() if n.endswith("/hallway.exe"))
        path = os.path.join(tmp, "hallway.exe")
        with open(path, "wb") as f:
            f.write(z.read(name))
    return path


def read_exe(path):
    with open(path, "rb") as f:
        return PeImage(f.read())


class Hardening(unittest.TestCase):

    def test_the_shipped_exe_has_aslr_dep_and_keeps_its_relocations(self):
        with tempfile.TemporaryDirectory() as tmp:
            headers = objdump("-p", shipped_exe(tmp))
        flags = headers.split("DllCharacteristics", 1)[1].split("\n\n", 1)[0]
        for flag in ("DYNAMIC_BASE", "NX_COMPAT"):
            self.assertIn(flag, flags)
        # ASLR moves only an image that can be rebased: its relocations stay in the file.
        characteristics = int(re.search(r"^Characteristics (0x[0-9a-f]+)", headers, re.M).group(1), 16)
        self.assertFalse(characteristics & 0x0001, "IMAGE_FILE_RELOCS_STRIPPED")
        relocations = re.search(r"^Entry 5 [0-9a-f]+ ([0-9a-f]+) Base Relocation Directory", headers, re.M)
        self.assertTrue(relocations and int(relocations.group(1), 16) > 0, "a base relocation table")

    def test_the_code_that_reads_pictures_checks_its_stack(self):
        # The built exe, before the zip's copy is stripped of its symbols: the canary and
        # the handler are linked in (statically, no libssp-0.dll), and the functions that
        # read and decode a file a user can replace call the handler on a broken canary.
        exe = os.path.join(DIRS["win32"], "hallway.exe")
        symbols = {line.split()[-1] for line in objdump("-t", exe).splitlines() if line.startswith("[")}
        for name in ("___stack_chk_fail", "___stack_chk_guard"):
            self.assertTrue(name in symbols, "%s linked" % name)
        checking, function = set(), None
        for line in objdump("-d", "--no-show-raw-insn", exe).splitlines():
            start = re.match(r"^[0-9a-f]+ <(.*)>:$", line)
            if start:
                function = start.group(1)
            elif "<___stack_chk_fail>" in line and "call" in line:
                checking.add(function)
        for needed in ("ReadPictureFile", "DecodeBitmap", "WinMain"):
            self.assertTrue(any(needed in f for f in checking), "%s checks its stack" % needed)
        with tempfile.TemporaryDirectory() as tmp:
            imports = read_exe(shipped_exe(tmp)).imports
        self.assertNotIn("libssp-0.dll", imports)
        self.assertIn("CryptGenRandom", imports.get("advapi32.dll", []), "the canary's seed")

    def test_the_icon_has_a_png_256_image_beside_the_ones_windows_xp_reads(self):
        with tempfile.TemporaryDirectory() as tmp:
            exe = read_exe(shipped_exe(tmp))
            drawn = os.path.join(tmp, "hallway-256.png")
            subprocess.run([os.path.join(DIRS["linux"], "make_pictures"), "--icon", drawn, "256"],
                           check=True, timeout=60)
            with open(drawn, "rb") as f:
                png = f.read()
        groups = exe.resources.get(RT_GROUP_ICON, {})
        self.assertEqual(len(groups), 1, "one icon group")
        images = {(w, h): exe.resources.get(RT_ICON, {}).get(icon_id)
                  for w, h, _, icon_id in icon_group(next(iter(groups.values())))}
        self.assertEqual(sorted(images), [(16, 16), (32, 32), (48, 48), (256, 256)])
        # 256: the PNG the Linux desktops get at that size, byte for byte.
        self.assertEqual(images[(256, 256)], png)
        # The smaller ones uncompressed (a 40-byte info header), as Windows XP needs.
        for size in (16, 32, 48):
            self.assertEqual(images[(size, size)][:4], b"\x28\0\0\0", "%d px is a DIB" % size)


if __name__ == "__main__":
    hd.run_suite(read_build_dirs())
