// The program's icon: the hallway at night seen from its open end, in one-point
// perspective, on a rounded square, drawn at any size.
#pragma once

#include <cstdint>
#include <vector>

namespace pictures {

struct IconImage {
    int size;
    std::vector<uint8_t> rgba;  // straight alpha, rows from the top
};

IconImage MakeIcon(int size);

}  // namespace pictures
