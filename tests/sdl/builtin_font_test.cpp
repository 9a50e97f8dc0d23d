// The built-in font of the boxes: a glyph the drawing misreads (a row too long, a cell
// that is neither ink nor paper) or two letters drawn alike would garble a message
// that has no other way to reach the user.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "window/sdl/builtin_font.h"

namespace {

using namespace sdl_layer;

std::vector<std::string> Rows(const char* glyph) {
    std::vector<std::string> rows;
    std::string text(glyph);
    for (size_t start = 0; !text.empty() && start <= text.size();) {
        size_t end = text.find('|', start);
        if (end == std::string::npos) end = text.size();
        rows.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return rows;
}

TEST(BuiltinFont, EveryPrintableCharacterHasItsOwnWellFormedGlyph) {
    std::map<std::string, char> seen;
    for (char c = ' '; c <= '~'; ++c) {
        SCOPED_TRACE(std::string("character '") + c + "'");
        const std::vector<std::string> rows = Rows(BuiltinGlyph(c));
        ASSERT_LE(rows.size(), static_cast<size_t>(kBuiltinRows));
        std::string ink;
        for (const std::string& row : rows) {
            ASSERT_EQ(row.size(), static_cast<size_t>(kBuiltinGlyphWidth)) << row;
            ASSERT_EQ(row.find_first_not_of("#."), std::string::npos) << row;
            ink += row;
        }
        while (!ink.empty() && ink.back() == '.') ink.pop_back();
        EXPECT_EQ(ink.empty(), c == ' ');
        const auto [other, fresh] = seen.emplace(ink, c);
        EXPECT_TRUE(fresh) << "drawn as '" << other->second << "' is";
    }
}

TEST(BuiltinFont, CharactersOutsideAsciiAreAQuestionMark) {
    for (char c : {'\t', '\x7f', static_cast<char>(0xe9)})
        EXPECT_STREQ(BuiltinGlyph(c), BuiltinGlyph('?'));
}

}  // namespace
