"""The Linux viewer cross-built for another architecture (arm64, i386), its unit and pixel
suites run there under qemu-user, and a walk drawn there with the figures of this build.

    /usr/bin/python3 tests/cross/test_cross_arch.py --arch arm64 --linux-build DIR
        [--warnings-as-errors ON|OFF] [unittest options]

Builds into DIR/cross/ARCH with cmake/linux-ARCH.cmake (configured once, then brought up
to date) and compares its walk_stream with DIR's own, the amd64 build's.
"""

import os
import subprocess
import sys
import unittest

from driver import viewer as hd

ARGS = {"arch": None, "linux": os.path.join(hd.PROJECT_ROOT, "build", "linux"), "werror": ""}
TARGETS = ["hallway", "unit_tests", "core_tests", "pixel_tests", "walk_stream"]
# What rounding a float only where the program stores it would look like in the viewer's
# code: a fused multiply-add on arm64 (GCC fuses off x86 unless -ffp-contract=off), x87
# arithmetic on i386 (80-bit registers unless SSE2 does the arithmetic).
WIDER_THAN_STORED = {
    "arm64": ("aarch64-linux-gnu-objdump", ("fmadd", "fmsub", "fnmadd", "fnmsub", "fmla", "fmls")),
    "i386": ("i686-linux-gnu-objdump", ("fadd", "fadds", "faddl", "faddp", "fsub", "fsubs", "fsubl",
                                        "fsubp", "fsubr", "fsubrp", "fmul", "fmuls", "fmull", "fmulp",
                                        "fdiv", "fdivs", "fdivl", "fdivp", "fdivr", "fdivrp")),
}


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def cross_tree():
    return os.path.join(ARGS["linux"], "cross", ARGS["arch"])


def emulator():
    """The qemu-user command the cross build's toolchain named, as a list."""
    with open(os.path.join(cross_tree(), "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith("CMAKE_CROSSCOMPILING_EMULATOR:"):
                return line.split("=", 1)[1].strip().split(";")
    raise AssertionError("the cross build names no emulator")


class CrossArch(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        tree = cross_tree()
        if not os.path.exists(os.path.join(tree, "CMakeCache.txt")):
            toolchain = os.path.join(hd.PROJECT_ROOT, "cmake", "linux-%s.cmake" % ARGS["arch"])
            configured = run(["cmake", "-S", hd.PROJECT_ROOT, "-B", tree, "-G", "Ninja",
                              "-DCMAKE_TOOLCHAIN_FILE=" + toolchain, "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                              "-DHALLWAY_ALL_TESTS=ON",
                              "-DCMAKE_COMPILE_WARNING_AS_ERROR=" + ARGS["werror"]], timeout=300)
            if configured.returncode != 0:
                raise AssertionError("configure failed:\n" + configured.stdout + configured.stderr)
        built = run(["cmake", "--build", tree, "-j4", "--target"] + TARGETS, timeout=900)
        if built.returncode != 0:
            raise AssertionError("build failed:\n" + built.stdout[-6000:] + built.stderr[-3000:])

    def test_the_unit_and_pixel_suites_pass_there(self):
        suites = run(["ctest", "--test-dir", cross_tree(), "-L", "^(unit|pixels)$", "-j4",
                      "--output-on-failure", "--timeout", "300"], timeout=900)
        self.assertEqual(suites.returncode, 0, suites.stdout[-8000:] + suites.stderr)
        self.assertIn("100% tests passed", suites.stdout)

    def test_a_walk_draws_the_same_stream_as_amd64(self):
        streams = {}
        for name, command in (("amd64", [os.path.join(ARGS["linux"], "tests", "cross", "walk_stream")]),
                              (ARGS["arch"], emulator() + [os.path.join(cross_tree(), "tests", "cross",
                                                                        "walk_stream")])):
            ran = run(command, cwd=hd.PROJECT_ROOT, timeout=300)
            self.assertEqual(ran.returncode, 0, "%s: %s" % (name, ran.stderr))
            streams[name] = ran.stdout.splitlines()
        ours, theirs = streams["amd64"], streams[ARGS["arch"]]
        self.assertGreater(len(ours), 100000, "a walk of 117 frames")
        for i, (a, b) in enumerate(zip(ours, theirs)):
            if a != b:
                self.fail("call %d differs: amd64 %s, %s %s" % (i + 1, a, ARGS["arch"], b))
        self.assertEqual(len(ours), len(theirs), "calls in the stream")

    def test_the_viewer_rounds_each_float_where_it_is_stored(self):
        objdump, mnemonics = WIDER_THAN_STORED[ARGS["arch"]]
        listing = run([objdump, "-d", "--no-show-raw-insn", os.path.join(cross_tree(), "hallway")],
                      check=True, timeout=300).stdout
        function, found = None, set()
        for line in listing.splitlines():
            if line.endswith(">:"):
                function = line.split("<", 1)[1][:-2]
            else:
                fields = line.split("\t")
                if len(fields) > 1 and fields[1].split(" ")[0] in mnemonics:
                    found.add("%s in %s" % (fields[1].split(" ")[0], function))
        self.assertEqual(sorted(found), [])


if __name__ == "__main__":
    import argparse
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--arch", required=True, choices=sorted(WIDER_THAN_STORED))
    parser.add_argument("--linux-build", default=ARGS["linux"])
    parser.add_argument("--warnings-as-errors", default="")
    args, rest = parser.parse_known_args()
    ARGS.update(arch=args.arch, linux=os.path.abspath(args.linux_build), werror=args.warnings_as_errors)
    program = unittest.main(argv=[sys.argv[0], "-v"] + rest, exit=False)
    result = program.result
    failed = len(result.failures) + len(result.errors) + len(result.unexpectedSuccesses)
    sys.exit(1 if failed or result.testsRun == 0 else 0)
