#!/usr/bin/env python3
"""Draws the map pages' small icons into resources/web (flat shapes, RGBA PNG, no dependencies).

Run from the repository root after changing a drawing; the PNGs are committed. Each shape is
sampled 4 x 4 times per pixel, so edges are smooth at the sizes the pages use.
"""

import math
import os
import struct
import zlib

SAMPLES = 4


def png(path, size, pixels):
    rows = b"".join(b"\x00" + bytes(v for px in pixels[y * size:(y + 1) * size] for v in px)
                    for y in range(size))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


# Shapes in a unit square (0..1, y down): each a test of a point.
def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, w):
    return lambda x, y: (r - w) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def polygon(*pts):
    def inside(x, y):
        hit = False
        for (ax, ay), (bx, by) in zip(pts, pts[1:] + pts[:1]):
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                hit = not hit
        return hit
    return inside


def segment(ax, ay, bx, by, w):
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 <= (w / 2) ** 2
    return inside


def arc(cx, cy, r, w, start, end):
    """A ring between two angles (degrees, clockwise from east in screen coordinates)."""
    def inside(x, y):
        if not ring(cx, cy, r, w)(x, y):
            return False
        a = math.degrees(math.atan2(y - cy, x - cx)) % 360
        return (start <= a <= end) if start <= end else (a >= start or a <= end)
    return inside


def draw(size, layers):
    """layers: (colour (r, g, b, a), shape) painted in order."""
    pixels = []
    for py in range(size):
        for px in range(size):
            r = g = b = a = 0.0
            for colour, shape in layers:
                hits = sum(shape((px + (sx + 0.5) / SAMPLES) / size, (py + (sy + 0.5) / SAMPLES) / size)
                           for sx in range(SAMPLES) for sy in range(SAMPLES))
                cover = hits / (SAMPLES * SAMPLES) * colour[3] / 255.0
                if cover == 0:
                    continue
                # "over" compositing with premultiplied sums
                r = colour[0] * cover + r * (1 - cover)
                g = colour[1] * cover + g * (1 - cover)
                b = colour[2] * cover + b * (1 - cover)
                a = cover + a * (1 - cover)
            if a > 0:
                pixels.append((round(r / a), round(g / a), round(b / a), round(a * 255)))
            else:
                pixels.append((0, 0, 0, 0))
    return pixels


WHITE = (255, 255, 255, 255)
BLUE = (33, 102, 204, 255)
GREEN = (30, 150, 60, 255)
RED = (204, 51, 34, 255)
ORANGE = (230, 130, 20, 255)
GREY = (90, 90, 90, 255)
DARK = (40, 40, 40, 255)


def pin(colour):
    """The map marker the POI icons share: a head and a point at the bottom centre."""
    return [(colour, circle(0.5, 0.36, 0.3)), (colour, polygon((0.26, 0.5), (0.74, 0.5), (0.5, 0.98)))]


ICONS = {
    "js/imgctrl/images/add_poi.png": (32, pin(GREEN) + [
        (WHITE, rect(0.44, 0.18, 0.56, 0.54)), (WHITE, rect(0.32, 0.3, 0.68, 0.42))]),
    "js/imgctrl/images/arrow_location.png": (32, [
        (BLUE, polygon((0.5, 0.06), (0.9, 0.9), (0.5, 0.7), (0.1, 0.9)))]),
    "js/imgctrl/images/camera.png": (32, [
        (DARK, rect(0.08, 0.3, 0.92, 0.84)), (DARK, rect(0.34, 0.18, 0.66, 0.32)),
        (WHITE, circle(0.5, 0.57, 0.2)), (DARK, circle(0.5, 0.57, 0.12))]),
    "js/imgctrl/images/destination.png": (32, [
        (RED, circle(0.5, 0.5, 0.44)), (WHITE, circle(0.5, 0.5, 0.3)), (RED, circle(0.5, 0.5, 0.16))]),
    "js/imgctrl/images/inout.png": (32, [
        (GREEN, segment(0.12, 0.32, 0.7, 0.32, 0.12)), (GREEN, polygon((0.66, 0.14), (0.92, 0.32), (0.66, 0.5))),
        (RED, segment(0.3, 0.68, 0.88, 0.68, 0.12)), (RED, polygon((0.34, 0.5), (0.08, 0.68), (0.34, 0.86)))]),
    "js/imgctrl/images/line_end.png": (16, [
        (RED, circle(0.5, 0.5, 0.44)), (WHITE, rect(0.3, 0.3, 0.7, 0.7))]),
    "js/imgctrl/images/media.png": (32, [
        (DARK, rect(0.08, 0.16, 0.92, 0.84)), (WHITE, polygon((0.38, 0.3), (0.7, 0.5), (0.38, 0.7)))]),
    "js/imgctrl/images/push_to_log.png": (48, pin(ORANGE) + [
        (WHITE, segment(0.4, 0.2, 0.4, 0.52, 0.06)), (WHITE, polygon((0.42, 0.2), (0.66, 0.28), (0.42, 0.36)))]),
    "js/imgctrl/images/refresh.png": (32, [
        (BLUE, arc(0.5, 0.5, 0.38, 0.12, 20, 300)),
        (BLUE, polygon((0.6, 0.06), (0.9, 0.2), (0.64, 0.42)))]),
    "js/imgctrl/images/select.png": (32, [
        (DARK, polygon((0.22, 0.08), (0.22, 0.82), (0.4, 0.64), (0.52, 0.92), (0.64, 0.86),
                       (0.52, 0.6), (0.76, 0.6))),
        (WHITE, polygon((0.28, 0.22), (0.28, 0.68), (0.4, 0.56), (0.54, 0.84), (0.58, 0.82),
                        (0.46, 0.54), (0.62, 0.54)))]),
    "js/imgctrl/images/show.png": (32, [
        (DARK, polygon((0.04, 0.5), (0.28, 0.24), (0.72, 0.24), (0.96, 0.5), (0.72, 0.76), (0.28, 0.76))),
        (WHITE, circle(0.5, 0.5, 0.2)), (BLUE, circle(0.5, 0.5, 0.12))]),
    "js/imgctrl/images/user_create.png": (32, [
        (BLUE, circle(0.4, 0.3, 0.18)), (BLUE, polygon((0.08, 0.94), (0.14, 0.56), (0.66, 0.56), (0.72, 0.94))),
        (GREEN, rect(0.74, 0.46, 0.86, 0.82)), (GREEN, rect(0.62, 0.58, 0.98, 0.7))]),
    "js/imgctrl/images/scenic_area1.png": (32, [
        (GREEN, polygon((0.02, 0.9), (0.36, 0.3), (0.56, 0.62), (0.7, 0.44), (0.98, 0.9))),
        (ORANGE, circle(0.78, 0.2, 0.12))]),
    "js/imgctrl/images/zoo2.png": (32, [
        (ORANGE, circle(0.5, 0.66, 0.22)), (ORANGE, circle(0.2, 0.4, 0.1)), (ORANGE, circle(0.38, 0.2, 0.1)),
        (ORANGE, circle(0.62, 0.2, 0.1)), (ORANGE, circle(0.8, 0.4, 0.1))]),
    "js/imgctrl/images/blocked.png": (32, [
        (RED, circle(0.5, 0.5, 0.46)), (WHITE, rect(0.2, 0.42, 0.8, 0.58))]),
    "slider/play.png": (16, [(GREY, polygon((0.22, 0.12), (0.86, 0.5), (0.22, 0.88)))]),
    "slider/pause.png": (16, [(GREY, rect(0.2, 0.12, 0.4, 0.88)), (GREY, rect(0.6, 0.12, 0.8, 0.88))]),
}

if __name__ == "__main__":
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "web")
    for name, (size, layers) in ICONS.items():
        png(os.path.join(root, name), size, draw(size, layers))
        print(name, size)
