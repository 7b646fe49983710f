#!/usr/bin/env python3
"""Draws a terminal's screen, as tmux captures it with its colours (capture-pane -p -e),
as a PNG: cells of 9 x 16 pixels in an 8 x 16 PSF1 console font, with the terminal's
title in a bar above when one is given.

    terminal_picture.py CAPTURE OUT.png [TITLE]
"""
import gzip
import struct
import sys
import zlib

FONT = "/usr/share/consolefonts/default8x16.psf.gz"
CELL_W, CELL_H = 9, 16
DEFAULT_FG, DEFAULT_BG = (0xAA, 0xAA, 0xAA), (0, 0, 0)
TITLE_FG, TITLE_BG = (0xFF, 0xFF, 0xFF), (0x40, 0x40, 0x48)


def xterm_colour(n):
    """xterm's 256-colour palette, its first 16 as the VGA's."""
    if n < 16:
        vga = [0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
               0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF]
        v = vga[n]
        return (v >> 16, (v >> 8) & 0xFF, v & 0xFF)
    if n >= 232:
        g = 8 + 10 * (n - 232)
        return (g, g, g)
    n -= 16
    level = [0, 95, 135, 175, 215, 255]
    return (level[n // 36], level[n // 6 % 6], level[n % 6])


def load_font(path):
    """The glyphs of a PSF1 font by character, from its Unicode table."""
    data = gzip.open(path).read() if path.endswith(".gz") else open(path, "rb").read()
    if data[:2] != b"\x36\x04":
        sys.exit(f"{path}: not a PSF1 font")
    mode, height = data[2], data[3]
    count = 512 if mode & 1 else 256
    glyphs = [data[4 + i * height:4 + (i + 1) * height] for i in range(count)]
    by_char = {}
    if mode & 2:
        pos, glyph, in_sequence = 4 + count * height, 0, False
        while glyph < count and pos + 1 < len(data):
            (u,) = struct.unpack_from("<H", data, pos)
            pos += 2
            if u == 0xFFFF:
                glyph, in_sequence = glyph + 1, False
            elif u == 0xFFFE:
                in_sequence = True
            elif not in_sequence:
                by_char.setdefault(chr(u), glyphs[glyph])
    return by_char


def parse(capture):
    """The capture's rows as lists of (character, fg, bg); colours carry on from row to row."""
    rows = []
    fg, bg = DEFAULT_FG, DEFAULT_BG
    for line in capture.split("\n"):
        cells, i = [], 0
        while i < len(line):
            if line[i] == "\x1b" and line[i + 1:i + 2] == "[":
                end = i + 2
                while not line[end].isalpha():
                    end += 1
                params = [int(p) if p else 0 for p in line[i + 2:end].split(";")]
                if line[end] == "m":
                    k = 0
                    while k < len(params):
                        p = params[k]
                        if p == 0:
                            fg, bg = DEFAULT_FG, DEFAULT_BG
                        elif p == 39:
                            fg = DEFAULT_FG
                        elif p == 49:
                            bg = DEFAULT_BG
                        elif p in (38, 48) and params[k + 1] == 2:
                            colour = tuple(params[k + 2:k + 5])
                            k += 4
                            fg, bg = (colour, bg) if p == 38 else (fg, colour)
                        elif p in (38, 48) and params[k + 1] == 5:
                            colour = xterm_colour(params[k + 2])
                            k += 2
                            fg, bg = (colour, bg) if p == 38 else (fg, colour)
                        k += 1
                i = end + 1
                continue
            cells.append((line[i], fg, bg))
            i += 1
        rows.append(cells)
    return rows


def draw(rows, cols, font, pixels, top):
    for r, cells in enumerate(rows):
        for c in range(cols):
            ch, fg, bg = cells[c] if c < len(cells) else (" ", DEFAULT_FG, DEFAULT_BG)
            glyph = font.get(ch, font.get("?"))
            # Line-drawing characters reach into the ninth column, as on the VGA.
            wide = "\u2500" <= ch <= "\u259f"
            for y in range(CELL_H):
                bits = glyph[y]
                row = pixels[top + r * CELL_H + y]
                for x in range(CELL_W):
                    on = bits & (0x80 >> x) if x < 8 else wide and bits & 1
                    row[c * CELL_W + x] = fg if on else bg


def write_png(path, pixels):
    height, width = len(pixels), len(pixels[0])
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    capture = open(sys.argv[1], encoding="utf-8").read().rstrip("\n")
    rows = parse(capture)
    cols = max(len(r) for r in rows)
    font = load_font(FONT)
    title = sys.argv[3] if len(sys.argv) == 4 else None
    top = CELL_H + 8 if title else 0
    pixels = [[DEFAULT_BG] * (cols * CELL_W) for _ in range(top + len(rows) * CELL_H)]
    if title:
        for y in range(top):
            pixels[y] = [TITLE_BG] * (cols * CELL_W)
        start = max(0, (cols - len(title)) // 2)
        bar = [[(" ", TITLE_FG, TITLE_BG)] * start + [(ch, TITLE_FG, TITLE_BG) for ch in title]]
        draw(bar, min(cols, start + len(title)), font, pixels, 4)
    draw(rows, cols, font, pixels, top)
    write_png(sys.argv[2], pixels)


if __name__ == "__main__":
    main()
