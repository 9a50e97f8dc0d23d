"""A small reader of 32-bit Windows executables (PE32): the header fields the package
tests look at, the imported functions of each DLL, and the resources, with the version
resource's fields and the icon groups taken apart.

    exe = PeImage(data)
    exe.machine, exe.magic, exe.subsystem, exe.subsystem_version, exe.os_version
    exe.imports            {"kernel32.dll": ["CloseHandle", ...], ...}
    exe.resources          {type: {id or name: bytes}} (the first language of each)
    version_info(bytes)    (fixed file version, {"ProductName": ..., ...})
    icon_group(bytes)      [(width, height, bits per pixel, icon id), ...]
"""

import struct

RT_ICON, RT_GROUP_ICON, RT_VERSION = 3, 14, 16


class PeImage:

    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[:2] != b"MZ" or data[pe:pe + 4] != b"PE\0\0":
            raise AssertionError("not a PE image")
        self.machine, sections, _, _, _, opt_size = struct.unpack_from("<HHIIIH", data, pe + 4)
        opt = pe + 24
        self.magic = struct.unpack_from("<H", data, opt)[0]
        if self.magic != 0x10B:
            raise AssertionError("not PE32 (magic %#x)" % self.magic)
        self.os_version = struct.unpack_from("<HH", data, opt + 40)
        self.subsystem_version = struct.unpack_from("<HH", data, opt + 48)
        self.subsystem = struct.unpack_from("<H", data, opt + 68)[0]
        directories = [struct.unpack_from("<II", data, opt + 96 + 8 * i) for i in range(3)]
        self._sections = []
        for i in range(sections):
            s = opt + opt_size + 40 * i
            vsize, vaddr, rsize, raw = struct.unpack_from("<IIII", data, s + 8)
            self._sections.append((vaddr, max(vsize, rsize), raw))
        self.imports = self._read_imports(directories[1][0])
        self.resources = self._read_resources(directories[2][0]) if directories[2][0] else {}

    def offset(self, rva):
        for vaddr, size, raw in self._sections:
            if vaddr <= rva < vaddr + size:
                return rva - vaddr + raw
        raise AssertionError("rva %#x outside the sections" % rva)

    def _string(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    def _read_imports(self, rva):
        imports = {}
        at = self.offset(rva)
        while True:
            lookup, _, _, name_rva, thunks = struct.unpack_from("<IIIII", self.data, at)
            if name_rva == 0:
                return imports
            functions = imports.setdefault(self._string(name_rva).lower(), [])
            entry = self.offset(lookup or thunks)
            while True:
                value = struct.unpack_from("<I", self.data, entry)[0]
                if value == 0:
                    break
                if value & 0x80000000:
                    functions.append("#%d" % (value & 0xFFFF))  # by ordinal
                else:
                    functions.append(self._string(value + 2))  # past the hint
                entry += 4
            at += 20

    def _read_resources(self, rva):
        base = self.offset(rva)

        def directory(at):
            named, numbered = struct.unpack_from("<HH", self.data, at + 12)
            for i in range(named + numbered):
                key, target = struct.unpack_from("<II", self.data, at + 16 + 8 * i)
                if key & 0x80000000:
                    length = struct.unpack_from("<H", self.data, base + (key & 0x7FFFFFFF))[0]
                    start = base + (key & 0x7FFFFFFF) + 2
                    key = self.data[start:start + 2 * length].decode("utf-16-le")
                yield key, target

        resources = {}
        for kind, kind_dir in directory(base):
            entries = resources.setdefault(kind, {})
            for name, name_dir in directory(base + (kind_dir & 0x7FFFFFFF)):
                for _, leaf in directory(base + (name_dir & 0x7FFFFFFF)):
                    data_rva, size = struct.unpack_from("<II", self.data, base + leaf)
                    start = self.offset(data_rva)
                    entries.setdefault(name, self.data[start:start + size])
        return resources


def _align4(n):
    return (n + 3) & ~3


def _version_node(data, at):
    """One node of a version resource: (key, value bytes, text flag, children, end)."""
    length, value_length, text = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    value_at = _align4(key_end + 2)
    size = value_length * 2 if text else value_length
    value = data[value_at:value_at + size]
    children = []
    child = _align4(value_at + size)
    while child < end:
        node = _version_node(data, child)
        children.append(node)
        child = _align4(node[4])
    return key, value, text, children, end


def version_info(data):
    """The fixed file version (four numbers) and the strings of a version resource."""
    key, value, _, children, _ = _version_node(data, 0)
    if key != "VS_VERSION_INFO":
        raise AssertionError("not a version resource: %r" % key)
    signature, _, ms, ls = struct.unpack_from("<IIII", value, 0)
    if signature != 0xFEEF04BD:
        raise AssertionError("no fixed file information")
    strings = {}
    for child_key, _, _, tables, _ in children:
        if child_key != "StringFileInfo":
            continue
        for _, _, _, entries, _ in tables:
            for name, text, _, _, _ in entries:
                strings[name] = text.decode("utf-16-le").rstrip("\0")
    return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF), strings


def icon_group(data):
    """The entries of an icon group: (width, height, bits per pixel, icon id)."""
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if (reserved, kind) != (0, 1):
        raise AssertionError("not an icon group")
    entries = []
    for i in range(count):
        w, h, _, _, _, bits, _, icon_id = struct.unpack_from("<BBBBHHIH", data, 6 + 14 * i)
        entries.append((w or 256, h or 256, bits, icon_id))
    return entries


def ico_images(data):
    """The images of an .ico file: {(width, height, bits per pixel): image bytes}."""
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if (reserved, kind) != (0, 1):
        raise AssertionError("not an .ico file")
    images = {}
    for i in range(count):
        w, h, _, _, _, bits, size, at = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        images[(w or 256, h or 256, bits)] = data[at:at + size]
    return images
