// Writes PNG files of 8-bit RGBA with straight alpha: the program's icon for Linux
// desktops and the web page (tools/make_pictures --icon FILE.png SIZE).
//
//   std::vector<uint8_t> bytes = png_writer::Encode(width, height, rgba);  // rows from the top
#pragma once

#include <cstdint>
#include <vector>

namespace png_writer {

// rgba holds width * height pixels of four bytes, rows from the top.
std::vector<uint8_t> Encode(int width, int height, const std::vector<uint8_t>& rgba);

// The zlib stream of `raw`: one deflate block of fixed codes over greedy matches.
// Integer work only, so the bytes are the same from any compiler and platform.
std::vector<uint8_t> Zlib(const std::vector<uint8_t>& raw);

}  // namespace png_writer
