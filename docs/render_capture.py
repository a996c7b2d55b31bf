#!/usr/bin/env python3
"""Renders a terminal capture (the output of `tmux capture-pane -e -p -N`)
as a picture of the 80x25 text screen in the VGA palette.

    python3 docs/render_capture.py CAPTURE OUTPUT.svg|OUTPUT.png [--cursor COL,ROW]

An .svg output is written directly; for .png the SVG is converted with
rsvg-convert (Debian's librsvg2-bin), or with ImageMagick's convert where that
reads SVG by itself. Only the standard library is needed besides that.

Box-drawing characters and the shade block are drawn as shapes rather than
taken from a font, so frames join up as they do on a real text screen.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

ROWS, COLUMNS = 25, 80
CELL_WIDTH, CELL_HEIGHT = 9, 16
FONT_SIZE = 14

# The VGA text palette, by CGA colour number.
VGA = ["#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
       "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"]
# CGA numbers blue-green-red, ANSI red-green-blue: the ANSI colour n is
# CGA colour ANSI_TO_CGA[n].
ANSI_TO_CGA = [0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15]
DEFAULT_FOREGROUND, DEFAULT_BACKGROUND = VGA[7], VGA[0]

# Box-drawing glyphs as the line weight towards (up, down, left, right):
# 0 none, 1 single, 2 double.
BOX = {
    "─": (0, 0, 1, 1), "│": (1, 1, 0, 0), "┌": (0, 1, 0, 1), "┐": (0, 1, 1, 0),
    "└": (1, 0, 0, 1), "┘": (1, 0, 1, 0), "├": (1, 1, 0, 1), "┤": (1, 1, 1, 0),
    "┬": (0, 1, 1, 1), "┴": (1, 0, 1, 1), "┼": (1, 1, 1, 1),
    "═": (0, 0, 2, 2), "║": (2, 2, 0, 0), "╔": (0, 2, 0, 2), "╗": (0, 2, 2, 0),
    "╚": (2, 0, 0, 2), "╝": (2, 0, 2, 0), "╠": (2, 2, 0, 2), "╣": (2, 2, 2, 0),
    "╦": (0, 2, 2, 2), "╩": (2, 0, 2, 2), "╬": (2, 2, 2, 2),
    "╒": (0, 1, 0, 2), "╕": (0, 1, 2, 0), "╘": (1, 0, 0, 2), "╛": (1, 0, 2, 0),
    "╓": (0, 2, 0, 1), "╖": (0, 2, 1, 0), "╙": (2, 0, 0, 1), "╜": (2, 0, 1, 0),
    "╞": (1, 1, 0, 2), "╡": (1, 1, 2, 0), "╟": (2, 2, 0, 1), "╢": (2, 2, 1, 0),
}
# Shade blocks: the share of the cell's dots in the foreground colour.
SHADES = {"░": 1, "▒": 2, "▓": 3}

SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def colour_of(parameters, index, current):
    """An extended colour (38/48 ;5;n or ;2;r;g;b) and the next index."""
    if index + 1 < len(parameters) and parameters[index + 1] == 5 and index + 2 < len(parameters):
        n = parameters[index + 2]
        return (VGA[ANSI_TO_CGA[n]] if n < 16 else current), index + 3
    if index + 1 < len(parameters) and parameters[index + 1] == 2 and index + 4 < len(parameters):
        r, g, b = parameters[index + 2:index + 5]
        return f"#{r:02X}{g:02X}{b:02X}", index + 5
    return current, len(parameters)


def apply_sgr(pen, text):
    parameters = [int(p) if p else 0 for p in re.split("[;:]", text)]
    i = 0
    while i < len(parameters):
        p = parameters[i]
        i += 1
        if p == 0:
            pen.update(fg=DEFAULT_FOREGROUND, bg=DEFAULT_BACKGROUND, blink=False)
        elif p == 5:
            pen["blink"] = True
        elif p == 25:
            pen["blink"] = False
        elif 30 <= p <= 37:
            pen["fg"] = VGA[ANSI_TO_CGA[p - 30]]
        elif 90 <= p <= 97:
            pen["fg"] = VGA[ANSI_TO_CGA[p - 90 + 8]]
        elif 40 <= p <= 47:
            pen["bg"] = VGA[ANSI_TO_CGA[p - 40]]
        elif 100 <= p <= 107:
            pen["bg"] = VGA[ANSI_TO_CGA[p - 100 + 8]]
        elif p == 39:
            pen["fg"] = DEFAULT_FOREGROUND
        elif p == 49:
            pen["bg"] = DEFAULT_BACKGROUND
        elif p in (38, 48):
            key = "fg" if p == 38 else "bg"
            pen[key], i = colour_of(parameters, i - 1, pen[key])


def parse_capture(text):
    """Rows of (glyph, foreground, background) cells."""
    pen = {"fg": DEFAULT_FOREGROUND, "bg": DEFAULT_BACKGROUND, "blink": False}
    screen = [[(" ", DEFAULT_FOREGROUND, DEFAULT_BACKGROUND)] * COLUMNS for _ in range(ROWS)]
    for row, line in enumerate(text.split("\n")[:ROWS]):
        column = 0
        position = 0
        while position < len(line):
            match = SGR.match(line, position)
            if match:
                apply_sgr(pen, match.group(1))
                position = match.end()
                continue
            if line[position] == "\x1b":  # another escape: skip its introducer
                position += 2
                continue
            if column < COLUMNS:
                screen[row][column] = (line[position], pen["fg"], pen["bg"])
            column += 1
            position += 1
    return screen


# Pixel position of the single stroke in a cell, and the offset of the two
# strokes of a double line from it.
CENTRE_COLUMN, CENTRE_ROW, GAP = 4, 7, 2


def stroke_start(centre, direction, offset, arms_beside, perpendicular_weight):
    """Where a stroke of an arm begins, counted from the cell's corner.

    The arm runs from here to the cell edge in `direction` (-1 or +1). A
    stroke lying on a side where the perpendicular line has an arm stops at
    that line's near stroke; otherwise it reaches its far stroke, so that
    corners and tees close."""
    if perpendicular_weight == 0:
        return centre
    spread = GAP if perpendicular_weight == 2 else 0
    if offset < 0:
        blocked = arms_beside[0]
    elif offset > 0:
        blocked = arms_beside[1]
    else:
        blocked = arms_beside[0] and arms_beside[1]
    return centre + direction * (spread if blocked else -spread)


def box_shapes(glyph, x, y, colour):
    """Pixel rectangles for a box-drawing glyph in the cell at (x, y)."""
    up, down, left, right = BOX[glyph]
    out = []

    def rect(left_pixel, top_pixel, width, height):
        out.append(f'<rect x="{x + left_pixel}" y="{y + top_pixel}" width="{width}" height="{height}" '
                   f'fill="{colour}"/>')

    def offsets(weight):
        return [0] if weight == 1 else [-GAP, GAP]

    vertical_weight, horizontal_weight = max(up, down), max(left, right)
    for direction, weight in ((-1, left), (1, right)):
        for offset in offsets(weight) if weight else []:
            start = stroke_start(CENTRE_COLUMN, direction, offset, (up > 0, down > 0), vertical_weight)
            row = CENTRE_ROW + offset
            if direction < 0:
                rect(0, row, start + 1, 1)
            else:
                rect(start, row, CELL_WIDTH - start, 1)
    for direction, weight in ((-1, up), (1, down)):
        for offset in offsets(weight) if weight else []:
            start = stroke_start(CENTRE_ROW, direction, offset, (left > 0, right > 0), horizontal_weight)
            column = CENTRE_COLUMN + offset
            if direction < 0:
                rect(column, 0, 1, start + 1)
            else:
                rect(column, start, 1, CELL_HEIGHT - start)
    return out


# The dots of each shade block, as rows of a 4x2 tile (the screen font's
# light, medium and dark shades).
SHADE_TILES = {1: ["..#.", "#..."], 2: [".#.#", "#.#."], 3: ["##.#", "#.##"]}


def shade_pattern(level, colour):
    """An SVG pattern id and definition for a shade in a colour."""
    name = f"shade{level}-{colour[1:]}"
    dots = "".join(f'<rect x="{dx}" y="{dy}" width="1" height="1" fill="{colour}"/>'
                   for dy, tile_row in enumerate(SHADE_TILES[level])
                   for dx, dot in enumerate(tile_row) if dot == "#")
    return name, (f'<pattern id="{name}" width="4" height="2" patternUnits="userSpaceOnUse">'
                  f'{dots}</pattern>')


def escape(glyph):
    return {"&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;"}.get(glyph, glyph)


def to_svg(screen, cursor=None):
    width, height = COLUMNS * CELL_WIDTH, ROWS * CELL_HEIGHT
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
             f'viewBox="0 0 {width} {height}">',
             f'<rect width="{width}" height="{height}" fill="{DEFAULT_BACKGROUND}"/>']
    patterns = {}
    for row, cells in enumerate(screen):
        y = row * CELL_HEIGHT
        for column, (_, _, background) in enumerate(cells):
            if background != DEFAULT_BACKGROUND:
                parts.append(f'<rect x="{column * CELL_WIDTH}" y="{y}" width="{CELL_WIDTH}" '
                             f'height="{CELL_HEIGHT}" fill="{background}"/>')
    parts.append(f'<g font-family="DejaVu Sans Mono, monospace" font-size="{FONT_SIZE}" '
                 f'text-anchor="middle">')
    for row, cells in enumerate(screen):
        y = row * CELL_HEIGHT
        for column, (glyph, foreground, _) in enumerate(cells):
            x = column * CELL_WIDTH
            if glyph in BOX:
                parts.extend(box_shapes(glyph, x, y, foreground))
            elif glyph in SHADES:
                name, definition = shade_pattern(SHADES[glyph], foreground)
                patterns[name] = definition
                parts.append(f'<rect x="{x}" y="{y}" width="{CELL_WIDTH}" height="{CELL_HEIGHT}" '
                             f'fill="url(#{name})"/>')
            elif glyph != " ":
                parts.append(f'<text x="{x + CELL_WIDTH / 2}" y="{y + CELL_HEIGHT - 4}" '
                             f'fill="{foreground}">{escape(glyph)}</text>')
    parts.append("</g>")
    parts.insert(2, "<defs>" + "".join(patterns.values()) + "</defs>")
    if cursor is not None:
        column, row = cursor
        parts.append(f'<rect x="{column * CELL_WIDTH}" y="{row * CELL_HEIGHT + CELL_HEIGHT - 3}" '
                     f'width="{CELL_WIDTH}" height="2" fill="{VGA[7]}"/>')
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def write_png(svg, output):
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False, encoding="utf-8") as source:
        source.write(svg)
    try:
        if shutil.which("rsvg-convert"):
            subprocess.run(["rsvg-convert", "-o", output, source.name], check=True)
        elif shutil.which("convert"):
            subprocess.run(["convert", source.name, output], check=True)
        else:
            sys.exit("render_capture: needs rsvg-convert (librsvg2-bin) or ImageMagick to write a PNG")
    finally:
        os.unlink(source.name)


def main(arguments):
    if len(arguments) not in (2, 4) or (len(arguments) == 4 and arguments[2] != "--cursor"):
        sys.exit(__doc__)
    with open(arguments[0], encoding="utf-8", errors="replace") as capture:
        screen = parse_capture(capture.read())
    cursor = tuple(int(n) for n in arguments[3].split(",")) if len(arguments) == 4 else None
    svg = to_svg(screen, cursor)
    if arguments[1].endswith(".svg"):
        with open(arguments[1], "w", encoding="utf-8") as output:
            output.write(svg)
    else:
        write_png(svg, arguments[1])


if __name__ == "__main__":
    main(sys.argv[1:])
