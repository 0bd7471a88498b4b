#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>

// A piece's 4 by 4 box: [row][column], rows counted upwards from the bottom of the box,
// columns rightwards from its left edge.
using PieceShape = std::array<std::array<bool, 4>, 4>;

// Turns a picture written top row first ('X' filled) into a box stored bottom row first.
constexpr PieceShape shape_from_picture(const char* top, const char* second, const char* third,
                                        const char* bottom) {
    const char* picture[4] = {top, second, third, bottom};
    PieceShape shape{};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            shape[row][column] = picture[3 - row][column] == 'X';
    return shape;
}

// The seven pieces as they first stand in the well. Every one keeps to box columns 1 and 2,
// so a piece placed at column 1..36 has its cells in columns 2..38, clear of the walls.
constexpr std::array<PieceShape, 7> piece_shapes = {
    shape_from_picture(".X..", ".X..", ".X..", ".X.."), // straight bar, upright
    shape_from_picture(".X..", ".X..", ".XX.", "...."), // L, foot to the right
    shape_from_picture("..X.", "..X.", ".XX.", "...."), // mirrored L, foot to the left
    shape_from_picture(".X..", ".XX.", "..X.", "...."), // S standing on end
    shape_from_picture("..X.", ".XX.", ".X..", "...."), // Z standing on end
    shape_from_picture(".X..", ".XX.", ".X..", "...."), // T pointing right
    shape_from_picture("....", ".XX.", ".XX.", "...."), // square
};

// Where a new piece's box starts: its left column and its bottom row.
constexpr std::int32_t new_piece_column = 18;
constexpr std::int32_t new_piece_row = 25;

// The falling piece: its box, the cells of the box it fills, and its colour.
struct Piece {
    std::int32_t x;   // column of the box's left edge
    std::int32_t y;   // row of the box's bottom edge
    PieceShape shape; // shape[i][j]: the cell at row y + i, column x + j is part of the piece
    float r, g, b;    // colour, each 0, 0.001, ..., 0.999

    // A new random piece at the top of the well. Draws four numbers: shape, red, green, blue.
    Piece() {
        y = new_piece_row;
        x = new_piece_column;
        shape = piece_shapes[std::rand() % 7];
        r = random_component();
        g = random_component();
        b = random_component();
    }

    static float random_component() { return static_cast<float>(std::rand() % 1000) / 1000.0f; }
};
