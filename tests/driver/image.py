"""An RGB picture as the drivers take it from a screen or a page, with the measures the
picture checks use and its PNG and PPM files."""

import os
import struct
import zlib
from collections import Counter


def most_common(pixels):
    return Counter(pixels).most_common(1)[0][0]


class Image:
    """An RGB picture: `width`, `height` and `rgb`, 3 bytes a pixel, rows top down."""

    def __init__(self, width, height, rgb):
        self.width = width
        self.height = height
        self.rgb = bytes(rgb)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def crop(self, x, y, width, height):
        """The part at (x, y), clipped to the picture."""
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + width), min(self.height, y + height)
        rows = [self.rgb[(r * self.width + x0) * 3:(r * self.width + x1) * 3] for r in range(y0, y1)]
        return Image(max(0, x1 - x0), max(0, y1 - y0), b"".join(rows))

    def region(self, fx, fy, fw, fh):
        """The part given as fractions of the width and height."""
        return self.crop(int(fx * self.width), int(fy * self.height),
                         max(1, int(fw * self.width)), max(1, int(fh * self.height)))

    def samples(self, step=4):
        """Every step-th pixel of every step-th row, as (r, g, b) tuples."""
        out = []
        for y in range(0, self.height, step):
            row = self.rgb[y * self.width * 3:(y + 1) * self.width * 3]
            for x in range(0, self.width, step):
                out.append(tuple(row[x * 3:x * 3 + 3]))
        return out

    def mean(self):
        """Mean brightness (0 to 255) over all channels."""
        return sum(self.rgb) / max(1, len(self.rgb))

    def stddev(self, step=2):
        values = [sum(p) / 3.0 for p in self.samples(step)]
        if not values:
            return 0.0
        m = sum(values) / len(values)
        return (sum((v - m) ** 2 for v in values) / len(values)) ** 0.5

    def distinct_colours(self, step=2, quantum=8):
        """How many colours the picture shows, after merging shades closer than `quantum`."""
        return len({(r // quantum, g // quantum, b // quantum) for r, g, b in self.samples(step)})

    def differing_fraction(self, other, threshold=32, step=2):
        """Share of sampled pixels whose largest channel difference exceeds threshold.

        Pictures of different sizes count as entirely different.
        """
        if (self.width, self.height) != (other.width, other.height):
            return 1.0
        a, b = self.samples(step), other.samples(step)
        changed = sum(1 for p, q in zip(a, b)
                      if max(abs(p[0] - q[0]), abs(p[1] - q[1]), abs(p[2] - q[2])) > threshold)
        return changed / max(1, len(a))

    def ink_bands(self):
        """The bands of rows that hold anything but the picture's most common colour,
        as (first row, row after the last) pairs from the top: the lines of text
        and the row of buttons of a message box."""
        bg = most_common(self.samples(1))
        bands, start = [], None
        for y in range(self.height + 1):
            inked = y < self.height and any(
                self.rgb[i:i + 3] != bytes(bg) for i in range(y * self.width * 3, (y + 1) * self.width * 3, 3))
            if inked and start is None:
                start = y
            elif not inked and start is not None:
                bands.append((start, y))
                start = None
        return bands

    def save_png(self, path):
        """Writes the picture as a PNG (no external tools needed)."""
        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
        stride = self.width * 3
        raw = b"".join(b"\0" + self.rgb[y * stride:(y + 1) * stride] for y in range(self.height))
        png = (b"\x89PNG\r\n\x1a\n"
               + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
               + chunk(b"IDAT", zlib.compress(raw, 6))
               + chunk(b"IEND", b""))
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        with open(path, "wb") as f:
            f.write(png)

    def save_ppm(self, path):
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.width, self.height) + self.rgb)
