#!/usr/bin/env python3
"""Draws the project's icon set: every image file that an ICON row of a resource table names.

Each table's pictures go to the folder "icons" beside it (res/<module>.res.tsv ->
res/icons/<file>), where gen_res.py embeds them into the module. The pictures are ours, drawn
here from a few shapes in one style: dark outlines, folders in one tan, devices in grey-blue,
emblems in the lower right corner, and the open state of a device in green. Icons are 32 x 32
pixels (the 16-pixel lists scale them down); the wizard pictures have their own sizes.

Usage:
  draw_icons.py [--root <dir>]          writes the pictures of every table below <dir>
  draw_icons.py --check [--root <dir>]  fails when a picture is missing, differs from its
                                        drawing, has no design, or looks like another icon of
                                        its table
Standard library only.
"""
import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake"))
import tablereader  # noqa: E402

# ---- colours ------------------------------------------------------------------------------

INK = (0x26, 0x33, 0x40, 255)
WHITE = (255, 255, 255, 255)
FOLDER = (0xE8, 0xB8, 0x4A, 255)
FOLDER_LIGHT = (0xF6, 0xD7, 0x7E, 255)
DEVICE = (0x8F, 0xA6, 0xBF, 255)
DEVICE_LIGHT = (0xC9, 0xD6, 0xE3, 255)
GREEN = (0x3C, 0xA5, 0x4B, 255)
GREEN_LIGHT = (0x9E, 0xDB, 0x8F, 255)
BLUE = (0x2F, 0x6F, 0xC0, 255)
BLUE_LIGHT = (0x8C, 0xB8, 0xEA, 255)
RED = (0xD0, 0x45, 0x3A, 255)
ORANGE = (0xEE, 0x8E, 0x22, 255)
YELLOW = (0xF7, 0xD3, 0x2E, 255)
GREY = (0xA0, 0xA4, 0xA8, 255)
SCREEN = (0x4F, 0x7D, 0x5A, 255)
SKIN = (0xF0, 0xC2, 0x9A, 255)
PURPLE = (0x7B, 0x57, 0xB5, 255)


# ---- shapes as signed distances (negative inside), in the design's units ----------------------

class Shape:
    def __init__(self, sdf, box):
        self.sdf, self.box = sdf, box  # box: x0, y0, x1, y1


def rect(x0, y0, x1, y1, r=0.0):
    cx, cy, hx, hy = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2

    hypot = math.hypot

    def sdf(x, y):
        qx, qy = abs(x - cx) - hx + r, abs(y - cy) - hy + r
        m = qx if qx >= qy else qy
        return hypot(qx if qx > 0.0 else 0.0, qy if qy > 0.0 else 0.0) + (m if m < 0.0 else 0.0) - r
    return Shape(sdf, (x0, y0, x1, y1))


def circle(cx, cy, r):
    return Shape(lambda x, y: math.hypot(x - cx, y - cy) - r, (cx - r, cy - r, cx + r, cy + r))


def seg(x0, y0, x1, y1, w):
    dx, dy = x1 - x0, y1 - y0
    ll = dx * dx + dy * dy or 1e-9

    def sdf(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / ll))
        return math.hypot(x - x0 - t * dx, y - y0 - t * dy) - w / 2
    h = w / 2
    return Shape(sdf, (min(x0, x1) - h, min(y0, y1) - h, max(x0, x1) + h, max(y0, y1) + h))


def poly(*pts):
    n = len(pts)
    # Per edge: its start, its direction and the divisors the distance and the crossing test use.
    edges = []
    for i in range(n):
        (ax, ay), (bx, by) = pts[i], pts[(i + 1) % n]
        ex, ey = bx - ax, by - ay
        edges.append((ax, ay, by, ex, ey, (ex * ex + ey * ey) or 1e-9, ey or 1e-9))
    hypot = math.hypot

    def sdf(x, y):
        d, inside = 1e9, False
        for ax, ay, by, ex, ey, ll, eyd in edges:
            t = ((x - ax) * ex + (y - ay) * ey) / ll
            t = 0.0 if t < 0.0 else 1.0 if t > 1.0 else t
            h = hypot(x - ax - t * ex, y - ay - t * ey)
            if h < d:
                d = h
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / eyd:
                inside = not inside
        return -d if inside else d
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    return Shape(sdf, (min(xs), min(ys), max(xs), max(ys)))


def ring(cx, cy, r, w, start=0.0, end=360.0):
    """An arc of width w from angle start to end (degrees, clockwise from the right)."""
    a0, a1 = math.radians(start), math.radians(end)

    def sdf(x, y):
        if (math.atan2(y - cy, x - cx) - a0) % (2 * math.pi) <= a1 - a0:
            return abs(math.hypot(x - cx, y - cy) - r) - w / 2
        ends = [(cx + r * math.cos(t), cy + r * math.sin(t)) for t in (a0, a1)]
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - w / 2
    e = r + w / 2
    return Shape(sdf, (cx - e, cy - e, cx + e, cy + e))


# ---- the canvas --------------------------------------------------------------------------

class Canvas:
    SUB = 4  # samples per pixel and axis

    def __init__(self, width, height, units_w=32.0, units_h=None):
        self.w, self.h = width, height
        self.sx = width / units_w
        self.sy = height / (units_h if units_h else units_w * height / width)
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]  # premultiplied

    def _cover(self, shape, bands):
        """For each band (lo, hi): the pixels where samples have lo <= distance <= hi, with the
        share of such samples. The bands of one shape share its samples (a fill and its outline).

        The distances are true distances (they change no faster than the point moves), so a
        pixel whose centre lies farther than half its diagonal from a band's edges is wholly
        in or wholly out of it and needs no samples."""
        x0, y0, x1, y1 = shape.box
        pad = 2.0
        ix0, iy0 = max(0, int((x0 - pad) * self.sx)), max(0, int((y0 - pad) * self.sy))
        ix1, iy1 = min(self.w, int((x1 + pad) * self.sx) + 1), min(self.h, int((y1 + pad) * self.sy) + 1)
        n = self.SUB
        reach = math.hypot(0.5 / self.sx, 0.5 / self.sy) + 1e-9
        sdf = shape.sdf
        out = [[] for _ in bands]
        offsets = [(i + 0.5) / n for i in range(n)]
        for py in range(iy0, iy1):
            for px in range(ix0, ix1):
                c = sdf((px + 0.5) / self.sx, (py + 0.5) / self.sy)
                samples = None
                for (lo, hi), cover in zip(bands, out):
                    if c - reach > hi or c + reach < lo:
                        continue
                    if c - reach >= lo and c + reach <= hi:
                        cover.append((px, py, 1.0))
                        continue
                    if samples is None:
                        samples = [sdf((px + fx) / self.sx, (py + fy) / self.sy) for fy in offsets for fx in offsets]
                    hits = sum(1 for d in samples if lo <= d <= hi)
                    if hits:
                        cover.append((px, py, hits / (n * n)))
        return out

    def _paint(self, px, py, colour, cover):
        if callable(colour):
            colour = colour(px / self.sx, py / self.sy)
        a = colour[3] / 255.0 * cover
        p = self.px[py * self.w + px]
        for k in range(3):
            p[k] = colour[k] / 255.0 * a + p[k] * (1 - a)
        p[3] = a + p[3] * (1 - a)

    def fill(self, shape, colour, line=INK, width=1.6):
        """Fills the shape and draws its outline (line None: no outline)."""
        inside, *outline = self._cover(shape, [(-math.inf, 0.0)] + ([(-width, 0.0)] if line else []))
        for px, py, c in inside:
            self._paint(px, py, colour, c)
        for px, py, c in outline[0] if outline else []:
            self._paint(px, py, line, c)

    def stroke(self, shape, colour, width=1.6):
        for px, py, c in self._cover(shape, [(-width, 0.0)])[0]:
            self._paint(px, py, colour, c)

    def rgba(self):
        out = bytearray()
        for p in self.px:
            a = p[3]
            if a <= 0:
                out += b"\0\0\0\0"
            else:
                out += bytes(min(255, int(round(p[k] / a * 255))) for k in range(3)) + bytes([int(round(a * 255))])
        return bytes(out)


# ---- PNG -----------------------------------------------------------------------------------

def png_bytes(width, height, rgba):
    raw = b"".join(b"\0" + rgba[y * width * 4:(y + 1) * width * 4] for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def png_pixels(data):
    """(width, height, rgba) of an 8-bit RGB or RGBA PNG; ValueError for anything else."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, idat, width = 8, b"", None
    while pos + 8 <= len(data):
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + size]
        if kind == b"IHDR":
            width, height, depth, ctype = struct.unpack(">IIBB", body[:10])
            if depth != 8 or ctype not in (2, 6) or body[12] != 0:
                raise ValueError("not an 8-bit RGB or RGBA picture")
            bpp = 4 if ctype == 6 else 3
        elif kind == b"IDAT":
            idat += body
        pos += 12 + size
    if width is None:
        raise ValueError("no header")
    raw, stride, rows = zlib.decompress(idat), width * bpp, []
    prev = bytearray(stride)
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a, b, c = (line[i - bpp] if i >= bpp else 0), prev[i], (prev[i - bpp] if i >= bpp else 0)
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line) if bpp == 4 else b"".join(bytes(line[i:i + 3]) + b"\xff" for i in range(0, stride, 3)))
        prev = line
    return width, height, b"".join(rows)


# ---- building blocks -----------------------------------------------------------------------

def folder(c, open_=False, colour=FOLDER, light=FOLDER_LIGHT):
    c.fill(poly((2, 7), (12, 7), (15, 10), (29, 10), (29, 27), (2, 27)), colour)
    if open_:
        c.fill(poly((7, 14), (31, 14), (27, 27), (2, 27)), light)
    else:
        c.fill(rect(2, 12, 29, 27, 1), light)


def emblem_disc(c, colour):
    c.fill(circle(24, 24, 7.2), colour)


def cabinet(c, body=DEVICE, accent=None, x=6, y=2, w=20, h=28):
    c.fill(rect(x, y, x + w, y + h, 2), body)
    for i in range(3):
        yy = y + 5 + i * 6
        c.fill(rect(x + 3, yy, x + w - 3, yy + 3.4, 0.6), DEVICE_LIGHT if not accent else accent)
    c.fill(circle(x + w - 4, y + h - 4, 1.6), GREEN, line=None)


def person(c, cx, cy, s=1.0, colour=BLUE):
    c.fill(poly((cx - 6 * s, cy + 9 * s), (cx - 6 * s, cy + 5 * s), (cx - 3 * s, cy + 2 * s), (cx + 3 * s, cy + 2 * s),
                (cx + 6 * s, cy + 5 * s), (cx + 6 * s, cy + 9 * s)), colour)
    c.fill(circle(cx, cy - 2 * s, 3.6 * s), SKIN)


def card(c, body=DEVICE, accent=None, x=4, y=6, w=24, h=20):
    c.fill(rect(x, y, x + w, y + h, 1.5), body)
    for i in range(5):
        xx = x + 3 + i * (w - 6) / 4.5
        c.fill(rect(xx, y + h - 4, xx + 2, y + h), YELLOW, line=None)
    if accent:
        c.fill(rect(x, y, x + 4, y + h - 5, 1), accent)


def handset(c, x, y, s=1.0, colour=INK):
    c.fill(poly((x, y), (x + 4 * s, y), (x + 5 * s, y + 3 * s), (x + 3 * s, y + 4 * s), (x + 3 * s, y + 12 * s),
                (x + 5 * s, y + 13 * s), (x + 4 * s, y + 16 * s), (x, y + 16 * s)), colour, line=None)


def antenna(c, x, y0, y1):
    c.fill(seg(x, y0, x, y1, 1.8), INK, line=None)
    c.fill(circle(x, y0, 1.6), RED, line=None)


def waves(c, cx, cy, colour=BLUE):
    for r in (4, 7.5):
        c.fill(ring(cx, cy, r, 1.8, -60, 60), colour, line=None)
        c.fill(ring(cx, cy, r, 1.8, 120, 240), colour, line=None)


def portable(c, x, y, body=DEVICE):
    antenna(c, x + 9, y, y + 6)
    c.fill(rect(x, y + 4, x + 11, y + 26, 2.5), body)
    c.fill(rect(x + 2, y + 7, x + 9, y + 12, 0.5), SCREEN)
    for j in range(3):
        for i in range(3):
            c.fill(circle(x + 2.8 + i * 2.7, y + 15.5 + j * 3, 0.9), INK, line=None)


def gear(c, cx, cy, r, colour=GREY):
    teeth = []
    for k in range(16):
        a = k * math.pi / 8
        rr = r if k % 2 == 0 else r * 0.72
        for da in (-0.17, 0.17):
            teeth.append((cx + rr * math.cos(a + da), cy + rr * math.sin(a + da)))
    c.fill(poly(*teeth), colour)
    c.fill(circle(cx, cy, r * 0.3), WHITE)


def plug(c, x, y, colour=DEVICE):
    c.fill(rect(x, y, x + 10, y + 9, 1), colour)
    c.fill(rect(x + 2, y + 9, x + 8, y + 13), colour)
    for i in range(4):
        c.fill(rect(x + 1.6 + i * 2, y + 1, x + 2.4 + i * 2, y + 4), YELLOW, line=None)


def wire(c, pts, colour=INK, w=1.8):
    for a, b in zip(pts, pts[1:]):
        c.fill(seg(a[0], a[1], b[0], b[1], w), colour, line=None)


def coin(c, cx, cy, r):
    c.fill(circle(cx, cy, r), YELLOW)
    c.fill(ring(cx, cy, r * 0.62, 0.9), ORANGE, line=None)


def e_coin(c):
    coin(c, 23, 23, 7)


def e_display(c):
    c.fill(rect(15, 14, 31, 30, 1.2), DEVICE)
    c.fill(rect(17, 16, 29, 22, 0.5), SCREEN)
    coin(c, 26, 26, 3.6)


def e_printer(c):
    c.fill(rect(19, 12, 28, 19), WHITE)
    c.fill(rect(15, 18, 31, 27, 1.2), DEVICE)
    c.fill(rect(19, 24, 28, 31), WHITE)
    c.fill(rect(20.5, 26, 26.5, 27), INK, line=None)


def e_curve(c):
    c.fill(rect(15, 13, 31, 31, 0.8), WHITE)
    wire(c, [(17, 29), (21, 25), (25, 23), (29, 15)], RED, 1.6)


def e_ledger(c):
    c.fill(rect(16, 12, 30, 31, 1), GREEN_LIGHT)
    for j in range(3):
        c.fill(rect(18.5, 16 + j * 4.5, 27.5, 17.2 + j * 4.5), INK, line=None)
    coin(c, 27, 27, 3.4)


def e_socket(c):
    plug(c, 18, 15)


# ---- wake-up calls

def e_alarm_clock(c):
    c.fill(circle(18.5, 15, 2.6), RED)
    c.fill(circle(28.5, 15, 2.6), RED)
    c.fill(circle(23.5, 22.5, 7.5), WHITE)
    wire(c, [(23.5, 22.5), (23.5, 17.5)], INK, 1.5)
    wire(c, [(23.5, 22.5), (27, 24.5)], INK, 1.5)


def wake_printer(accent):
    def draw(c):
        c.fill(rect(9, 4, 23, 13), WHITE)
        c.fill(rect(4, 12, 28, 24, 1.5), DEVICE)
        c.fill(rect(9, 20, 23, 29), WHITE)
        c.fill(rect(11, 24, 21, 25.2), INK, line=None)
        c.fill(circle(24, 16, 2), accent, line=None)
    return draw


def wake_data_file(c):
    c.fill(poly((7, 3), (20, 3), (26, 9), (26, 29), (7, 29)), WHITE)
    c.fill(poly((20, 3), (20, 9), (26, 9)), GREY)
    c.fill(circle(16.5, 19, 6), YELLOW)
    wire(c, [(16.5, 19), (16.5, 15)], INK, 1.4)
    wire(c, [(16.5, 19), (19.5, 20.5)], INK, 1.4)

# ---- applications -------------------------------------------------------------------------

def e_window(c):
    c.fill(rect(15, 13, 31, 30, 1.2), WHITE)
    c.fill(rect(15, 13, 31, 17.5, 1.2), BLUE)


def application(colour):
    def draw(c):
        c.fill(rect(3, 5, 29, 27, 2), DEVICE_LIGHT)
        c.fill(rect(3, 5, 29, 10, 2), colour)
        c.fill(circle(16, 18.5, 5.5), colour)
        c.fill(circle(16, 18.5, 2.2), WHITE, line=None)
    return draw


def app_interface(colour, printer=False):
    def draw(c):
        (e_printer_body if printer else socket_v24)(c)
        emblem_disc(c, colour)
    return draw


def e_printer_body(c):
    c.fill(rect(9, 4, 23, 12), WHITE)
    c.fill(rect(4, 11, 28, 24, 1.5), DEVICE)
    c.fill(rect(9, 20, 23, 29), WHITE)


# ---- the designs (name of the file without ".png" -> drawing) -------------------------------

def folder_with(emblem, open_=False):
    def draw(c):
        folder(c, open_)
        emblem(c)
    return draw


def e_cabinet(c):
    c.fill(rect(18, 14, 30, 31, 1.2), DEVICE)
    for i in range(3):
        c.fill(rect(20, 17 + i * 4, 28, 19 + i * 4), DEVICE_LIGHT, line=None)


def e_gear(c):
    gear(c, 23, 22, 8.5)


def e_building(c):
    c.fill(rect(17, 12, 29, 31, 0.8), BLUE_LIGHT)
    for j in range(4):
        for i in range(3):
            c.fill(rect(19 + i * 3.4, 14.5 + j * 3.8, 20.8 + i * 3.4, 16.5 + j * 3.8), BLUE, line=None)


def e_group(c):
    for cx, cy, col in ((23, 14.5, RED), (17.5, 24, GREEN), (28.5, 24, BLUE)):
        c.fill(seg(23, 21, cx, cy, 1.4), INK, line=None)
        c.fill(circle(cx, cy, 3.3), col)


def e_team(c):
    person(c, 27, 19, 0.75, PURPLE)
    person(c, 20, 21, 0.85, BLUE)


def e_list(c):
    c.fill(rect(16, 12, 30, 31, 1), WHITE)
    for j in range(4):
        c.fill(rect(18, 15 + j * 4, 20, 17 + j * 4), GREEN, line=None)
        c.fill(rect(21.5, 15.5 + j * 4, 28, 16.5 + j * 4), INK, line=None)


def e_chip(c):
    c.fill(rect(17, 15, 29, 27, 1), INK, line=None)
    for i in range(4):
        for (x0, y0, x1, y1) in ((18 + i * 3, 12.5, 19.3 + i * 3, 15), (18 + i * 3, 27, 19.3 + i * 3, 29.5)):
            c.fill(rect(x0, y0, x1, y1), GREY, line=None)
    c.fill(rect(19.5, 17.5, 26.5, 24.5, 0.5), DEVICE_LIGHT, line=None)


def system(badge=None, open_=False):
    def draw(c):
        cabinet(c, DEVICE if not open_ else GREEN_LIGHT, x=4, y=2, w=19, h=28)
        if open_:
            c.fill(rect(4, 2, 23, 6, 1.5), GREEN)
        if badge == "connected":
            emblem_disc(c, GREEN)
            c.fill(ring(22, 24, 2.6, 1.6), WHITE, line=None)
            c.fill(ring(26, 24, 2.6, 1.6), WHITE, line=None)
        elif badge == "offline":
            c.fill(rect(18, 17, 31, 31, 1), ORANGE)
            c.fill(rect(21, 17, 28, 22), WHITE, line=None)
            c.fill(rect(21, 25, 28, 31), INK, line=None)
    return draw


def frame(open_=False, large=False):
    def draw(c):
        if large:
            c.fill(poly((9, 1), (30, 1), (30, 29), (27, 31), (27, 4)), DEVICE_LIGHT)
        body = GREEN_LIGHT if open_ else DEVICE
        c.fill(rect(3, 2 if large else 1, 27, 31, 1.5), body)
        for i in range(4):
            yy = 5 + i * 6.5
            c.fill(rect(6, yy, 24, yy + 4.5, 0.5), WHITE)
            for k in range(4):
                c.fill(rect(7.5 + k * 4.2, yy + 1, 9.3 + k * 4.2, yy + 3.5), GREEN if open_ else BLUE, line=None)
    return draw


def module(kind, open_=False):
    """A card in the frame; kinds: module, controller, box, handset, passive, active, large."""
    def draw(c):
        body = GREEN_LIGHT if open_ else DEVICE
        accent = GREEN if open_ else BLUE
        if kind == "box":
            c.fill(poly((4, 10), (10, 4), (30, 4), (30, 22), (24, 28), (4, 28)), DEVICE_LIGHT)
            c.fill(rect(4, 10, 24, 28, 1), body)
            c.fill(rect(7, 14, 21, 17), accent, line=None)
            c.fill(rect(7, 20, 21, 23), accent, line=None)
            return
        if kind == "large":
            c.fill(poly((8, 2), (30, 2), (30, 22), (26, 26), (26, 6)), DEVICE_LIGHT)
        card(c, body, accent, x=3, y=6, w=23 if kind == "large" else 26, h=20)
        if kind in ("controller", "passive", "active"):
            c.fill(rect(13, 9, 22, 18, 1), INK, line=None)
            c.fill(rect(15, 11, 20, 16, 0.5), DEVICE_LIGHT, line=None)
        if kind == "passive":
            c.fill(circle(25, 26, 4.5), GREY)
        elif kind == "active":
            c.fill(circle(25, 26, 4.5), ORANGE)
            c.fill(circle(25, 26, 1.8), YELLOW, line=None)
        elif kind == "handset":
            handset(c, 14, 8, 0.9)
            antenna(c, 25, 1, 7)
        elif kind in ("module", "large"):
            for i in range(3):
                c.fill(rect(11 + i * 4.5, 10, 14 + i * 4.5, 18), INK, line=None)
    return draw


def slot_free(c):
    for i in range(7):
        c.fill(rect(4 + i * 3.6, 6, 6 + i * 3.6, 7.6), GREY, line=None)
        c.fill(rect(4 + i * 3.6, 24.4, 6 + i * 3.6, 26), GREY, line=None)
    for j in range(5):
        c.fill(rect(4, 6 + j * 3.9, 5.6, 8 + j * 3.9), GREY, line=None)
        c.fill(rect(26.4, 6 + j * 3.9, 28, 8 + j * 3.9), GREY, line=None)


def port(c):
    c.fill(rect(3, 6, 29, 26, 2), DEVICE)
    c.fill(poly((9, 10), (23, 10), (23, 19), (19, 19), (19, 22), (13, 22), (13, 19), (9, 19)), INK, line=None)
    for i in range(5):
        c.fill(rect(10.5 + i * 2.4, 11, 11.6 + i * 2.4, 14), YELLOW, line=None)


def terminal_system(c):
    c.fill(poly((2, 14), (30, 14), (31, 29), (1, 29)), DEVICE)
    c.fill(rect(3, 6, 11, 26, 3), INK)  # the handset on the left
    c.fill(rect(14, 17, 28, 21, 0.5), SCREEN)
    for i in range(4):
        c.fill(rect(14 + i * 3.7, 23.5, 16.3 + i * 3.7, 26), WHITE, width=1.0)


def terminal_analogue(c):
    c.fill(poly((5, 15), (27, 15), (31, 29), (1, 29)), RED)
    c.fill(poly((3, 5), (29, 5), (29, 9), (24, 11), (21, 9), (11, 9), (8, 11), (3, 9)), INK, line=None)
    c.fill(ring(16, 22, 5, 2.2), WHITE, line=None)
    c.fill(circle(16, 22, 1.5), WHITE, line=None)


def terminal_software(c):
    c.fill(rect(2, 3, 30, 23, 1.5), DEVICE)
    c.fill(rect(4.5, 5.5, 27.5, 20.5), BLUE_LIGHT, line=None)
    c.fill(rect(12, 23, 20, 27), DEVICE)
    c.fill(rect(7, 27, 25, 30, 1), DEVICE)
    c.fill(ring(16, 15, 6, 2.0, 180, 360), INK, line=None)
    c.fill(rect(8.5, 14, 11.5, 19, 1), INK, line=None)
    c.fill(rect(20.5, 14, 23.5, 19, 1), INK, line=None)


def e_waves(c):
    waves(c, 23, 21)
    c.fill(circle(23, 21, 2.4), RED)


def e_fixed_part(c):
    antenna(c, 20, 12, 19)
    antenna(c, 27, 12, 19)
    c.fill(rect(16, 18, 31, 29, 1.5), DEVICE)
    c.fill(circle(19.5, 25.5, 1.3), GREEN, line=None)


def e_radio_part(c):
    c.fill(seg(23, 14, 23, 25, 1.8), INK, line=None)
    c.fill(circle(23, 14, 2), RED)
    c.fill(poly((17, 31), (20, 24), (26, 24), (29, 31)), DEVICE)


def e_portable(c):
    portable(c, 19, 7)


def dect_data(c):
    c.fill(rect(6, 3, 26, 29, 1.5), WHITE)
    for j in range(3):
        c.fill(rect(9, 6 + j * 3.5, 23, 7.4 + j * 3.5), INK, line=None)
    waves(c, 16, 21)
    c.fill(circle(16, 21, 2.2), RED)


def fixed_part(c):
    antenna(c, 10, 2, 13)
    antenna(c, 22, 2, 13)
    c.fill(rect(3, 12, 29, 29, 2), DEVICE)
    c.fill(circle(8, 24, 1.8), GREEN, line=None)
    c.fill(rect(12, 16, 26, 20, 0.5), DEVICE_LIGHT, line=None)


def radio_part_port(c):
    waves(c, 16, 11)
    c.fill(seg(16, 11, 16, 24, 2.2), INK, line=None)
    c.fill(circle(16, 11, 2.3), RED)
    c.fill(poly((8, 30), (12, 22), (20, 22), (24, 30)), DEVICE)


def terminal_portable(c):
    portable(c, 10, 2)


def terminals_portable(c):
    portable(c, 3, 4, DEVICE_LIGHT)
    portable(c, 17, 2)


def line_isdn(c):
    wire(c, [(2, 12), (30, 12)], BLUE, 2.4)
    wire(c, [(2, 20), (30, 20)], BLUE, 2.4)
    for x in (9, 16, 23):
        c.fill(rect(x - 2, 10, x + 2, 22, 0.6), WHITE, width=1.2)


def line_analogue(c):
    wire(c, [(2, 16), (8, 16), (11, 10), (16, 22), (21, 10), (24, 16), (30, 16)], INK, 2.2)
    c.fill(circle(3, 16, 2.4), RED)
    c.fill(circle(29, 16, 2.4), RED)


def line_special(c):
    wire(c, [(2, 22), (30, 22)], INK, 2.2)
    pts = []
    for k in range(10):
        a = -math.pi / 2 + k * math.pi / 5
        r = 9 if k % 2 == 0 else 4
        pts.append((16 + r * math.cos(a), 12 + r * math.sin(a)))
    c.fill(poly(*pts), YELLOW)


def lines(c):
    for i, col in enumerate((BLUE, GREEN, RED)):
        wire(c, [(3, 9 + i * 7), (29, 9 + i * 7)], col, 2.6)
    c.fill(rect(12, 5, 20, 27, 1), DEVICE)


def socket_v24(c):
    c.fill(poly((2, 9), (30, 9), (26, 24), (6, 24)), DEVICE)
    for i in range(5):
        c.fill(circle(8 + i * 4, 14, 1.2), INK, line=None)
    for i in range(4):
        c.fill(circle(10 + i * 4, 19, 1.2), INK, line=None)


def socket_usb(c):
    c.fill(rect(4, 10, 28, 22, 1.5), DEVICE)
    c.fill(rect(7, 13, 25, 16.5), INK, line=None)
    c.fill(rect(9, 16.5, 13, 19), WHITE, line=None)
    c.fill(rect(19, 16.5, 23, 19), WHITE, line=None)


def socket_ethernet(c):
    c.fill(rect(4, 4, 28, 28, 2), GREEN_LIGHT)
    c.fill(poly((8, 9), (24, 9), (24, 20), (20, 20), (20, 24), (12, 24), (12, 20), (8, 20)), INK, line=None)
    for i in range(6):
        c.fill(rect(9.5 + i * 2.3, 10, 10.5 + i * 2.3, 13.5), YELLOW, line=None)


def subscriber(c):
    person(c, 16, 12, 1.55)


def subscribers(c):
    person(c, 21, 11, 1.2, PURPLE)
    person(c, 12, 14, 1.3, BLUE)


def weblink(c):
    c.fill(circle(14, 14, 11), BLUE_LIGHT)
    c.fill(ring(14, 14, 5, 1.4), BLUE, line=None)
    wire(c, [(3, 14), (25, 14)], BLUE, 1.4)
    wire(c, [(14, 3), (14, 25)], BLUE, 1.4)
    c.fill(ring(22, 24, 3, 2.4), INK, line=None)
    c.fill(ring(27, 21, 3, 2.4), INK, line=None)


def lease(c):
    c.fill(poly((2, 10), (8, 4), (30, 4), (30, 24), (8, 24), (2, 18)), YELLOW)
    c.fill(circle(7.5, 14, 2.2), WHITE)
    for i in range(4):
        c.fill(circle(14 + i * 4.2, 14, 1.4), INK, line=None)
    c.fill(circle(24, 25, 6), WHITE)
    wire(c, [(24, 25), (24, 21.5)], INK, 1.5)
    wire(c, [(24, 25), (27, 26.5)], INK, 1.5)


def e_nodes_small(c):
    for a, b in (((10, 12), (22, 12)), ((10, 12), (16, 20)), ((22, 12), (16, 20))):
        wire(c, [a, b], INK, 1.4)
    for x, y in ((10, 12), (22, 12), (16, 20)):
        c.fill(circle(x, y, 2.6), BLUE)


def lease_mark(c):
    c.fill(poly((14, 16), (18, 12), (31, 12), (31, 26), (18, 26), (14, 22)), YELLOW)
    c.fill(circle(18, 19, 1.6), WHITE)


def sort_mark(up):
    def draw(c):
        if up:
            c.fill(poly((16, 8), (26, 24), (6, 24)), GREY)
        else:
            c.fill(poly((6, 8), (26, 8), (16, 24)), GREY)
    return draw


def wizard_watermark(c):
    c.fill(rect(0, 0, 164, 314), lambda x, y: (
        int(0x1F + (0x9C - 0x1F) * y / 314), int(0x4E + (0xC3 - 0x4E) * y / 314), int(0x8C + (0xE6 - 0x8C) * y / 314),
        255), line=None)
    for i in range(5):
        yy = 120 + i * 30
        c.fill(rect(34, yy, 130, yy + 22, 3), DEVICE_LIGHT, width=3)
        for k in range(6):
            c.fill(rect(42 + k * 14, yy + 6, 50 + k * 14, yy + 16), GREEN if (i + k) % 3 == 0 else BLUE, line=None)
    c.fill(rect(26, 108, 138, 276, 6), (0, 0, 0, 0), width=4)


def wizard_header(c):
    frame()(c)



# ---- the external side: its folders, trunk groups, lines and system features

def e_plug(c):
    plug(c, 18, 14, BLUE)


def e_bundle(c):
    for i, col in enumerate((BLUE, GREEN, RED)):
        wire(c, [(16, 15 + i * 5), (22, 21), (31, 21)], col, 2.0)


def e_wires(c):
    for i in range(3):
        wire(c, [(16, 16 + i * 5), (31, 16 + i * 5)], INK, 2.0)


def e_globe(c):
    c.fill(circle(24, 22, 7.5), BLUE_LIGHT)
    c.fill(ring(24, 22, 3.5, 1.2), BLUE, line=None)
    c.fill(seg(16.5, 22, 31.5, 22, 1.2), BLUE, line=None)


def e_disc(colour):
    return lambda c: emblem_disc(c, colour)


def e_tunnel(c):
    c.fill(ring(24, 26, 6.5, 2.6, 180, 360), INK, line=None)


def barred(design):
    def draw(c):
        design(c)
        c.fill(seg(20, 20, 30, 30, 2.4), RED, line=None)
        c.fill(seg(30, 20, 20, 30, 2.4), RED, line=None)
    return draw


def trunk_group(open_=False):
    def draw(c):
        for i, col in enumerate((BLUE, GREEN, RED)):
            wire(c, [(3, 8 + i * 7), (14, 15), (29, 15)], col, 2.4)
        c.fill(rect(12, 10, 18, 20, 1), GREEN if open_ else DEVICE)
    return draw


def feature(on):
    def draw(c):
        gear(c, 16, 16, 12, GREEN if on else GREY)
    return draw


# ---- the network: its root, connections, IP hardware and the IP telephony roots

def e_nodes(c):
    for a, b in (((17, 17), (29, 17)), ((17, 17), (23, 27)), ((29, 17), (23, 27))):
        wire(c, [a, b], INK, 1.6)
    for x, y in ((17, 17), (29, 17), (23, 27)):
        c.fill(circle(x, y, 3.2), BLUE)


def e_cable(c):
    wire(c, [(15, 22), (31, 22)], INK, 2.2)
    c.fill(rect(14, 18, 19, 26, 1), GREEN, line=None)
    c.fill(rect(27, 18, 32, 26, 1), GREEN, line=None)


def e_phone(c):
    c.fill(rect(16, 14, 31, 29, 2), DEVICE)
    handset(c, 17, 15, 0.45)


def connection(c):
    c.fill(rect(4, 8, 28, 24, 2), DEVICE_LIGHT)
    for i in range(3):
        c.fill(rect(7 + i * 7, 12, 11 + i * 7, 18, 0.5), INK, line=None)
    wire(c, [(16, 24), (16, 30)], GREEN, 2.4)


def voice(colour, mark=None):
    def draw(c):
        c.fill(circle(16, 16, 13), colour)
        handset(c, 6, 6, 0.62, WHITE)
        if mark:
            c.fill(circle(25, 25, 5), mark)
    return draw


# ---- PIN codes

def e_keypad(c):
    c.fill(rect(16, 13, 31, 30, 2), DEVICE)
    for r in range(3):
        for k in range(3):
            c.fill(rect(18 + k * 4.3, 15 + r * 4.8, 21 + k * 4.3, 18 + r * 4.8, 0.5), INK, line=None)


def e_sliders(c):
    for i, x in enumerate((19, 24, 29)):
        wire(c, [(x, 14), (x, 29)], INK, 1.4)
        c.fill(rect(x - 2.2, 17 + i * 4, x + 2.2, 20 + i * 4, 0.8), BLUE, line=None)


def e_accounts(c):
    person(c, 21, 18, 0.7, BLUE)
    person(c, 27, 21, 0.7, GREEN)


def e_star(c):
    c.fill(circle(24, 22, 7), ORANGE)
    for i in range(4):
        c.fill(circle(20.5 + i * 2.4, 22, 0.9), WHITE, line=None)


def pin_row(colour):
    def draw(c):
        c.fill(rect(3, 9, 29, 23, 2.5), colour)
        for i in range(4):
            c.fill(circle(9 + i * 4.7, 16, 1.6), WHITE, line=None)
    return draw


# ---- active features

def e_arrow(c):
    wire(c, [(16, 22), (29, 22)], GREEN, 2.4)
    c.fill(poly((26, 17), (32, 22), (26, 27)), GREEN, line=None)


def e_shield(c):
    c.fill(poly((17, 15), (24, 12), (31, 15), (30, 23), (24, 30), (18, 23)), BLUE)


def e_bolt(c):
    c.fill(poly((25, 12), (18, 23), (23, 23), (21, 31), (30, 19), (25, 19)), ORANGE)


def parallel(design):
    def draw(c):
        design(c)
        c.fill(circle(26, 26, 5), GREEN)
        wire(c, [(23, 26), (29, 26)], WHITE, 1.6)
        wire(c, [(26, 23), (26, 29)], WHITE, 1.6)
    return draw


def key_cap(colour):
    def draw(c):
        c.fill(rect(5, 7, 27, 25, 3), colour)
        c.fill(rect(9, 11, 23, 17, 1), WHITE, line=None)
    return draw


def object_none(c):
    c.fill(circle(16, 16, 10), GREY)
    wire(c, [(10, 16), (22, 16)], WHITE, 2.4)

def e_disk(c):
    c.fill(rect(15, 15, 30, 30, 1), BLUE)
    c.fill(rect(18, 15, 27, 21), WHITE, line=None)
    c.fill(rect(18, 24, 27, 30), DEVICE_LIGHT, line=None)


def release(c):
    """A software release: a disk with its label."""
    c.fill(rect(3, 3, 29, 29, 2), BLUE)
    c.fill(rect(8, 3, 24, 13), WHITE)
    c.fill(rect(19, 5, 22, 11), INK, line=None)
    c.fill(rect(7, 17, 25, 29), DEVICE_LIGHT)
    for i in range(3):
        c.fill(rect(9, 19.5 + i * 3, 23, 20.5 + i * 3), INK, line=None)


# ---- H.323: the root of the domains, a domain and its subscribers

def e_h323(c):
    c.fill(circle(24, 22, 7.5), PURPLE)
    handset(c, 20.5, 17, 0.6, WHITE)


def e_h323_domain(c):
    c.fill(ring(24, 22, 6.5, 1.6), PURPLE, line=None)
    for x, y in ((24, 15.5), (17.5, 22), (30.5, 22), (24, 28.5)):
        c.fill(circle(x, y, 2.4), PURPLE)


def h323_subscriber(c):
    person(c, 14, 12, 1.4, PURPLE)
    handset(c, 22, 11, 0.9, INK)
def e_archive(c):
    """A small archive box with its strap, the emblem of the backup folder."""
    c.fill(rect(15, 17, 30, 30, 1), ORANGE)
    c.fill(rect(14, 15, 31, 19, 1), ORANGE)
    c.fill(rect(21, 15, 24, 30), WHITE, line=None)


def backup_file(c):
    """A backup file: a page with an archive box."""
    c.fill(rect(6, 3, 24, 29, 1), WHITE)
    c.fill(rect(10, 13, 26, 28, 1), ORANGE)
    c.fill(rect(9, 10, 27, 15, 1), ORANGE)
    c.fill(rect(16.5, 10, 19.5, 28), WHITE, line=None)


DESIGNS = {
    # root of systems
    "group": folder_with(e_cabinet), "group_open": folder_with(e_cabinet, True),
    "system": system(), "system_open": system(open_=True),
    "system_connected": system("connected"), "system_connected_open": system("connected", True),
    "system_offline": system("offline"), "system_offline_open": system("offline", True),
    "feature_folder": folder_with(e_gear), "feature_folder_open": folder_with(e_gear, True),
    # list pane
    "sort_up": sort_mark(True), "sort_down": sort_mark(False),
    # folders of folders
    "tenant_folder": folder_with(e_building), "tenant_folder_open": folder_with(e_building, True),
    "group_folder": folder_with(e_group), "group_folder_open": folder_with(e_group, True),
    "team_folder": folder_with(e_team), "team_folder_open": folder_with(e_team, True),
    "features_folder": folder_with(e_list), "features_folder_open": folder_with(e_list, True),
    # web links, leases, subscribers
    "weblink": weblink, "lease": lease, "subscriber": subscriber, "subscribers": subscribers,
    "weblink_folder": folder_with(e_globe), "weblink_folder_open": folder_with(e_globe, True),
    "lease_folder": folder_with(lease_mark), "lease_folder_open": folder_with(lease_mark, True),
    # hardware
    "hardware": folder_with(e_chip), "hardware_open": folder_with(e_chip, True),
    "frame": frame(), "frame_open": frame(True), "frame_large": frame(large=True),
    "module": module("module"), "module_open": module("module", True), "module_large": module("large"),
    "slot_free": slot_free,
    "controller": module("controller"), "controller_open": module("controller", True),
    "module_box": module("box"), "module_box_open": module("box", True),
    "module_handset": module("handset"), "module_handset_open": module("handset", True),
    "controller_passive": module("passive"), "controller_passive_open": module("passive", True),
    "controller_active": module("active"), "controller_active_open": module("active", True),
    "port": port, "terminal_system": terminal_system, "fixed_part": fixed_part, "line_isdn": line_isdn,
    "socket_v24": socket_v24, "socket_usb": socket_usb, "socket_ethernet": socket_ethernet,
    "terminal_portable": terminal_portable, "terminal_analogue": terminal_analogue, "line_analogue": line_analogue,
    "terminal_software": terminal_software, "radio_part_port": radio_part_port, "line_special": line_special,
    "terminals_portable": terminals_portable, "lines": lines,
    # the external side
    "external_folder": folder_with(e_plug), "external_folder_open": folder_with(e_plug, True),
    "external_features_folder": folder_with(e_gear), "external_features_folder_open": folder_with(e_gear, True),
    "external_lines_folder": folder_with(e_wires), "external_lines_folder_open": folder_with(e_wires, True),
    "trunk_groups_folder": folder_with(e_bundle), "trunk_groups_folder_open": folder_with(e_bundle, True),
    "qsig_folder": folder_with(e_globe), "qsig_folder_open": folder_with(e_globe, True),
    "tunnels_folder": folder_with(e_tunnel), "barring_folder": folder_with(e_disc(RED)),
    "cheap_route_folder": folder_with(e_disc(GREEN)), "routes_folder": folder_with(e_disc(BLUE)),
    "trunk_group": trunk_group(), "trunk_group_open": trunk_group(True),
    "line_isdn_barred": barred(line_isdn), "line_analogue_barred": barred(line_analogue),
    "feature_off": feature(False), "feature_on": feature(True),
    # call charges
    "charges": folder_with(e_coin), "charges_open": folder_with(e_coin, True),
    "charge_terminal": folder_with(e_display), "charge_terminal_open": folder_with(e_display, True),
    "charge_central": folder_with(e_printer), "charge_central_open": folder_with(e_printer, True),
    "charge_curves": folder_with(e_curve), "charge_curves_open": folder_with(e_curve, True),
    "charge_accounts": folder_with(e_ledger), "charge_accounts_open": folder_with(e_ledger, True),
    "charge_outputs": folder_with(e_socket), "charge_outputs_open": folder_with(e_socket, True),
    # the network
    "network": folder_with(e_nodes), "network_open": folder_with(e_nodes, True),
    "folder": lambda c: folder(c), "folder_open": lambda c: folder(c, True),
    "connections": folder_with(e_cable), "connections_open": folder_with(e_cable, True),
    "ip_hardware": folder_with(e_phone), "ip_hardware_open": folder_with(e_phone, True),
    "connection": connection, "leases": folder_with(lambda c: lease_mark(c)),
    "h323": voice(PURPLE), "sip": voice(BLUE), "sip_intern": voice(GREEN, ORANGE),
    # DECT
    "dect": folder_with(e_waves), "dect_open": folder_with(e_waves, True),
    "dect_fixed_parts": folder_with(e_fixed_part), "dect_fixed_parts_open": folder_with(e_fixed_part, True),
    "dect_portable_parts": folder_with(e_portable), "dect_portable_parts_open": folder_with(e_portable, True),
    "dect_rp_ports": folder_with(e_radio_part), "dect_rp_ports_open": folder_with(e_radio_part, True),
    "dect_data": dect_data,
    # PIN codes
    "pin": folder_with(e_keypad), "pin_open": folder_with(e_keypad, True),
    "pin_parameters": folder_with(e_sliders), "pin_parameters_open": folder_with(e_sliders, True),
    "pin_accounts": folder_with(e_accounts), "pin_accounts_open": folder_with(e_accounts, True),
    "pin_individual": folder_with(e_star), "pin_individual_open": folder_with(e_star, True),
    "pin_parameter_row": pin_row(BLUE), "pin_account_row": pin_row(GREEN), "pin_code_row": pin_row(ORANGE),
    # call barring
    "barring": folder_with(e_disc(RED)), "barring_open": folder_with(e_disc(RED), True),
    "all_groups": folder_with(e_bundle), "all_groups_open": folder_with(e_bundle, True),
    # active features
    "active_folder": folder_with(e_bolt), "active_folder_open": folder_with(e_bolt, True),
    "calls_folder": folder_with(e_phone), "calls_folder_open": folder_with(e_phone, True),
    "central_folder": folder_with(e_building), "central_folder_open": folder_with(e_building, True),
    "forwarding_folder": folder_with(e_arrow), "forwarding_folder_open": folder_with(e_arrow, True),
    "protection_folder": folder_with(e_shield), "protection_folder_open": folder_with(e_shield, True),
    "object_analogue": terminal_analogue, "object_analogue_parallel": parallel(terminal_analogue),
    "object_system_phone": terminal_system, "object_system_phone_parallel": parallel(terminal_system),
    "object_sip": terminal_software, "object_sip_parallel": parallel(terminal_software),
    "object_key": key_cap(BLUE), "object_key_parallel": parallel(key_cap(BLUE)),
    "object_key_plain": key_cap(DEVICE), "object_key_plain_parallel": parallel(key_cap(DEVICE)),
    "object_hunt_group": subscribers, "object_ring_group": parallel(subscribers),
    "object_msn": line_isdn, "object_other": port, "object_none": object_none,
    # IP devices
    "iphw": lambda c: (c.fill(rect(5, 6, 27, 24, 2), DEVICE), e_nodes_small(c)),
    # applications
    "applications": folder_with(e_window), "applications_open": folder_with(e_window, True),
    "app_interfaces": folder_with(e_socket), "app_interfaces_open": folder_with(e_socket, True),
    "app_basic": application(BLUE), "app_hotel": application(ORANGE), "app_voice": application(GREEN),
    "app_dialling": application(PURPLE), "app_statistics": application(RED), "app_callcentre": application(YELLOW),
    "app_other": application(GREY), "app_tapi": application(INK), "app_net_client": application(BLUE_LIGHT),
    "app_net_server": application(GREEN_LIGHT),
    "app_if_computer": app_interface(GREEN), "app_if_computer_created": app_interface(YELLOW),
    "app_if_computer_other": app_interface(RED), "app_if_printer": app_interface(GREEN, True),
    "app_if_printer_created": app_interface(YELLOW, True), "app_if_printer_other": app_interface(RED, True),
    # software
    "software": folder_with(e_disk), "software_open": folder_with(e_disk, True), "release": release,
    # wake-up calls
    "wakeup": folder_with(e_alarm_clock), "wakeup_open": folder_with(e_alarm_clock, True),
    "wakeup_interfaces": folder_with(e_printer), "wakeup_interfaces_open": folder_with(e_printer, True),
    "wakeup_if_ok": wake_printer(GREEN), "wakeup_if_created": wake_printer(ORANGE),
    "wakeup_if_other": wake_printer(RED), "wakeup_data_file": wake_data_file,
    # H.323
    "h323_root": folder_with(e_h323), "h323_root_open": folder_with(e_h323, True),
    "h323_domain": folder_with(e_h323_domain), "h323_domain_open": folder_with(e_h323_domain, True),
    "h323_subscriber": h323_subscriber, "h323_subscriber_barred": barred(h323_subscriber),
    # backup
    "backup": folder_with(e_archive), "backup_open": folder_with(e_archive, True), "backup_file": backup_file,
    # group barring, direct-dial-in barring, digit-evaluation groups
    "mutualbar": folder_with(e_group), "mutualbar_open": folder_with(e_group, True),
    "mutualbar_group": barred(subscribers), "mutualbar_dialog": barred(lambda c: e_group(c)),
    "mutualbar_page": lambda c: (e_group(c), e_disc(RED)(c)),
    "didbar": barred(terminal_system), "didbar_page": lambda c: (terminal_system(c), e_disc(RED)(c)),
    "digitgroups": lambda c: (e_keypad(c), e_disc(BLUE)(c)), "digitgroups_page": e_keypad,
    # H.323 dialogs: the note beside the domain page's warning
    "h323_note": lambda c: (c.fill(poly((16, 3), (30, 28), (2, 28)), YELLOW), c.fill(rect(14.6, 11, 17.4, 21, 1), INK, line=None),
                            c.fill(circle(16, 24.5, 1.7), INK, line=None)),
    # least-cost routing and VPN
    "cheaproute": folder_with(e_disc(GREEN)), "cheaproute_open": folder_with(e_disc(GREEN), True),
    "tunnels": folder_with(e_tunnel), "tunnels_open": folder_with(e_tunnel, True),
}
# the SIP providers: the root, a SIP trunk (a line to a provider's cloud) and a SIP tie line
# (a line between two systems); open states in green
def sip_line(tie=False, open_=False):
    def draw(c):
        wire(c, [(2, 16), (30, 16)], PURPLE if tie else BLUE, 2.6)
        if tie:
            c.fill(rect(2, 9, 9, 23, 1), DEVICE)
            c.fill(rect(23, 9, 30, 23, 1), DEVICE)
        else:
            c.fill(circle(25, 11, 6), BLUE_LIGHT)
        c.fill(circle(15, 16, 7), GREEN if open_ else DEVICE)
        handset(c, 10, 11, 0.34, WHITE)
    return draw


DESIGNS.update({
    "sip_root": voice(BLUE), "sip_root_open": voice(BLUE, GREEN),
    "sip_trunk": sip_line(), "sip_trunk_open": sip_line(open_=True),
    "sip_tie_line": sip_line(True), "sip_tie_line_open": sip_line(True, True),
})
# the diagnostic memory: a folder with a log sheet, and one mark per severity of an entry
def e_log_sheet(c):
    c.fill(rect(15, 13, 30, 30, 1), WHITE)
    for i in range(4):
        c.fill(rect(18, 17 + i * 3, 27, 18 + i * 3), RED if i == 0 else INK, line=None)


def severity_mark(colour, sign):
    def draw(c):
        c.fill(circle(16, 16, 13), colour)
        if sign == "!":
            c.fill(rect(14.5, 8, 17.5, 19, 1), WHITE, line=None)
            c.fill(circle(16, 23.5, 2), WHITE, line=None)
        elif sign == "x":
            wire(c, [(10, 10), (22, 22)], WHITE, 3.2)
            wire(c, [(22, 10), (10, 22)], WHITE, 3.2)
        elif sign == "i":
            c.fill(circle(16, 9.5, 2), WHITE, line=None)
            c.fill(rect(14.5, 13, 17.5, 24, 1), WHITE, line=None)
        elif sign == "j":
            for i in range(3):
                c.fill(rect(9, 10 + i * 5, 23, 12 + i * 5), WHITE, line=None)
        else:
            gear(c, 16, 16, 6, WHITE)
    return draw


DESIGNS.update({
    "faultlog": folder_with(e_log_sheet), "faultlog_open": folder_with(e_log_sheet, True),
    "severity_fatal": severity_mark(PURPLE, "x"), "severity_error": severity_mark(RED, "x"),
    "severity_warning": severity_mark(ORANGE, "!"), "severity_hint": severity_mark(BLUE, "i"),
    "severity_debug": severity_mark(GREY, "d"), "severity_journal": severity_mark(GREEN, "j"),
})
# alternate route selection and the MSN table
DESIGNS.update({
    "ars_folder": folder_with(e_nodes), "ars_folder_open": folder_with(e_nodes, True),
    "ars_area": folder_with(e_globe), "msn_table": folder_with(e_keypad),
})
# the internal SIP users: the root, the folder of the SIP user accounts, the folder of their
# groups and one SIP user (a software terminal)
DESIGNS.update({
    "sipi_root": voice(GREEN, ORANGE), "sipi_root_open": voice(GREEN, GREEN_LIGHT),
    "sipi_users": folder_with(e_phone), "sipi_users_open": folder_with(e_phone, True),
    "sipi_groups": folder_with(e_accounts), "sipi_groups_open": folder_with(e_accounts, True),
    "sipi_user": terminal_software,
})
# a SIP account of a provider: a registration card with the provider's cloud in its corner
def sip_account(c):
    c.fill(rect(4, 7, 28, 26, 2), DEVICE)
    c.fill(rect(6, 9, 26, 24, 1), WHITE)
    c.fill(circle(11, 14, 3), BLUE)
    c.fill(rect(7, 18, 15, 22, 1), BLUE)
    wire(c, [(17, 13), (24, 13)], INK, 1.4)
    wire(c, [(17, 17), (24, 17)], INK, 1.4)
    wire(c, [(17, 21), (22, 21)], INK, 1.4)
    c.fill(circle(25, 7, 5), BLUE_LIGHT)


DESIGNS.update({"sip_account": sip_account})
# the team dialogs: a parallel team, a broker's team and a top team
DESIGNS.update({
    "team_row": lambda c: (person(c, 9, 12, 1.0, BLUE), person(c, 21, 12, 1.0, BLUE), parallel(lambda c: None)(c)),
    "team_broker": lambda c: (person(c, 9, 12, 1.0, BLUE), person(c, 21, 12, 1.0, ORANGE), e_disc(ORANGE)(c)),
    "team_top": lambda c: (person(c, 15, 10, 1.1, PURPLE), person(c, 8, 18, 0.8, BLUE), person(c, 22, 18, 0.8, BLUE)),
})
# the manager/secretary team dialog: a manager with a secretary beside
DESIGNS.update({
    "team_boss": lambda c: (person(c, 11, 11, 1.1, PURPLE), person(c, 22, 16, 0.8, GREEN)),
})
# the numbering plan: the folder and one call number
DESIGNS.update({
    "numplan_folder": folder_with(e_keypad), "numplan_folder_open": folder_with(e_keypad, True),
    "call_number": lambda c: (e_keypad(c), e_disc(GREEN)(c)),
})
# the numbering plan's row icons, one per kind of number: what the number reaches, with a
# coloured disc for the kind
DESIGNS.update({
    "rnp_portable": e_portable, "rnp_trunk": lambda c: (e_bundle(c), e_disc(BLUE)(c)),
    "rnp_terminal": lambda c: (e_phone(c), e_disc(GREEN)(c)), "rnp_v24": lambda c: (e_plug(c), e_disc(GREEN)(c)),
    "rnp_software": lambda c: (e_display(c), e_disc(GREEN)(c)), "rnp_emergency": lambda c: (e_bolt(c), e_disc(ORANGE)(c)),
    "rnp_announcement": lambda c: (e_waves(c), e_disc(ORANGE)(c)),
    "rnp_analogue": lambda c: (e_phone(c), e_disc(ORANGE)(c)), "rnp_central": lambda c: (e_building(c), e_disc(BLUE)(c)),
    "rnp_procedure": lambda c: (e_gear(c), e_disc(BLUE)(c)), "rnp_key": lambda c: (e_keypad(c), e_disc(ORANGE)(c)),
    "rnp_door": lambda c: (e_shield(c), e_disc(GREEN)(c)), "rnp_second": lambda c: (e_keypad(c), e_disc(BLUE)(c)),
    "rnp_speed_dial": lambda c: (e_star(c), e_disc(BLUE)(c)), "rnp_group": lambda c: (e_group(c), e_disc(GREEN)(c)),
    "rnp_qsigip": lambda c: (e_tunnel(c), e_disc(BLUE)(c)), "rnp_spare": lambda c: (e_list(c), e_disc(GREEN)(c)),
})
# the telephone system's file system: its folders and a plain file
def efs_file(c):
    c.fill(poly((7, 3), (20, 3), (26, 9), (26, 29), (7, 29)), WHITE)
    c.fill(poly((20, 3), (20, 9), (26, 9)), GREY)
    for y in (14, 18, 22):
        wire(c, [(10, y), (23, y)], INK, 1.2)


DESIGNS.update({"efs_folder": lambda c: folder(c), "efs_folder_open": lambda c: folder(c, True), "efs_file": efs_file})

# the timed-task dialog's pages: a clock face over a weekday calendar sheet
def timed_task(c):
    c.fill(rect(3, 6, 21, 26, 1.5), WHITE)
    c.fill(rect(3, 6, 21, 11, 1.5), RED)
    for row in range(2):
        for col in range(3):
            c.fill(rect(5.5 + col * 5, 14 + row * 5, 8.5 + col * 5, 17 + row * 5), BLUE_LIGHT, line=None)
    c.fill(circle(21.5, 19.5, 8.5), WHITE)
    wire(c, [(21.5, 19.5), (21.5, 13.5)], INK, 1.6)
    wire(c, [(21.5, 19.5), (25.5, 21.5)], INK, 1.6)


DESIGNS.update({"timedtask": timed_task})
# the external-lines folder: a line of type SV, a leased line drawn as a solid trunk with its two
# fixed ends, free and barred
def line_sv(c):
    wire(c, [(2, 16), (30, 16)], GREEN, 3.2)
    c.fill(rect(1, 11, 6, 21, 1), INK)
    c.fill(rect(26, 11, 31, 21, 1), INK)


DESIGNS.update({"line_sv": line_sv, "line_sv_barred": barred(line_sv)})
# music files and the time announcement: a note on a sheet of sound, a clock with an upload arrow
def music_note(c):
    c.fill(rect(4, 4, 28, 28, 3), BLUE_LIGHT)
    c.fill(circle(11, 22, 4), INK)
    c.fill(circle(22, 20, 4), INK)
    c.fill(rect(13.5, 7, 15.5, 22), INK, line=None)
    c.fill(rect(24.5, 5, 26.5, 20), INK, line=None)
    c.fill(poly((13.5, 7), (26.5, 5), (26.5, 9), (13.5, 11)), INK, line=None)


def time_upload(c):
    c.fill(circle(14, 17, 11), WHITE)
    wire(c, [(14, 17), (14, 9)], INK, 1.8)
    wire(c, [(14, 17), (19, 20)], INK, 1.8)
    c.fill(poly((25, 4), (31, 12), (27.5, 12), (27.5, 20), (22.5, 20), (22.5, 12), (19, 12)), GREEN)


DESIGNS.update({"music_files": music_note, "time_upload": time_upload})
# the telephone book: its folder, an internal entry and any other entry (a person with the
# line's globe)
DESIGNS.update({
    "telbook": folder_with(e_ledger), "telbook_open": folder_with(e_ledger, True),
    "telbook_internal": lambda c: person(c, 16, 13, 1.4, BLUE),
    "telbook_external": lambda c: (person(c, 13, 12, 1.2, ORANGE), e_globe(c)),
})
# the subscriber groupings: parallel-ringing groups (members ringing at once) and pick-up groups
# (a call taken over by a member)
def e_ringing(c):
    e_accounts(c)
    waves(c, 24, 13, ORANGE)


def e_pickup(c):
    e_accounts(c)
    e_arrow(c)


DESIGNS.update({
    "ring_folder": folder_with(e_ringing), "ring_folder_open": folder_with(e_ringing, True),
    "ring_group": lambda c: (person(c, 8, 14, 0.9, BLUE), person(c, 16, 11, 0.9, BLUE), person(c, 24, 14, 0.9, BLUE),
                             waves(c, 16, 26, ORANGE)),
    "ring_member": lambda c: person(c, 16, 13, 1.1, BLUE),
    "pickup_folder": folder_with(e_pickup), "pickup_folder_open": folder_with(e_pickup, True),
    "pickup_group": lambda c: (person(c, 10, 12, 1.0, BLUE), person(c, 22, 12, 1.0, GREEN), e_arrow(c)),
})
# the multiple-line keys: a folder of keys sharing one line, and the manager/secretary team
def e_multikeys(c):
    for i, col in enumerate((BLUE, GREEN)):
        c.fill(rect(16 + i * 7, 15 + i * 5, 23 + i * 7, 22 + i * 5, 1.2), col)
    wire(c, [(19, 22), (19, 28), (26, 28)], INK, 1.4)


DESIGNS.update({
    "multikeys_folder": folder_with(e_multikeys), "multikeys_folder_open": folder_with(e_multikeys, True),
})
# the parallel terminals: a folder of terminals sharing one number, and one terminal per kind
DESIGNS.update({
    "parallel_folder": folder_with(parallel(lambda c: None)),
    "parallel_folder_open": folder_with(parallel(lambda c: None), True),
    "parallel_terminal": parallel(lambda c: handset(c, 4, 6, 0.8)),
    "parallel_system_phone": parallel(lambda c: (c.fill(rect(4, 6, 22, 24, 2), DEVICE), handset(c, 5, 7, 0.5))),
    "parallel_cordless": parallel(lambda c: portable(c, 8, 4)),
    "parallel_analogue": parallel(lambda c: handset(c, 4, 6, 0.8, GREY)),
    "parallel_isdn": parallel(lambda c: card(c, DEVICE, BLUE, 3, 5, 20, 16)),
    "parallel_software": parallel(terminal_software),
})
# the central call numbers: an internal central number and an emergency number
DESIGNS.update({
    "zrnr_internal": lambda c: (e_keypad(c), e_disc(BLUE)(c)),
    "zrnr_emergency": lambda c: (e_keypad(c), e_disc(RED)(c)),
    "zrnr_folder": folder_with(lambda c: (e_keypad(c), e_disc(BLUE)(c))),
    "zrnr_folder_open": folder_with(lambda c: (e_keypad(c), e_disc(BLUE)(c)), True),
})
# the procedure codes: the folder and one code
DESIGNS.update({
    "proz_folder": folder_with(e_star), "proz_folder_open": folder_with(e_star, True),
    "proz_code": lambda c: (e_keypad(c), e_star(c)),
})
# the system features: the folder and one feature switched off or on
DESIGNS.update({
    "alm_folder": folder_with(e_sliders), "alm_folder_open": folder_with(e_sliders, True),
    "alm_off": lambda c: (e_sliders(c), e_disc(GREY)(c)), "alm_on": lambda c: (e_sliders(c), e_disc(GREEN)(c)),
})
# the general data of a system (a ledger sheet) and its call variants (arrows to destinations)
DESIGNS.update({
    "general_data": folder_with(e_ledger), "general_data_open": folder_with(e_ledger, True),
    "callvariant_folder": folder_with(e_arrow), "callvariant_folder_open": folder_with(e_arrow, True),
})
# the timed-task and system-timer folders: a calendar sheet and a stopwatch on a folder; the
# timer rows: a stopwatch, red for an important timer, grey for any other
def e_calendar(c):
    c.fill(rect(15, 14, 29, 29, 1.2), WHITE)
    c.fill(rect(15, 14, 29, 18, 1.2), RED)
    for row in range(2):
        for col in range(3):
            c.fill(rect(16.8 + col * 4, 20 + row * 4, 19 + col * 4, 22.2 + row * 4), BLUE_LIGHT, line=None)


def stopwatch(c, cx, cy, r, colour):
    c.fill(rect(cx - 1.6, cy - r - 3.5, cx + 1.6, cy - r + 0.5), colour)
    c.fill(circle(cx, cy, r), WHITE)
    c.fill(ring(cx, cy, r, 1.6), colour, line=None)
    wire(c, [(cx, cy), (cx, cy - r * 0.65)], INK, 1.5)
    wire(c, [(cx, cy), (cx + r * 0.5, cy + r * 0.3)], INK, 1.5)


def e_stopwatch(c):
    stopwatch(c, 22.5, 22, 6.5, BLUE)


DESIGNS.update({
    "timedtasks_folder": folder_with(e_calendar), "timedtasks_folder_open": folder_with(e_calendar, True),
    "timers_folder": folder_with(e_stopwatch), "timers_folder_open": folder_with(e_stopwatch, True),
    "timer_important": lambda c: stopwatch(c, 16, 18, 11, RED),
    "timer_other": lambda c: stopwatch(c, 16, 18, 11, GREY),
})
# the service parameters of a system (a gear for the remote service)
DESIGNS.update({
    "service_params": folder_with(e_gear), "service_params_open": folder_with(e_gear, True),
})
# the attendant keypads: the folder and one keypad (a system telephone with its key block)
DESIGNS.update({
    "vtel_folder": folder_with(e_keypad), "vtel_folder_open": folder_with(e_keypad, True),
    "vtel_keypad": lambda c: (terminal_system(c), e_keypad(c)),
    "vtel_page": lambda c: (terminal_system(c), e_keypad(c)),
})
# music on hold (a folder with a note) and the music channels (a folder with a note on waves,
# one channel a radio feed)
def e_note(c):
    c.fill(circle(21, 25, 3), INK)
    c.fill(rect(23, 13, 24.8, 25), INK, line=None)
    c.fill(poly((23, 13), (29, 15), (29, 18), (23, 16)), INK, line=None)


def e_channel(c):
    e_note(c)
    waves(c, 14, 22, ORANGE)


DESIGNS.update({
    "music_on_hold": folder_with(e_note), "music_on_hold_open": folder_with(e_note, True),
    "music_channels": folder_with(e_channel), "music_channels_open": folder_with(e_channel, True),
    "music_channel": lambda c: (c.fill(rect(3, 9, 29, 27, 2), DEVICE), c.fill(circle(10, 18, 5), DEVICE_LIGHT),
                                c.fill(rect(17, 13, 26, 15), INK, line=None), c.fill(rect(17, 18, 26, 20), INK, line=None),
                                wire(c, [(8, 9), (22, 3)], INK, 1.4)),
})
# Pictures that are no 32-pixel icons: (width, height, design units wide).

# macros for terminals and events: a list of steps; a terminal macro on a key, an event macro
# beside a handset
def e_steps(c, x=14, y=12):
    c.fill(rect(x, y, x + 16, y + 18, 1), WHITE)
    for j in range(3):
        c.fill(poly((x + 2, y + 3 + j * 5), (x + 5, y + 4.5 + j * 5), (x + 2, y + 6 + j * 5)), ORANGE, line=None)
        c.fill(rect(x + 6.5, y + 4 + j * 5, x + 14, y + 5 + j * 5), INK, line=None)


def macro_terminal(c):
    c.fill(rect(2, 4, 20, 20, 3), BLUE)
    c.fill(rect(5.5, 7.5, 16.5, 12.5, 1), WHITE, line=None)
    e_steps(c)


def macro_event(c):
    handset(c, 2, 4, 0.6, GREEN)
    e_steps(c)


DESIGNS.update({"macros": folder_with(e_steps), "macros_open": folder_with(e_steps, True),
                "macro_terminal": macro_terminal, "macro_event": macro_event})

SIZES = {"wizard_watermark": (164, 314, 164.0), "wizard_header": (49, 49, 32.0)}


def draw_pixels(name):
    """(width, height, rgba) of design `name`; KeyError when there is none."""
    design = DESIGNS.get(name) or {"wizard_watermark": wizard_watermark, "wizard_header": wizard_header}[name]
    w, h, units = SIZES.get(name, (32, 32, 32.0))
    c = Canvas(w, h, units)
    design(c)
    return w, h, c.rgba()



# ---- the tables ----------------------------------------------------------------------------

def tables(root):
    for base, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if not d.startswith(".") and not d.startswith("build"))
        for f in sorted(files):
            if f.endswith(".res.tsv"):
                yield os.path.join(base, f)


def icon_files(table):
    for cols in tablereader.rows(table):
        if cols[0] == "ICON" and cols.value(3) and cols[3].strip():
            yield cols[3].strip()


# the paging folder: a loudspeaker on the folder; its terminals, a cordless handset or a desk set
def e_loudspeaker(c):
    c.fill(rect(14, 19, 18, 26), INK)
    c.fill(poly((18, 19), (24, 14), (24, 31), (18, 26)), ORANGE)
    c.fill(ring(25, 22.5, 5, 1.4, -50, 50), INK, line=None)


DESIGNS.update({
    "paging": folder_with(e_loudspeaker), "paging_open": folder_with(e_loudspeaker, True),
    "paging_handset": terminal_portable, "paging_desk": terminal_system,
})


# ---- the pictures of folder classes ----------------------------------------------------------

class Sketch(Canvas):
    """A canvas that paints nothing: what a design calls is seen without drawing its pixels."""

    def fill(self, shape, colour, line=INK, width=1.6):
        pass

    def stroke(self, shape, colour, width=1.6):
        pass


def draws_folder(name):
    """Whether design `name` draws a folder (or, for a server's root, the server's own disc)."""
    drawn = []
    global folder
    plain = folder

    def spy(c, *args, **kwargs):
        drawn.append(True)
        return plain(c, *args, **kwargs)

    folder = spy
    try:
        DESIGNS[name](Sketch(32, 32, 32.0))
    finally:
        folder = plain
    return bool(drawn) or name in SERVER_ROOTS


# Folders drawn as the server they configure rather than as a folder.
SERVER_ROOTS = {"sip_root", "sip_root_open", "sipi_root", "sipi_root_open"}


def check_folder_classes(root):
    """A class placed among a system's folders (one with a list key) names, by its icon indexes
    (the position in id order, or minus the id), pictures of its module that show a folder.
    Returns the number of problems printed."""
    problems = 0
    for base, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if not d.startswith(".") and not d.startswith("build"))
        if "classes.tsv" not in files:
            continue
        icons = {}
        res = os.path.join(base, "res")
        for f in sorted(os.listdir(res)) if os.path.isdir(res) else []:
            if f.endswith(".res.tsv"):
                for cols in tablereader.rows(os.path.join(res, f)):
                    if cols[0] == "ICON" and cols.value(3) and cols[3].strip():
                        icons.setdefault(int(cols[1]), cols[3].strip())
        order = sorted(icons)
        table = os.path.join(base, "classes.tsv")
        with open(table, encoding="utf-8") as f:
            for line in f:
                cols = line.rstrip("\n").split("\t")
                if line.startswith("#") or len(cols) < 14 or cols[13].strip() in ("", "-"):
                    continue
                for what, value in (("icon", cols[5]), ("open_icon", cols[6])):
                    if value.strip() == "-":
                        continue
                    index = int(value)
                    name = icons.get(-index) if index < 0 else (icons[order[index]] if index < len(order) else None)
                    if name is None:
                        print("%s: %s's %s %d names no icon" % (table, cols[0], what, index))
                        problems += 1
                    elif name[:-4] in DESIGNS and not draws_folder(name[:-4]):
                        print("%s: %s's %s %d is %s, which shows no folder" % (table, cols[0], what, index, name))
                        problems += 1
    return problems


def main(argv):
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    check = "--check" in argv
    if "--root" in argv:
        root = argv[argv.index("--root") + 1]
    problems = 0
    drawn = {}  # a design used by several tables is drawn once
    for table in tables(root):
        folder_ = os.path.join(os.path.dirname(table), "icons")
        seen = {}
        for name in icon_files(table):
            stem = name[:-4] if name.endswith(".png") else None
            if stem is None or (stem not in DESIGNS and stem not in SIZES):
                print("%s: no design for %s" % (table, name))
                problems += 1
                continue
            if stem not in drawn:
                pixels = draw_pixels(stem)
                drawn[stem] = (pixels, png_bytes(*pixels))
            pixels, wanted = drawn[stem]
            path = os.path.join(folder_, name)
            if not check:
                os.makedirs(folder_, exist_ok=True)
                with open(path, "wb") as f:
                    f.write(wanted)
                continue
            try:
                with open(path, "rb") as f:
                    data = f.read()
                # A file this script wrote holds the drawing's pixels; any other is decoded.
                have = pixels if data == wanted else png_pixels(data)
            except (OSError, ValueError, zlib.error) as e:
                print("%s: %s" % (path, e))
                problems += 1
                continue
            if have != pixels:
                print("%s: differs from its drawing (run %s)" % (path, os.path.basename(__file__)))
                problems += 1
            if have in seen.values() and seen.get(name) != have:
                other = [n for n, p in seen.items() if p == have][0]
                print("%s: %s looks like %s" % (table, name, other))
                problems += 1
            seen[name] = have
    problems += check_folder_classes(root)
    if check:
        print("%d problems" % problems)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

