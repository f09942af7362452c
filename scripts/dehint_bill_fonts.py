#!/usr/bin/python3
"""Writes the bill fonts of the resources: Debian's Noto Sans (fonts-noto-core)
with the TrueType hinting programs removed, under the family "Noto Sans Bill".

Qt's PDF writer loads every embedded glyph through FreeType at full size, and
hinted glyphs then run their bytecode: a quarter of the time a bill takes.
The family has a name of its own so that a system's Noto Sans (an italic one,
say) is never taken instead: every bill embeds exactly these two faces, and
its italic is the regular face slanted. Outlines, metrics and the character
map stay as they are.

Needs python3-fonttools:
    /usr/bin/python3 scripts/dehint_bill_fonts.py
"""
import os

from fontTools.ttLib import TTFont

SOURCE = "/usr/share/fonts/truetype/noto"
TARGET = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "app", "printing", "resources", "fonts")
HINTING_TABLES = ("fpgm", "prep", "cvt ", "hdmx", "LTSH", "VDMX")


def dehint(name):
    font = TTFont(os.path.join(SOURCE, name))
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
    font.save(os.path.join(TARGET, name))


for face in ("NotoSans-Regular.ttf", "NotoSans-Bold.ttf"):
    dehint(face)
    print("wrote", face)
