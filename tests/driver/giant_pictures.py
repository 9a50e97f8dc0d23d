"""Bitmaps whose headers claim far more than a frame can use, made at test time: pictures
wider or taller than any texture, pictures at the largest texture size, and small RLE
pictures at the start of huge files. The large ones are sparse: their bytes cost no disk.

    from driver.giant_pictures import GIANTS, write_giant
    for name in GIANTS:
        write_giant(name, "pic/try.bmp")

Each entry says what it is and whether the viewer shows it: `box` is the loader's box a
file brings (None: none), `shown` whether its picture reaches the floor.
"""

import struct

FILE_HEADER = 14
INFO_HEADER = 40
BI_RGB, BI_RLE8 = 0, 1
# The largest file a bitmap's 32-bit size fields can describe.
LARGEST_FILE = (1 << 32) - 1


def headers(width, height, bits, compression, colours, pixel_bytes, file_size):
    offset = FILE_HEADER + INFO_HEADER + 4 * colours
    head = struct.pack("<2sIHHI", b"BM", min(file_size, LARGEST_FILE), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", INFO_HEADER, width, height, 1, bits, compression,
                       pixel_bytes & 0xFFFFFFFF, 2835, 2835, colours, 0)
    # Index 0 black, the others light grey: whatever decodes shows as a grey floor.
    table = b"\0\0\0\0" + b"\xc0\xc0\xc0\0" * (colours - 1)
    return head + info + table


def rle64(end_code=True):
    """A 64x64 RLE8 stream: each row one run of 64 grey pixels, then end of line; the
    end-of-bitmap code last, unless left out (a damaged stream)."""
    stream = (b"\x40\x01" + b"\x00\x00") * 64
    return stream + (b"\x00\x01" if end_code else b"")


def rle_at_once():
    return b"\x00\x01"  # end of bitmap first: every pixel stays index 0


# name: (width, height, bits, compression, colours, stream at the start of the bits,
#        the file's size (0: as long as the header says), box, shown)
GIANTS = {
    # An RLE8 33,554,432 x 1 picture ending at once, padded to the length the loader
    # once asked of such a stream (width x height / 256).
    "rle8-33554432x1": (33554432, 1, 8, BI_RLE8, 256, rle_at_once(), 1078 + 131072, None, False),
    # 1 bit, 715,827,882 x 1: 89 MB of bits, sparse.
    "1bit-715827882x1": (715827882, 1, 1, BI_RGB, 2, b"", 0, None, False),
    # At the largest texture size of Mesa's llvmpipe: a picture the floor can show.
    "rle8-16384x16384": (16384, 16384, 8, BI_RLE8, 256, rle_at_once(), 1078 + (1 << 20), None,
                         True),
    "1bit-16384x16384": (16384, 16384, 1, BI_RGB, 2, b"", 0, None, True),
    "1bit-16384x16384-4gib": (16384, 16384, 1, BI_RGB, 2, b"", LARGEST_FILE, None, True),
    # Small RLE pictures at the start of huge sparse files of zeros.
    "rle8-64x64-1gib": (64, 64, 8, BI_RLE8, 256, rle64(), 1 << 30, None, True),
    "rle8-64x64-1gib-broken": (64, 64, 8, BI_RLE8, 256, rle64(False), 1 << 30,
                               "Image file conversion error.", False),
    "rle8-64x64-4gib": (64, 64, 8, BI_RLE8, 256, rle64(), LARGEST_FILE, None, True),
}


def pixel_bytes(width, height, bits):
    return (width * bits + 31) // 32 * 4 * height


def write_giant(name, path):
    """Writes the giant `name` at path, sparse past its first bytes."""
    width, height, bits, compression, colours, stream, size, _, _ = GIANTS[name]
    data_bytes = len(stream) if compression != BI_RGB else pixel_bytes(width, height, bits)
    head = headers(width, height, bits, compression, colours, data_bytes,
                   size or FILE_HEADER + INFO_HEADER + 4 * colours + data_bytes)
    with open(path, "wb") as f:
        f.write(head + stream)
        f.truncate(size or len(head) + data_bytes)


def box_of(name):
    return GIANTS[name][7]


def shown(name):
    return GIANTS[name][8]
