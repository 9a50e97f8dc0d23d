// The hallway's five pictures, drawn at any power-of-two size: floor tiles, the plaster
// wall, the wood-panelled right wall and the ceiling lamp panel off and lit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pictures {

// A square picture of 24-bit RGB; its row 0 is the bottom row, which becomes texture
// row t = 0.
struct Texture {
    explicit Texture(int sideLength) : side(sideLength), rgb(size_t(side) * side * 3) {}
    int side;
    std::vector<uint8_t> rgb;
};

Texture MakeFloor(int side);
Texture MakeWall(int side);
Texture MakeRightWall(int side);
Texture MakeLampDay(int side);
Texture MakeLampNight(int side);

// The picture as an uncompressed 24-bit BMP file with a 40-byte info header.
std::vector<uint8_t> EncodeBmp(const Texture& texture);

}  // namespace pictures
