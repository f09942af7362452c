#pragma once

#include "widgets/responsive.h"

// Steps of text size; each read scales its design size anew, so a resize or a
// change of the width factor shows at the next build.
class FontSizes {
public:
    static double xs() { return Responsive::f(1); }
    static double sm() { return Responsive::f(3); }
    static double xsm() { return Responsive::f(3.5); }
    static double md() { return Responsive::f(4); }
    static double medmd() { return Responsive::f(4.5); }
    static double xmd() { return Responsive::f(5); }
    static double lg() { return Responsive::f(7); }
    static double xxl() { return Responsive::f(12); }
};

// Icon sizes; each equals the font step of the same name.
class IconSizes {
public:
    static double sm() { return FontSizes::sm(); }
    static double medmd() { return FontSizes::medmd(); }
    static double lg() { return FontSizes::lg(); }
};
