#!/usr/bin/python3
"""Writes the bill fonts of the resources: Debian's Noto Sans (fonts-noto-core)
with the TrueType hinting programs removed, under the family "Noto Sans Bill",
and with a flat character table for FreeType.

Qt's PDF writer loads every embedded glyph through FreeType at full size, and
hinted glyphs then run their bytecode: a quarter of the time a bill takes.
The family has a name of its own so that a system's Noto Sans (an italic one,
say) is never taken instead: every bill embeds exactly these two faces, and
its italic is the regular face slanted. Outlines, metrics and which glyph
each character maps to stay as they are.

The character table: for the text of each embedded face, Qt's PDF writer asks
the face for the glyph of every code point from U+0000 to U+FFFF, each bill
anew. Through the font's format 4 table FreeType searches its segments for
each, some 36 million instructions a bill, 40 % of its time. So the font
carries the same mapping twice:
- (3,1) format 4, first: the table that Windows, HarfBuzz, fontconfig and
  FreeType's own choice of a Unicode table use;
- (0,3) format 10, last: one glyph number per code point from the first to
  the last mapped one, which FreeType reads in one step. Qt's FreeType engine
  takes the last Unicode table of the font, so this is the one its PDF writer
  asks. The entries are out of the spec's sorted order on purpose.
The PDF's embedded faces, which Qt writes anew from the glyphs, are the same
bytes as before.

Needs python3-fonttools:
    /usr/bin/python3 scripts/dehint_bill_fonts.py
"""
import os
import struct

from fontTools.ttLib import TTFont
from fontTools.ttLib.tables.DefaultTable import DefaultTable

SOURCE = "/usr/share/fonts/truetype/noto"
TARGET = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "app", "printing", "resources", "fonts")
HINTING_TABLES = ("fpgm", "prep", "cvt ", "hdmx", "LTSH", "VDMX")


def flat_character_table(font):
    """The cmap table: (3,1) format 4 as the source has it, then (0,3) format 10."""
    mapping = font.getBestCmap()
    standard = [t for t in font["cmap"].tables if (t.platformID, t.platEncID) == (3, 1) and t.format == 4]
    if len(standard) != 1:
        raise SystemExit("the source font has no single (3,1) format 4 table")
    standard_data = standard[0].compile(font)
    first, last = min(mapping), max(mapping)
    glyphs = [font.getGlyphID(mapping[code]) if code in mapping else 0 for code in range(first, last + 1)]
    # Format 10: format, reserved, length, language, first code, count, then the glyph numbers.
    flat = struct.pack(">HHIIII", 10, 0, 20 + 2 * len(glyphs), 0, first, len(glyphs))
    flat += struct.pack(">%dH" % len(glyphs), *glyphs)
    directory = 4 + 2 * 8
    table = struct.pack(">HH", 0, 2)
    table += struct.pack(">HHI", 3, 1, directory)
    table += struct.pack(">HHI", 0, 3, directory + len(standard_data))
    cmap = DefaultTable("cmap")
    cmap.data = table + standard_data + flat
    return cmap


def dehint(name):
    font = TTFont(os.path.join(SOURCE, name), recalcTimestamp=False)
    for tag in HINTING_TABLES:
        if tag in font:
            del font[tag]
    glyf = font["glyf"]
    for glyph_name in glyf.keys():
        glyph = glyf[glyph_name]
        glyph.expand(glyf)
        glyph.removeHinting()
    maxp = font["maxp"]
    for field in ("maxZones", "maxTwilightPoints", "maxStorage", "maxFunctionDefs", "maxInstructionDefs",
                  "maxStackElements", "maxSizeOfInstructions"):
        if hasattr(maxp, field):
            setattr(maxp, field, 1 if field == "maxZones" else 0)
    # Rendering hints of the gasp table ask for grid fitting that is no longer there.
    if "gasp" in font:
        font["gasp"].gaspRange = {0xFFFF: 0x000A}
    for record in font["name"].names:
        if record.nameID in (1, 3, 4, 6, 16):
            text = record.toUnicode()
            text = text.replace("NotoSans-", "NotoSansBill-").replace("Noto Sans", "Noto Sans Bill")
            record.string = text
    font["cmap"] = flat_character_table(font)
    font.save(os.path.join(TARGET, name))


for face in ("NotoSans-Regular.ttf", "NotoSans-Bold.ttf"):
    dehint(face)
    print("wrote", face)
