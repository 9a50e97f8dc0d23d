// A small bitmap font built into the program, for boxes where no font file can be
// opened: the message must still reach the user.
#pragma once

namespace sdl_layer {

constexpr int kBuiltinGlyphWidth = 5;
constexpr int kBuiltinAdvance = 6;  // a glyph and its gap, in font pixels
constexpr int kBuiltinRows = 9;     // seven above the baseline, two below
constexpr int kBuiltinBaseline = 7;

// The glyph of a printable ASCII character (others as '?'): kBuiltinRows rows of
// kBuiltinGlyphWidth cells, '#' set, separated by '|'; rows left out are empty.
const char* BuiltinGlyph(char c);

}  // namespace sdl_layer
