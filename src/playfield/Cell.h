#pragma once

#include <cstdint>

// What a cell of the well holds.
constexpr std::int32_t cell_empty = 0;
constexpr std::int32_t cell_solid = 1;   // floor, wall or landed block
constexpr std::int32_t cell_falling = 2; // part of the falling piece

// One cell of the well.
struct Cell {
    std::int32_t kind = cell_empty; // cell_empty, cell_solid or cell_falling
    float r = 0, g = 0, b = 0;      // tint, each 0..1; stale while the cell is empty
};
