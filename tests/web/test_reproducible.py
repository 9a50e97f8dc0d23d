"""The page's build is reproducible: the same sources built again, in another folder,
give the same bytes in every file of the page's folder. A visitor's browser then fetches
nothing anew after a rebuild that changed nothing, and its service worker stays."""

import argparse
import filecmp
import os
import shutil
import subprocess
import sys
import unittest

ARGS = None


class Reproducible(unittest.TestCase):
    def test_a_second_build_gives_the_same_page(self):
        again = ARGS.again
        shutil.rmtree(again, ignore_errors=True)
        env = dict(os.environ, NODE_PATH="/usr/share/nodejs")
        for step in (["cmake", "--preset", "web", "-B", again],
                     ["cmake", "--build", again, "--parallel", "4"]):
            subprocess.run(step, cwd=ARGS.source, env=env, check=True,
                           stdout=subprocess.DEVNULL)
        first, second = ARGS.page, os.path.join(again, "page")
        self.assertEqual(sorted(os.listdir(first)), sorted(os.listdir(second)))
        _, differ, errors = filecmp.cmpfiles(first, second, os.listdir(first), shallow=False)
        self.assertEqual((differ, errors), ([], []))
        shutil.rmtree(again)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True, help="the page's folder of one build")
    parser.add_argument("--source", required=True, help="the project's folder")
    parser.add_argument("--again", required=True, help="a folder for the second build")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
