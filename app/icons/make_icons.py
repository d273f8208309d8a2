#!/usr/bin/python3
"""Writes the program's icon: dotrelief.svg and its PNG renditions.

The icon is a square of light stock with a 3 x 3 grid of drilled dots whose
size grows from the top-left corner to the bottom-right one, as a halftone
ramp would come out of the machine. The SVG and the PNGs are drawn here from
the same geometry, so they never drift apart; the PNGs are what the window
shows, so the program needs no SVG support. Run it from anywhere after
changing the geometry and commit what it writes:

    /usr/bin/python3 app/icons/make_icons.py
"""

import os

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES = (16, 22, 24, 32, 48, 64, 128, 256)

# Geometry on a 256-unit canvas.
CANVAS = 256
STOCK = (8, 8, 248, 248)
STOCK_RADIUS = 36
STOCK_COLOUR = "#e6d3ad"
EDGE_COLOUR = "#8a6d3b"
EDGE_WIDTH = 8
DOT_COLOUR = "#262626"
CENTRES = (60, 128, 196)
# Radius by the dot's distance from the top-left corner in grid steps (0..4):
# the largest dots nearly touch, the smallest still show at 16 pixels.
RADII = (12, 17.5, 23, 28.5, 33)


def dots():
    for row, y in enumerate(CENTRES):
        for column, x in enumerate(CENTRES):
            yield x, y, RADII[row + column]


def write_svg(path):
    x0, y0, x1, y1 = STOCK
    half = EDGE_WIDTH / 2
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{CANVAS}" height="{CANVAS}"'
        f' viewBox="0 0 {CANVAS} {CANVAS}">',
        f'  <rect x="{x0 + half:g}" y="{y0 + half:g}" width="{x1 - x0 - EDGE_WIDTH:g}"'
        f' height="{y1 - y0 - EDGE_WIDTH:g}" rx="{STOCK_RADIUS - half:g}"'
        f' fill="{STOCK_COLOUR}" stroke="{EDGE_COLOUR}" stroke-width="{EDGE_WIDTH:g}"/>',
    ]
    for x, y, r in dots():
        lines.append(f'  <circle cx="{x:g}" cy="{y:g}" r="{r:g}" fill="{DOT_COLOUR}"/>')
    lines.append("</svg>")
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


def render(size):
    # Drawn large and scaled down, which smooths the edges of the dots.
    scale = max(4, 1024 // size)
    big = size * scale
    k = big / CANVAS
    image = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle([c * k for c in STOCK], radius=STOCK_RADIUS * k, fill=STOCK_COLOUR,
                           outline=EDGE_COLOUR, width=max(1, round(EDGE_WIDTH * k)))
    for x, y, r in dots():
        draw.ellipse([(x - r) * k, (y - r) * k, (x + r) * k, (y + r) * k], fill=DOT_COLOUR)
    return image.resize((size, size), Image.LANCZOS)


def main():
    write_svg(os.path.join(HERE, "dotrelief.svg"))
    for size in SIZES:
        render(size).save(os.path.join(HERE, f"dotrelief-{size}.png"), optimize=True)


if __name__ == "__main__":
    main()
