#!/usr/bin/env python3
"""Draws the application icon, a brown briefcase, and writes MainIcon.ico beside this script.

The icon holds 64, 48, 32 and 16 pixel images, 32-bit colour with an alpha channel, drawn
from the shapes below with 4 x 4 supersampling for smooth edges. Run it again after changing
the drawing and commit the new MainIcon.ico with it.
"""
import os
import struct

SIZES = (64, 48, 32, 16)
SAMPLES = 4

# Colours (red, green, blue).
LEATHER = (150, 92, 42)
LEATHER_LIGHT = (186, 124, 64)
LEATHER_DARK = (92, 54, 22)
HANDLE = (78, 44, 18)
BRASS = (222, 178, 60)


def in_rounded_rect(x, y, left, top, right, bottom, radius):
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def colour_at(x, y):
    """The colour at a point of the unit square, or None where the icon is transparent."""
    # The clasp, on top of everything else.
    if in_rounded_rect(x, y, 0.43, 0.46, 0.57, 0.60, 0.02):
        return BRASS
    # The body with its outline, its lid seam and a lighter upper half.
    if in_rounded_rect(x, y, 0.05, 0.30, 0.95, 0.90, 0.09):
        if not in_rounded_rect(x, y, 0.09, 0.34, 0.91, 0.86, 0.06):
            return LEATHER_DARK
        if 0.50 <= y <= 0.54:
            return LEATHER_DARK
        return LEATHER_LIGHT if y < 0.50 else LEATHER
    # The handle: a ring above the body.
    if in_rounded_rect(x, y, 0.33, 0.12, 0.67, 0.32, 0.06) and not in_rounded_rect(x, y, 0.40, 0.19, 0.60, 0.33, 0.03):
        return HANDLE
    return None


def render(size):
    """Rows of (r, g, b, a) from the top, with straight (not premultiplied) alpha."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = covered = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    colour = colour_at((px + (sx + 0.5) / SAMPLES) / size, (py + (sy + 0.5) / SAMPLES) / size)
                    if colour:
                        r, g, b, covered = r + colour[0], g + colour[1], b + colour[2], covered + 1
            if covered:
                row.append((r // covered, g // covered, b // covered, 255 * covered // (SAMPLES * SAMPLES)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def icon_image(size):
    """One image of the icon file: a bitmap header, the colour rows bottom-up, the AND mask."""
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b''.join(bytes((b, g, r, a)) for row in reversed(render(size)) for (r, g, b, a) in row)
    mask_row = ((size + 31) // 32) * 4
    return header + pixels + bytes(mask_row * size)  # all visible: the alpha channel decides


def icon_file(sizes):
    images = [icon_image(size) for size in sizes]
    directory = struct.pack('<HHH', 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for size, image in zip(sizes, images):
        directory += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return directory + b''.join(images)


if __name__ == '__main__':
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'MainIcon.ico')
    with open(target, 'wb') as out:
        out.write(icon_file(SIZES))
