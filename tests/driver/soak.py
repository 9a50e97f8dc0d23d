"""What a long run of the viewer holds, measured from outside the process.

    counter = OpenCounter(work + "/pic")       # frames drawn: opens of pic/try.bmp / 2
    sample = Holdings.of(pid, x_connection, work + "/pic")  # memory, threads, descriptors, X

Frames are counted by the files the viewer reads: every frame loads pic/try.bmp once and
wall.bmp and rightwall.bmp twice each, and each load opens its file twice (the open test,
then the loader's read). inotify sees every open, whichever platform build (Linux, or
Windows under Wine) makes it.

X resources are the server's own count for the viewer's client (the X-Resource
extension, client found by its pid): its windows, and its GLX contexts, which are the
server's record of every GL context the program holds.
"""

import ctypes
import os
import select
import shutil
import struct
import sys
import tempfile
import threading

from Xlib.ext import res

from . import viewer as hd
from .viewer import FIRST_TITLE, START_CAPTION, TOGGLED_TITLE
from .xdriver import wait_until

IN_OPEN = 0x20
_EVENT = struct.Struct("iIII")  # wd, mask, cookie, name length


OPENS_PER_FRAME = {"try.bmp": 2, "wall.bmp": 4, "rightwall.bmp": 4}


class OpenCounter:
    """Counts opens of each file in `directory`; a thread of its own reads the events,
    so the kernel's queue never overflows however fast the program opens. Frames are
    counted by the opens of `frame_file`, one of OPENS_PER_FRAME's, which must exist."""

    def __init__(self, directory, frame_file="try.bmp"):
        self._frame_file = frame_file
        self._per_frame = OPENS_PER_FRAME[frame_file]
        libc = ctypes.CDLL(None, use_errno=True)
        self._fd = libc.inotify_init1(os.O_CLOEXEC | os.O_NONBLOCK)
        if self._fd < 0 or libc.inotify_add_watch(self._fd, os.fsencode(directory), IN_OPEN) < 0:
            raise OSError(ctypes.get_errno(), "inotify on " + directory)
        self._counts = {}
        self._last = None
        self._lock = threading.Lock()
        self._stop = False
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()

    def _read(self):
        while not self._stop:
            ready, _, _ = select.select([self._fd], [], [], 0.1)
            if ready:
                self.catch_up()

    def catch_up(self):
        """Counts every open made until now: the kernel queued each event at its open.
        The counts read it first, so that they are never behind what the program did."""
        with self._lock:
            while True:
                try:
                    data = os.read(self._fd, 1 << 16)
                except BlockingIOError:
                    return
                at = 0
                while at + _EVENT.size <= len(data):
                    _, _, _, length = _EVENT.unpack_from(data, at)
                    name = data[at + _EVENT.size:at + _EVENT.size + length].rstrip(b"\0").decode()
                    self._counts[name] = self._counts.get(name, 0) + 1
                    self._last = name
                    at += _EVENT.size + length

    def opens(self, name):
        self.catch_up()
        with self._lock:
            return self._counts.get(name, 0)

    def last(self):
        """The file opened last: while a loader's box holds the program, the one it reports."""
        self.catch_up()
        with self._lock:
            return self._last

    def frames(self):
        return self.opens(self._frame_file) // self._per_frame

    def close(self):
        self._stop = True
        self._thread.join()
        os.close(self._fd)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


def wait_frames(counter, target, timeout=None, abort=None):
    """Waits until `target` frames have been drawn; gives the count."""
    return wait_until(lambda: counter.frames() >= target and counter.frames(), timeout,
                      lambda: "frame %d (drawn: %d)" % (target, counter.frames()),
                      interval=0.02, abort=abort)


def x_resources(conn, pid):
    """The X server's count of each kind of resource that the process with this pid holds
    over all its connections (Wine opens several), by kind name ("WINDOW", "GLXContext",
    ...), or None when the process has no connection."""
    totals = None
    for client in conn.res_query_clients().clients:
        base = client.resource_base
        if base == 0:
            continue  # the server itself; asked about, it answers for every client
        ids = conn.res_query_client_ids([{"client": base, "mask": res.LocalClientPIDMask}]).ids
        if not any(i.value and i.value[0] == pid for i in ids):
            continue
        totals = totals or {}
        for t in conn.res_query_client_resources(base).types:
            kind = conn.get_atom_name(t.resource_type)
            totals[kind] = totals.get(kind, 0) + t.count
    return totals


def descriptors(pid):
    """What the process's open file descriptors refer to."""
    targets = []
    for fd in os.listdir("/proc/%d/fd" % pid):
        try:
            targets.append(os.readlink("/proc/%d/fd/%s" % (pid, fd)))
        except FileNotFoundError:
            pass  # closed while we looked
    return targets


class Holdings:
    """One sample of what the process holds. Descriptors on the bitmaps are counted
    apart: a load holds one or two (the open test's and the loader's) for its moment."""

    def __init__(self, rss_kb, threads, fds, bitmap_fds, x):
        self.rss_kb, self.threads, self.fds, self.bitmap_fds, self.x = rss_kb, threads, fds, bitmap_fds, x

    @classmethod
    def of(cls, pid, conn, pictures):
        fields = {}
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                key, _, value = line.partition(":")
                fields[key] = value.split()
        targets = descriptors(pid)
        bitmaps = sum(1 for t in targets if t.startswith(os.path.join(pictures, "")))
        return cls(int(fields["VmRSS"][0]), int(fields["Threads"][0]), len(targets) - bitmaps,
                   bitmaps, x_resources(conn, pid))

    def __repr__(self):
        return "RSS %d kB, %d threads, %d descriptors (and %d on bitmaps), X %r" % (
            self.rss_kb, self.threads, self.fds, self.bitmap_fds, self.x)


# -- the soak run shared by the Linux and the Wine soak -----------------------------

SCREEN = (640, 480)  # offers the viewer's mode: every fullscreen request succeeds
RSS_TOLERANCE_KB = 8 * 1024
EARLY_TOGGLES = 6


def viewer_pid(run):
    """The viewer's own process: the one started, or under Wine the one that runs the
    exe (its first word), which the launcher started in the same session."""
    launcher = run.program.proc.pid
    if not hd.Target.prefix:
        return launcher
    exe = os.path.basename(hd.Target.binary).encode()

    def running_exe():
        for entry in os.listdir("/proc"):
            try:
                with open("/proc/%s/stat" % entry) as f:
                    session = int(f.read().rsplit(")", 1)[1].split()[3])
                with open("/proc/%s/cmdline" % entry, "rb") as f:
                    argv = f.read().split(b"\0")
            except (OSError, ValueError, IndexError):
                continue
            if session == launcher and argv[0].endswith(exe):
                return int(entry)
        return None
    return wait_until(running_exe, None, "the process running " + exe.decode())


def peak_resident_kb(pid):
    """The most memory the process has held resident so far, in kB."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise AssertionError("no VmHWM for pid %d" % pid)


def toggle(run, counter, win, timeout):
    """F1, then the new window's first frames; gives the new window."""
    run.toggle(win)
    new = run.x.wait_window(TOGGLED_TITLE, timeout, abort=run.ended, after=win)
    wait_frames(counter, counter.frames() + 3, timeout, abort=run.ended)
    return new


def switch_lamp(run, counter, win, key, lamp):
    """N or D, until the frames load the lamp of that time of day."""
    before = counter.opens(lamp)
    run.press_until(key, win, lambda: counter.opens(lamp) > before, "frames with " + lamp)


def soak(case, name, toggles, frames, timeout=None):
    """The run itself; gives the early and the late sample."""
    work = tempfile.mkdtemp(prefix="hallway-soak-")
    try:
        pic = os.path.join(work, "pic")
        shutil.copytree(os.path.join(hd.Target.cwd, "pic"), pic)
        with OpenCounter(pic) as counter, \
                hd.run(name, SCREEN, cwd=work, timeout=timeout) as run:
            run.answer(START_CAPTION, "yes")
            win = run.wait_viewer(FIRST_TITLE)
            pid = viewer_pid(run)
            per_toggle = frames // toggles
            early = None
            # Each toggle is followed by its share of the frames, so that no key comes
            # while a new window is still taking the focus.
            for done in range(1, toggles + 1):
                win = toggle(run, counter, win, timeout)
                wait_frames(counter, per_toggle * done, timeout, abort=run.ended)
                if done == 2:  # night's lamps and lights, before the early sample
                    switch_lamp(run, counter, win, "n", "ceilinglampnight.bmp")
                if done == 4:
                    switch_lamp(run, counter, win, "d", "ceilinglampday.bmp")
                if done == min(EARLY_TOGGLES, toggles):
                    early = Holdings.of(pid, run.x.conn, pic)
            late = Holdings.of(pid, run.x.conn, pic)
            drawn = counter.frames()
            case.assertEqual(run.escape(win), 0, "exit code after Escape")
            print("%s: %d frames, %d toggles\n  early: %r\n  late:  %r"
                  % (name, drawn, toggles, early, late), file=sys.stderr)
            return early, late, toggles - min(EARLY_TOGGLES, toggles)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def assert_nothing_grew(case, early, late, recreations):
    case.assertIsNotNone(early.x, "the viewer's X client was not found")
    case.assertEqual(late.x.get("WINDOW"), early.x.get("WINDOW"), "X windows")
    case.assertEqual(late.x.get("GLXContext"), 1, "GLX contexts")
    for kind in set(early.x) | set(late.x):
        grown = late.x.get(kind, 0) - early.x.get(kind, 0)
        allowed = recreations if kind == "COLORMAP" else 0
        case.assertLessEqual(grown, allowed, "X resources of kind %s" % kind)
    case.assertEqual(late.threads, early.threads, "threads")
    case.assertEqual(late.fds, early.fds, "open file descriptors")
    case.assertLessEqual(late.bitmap_fds, 2, "descriptors on the bitmaps")
    case.assertLess(late.rss_kb - early.rss_kb, RSS_TOLERANCE_KB, "resident memory (kB)")
