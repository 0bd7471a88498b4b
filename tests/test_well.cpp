// The well, its cells, its first piece, the solid rule, the box test and stamping,
// on the real library: every well loads its real textures and sound into the test's window.
#include "harness/Image.h"
#include "harness/ScriptedRand.h"
#include "harness/TestWindow.h"
#include "harness/TextureName.h"

#include "playfield/BlockGrid.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using CellPos = std::pair<int, int>; // (column, row)
using CellSet = std::set<CellPos>;

// The well is 20 kB; on the heap, so that a stray access past it meets the sanitizer's redzone.
std::unique_ptr<BlockGrid> new_well() {
    TestWindow::get();
    return std::make_unique<BlockGrid>();
}

CellSet cells_of_kind(const BlockGrid& grid, int kind) {
    CellSet s;
    for (int row = 0; row < well_rows; ++row)
        for (int column = 0; column < well_columns; ++column)
            if (grid.cells[row][column].kind == kind) s.insert({column, row});
    return s;
}

bool floor_or_wall(int column, int row) {
    return row == 0 || column == 0 || column == well_columns - 1;
}

// The cells a piece's filled shape entries stand for.
CellSet piece_cells(const Piece& p) {
    CellSet s;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (p.shape[i][j]) s.insert({p.x + j, p.y + i});
    return s;
}

// A shape from its list of filled entries [i][j].
PieceShape shape_of(std::initializer_list<std::pair<int, int>> filled) {
    PieceShape s{};
    for (auto [i, j] : filled) s[i][j] = true;
    return s;
}

std::string picture(const PieceShape& s) {
    std::string out;
    for (int i = 3; i >= 0; --i) {
        for (int j = 0; j < 4; ++j) out += s[i][j] ? 'X' : '.';
        out += '\n';
    }
    return out;
}

// Checks the layout of a fresh well whose first piece is `p`.
void expect_fresh_layout(const BlockGrid& grid, const Piece& p) {
    const CellSet piece = piece_cells(p);
    int solid = 0, falling = 0, empty = 0;
    for (int row = 0; row < well_rows; ++row)
        for (int column = 0; column < well_columns; ++column) {
            const Cell& c = grid.cells[row][column];
            SCOPED_TRACE("cell (" + std::to_string(column) + ", " + std::to_string(row) + ")");
            if (floor_or_wall(column, row)) {
                ++solid;
                EXPECT_EQ(c.kind, cell_solid);
                EXPECT_EQ(c.r, 0.3f);
                EXPECT_EQ(c.g, 0.3f);
                EXPECT_EQ(c.b, 0.3f);
            } else if (piece.count({column, row})) {
                ++falling;
                EXPECT_EQ(c.kind, cell_falling);
                EXPECT_EQ(c.r, p.r);
                EXPECT_EQ(c.g, p.g);
                EXPECT_EQ(c.b, p.b);
            } else {
                ++empty;
                EXPECT_EQ(c.kind, cell_empty);
            }
        }
    EXPECT_EQ(solid, 98);
    EXPECT_EQ(falling, 4);
    EXPECT_EQ(empty, 1098);
    EXPECT_EQ(cells_of_kind(grid, cell_falling), piece);
    EXPECT_EQ(grid.fall_timer, 0.0f);
    EXPECT_FALSE(grid.topped_out);
}

// ---------------------------------------------------------------------------------------------
// A fresh well

TEST(WellFresh, Holds98SolidGreyCellsFourFallingAnd1098Empty) {
    const auto grid = new_well();
    EXPECT_EQ(grid->piece.x, 18);
    EXPECT_EQ(grid->piece.y, 25);
    expect_fresh_layout(*grid, grid->piece);
    EXPECT_EQ(cells_of_kind(*grid, cell_solid).size(), 98u);
    EXPECT_EQ(cells_of_kind(*grid, cell_falling).size(), 4u);
    EXPECT_EQ(cells_of_kind(*grid, cell_empty).size(), 1098u);
    // The first piece lies in the box columns 18..21, rows 25..28, in the open.
    for (const CellPos& c : cells_of_kind(*grid, cell_falling)) {
        EXPECT_GE(c.first, 19);
        EXPECT_LE(c.first, 20);
        EXPECT_GE(c.second, 25);
        EXPECT_LE(c.second, 28);
    }
}

TEST(WellFresh, TakesExactlyFourRandomNumbers) {
    TestWindow::get();
    const long before = rand_calls();
    BlockGrid grid;
    EXPECT_EQ(rand_calls() - before, 4);
}

TEST(WellFresh, ScriptedLFootAtTheBottomRight) {
    TestWindow::get();
    ScriptedRand script({1, 250, 500, 999});
    const auto grid = new_well();
    EXPECT_EQ(ScriptedRand::remaining(), 0u);
    const Piece& p = grid->piece;
    EXPECT_EQ(p.shape, piece_shapes[1]) << picture(p.shape);
    EXPECT_FLOAT_EQ(p.r, 0.25f);
    EXPECT_FLOAT_EQ(p.g, 0.5f);
    EXPECT_FLOAT_EQ(p.b, 0.999f);
    EXPECT_EQ(cells_of_kind(*grid, cell_falling),
              (CellSet{{19, 26}, {19, 27}, {19, 28}, {20, 26}}));
    expect_fresh_layout(*grid, p);
}

TEST(WellFresh, ScriptedSquare) {
    TestWindow::get();
    ScriptedRand script({13, 7, 70, 700});
    const auto grid = new_well();
    const Piece& p = grid->piece;
    EXPECT_EQ(p.shape, piece_shapes[6]) << picture(p.shape);
    EXPECT_FLOAT_EQ(p.r, 0.007f);
    EXPECT_FLOAT_EQ(p.g, 0.07f);
    EXPECT_FLOAT_EQ(p.b, 0.7f);
    EXPECT_EQ(cells_of_kind(*grid, cell_falling),
              (CellSet{{19, 26}, {20, 26}, {19, 27}, {20, 27}}));
    expect_fresh_layout(*grid, p);
}

// ---------------------------------------------------------------------------------------------
// Piece::Piece and the shapes

// The table of shapes, written as their filled entries; rand() % 7 picks the row.
TEST(WellPieceShapes, EachPatternFillsTheListedEntries) {
    const PieceShape expected[7] = {
        shape_of({{3, 1}, {2, 1}, {1, 1}, {0, 1}}), // straight bar, upright
        shape_of({{3, 1}, {2, 1}, {1, 1}, {1, 2}}), // L, foot to the right
        shape_of({{3, 2}, {2, 2}, {1, 1}, {1, 2}}), // mirrored L, foot to the left
        shape_of({{3, 1}, {2, 1}, {2, 2}, {1, 2}}), // S standing on end
        shape_of({{3, 2}, {2, 1}, {2, 2}, {1, 1}}), // Z standing on end
        shape_of({{3, 1}, {2, 1}, {2, 2}, {1, 1}}), // T pointing right
        shape_of({{2, 1}, {2, 2}, {1, 1}, {1, 2}}), // square
    };
    for (int n = 0; n < 7; ++n) {
        SCOPED_TRACE("pattern " + std::to_string(n));
        EXPECT_EQ(piece_shapes[n], expected[n]) << picture(piece_shapes[n]);
        // Only box columns 1 and 2.
        for (int i = 0; i < 4; ++i) {
            EXPECT_FALSE(piece_shapes[n][i][0]);
            EXPECT_FALSE(piece_shapes[n][i][3]);
        }
        // The shape is drawn with the remainder, not with the raw number.
        ScriptedRand script({7 * 1234 + n, 1000 + 1, 5000 + 10, 999999});
        const Piece p;
        EXPECT_EQ(p.shape, expected[n]) << picture(p.shape);
        EXPECT_EQ(p.x, 18);
        EXPECT_EQ(p.y, 25);
        EXPECT_FLOAT_EQ(p.r, 0.001f);
        EXPECT_FLOAT_EQ(p.g, 0.01f);
        EXPECT_FLOAT_EQ(p.b, 0.999f);
        EXPECT_EQ(ScriptedRand::remaining(), 0u);
    }
}

TEST(WellPieceShapes, ColourComponentsAreThousandths) {
    ScriptedRand script({0, 0, 1000, 2000});
    const Piece black;
    EXPECT_EQ(black.r, 0.0f);
    EXPECT_EQ(black.g, 0.0f);
    EXPECT_EQ(black.b, 0.0f);
    ScriptedRand::push({3, 123, 456, 789});
    const Piece p;
    EXPECT_EQ(p.r, 123.0f / 1000.0f);
    EXPECT_EQ(p.g, 456.0f / 1000.0f);
    EXPECT_EQ(p.b, 789.0f / 1000.0f);
}

// ---------------------------------------------------------------------------------------------
// The solid rule

struct SolidCase {
    int column, row;
    bool solid;
};

TEST(WellSolidRule, Table) {
    const auto grid = new_well();
    const SolidCase cases[] = {
        // beyond the side walls: solid at any height
        {-1, 100, true},
        {40, 100, true},
        {-1, 15, true},
        {40, 15, true},
        {-1, 30, true},
        {40, 30, true},
        {-1000, 5, true},
        {1000, 5, true},
        {INT_MIN, 5, true},
        {INT_MAX, 5, true},
        {INT_MIN, INT_MAX, true},
        {INT_MAX, INT_MIN, true},
        // the walls up to row 29, open air above
        {0, 29, true},
        {39, 29, true},
        {0, 1, true},
        {39, 1, true},
        {0, 30, false},
        {39, 30, false},
        {0, 31, false},
        {39, INT_MAX, false},
        // below the floor: solid; above the top row: open air
        {20, -1, true},
        {20, INT_MIN, true},
        {20, 30, false},
        {20, INT_MAX, false},
        // the floor, and empty cells inside
        {0, 0, true},
        {20, 0, true},
        {39, 0, true},
        {1, 1, false},
        {20, 15, false},
        {38, 29, false},
        {1, 29, false},
    };
    for (const SolidCase& c : cases)
        EXPECT_EQ(grid->is_solid(c.column, c.row), c.solid)
            << "(" << c.column << ", " << c.row << ")";
}

TEST(WellSolidRule, EveryCellInsideIsSolidUnlessEmpty) {
    const auto grid = new_well();
    for (int row = 0; row < well_rows; ++row)
        for (int column = 0; column < well_columns; ++column)
            EXPECT_EQ(grid->is_solid(column, row), grid->cells[row][column].kind != cell_empty)
                << "(" << column << ", " << row << ")";
    // The falling piece counts as solid, a landed block too, an empty cell with a stale tint not.
    const CellPos piece_cell = *cells_of_kind(*grid, cell_falling).begin();
    EXPECT_TRUE(grid->is_solid(piece_cell.first, piece_cell.second));
    grid->cells[5][7] = Cell{cell_solid, 0.1f, 0.2f, 0.3f};
    EXPECT_TRUE(grid->is_solid(7, 5));
    grid->cells[5][7].kind = cell_empty;
    EXPECT_FALSE(grid->is_solid(7, 5));
    // A wall cell of kind 0 (never so in the game) is judged by its kind like any other.
    grid->cells[10][0].kind = cell_empty;
    EXPECT_FALSE(grid->is_solid(0, 10));
}

// ---------------------------------------------------------------------------------------------
// The box test

struct BoxCase {
    const char* what;
    float x, y, w, h;
    bool touches;
};

void expect_boxes(const BlockGrid& grid, std::initializer_list<BoxCase> cases) {
    for (const BoxCase& c : cases)
        EXPECT_EQ(grid.box_touches_solid(c.x, c.y, c.w, c.h), c.touches)
            << c.what << ": box at (" << c.x << ", " << c.y << ") of " << c.w << " by " << c.h;
}

TEST(WellBoxTest, FreshWellTable) {
    const auto grid = new_well();
    expect_boxes(*grid,
                 {
                     {"the man's box on the floor, one cell", 5, 1, 0.5f, 0.99f, false},
                     {"height 1.0 also tests row 2, empty", 5, 1, 0.5f, 1.0f, false},
                     {"right edge on x = 2, columns 1 and 2", 1.5f, 1, 0.5f, 0.99f, false},
                     {"the man's start", 1, 1, 0.5f, 0.99f, false},
                     {"reaching into the left wall", 0.9f, 1, 0.5f, 0.99f, true},
                     {"right edge reaches the right wall", 38.6f, 5, 0.5f, 0.99f, true},
                     {"right edge just short of it", 38.4f, 5, 0.5f, 0.99f, false},
                     {"above the well, column 0 only", -0.5f, 31, 0.5f, 0.99f, false},
                     {"above the well, column -1", -1, 31, 0.5f, 0.99f, true},
                     {"above the well, right edge 39.9", 39.4f, 31, 0.5f, 0.99f, false},
                     {"above the well, right edge 40.1", 39.6f, 31, 0.5f, 0.99f, true},
                     {"below zero truncates to row 0: the floor", 5, -0.5f, 0.95f, 0.95f, true},
                     {"bottom edge in row 0", 5, 0.99f, 0.5f, 0.5f, true},
                     {"top of the well into the open air", 20, 29.5f, 0.5f, 0.99f, false},
                     {"wholly above the well", 20, 35, 0.95f, 0.95f, false},
                     {"a baddie's box in the middle", 10.02f, 10.02f, 0.95f, 0.95f, false},
                 });
}

TEST(WellBoxTest, TestsExactlyTheCellsFromCornerToCorner) {
    const auto grid = new_well();
    // Fill the ring around cell (5, 2) (the floor lies below row 1 already).
    for (int row = 1; row <= 3; ++row)
        for (int column = 4; column <= 6; ++column)
            if (!(column == 5 && row == 2)) grid->cells[row][column] = Cell{cell_solid, 1, 0, 0};
    expect_boxes(*grid, {
                            {"inside (5, 2) only", 5, 2, 0.5f, 0.99f, false},
                            {"left edge on x = 5, right 5.95", 5, 2, 0.95f, 0.95f, false},
                            {"right edge on x = 6 tests column 6", 5.5f, 2, 0.5f, 0.5f, true},
                            {"top edge on y = 3 tests row 3", 5, 2, 0.5f, 1.0f, true},
                            {"left edge in column 4", 4.99f, 2, 0.5f, 0.5f, true},
                            {"bottom edge in row 1", 5, 1.99f, 0.5f, 0.5f, true},
                        });
    // The man's box on the floor tests only row 1: nothing in row 2 counts.
    BlockGrid& g = *grid;
    g.cells[1][4].kind = cell_empty;
    g.cells[1][6].kind = cell_empty;
    g.cells[1][5].kind = cell_empty;
    g.cells[2][5] = Cell{cell_solid, 0, 1, 0};
    expect_boxes(g, {
                        {"height 0.99 stops short of row 2", 5, 1, 0.5f, 0.99f, false},
                        {"height 1.0 reaches row 2", 5, 1, 0.5f, 1.0f, true},
                    });
    g.cells[2][5].kind = cell_empty;
    g.cells[1][2] = Cell{cell_solid, 0, 0, 1};
    expect_boxes(g, {
                        {"right edge on x = 2 tests column 2", 1.5f, 1, 0.5f, 0.99f, true},
                        {"right edge at 1.99", 1.49f, 1, 0.5f, 0.99f, false},
                    });
}

TEST(WellBoxTest, FallingPieceCellsCount) {
    TestWindow::get();
    ScriptedRand script({1, 250, 500, 999});
    const auto grid = new_well();
    expect_boxes(*grid, {
                            {"on the L's foot", 20.2f, 26.2f, 0.5f, 0.5f, true},
                            {"beside the foot", 21.2f, 26.2f, 0.5f, 0.5f, false},
                            {"above the foot", 20.2f, 27.2f, 0.5f, 0.5f, false},
                        });
}

// ---------------------------------------------------------------------------------------------
// Stamping

struct CellsSnapshot {
    Cell cells[well_rows][well_columns];
    explicit CellsSnapshot(const BlockGrid& g) { std::memcpy(cells, g.cells, sizeof cells); }
};

// Every cell not in `changed` is as it was in `before`, field for field.
void expect_unchanged_except(const BlockGrid& grid, const CellsSnapshot& before,
                             const CellSet& changed) {
    for (int row = 0; row < well_rows; ++row)
        for (int column = 0; column < well_columns; ++column) {
            if (changed.count({column, row})) continue;
            const Cell &now = grid.cells[row][column], &was = before.cells[row][column];
            EXPECT_TRUE(now.kind == was.kind && now.r == was.r && now.g == was.g && now.b == was.b)
                << "cell (" << column << ", " << row << ") changed";
        }
}

void expect_stamped(const BlockGrid& grid, const CellSet& cells) {
    for (const CellPos& c : cells) {
        const Cell& cell = grid.cells[c.second][c.first];
        EXPECT_EQ(cell.kind, cell_falling) << "(" << c.first << ", " << c.second << ")";
        EXPECT_EQ(cell.r, grid.piece.r);
        EXPECT_EQ(cell.g, grid.piece.g);
        EXPECT_EQ(cell.b, grid.piece.b);
    }
}

// Puts a shape and place into the piece record without touching the cells.
void place(BlockGrid& grid, int x, int y, const PieceShape& shape) {
    grid.piece.x = x;
    grid.piece.y = y;
    grid.piece.shape = shape;
}

TEST(WellStamp, FlatBarOnTheFloorWritesRowOneOnly) {
    const auto grid = new_well();
    BlockGrid& g = *grid;
    g.lift_piece();
    const CellsSnapshot before(g);
    // The bar turned once lies in box row 2; resting on the floor its box starts at row -1.
    const PieceShape flat = shape_of({{2, 0}, {2, 1}, {2, 2}, {2, 3}});
    place(g, 10, -1, flat);
    g.piece.r = 0.5f, g.piece.g = 0.25f, g.piece.b = 0.125f;
    g.stamp_piece();
    const CellSet row1{{10, 1}, {11, 1}, {12, 1}, {13, 1}};
    expect_stamped(g, row1);
    expect_unchanged_except(g, before, row1);
    EXPECT_EQ(cells_of_kind(g, cell_falling), row1);
}

TEST(WellStamp, OverwritesWhatLiesUnderFilledEntriesAndLeavesTheRest) {
    const auto grid = new_well();
    BlockGrid& g = *grid;
    g.lift_piece();
    // A landed block under one filled entry, and one inside the box under an empty entry.
    g.cells[11][11] = Cell{cell_solid, 0.9f, 0.8f, 0.7f}; // entry [1][1] of the L at (10, 10)
    g.cells[10][10] = Cell{cell_solid, 0.6f, 0.5f, 0.4f}; // entry [0][0], not part of the L
    g.cells[12][12] = Cell{cell_empty, 0.1f, 0.1f, 0.1f}; // entry [2][2], not part of the L
    const CellsSnapshot before(g);
    place(g, 10, 10, piece_shapes[1]);
    g.stamp_piece();
    const CellSet l{{11, 11}, {11, 12}, {11, 13}, {12, 11}};
    expect_stamped(g, l);
    expect_unchanged_except(g, before, l);
    EXPECT_EQ(g.cells[10][10].kind, cell_solid);
    EXPECT_EQ(g.cells[10][10].r, 0.6f);
    EXPECT_EQ(g.cells[12][12].kind, cell_empty);
}

// A full 4 by 4 box standing out over each edge and corner of the grid writes only its cells
// inside the grid. Cells just across the array's row ends (column -1 is the previous row's
// column 39 in memory, column 40 the next row's column 0) and the fields around the array stay
// as they were.
TEST(WellStamp, SkipsEveryEntryOutsideTheGrid) {
    const auto grid = new_well();
    BlockGrid& g = *grid;
    g.lift_piece();
    PieceShape full;
    for (auto& row : full) row.fill(true);
    const struct {
        int x, y;
    } places[] = {{-2, -2},         {-3, 10},         {-4, 10},
                  {-3, -3},         {37, 10},         {38, -2},
                  {39, 27},         {37, 28},         {10, 28},
                  {10, 29},         {10, -3},         {-2, 28},
                  {40, 10},         {10, 30},         {-4, -4},
                  {INT_MIN / 2, 5}, {5, INT_MAX / 2}, {INT_MAX / 2, INT_MIN / 2}};
    for (const auto& at : places) {
        SCOPED_TRACE("box at (" + std::to_string(at.x) + ", " + std::to_string(at.y) + ")");
        const CellsSnapshot before(g);
        const Piece kept = g.piece;
        place(g, at.x, at.y, full);
        g.piece.r = 0.75f, g.piece.g = 0.5f, g.piece.b = 0.25f;
        g.stamp_piece();
        CellSet inside;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                const long column = long(at.x) + j, row = long(at.y) + i;
                if (column >= 0 && column < well_columns && row >= 0 && row < well_rows)
                    inside.insert({int(column), int(row)});
            }
        expect_stamped(g, inside);
        expect_unchanged_except(g, before, inside);
        EXPECT_FALSE(g.topped_out);
        EXPECT_EQ(g.fall_timer, 0.0f);
        EXPECT_EQ(g.piece.x, at.x);
        EXPECT_EQ(g.piece.y, at.y);
        EXPECT_EQ(g.piece.shape, full);
        // Put the grid back for the next place.
        std::memcpy(g.cells, before.cells, sizeof before.cells);
        g.piece = kept;
    }
}

// ---------------------------------------------------------------------------------------------
// Copy and assignment

// The texels of the bound texture, level 0, as RGBA bytes.
std::vector<unsigned char> bound_texels(int& width, int& height) {
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    std::vector<unsigned char> texels(std::size_t(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

// The texture holds the picture of the file: 64 by 64, its top row at t = 0.
void expect_texture_is_file(const CL_OpenGLSurface& s, const std::string& file) {
    SCOPED_TRACE(file);
    const Image img = Image::load(file);
    ASSERT_FALSE(img.empty());
    TestWindow::get().state().set_active();
    bind_texture(s);
    int w = 0, h = 0;
    const std::vector<unsigned char> texels = bound_texels(w, h);
    ASSERT_EQ(w, img.width());
    ASSERT_EQ(h, img.height());
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* t = &texels[(std::size_t(y) * w + x) * 4];
            const Rgb& p = img.at(x, y);
            differing += (t[0] != p.r || t[1] != p.g || t[2] != p.b) ? 1 : 0;
        }
    EXPECT_EQ(differing, 0);
}

TEST(WellAssign, FreshWellOverAUsedOne) {
    TestWindow::get();
    ScriptedRand script({1, 250, 500, 999});
    auto running = new_well();
    BlockGrid& g = *running;
    // Play on it: the piece moved and landed somewhere, another one topped out.
    g.lift_piece();
    g.piece.x = 3;
    g.piece.y = 1;
    g.stamp_piece();
    for (int row = 1; row < 20; ++row) g.cells[row][10] = Cell{cell_solid, 0.9f, 0.1f, 0.1f};
    g.cells[5][5] = Cell{cell_empty, 0.4f, 0.4f, 0.4f};
    g.fall_timer = -0.37f;
    g.topped_out = true;
    const GLuint old_block = texture_of(g.block_tex);

    GLuint fresh_block = 0, fresh_bottom = 0, fresh_top = 0;
    {
        ScriptedRand::push({13, 7, 70, 700});
        BlockGrid fresh;
        fresh_block = texture_of(fresh.block_tex);
        fresh_bottom = texture_of(fresh.block_bottom_tex);
        fresh_top = texture_of(fresh.block_top_tex);
        g = fresh;
        // Both share the images that the fresh well loaded.
        EXPECT_EQ(texture_of(g.block_tex), fresh_block);
        EXPECT_EQ(texture_of(g.block_bottom_tex), fresh_bottom);
        EXPECT_EQ(texture_of(g.block_top_tex), fresh_top);
    } // the fresh well dies here, as after a rebuild

    EXPECT_NE(fresh_block, old_block);
    EXPECT_FALSE(g.topped_out);
    EXPECT_EQ(g.fall_timer, 0.0f);
    EXPECT_EQ(g.piece.x, 18);
    EXPECT_EQ(g.piece.y, 25);
    EXPECT_EQ(g.piece.shape, piece_shapes[6]);
    EXPECT_FLOAT_EQ(g.piece.b, 0.7f);
    expect_fresh_layout(g, g.piece);

    // It draws with the fresh well's textures, which are still alive and hold the files.
    EXPECT_EQ(texture_of(g.block_tex), fresh_block);
    EXPECT_EQ(texture_of(g.block_bottom_tex), fresh_bottom);
    EXPECT_EQ(texture_of(g.block_top_tex), fresh_top);
    EXPECT_TRUE(glIsTexture(fresh_block));
    expect_texture_is_file(g.block_tex, "Textures/BlockTex.png");
    expect_texture_is_file(g.block_bottom_tex, "Textures/BlockTexBot.png");
    expect_texture_is_file(g.block_top_tex, "Textures/BlockTexTop.png");
    // The sound is still a loaded buffer: playing it is safe (the sanitizer run would tell).
    CL_SoundBuffer_Session session = g.thud.play(false, 0);
    (void)session;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(WellAssign, CopyIsMemberWise) {
    TestWindow::get();
    auto grid = new_well();
    grid->fall_timer = 0.125f;
    grid->cells[3][3] = Cell{cell_solid, 0.2f, 0.4f, 0.6f};
    const BlockGrid copy(*grid);
    EXPECT_EQ(std::memcmp(copy.cells, grid->cells, sizeof copy.cells), 0);
    EXPECT_EQ(copy.piece.x, grid->piece.x);
    EXPECT_EQ(copy.piece.shape, grid->piece.shape);
    EXPECT_EQ(copy.fall_timer, 0.125f);
    EXPECT_EQ(texture_of(copy.block_top_tex), texture_of(grid->block_top_tex));
}

// ---------------------------------------------------------------------------------------------
// A file that cannot be loaded

// Runs from a copy of the game's files with one of the well's four files missing.
class WellMissingFile : public testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        TestWindow::get();
        old_cwd_ = std::filesystem::current_path();
        dir_ =
            std::filesystem::temp_directory_path() / ("orlepto-well-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_ / "Textures");
        std::filesystem::create_directories(dir_ / "Sounds");
        for (const char* f : {"Textures/BlockTex.png", "Textures/BlockTexBot.png",
                              "Textures/BlockTexTop.png", "Sounds/Thud.wav"})
            if (std::string(f) != GetParam()) std::filesystem::copy_file(old_cwd_ / f, dir_ / f);
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_cwd_);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path old_cwd_, dir_;
};

TEST_P(WellMissingFile, ThrowsTheLibrarysErrorNamingIt) {
    std::string message;
    try {
        BlockGrid grid;
        FAIL() << "no error";
    } catch (const CL_Error& e) {
        message = e.message;
    }
    EXPECT_NE(message.find("Could not open file"), std::string::npos) << message;
    EXPECT_NE(message.find(GetParam()), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(EachFile, WellMissingFile,
                         testing::Values("Textures/BlockTex.png", "Textures/BlockTexBot.png",
                                         "Textures/BlockTexTop.png", "Sounds/Thud.wav"),
                         [](const testing::TestParamInfo<const char*>& i) {
                             std::string n = i.param;
                             n = n.substr(n.find('/') + 1);
                             return n.substr(0, n.find('.'));
                         });

} // namespace
