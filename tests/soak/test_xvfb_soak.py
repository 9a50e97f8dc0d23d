"""The real viewer through 50 F1 toggles and 5,000 frames on a private X server, then
Escape: exit code 0, and nothing it holds grows between an early and a late sample.

    /usr/bin/python3 tests/soak/test_xvfb_soak.py --binary build/linux/hallway
        [--workdir DIR-WITH-pic] [--artifacts DIR]
    /usr/bin/python3 tests/soak/test_xvfb_soak.py --wine [--zip build/win32/hallway-*-win32.zip]
        [--compiler i686-w64-mingw32-g++-posix] [--artifacts DIR]

The Windows build under Wine takes the same run with fewer toggles (10 and 2,000
frames): without a window manager Wine takes about 2 s to destroy a window.

What is compared (tests/driver/soak.py says how each is measured):
- the X server's count of the viewer's windows and GLX contexts, and of every other kind
  of X resource it holds; only colormaps may grow, by at most one per re-creation:
  NOTE: SDL 2.26 makes a colormap for every X window it creates and never frees it.
- the process's threads (llvmpipe runs rasteriser threads per context) and open file
  descriptors, which a context left open would raise; of those on the bitmaps at most
  the two of one load may be open, where one left open per load would be thousands;
- resident memory, within RSS_TOLERANCE_KB. The early sample is taken after six
  toggles, by day, in the same display mode as the late one, so the window, the
  context and the JIT-compiled day and night shaders all exist in both. One leaked
  context (its colour and depth buffers alone are over 2 MB at 640x480) or one leaked
  image a frame (48 KiB for a 128x128 picture) would exceed it many times over; what is
  left below it is the allocator's and the X library's caches settling.
"""

import sys
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean

from driver import viewer as hd
from driver.soak import assert_nothing_grew, soak


class Soak(unittest.TestCase):

    def test_toggles_and_thousands_of_frames_leave_nothing_behind(self):
        toggles, frames = (10, 2000) if hd.Target.wine else (50, 5000)
        early, late, recreations = soak(self, "soak", toggles, frames)
        assert_nothing_grew(self, early, late, recreations)


if __name__ == "__main__":
    hd.main()
