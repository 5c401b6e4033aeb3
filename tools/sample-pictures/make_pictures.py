#!/usr/bin/env python3
"""Draw the pictures of the sample book (examples/sample-book).

Only the Python standard library is used.  BMP and GIF files are written
byte by byte here; JPEG files are made by handing a PPM image to the
`cjpeg` program (Debian package libjpeg-turbo-progs).

    python3 tools/sample-pictures/make_pictures.py [BOOK_FOLDER [ABOUT_FOLDER]]

Without arguments the pictures go into examples/sample-book and
examples/sample-about beside this tool.  The output is the same on every run.
"""

import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile


# ---------------------------------------------------------------------------
# A small RGB canvas with a few drawing primitives
# ---------------------------------------------------------------------------

class Canvas:
    def __init__(self, width, height, background=(255, 255, 255)):
        self.width = width
        self.height = height
        self.px = [list(background) for _ in range(width * height)]

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.px[y * self.width + x] = list(colour)

    def get(self, x, y):
        return tuple(self.px[y * self.width + x])

    def rect(self, x0, y0, x1, y1, colour):
        """Fill the rectangle with corners (x0, y0) and (x1, y1), inclusive."""
        for y in range(max(0, y0), min(self.height, y1 + 1)):
            row = y * self.width
            for x in range(max(0, x0), min(self.width, x1 + 1)):
                self.px[row + x] = list(colour)

    def frame(self, x0, y0, x1, y1, colour, t=1):
        self.rect(x0, y0, x1, y0 + t - 1, colour)
        self.rect(x0, y1 - t + 1, x1, y1, colour)
        self.rect(x0, y0, x0 + t - 1, y1, colour)
        self.rect(x1 - t + 1, y0, x1, y1, colour)

    def disc(self, cx, cy, r, colour):
        for y in range(int(cy - r), int(cy + r) + 1):
            for x in range(int(cx - r), int(cx + r) + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.set(x, y, colour)

    def ring(self, cx, cy, r, colour, t=2):
        for y in range(int(cy - r - 1), int(cy + r) + 2):
            for x in range(int(cx - r - 1), int(cx + r) + 2):
                d = math.hypot(x - cx, y - cy)
                if r - t < d <= r:
                    self.set(x, y, colour)

    def line(self, x0, y0, x1, y1, colour, t=1):
        """A straight line of thickness t (drawn as a row of small squares)."""
        steps = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        half = t // 2
        for i in range(steps + 1):
            f = i / steps
            x = round(x0 + (x1 - x0) * f)
            y = round(y0 + (y1 - y0) * f)
            self.rect(x - half, y - half, x - half + t - 1, y - half + t - 1, colour)

    def ellipse(self, cx, cy, rx, ry, colour):
        for y in range(int(cy - ry), int(cy + ry) + 1):
            for x in range(int(cx - rx), int(cx + rx) + 1):
                if ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0:
                    self.set(x, y, colour)

    def text(self, x, y, s, colour, scale=2):
        """Digits and a few capitals from a 3 x 5 pixel font."""
        for ch in s:
            glyph = FONT.get(ch)
            if glyph:
                for gy, row in enumerate(glyph):
                    for gx, bit in enumerate(row):
                        if bit == "#":
                            self.rect(x + gx * scale, y + gy * scale,
                                      x + gx * scale + scale - 1,
                                      y + gy * scale + scale - 1, colour)
            x += 4 * scale

    def rows(self):
        for y in range(self.height):
            yield [tuple(p) for p in self.px[y * self.width:(y + 1) * self.width]]


FONT = {
    "0": ["###", "#.#", "#.#", "#.#", "###"],
    "1": [".#.", "##.", ".#.", ".#.", "###"],
    "2": ["###", "..#", "###", "#..", "###"],
    "3": ["###", "..#", ".##", "..#", "###"],
    "4": ["#.#", "#.#", "###", "..#", "..#"],
    "5": ["###", "#..", "###", "..#", "###"],
    "6": ["###", "#..", "###", "#.#", "###"],
    "7": ["###", "..#", ".#.", ".#.", ".#."],
    "8": ["###", "#.#", "###", "#.#", "###"],
    "9": ["###", "#.#", "###", "..#", "###"],
}


def mix(a, b, f):
    return tuple(round(a[i] + (b[i] - a[i]) * f) for i in range(3))


def shade(colour, f):
    """f < 0 darkens towards black, f > 0 lightens towards white."""
    if f < 0:
        return mix(colour, (0, 0, 0), -f)
    return mix(colour, (255, 255, 255), f)


# ---------------------------------------------------------------------------
# File writers
# ---------------------------------------------------------------------------

def palette_of(canvas, limit):
    colours = {}
    for p in canvas.px:
        t = tuple(p)
        if t not in colours:
            colours[t] = len(colours)
            if len(colours) > limit:
                raise ValueError("picture uses more than %d colours" % limit)
    return colours


def write_bmp(path, canvas, bits=24):
    """Windows bitmap, bottom-up rows, 24, 8 or 4 bits per pixel."""
    w, h = canvas.width, canvas.height
    if bits == 24:
        table = b""
        stride = (w * 3 + 3) & ~3
    else:
        colours = palette_of(canvas, 1 << bits)
        entries = sorted(colours.items(), key=lambda kv: kv[1])
        table = b"".join(bytes((c[2], c[1], c[0], 0)) for c, _ in entries)
        table += b"\0\0\0\0" * ((1 << bits) - len(entries))
        stride = ((w * bits + 31) // 32) * 4
    data = bytearray()
    for y in range(h - 1, -1, -1):
        row = canvas.px[y * w:(y + 1) * w]
        line = bytearray()
        if bits == 24:
            for r, g, b in row:
                line += bytes((b, g, r))
        elif bits == 8:
            line += bytes(colours[tuple(p)] for p in row)
        else:
            for x in range(0, w, 2):
                hi = colours[tuple(row[x])]
                lo = colours[tuple(row[x + 1])] if x + 1 < w else 0
                line.append((hi << 4) | lo)
        line += b"\0" * (stride - len(line))
        data += line
    offset = 14 + 40 + len(table)
    header = b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, len(data),
                       2835, 2835, 0 if bits == 24 else len(table) // 4, 0)
    with open(path, "wb") as f:
        f.write(header + info + table + bytes(data))


def lzw_gif(indices, min_size):
    """Compress a list of palette indices with the variable-length LZW of GIF."""
    clear = 1 << min_size
    end = clear + 1
    out = bytearray()
    acc = 0
    nbits = 0
    size = min_size + 1

    def emit(code):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    table = {(i,): i for i in range(clear)}
    next_code = end + 1
    emit(clear)
    prefix = ()
    for k in indices:
        candidate = prefix + (k,)
        if candidate in table:
            prefix = candidate
            continue
        emit(table[prefix])
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code - 1 == (1 << size) and size < 12:
                size += 1
        else:
            emit(clear)
            table = {(i,): i for i in range(clear)}
            next_code = end + 1
            size = min_size + 1
        prefix = (k,)
    if prefix:
        emit(table[prefix])
    emit(end)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def write_gif(path, canvas):
    """GIF89a with one global colour table and one image."""
    colours = palette_of(canvas, 256)
    bits = max(1, math.ceil(math.log2(max(2, len(colours)))))
    entries = sorted(colours.items(), key=lambda kv: kv[1])
    table = b"".join(bytes(c) for c, _ in entries)
    table += b"\0\0\0" * ((1 << bits) - len(entries))
    indices = [colours[tuple(p)] for p in canvas.px]
    min_size = max(2, bits)
    data = lzw_gif(indices, min_size)
    blocks = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        blocks.append(len(chunk))
        blocks += chunk
    blocks.append(0)
    w, h = canvas.width, canvas.height
    with open(path, "wb") as f:
        f.write(b"GIF89a")
        f.write(struct.pack("<HHBBB", w, h, 0x80 | 0x70 | (bits - 1), 0, 0))
        f.write(table)
        f.write(b"\x2c" + struct.pack("<HHHHB", 0, 0, w, h, 0))
        f.write(bytes((min_size,)))
        f.write(bytes(blocks))
        f.write(b"\x3b")


def write_jpeg(path, canvas, quality=85):
    cjpeg = shutil.which("cjpeg")
    if not cjpeg:
        sys.exit("cjpeg not found: apt-get install libjpeg-turbo-progs")
    with tempfile.NamedTemporaryFile(suffix=".ppm", delete=False) as tmp:
        tmp.write(b"P6\n%d %d\n255\n" % (canvas.width, canvas.height))
        for p in canvas.px:
            tmp.write(bytes(p))
        ppm = tmp.name
    try:
        subprocess.run([cjpeg, "-quality", str(quality), "-optimize",
                        "-outfile", path, ppm], check=True)
    finally:
        os.unlink(ppm)


# ---------------------------------------------------------------------------
# The pictures
# ---------------------------------------------------------------------------

INK = (40, 36, 32)
WOOD = (176, 124, 72)
WOOD_DARK = (120, 80, 44)
WARP = (200, 60, 50)
CLOTH = (160, 40, 36)
PAPER = (250, 246, 236)
CALLOUT = (32, 88, 140)


def callout(c, x, y, n):
    c.disc(x, y, 10, CALLOUT)
    label = str(n)
    c.text(x - (4 * len(label) - 1) + 1 - 1, y - 4, label, (255, 255, 255), scale=2)


def loom_diagram():
    """Side view of a floor loom with the warp path and an open shed."""
    c = Canvas(520, 300, PAPER)
    # frame: two uprights, a top rail and a floor rail
    c.rect(40, 60, 52, 262, WOOD)
    c.rect(468, 100, 480, 262, WOOD)
    c.rect(40, 256, 480, 266, WOOD)
    c.rect(190, 28, 300, 38, WOOD)
    c.rect(240, 38, 250, 60, WOOD)
    # back beam (2) and warp beam (1)
    back = (58, 92)
    warp_beam = (80, 214)
    c.disc(*warp_beam, 22, WOOD_DARK)
    c.disc(*warp_beam, 16, WARP)
    c.disc(*back, 9, WOOD_DARK)
    # breast beam (6) and cloth beam (7)
    breast = (470, 112)
    cloth_beam = (430, 222)
    c.disc(*breast, 9, WOOD_DARK)
    c.disc(*cloth_beam, 20, WOOD_DARK)
    c.disc(*cloth_beam, 13, CLOTH)
    # warp from the warp beam up over the back beam
    c.line(warp_beam[0] - 16, warp_beam[1], back[0] - 6, back[1] + 4, WARP, 2)
    # the shed: one shaft is raised, the other lowered; the warp runs from
    # the back beam through the heddle eyes and closes again at the fell
    fell = 404
    raised, lowered = -14, 14
    eye_up, eye_down = 112 + raised, 112 + lowered
    for sx, eye in ((228, eye_up), (262, eye_down)):
        c.line(back[0] + 2, back[1] - 8, sx, eye, WARP, 2)
        c.line(sx, eye, fell, 112, WARP, 2)
    # woven cloth from the fell over the breast beam down to the cloth beam
    c.line(fell, 112, breast[0], breast[1] - 9, CLOTH, 5)
    c.line(breast[0] + 7, breast[1] + 4, cloth_beam[0] + 18, cloth_beam[1] - 6, CLOTH, 5)
    # two shafts with heddles hanging from the top rail
    for sx, lift in ((222, raised), (256, lowered)):
        eye = 112 + lift
        top, bottom = 62 + lift, 162 + lift
        c.line(sx + 6, 38, sx + 6, top, INK, 1)
        c.frame(sx, top, sx + 12, bottom, WOOD_DARK, 3)
        c.line(sx + 6, top + 2, sx + 6, eye - 4, INK, 1)
        c.line(sx + 6, eye + 4, sx + 6, bottom - 2, INK, 1)
        c.ring(sx + 6, eye, 4, INK, 2)
        # cords down to the treadles
        c.line(sx + 6, bottom, sx + 6, 236 - (sx - 222) // 3, INK, 1)
    # treadles (8), hinged at the back
    c.line(140, 238, 460, 244, WOOD_DARK, 5)
    c.line(140, 250, 460, 248, WOOD, 4)
    # beater (4) swinging from the floor rail, with the reed
    c.rect(354, 70, 362, 254, WOOD)
    c.rect(344, 70, 372, 78, WOOD_DARK)
    c.rect(344, 140, 372, 148, WOOD_DARK)
    for y in range(82, 138, 4):
        c.line(350, y, 366, y, INK, 1)
    # shuttle (5) lying in the open shed between the shafts and the reed
    c.ellipse(310, 112, 14, 5, WOOD_DARK)
    c.rect(304, 111, 316, 113, (240, 220, 120))
    # numbered callouts
    callout(c, 104, 184, 1)
    callout(c, 58, 62, 2)
    callout(c, 239, 196, 3)
    callout(c, 390, 62, 4)
    callout(c, 310, 84, 5)
    callout(c, 494, 84, 6)
    callout(c, 470, 200, 7)
    callout(c, 150, 218, 8)
    return c


def thread_profile(f):
    """Brightness across a round thread: f runs from 0 to 1."""
    return 0.35 - 0.9 * (f - 0.4) ** 2 * 2.2


def plain_weave_closeup():
    """Close view of plain weave: each weft passes over one warp, under the next."""
    size, cell = 200, 20
    gap = (60, 48, 40)
    warp, weft = (236, 224, 196), (178, 52, 46)
    c = Canvas(size, size, gap)
    n = size // cell
    for j in range(n):
        for i in range(n):
            x0, y0 = i * cell, j * cell
            warp_on_top = (i + j) % 2 == 0
            for y in range(y0 + 1, y0 + cell - 1):
                for x in range(x0 + 1, x0 + cell - 1):
                    if warp_on_top:
                        f = (x - x0 - 1) / (cell - 3)
                        along = abs((y - y0) / cell - 0.5)
                        tone = thread_profile(f) - along * 0.5
                        base = warp
                    else:
                        f = (y - y0 - 1) / (cell - 3)
                        along = abs((x - x0) / cell - 0.5)
                        tone = thread_profile(f) - along * 0.5
                        base = weft
                    # quantise the tone so that the picture fits 256 colours
                    tone = round(tone * 16) / 16
                    c.set(x, y, shade(base, max(-0.6, min(0.5, tone))))
            # the thread underneath shows as a narrow band at the sides
            if warp_on_top:
                c.rect(x0, y0 + 7, x0, y0 + cell - 8, shade(weft, -0.45))
                c.rect(x0 + cell - 1, y0 + 7, x0 + cell - 1, y0 + cell - 8, shade(weft, -0.45))
            else:
                c.rect(x0 + 7, y0, x0 + cell - 8, y0, shade(warp, -0.45))
                c.rect(x0 + 7, y0 + cell - 1, x0 + cell - 8, y0 + cell - 1, shade(warp, -0.45))
    return c


def draft(threading, tieup, treadling, cell=12, colours=None):
    """A weaving draft: threading on top, tie-up at the top right,
    treadling on the right and the drawdown below the threading."""
    ends, picks = len(threading), len(treadling)
    shafts = len(tieup)
    treadles = len(tieup[0])
    margin = 8
    w = margin * 2 + (ends + 1 + treadles) * cell + 1
    h = margin * 2 + (shafts + 1 + picks) * cell + 1
    c = Canvas(w, h, (255, 255, 255))
    grid = (170, 170, 170)
    mark = (30, 30, 30)
    tie = (32, 88, 140)

    def grid_block(x0, y0, cols, rows):
        for k in range(cols + 1):
            c.rect(x0 + k * cell, y0, x0 + k * cell, y0 + rows * cell, grid)
        for k in range(rows + 1):
            c.rect(x0, y0 + k * cell, x0 + cols * cell, y0 + k * cell, grid)

    def fill(x0, y0, col, row, colour):
        c.rect(x0 + col * cell + 2, y0 + row * cell + 2,
               x0 + col * cell + cell - 2, y0 + row * cell + cell - 2, colour)

    tx, ty = margin, margin                       # threading
    ux, uy = margin + (ends + 1) * cell, margin   # tie-up
    dx, dy = margin, margin + (shafts + 1) * cell  # drawdown
    rx, ry = ux, dy                               # treadling
    grid_block(tx, ty, ends, shafts)
    grid_block(ux, uy, treadles, shafts)
    grid_block(dx, dy, ends, picks)
    grid_block(rx, ry, treadles, picks)
    # threading is drawn right to left, shaft 1 at the bottom, as weavers do
    for e, s in enumerate(threading):
        fill(tx, ty, ends - 1 - e, shafts - s, mark)
    for s in range(shafts):
        for t in range(treadles):
            if tieup[s][t]:
                fill(ux, uy, t, shafts - 1 - s, tie)
    for p, t in enumerate(treadling):
        fill(rx, ry, t - 1, p, mark)
    for p, t in enumerate(treadling):
        for e, s in enumerate(threading):
            up = tieup[s - 1][t - 1]
            col = ends - 1 - e
            if colours:
                colour = colours[0][e] if up else colours[1][p]
                c.rect(dx + col * cell + 1, dy + p * cell + 1,
                       dx + col * cell + cell - 1, dy + p * cell + cell - 1, colour)
            elif up:
                fill(dx, dy, col, p, mark)
    return c


TWILL_TIEUP = [
    [1, 0, 0, 1],
    [1, 1, 0, 0],
    [0, 1, 1, 0],
    [0, 0, 1, 1],
]


def twill_draft():
    threading = [1, 2, 3, 4] * 4
    treadling = [1, 2, 3, 4] * 4
    return draft(threading, TWILL_TIEUP, treadling)


def check_cloth():
    """Four dark and four light ends and picks woven in 2/2 twill."""
    cell = 8
    dark, light = (34, 30, 36), (238, 232, 218)
    repeat = 8
    n = 24
    c = Canvas(n * cell, n * cell, light)
    for p in range(n):
        for e in range(n):
            shaft = e % 4
            treadle = p % 4
            up = TWILL_TIEUP[shaft][treadle]
            warp_colour = dark if e % repeat < 4 else light
            weft_colour = dark if p % repeat < 4 else light
            colour = warp_colour if up else weft_colour
            x0, y0 = e * cell, p * cell
            c.rect(x0, y0, x0 + cell - 1, y0 + cell - 1, colour)
            # a faint edge gives the look of separate threads
            edge = shade(colour, -0.25) if colour == light else shade(colour, 0.25)
            if up:
                c.rect(x0, y0, x0, y0 + cell - 1, edge)
            else:
                c.rect(x0, y0, x0 + cell - 1, y0, edge)
    return c


def hsv(h, s, v):
    i = int(h * 6) % 6
    f = h * 6 - int(h * 6)
    p, q, t = v * (1 - s), v * (1 - f * s), v * (1 - (1 - f) * s)
    r, g, b = [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][i]
    return (round(r * 255), round(g * 255), round(b * 255))


def colour_wheel():
    """Twelve hues in three rings (shade, full colour, tint) and a grey scale."""
    w, h = 420, 280
    c = Canvas(w, h, PAPER)
    cx, cy, outer = 140, 140, 124
    rings = [(outer, 94, 1.0, 0.62), (94, 62, 1.0, 0.95), (62, 32, 0.45, 1.0)]
    for y in range(h):
        for x in range(w):
            dx, dy = x - cx, y - cy
            d = math.hypot(dx, dy)
            if d > outer or d < 32:
                continue
            angle = (math.atan2(dx, -dy) / (2 * math.pi)) % 1.0
            segment = int(angle * 12 + 0.5) % 12
            # a thin paper-coloured gap between the segments
            edge = abs(angle * 12 + 0.5 - round(angle * 12 + 0.5))
            if edge < 0.03 * (outer / max(d, 1)):
                continue
            for r_out, r_in, sat, val in rings:
                if r_in <= d < r_out - 1:
                    c.set(x, y, hsv(segment / 12, sat, val))
    c.disc(cx, cy, 28, (128, 128, 128))
    # grey scale from black to white, as a column of yarn-like bars
    for k in range(9):
        v = round(255 * k / 8)
        y0 = 24 + k * 26
        for y in range(y0, y0 + 22):
            for x in range(300, 396):
                wobble = 6 * math.sin((x + 3 * k) / 5.0) * math.sin(y / 3.0)
                g = max(0, min(255, round(v + wobble)))
                c.set(x, y, (g, g, g))
    return c


def cover_cloth():
    """A strip of striped twill cloth for the home page."""
    w, h = 760, 140
    rnd = random.Random(1764)
    stripes = [(44, 82, 120)] * 10 + [(230, 222, 200)] * 4 + [(190, 96, 40)] * 6 + \
              [(230, 222, 200)] * 4 + [(120, 40, 52)] * 8 + [(230, 222, 200)] * 4
    weft = (60, 56, 70)
    t = 4
    c = Canvas(w, h, weft)
    for p in range(h // t + 1):
        for e in range(w // t + 1):
            up = TWILL_TIEUP[e % 4][p % 4]
            x0, y0 = e * t, p * t
            base = stripes[e % len(stripes)] if up else weft
            jitter = rnd.uniform(-0.06, 0.06)
            for y in range(y0, y0 + t):
                for x in range(x0, x0 + t):
                    f = ((x - x0) / (t - 1)) if up else ((y - y0) / (t - 1))
                    c.set(x, y, shade(base, thread_profile(f) * 0.6 + jitter))
    return c


def kasuri_motif():
    """White crosses with ragged edges on indigo, the mark of thread-resist dyeing."""
    w, h = 240, 160
    rnd = random.Random(42)
    indigo, deep = (30, 48, 96), (22, 34, 70)
    white = (236, 238, 240)
    c = Canvas(w, h, indigo)
    for y in range(0, h, 2):
        c.rect(0, y, w - 1, y, deep)
    for my in (40, 120):
        for mx in range(30, w, 60):
            offset = 30 if my == 120 else 0
            x0 = mx + offset
            if x0 + 22 >= w:
                continue
            # each weft row of the cross is shifted a little, as dyed threads are
            for y in range(my - 20, my + 20):
                shift = rnd.randint(-2, 2)
                if abs(y - my) < 4:
                    c.rect(x0 - 20 + shift, y, x0 + 20 + shift, y, white)
                else:
                    c.rect(x0 - 3 + shift, y, x0 + 3 + shift, y, white)
    return c


def emblem():
    """A small square of twill in three colours for the about pages."""
    size, t = 64, 4
    colours = [(36, 64, 94), (176, 69, 47), (197, 154, 61)]
    weft = (246, 240, 226)
    c = Canvas(size, size, weft)
    for p in range(size // t):
        for e in range(size // t):
            up = TWILL_TIEUP[e % 4][p % 4]
            base = colours[(e // 4) % 3] if up else weft
            for y in range(p * t, p * t + t):
                for x in range(e * t, e * t + t):
                    f = ((x - e * t) / (t - 1)) if up else ((y - p * t) / (t - 1))
                    tone = round(thread_profile(f) * 0.5 * 4) / 4
                    c.set(x, y, shade(base, tone))
    return c


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    book = sys.argv[1] if len(sys.argv) > 1 else \
        os.path.join(here, "..", "..", "examples", "sample-book")
    about = sys.argv[2] if len(sys.argv) > 2 else \
        os.path.join(here, "..", "..", "examples", "sample-about")
    images = os.path.join(book, "images")
    appendix_images = os.path.join(book, "appendix", "images")
    os.makedirs(images, exist_ok=True)
    os.makedirs(appendix_images, exist_ok=True)
    write_gif(os.path.join(images, "loom.gif"), loom_diagram())
    write_bmp(os.path.join(images, "plain-weave.bmp"), plain_weave_closeup(), bits=8)
    write_gif(os.path.join(images, "twill-draft.gif"), twill_draft())
    write_bmp(os.path.join(images, "check-cloth.bmp"), check_cloth(), bits=4)
    write_jpeg(os.path.join(images, "colour-wheel.jpg"), colour_wheel())
    write_jpeg(os.path.join(images, "cover.jpg"), cover_cloth(), quality=80)
    write_gif(os.path.join(appendix_images, "kasuri.gif"), kasuri_motif())
    os.makedirs(about, exist_ok=True)
    write_gif(os.path.join(about, "emblem.gif"), emblem())


if __name__ == "__main__":
    main()
