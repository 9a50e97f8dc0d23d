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
import struct
import threading

from Xlib.ext import res
from xdriver import wait_until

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
            if not ready:
                continue
            try:
                data = os.read(self._fd, 1 << 16)
            except BlockingIOError:
                continue
            at = 0
            with self._lock:
                while at + _EVENT.size <= len(data):
                    _, _, _, length = _EVENT.unpack_from(data, at)
                    name = data[at + _EVENT.size:at + _EVENT.size + length].rstrip(b"\0").decode()
                    self._counts[name] = self._counts.get(name, 0) + 1
                    self._last = name
                    at += _EVENT.size + length

    def opens(self, name):
        with self._lock:
            return self._counts.get(name, 0)

    def last(self):
        """The file opened last: while a loader's box holds the program, the one it reports."""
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


def wait_frames(counter, target, timeout, abort=None):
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
