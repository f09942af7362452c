#pragma once

#include "printing/layout/print_fonts.h"

// One face of the bill's Noto Sans family; the size is chosen where a text
// is laid out.
struct PdfFont {
    bool bold = false;

    static PdfFont regular() { return {false}; }
    static PdfFont boldFace() { return {true}; }
    FontSpec at(double size, bool italic = false) const { return {size, bold, italic}; }
};
