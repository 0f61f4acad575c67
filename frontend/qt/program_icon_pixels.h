// The program's icon in each of its sizes, as pixels compiled into the program
// (generated from res/icons at build time by embed_icon_pixels).
#pragma once

#include <cstdint>
#include <span>

struct IconPixels {
    int size;                   // width and height in pixels
    const std::uint32_t* argb;  // size * size pixels, row by row, 0xAARRGGBB, not premultiplied
};

std::span<const IconPixels> ProgramIconPixels();
