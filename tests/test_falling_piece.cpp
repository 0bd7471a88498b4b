// The falling piece: shift, turn, soft drop, fall, landing, new piece and top-out,
// steered through a real Player whose keyboard is the test window's, with real key events held
// through XTest. Where a test needs a known piece, rand() is scripted.
#include "harness/HeldKey.h"
#include "harness/Keys.h"
#include "harness/RecordingAlsaConfig.h"
#include "harness/ScriptedRand.h"
#include "harness/TestWindow.h"

#include "playfield/BlockGrid.h"
#include "playfield/Player.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using CellPos = std::pair<int, int>; // (column, row)
using CellSet = std::set<CellPos>;

// A shape drawn as it stands in the well, top row (box row 3) first.
PieceShape picture(const char* top, const char* second, const char* third, const char* bottom) {
    return shape_from_picture(top, second, third, bottom);
}

std::string show(const PieceShape& s) {
    std::string out = "\n";
    for (int i = 3; i >= 0; --i) {
        for (int j = 0; j < 4; ++j) out += s[i][j] ? 'X' : '.';
        out += '\n';
    }
    return out;
}

std::string show(const CellSet& cells) {
    std::ostringstream s;
    for (const CellPos& c : cells) s << "(" << c.first << "," << c.second << ") ";
    return s.str();
}

// The straight bar's four places, and the L's first turn, as the game defines them.
const PieceShape bar_upright_second_column = picture(".X..", ".X..", ".X..", ".X..");
const PieceShape bar_lying_third_row = picture("....", "XXXX", "....", "....");
const PieceShape bar_upright_third_column = picture("..X.", "..X.", "..X.", "..X.");
const PieceShape bar_lying_second_row = picture("....", "....", "XXXX", "....");

const CellSet box_cells(int x, int y, const PieceShape& s) {
    CellSet cells;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (s[i][j]) cells.insert({x + j, y + i});
    return cells;
}

class FallingPiece : public testing::Test {
  protected:
    void SetUp() override {
        TestWindow& w = TestWindow::get();
        w.pump();
        player_ = std::make_unique<Player>(w.keyboard());
        player_->block_mode = true;
    }

    // A fresh well whose first piece is made from these four numbers.
    void new_well(std::vector<int> first_piece) {
        ScriptedRand script(first_piece);
        grid_ = std::make_unique<BlockGrid>();
        ASSERT_EQ(ScriptedRand::remaining(), 0u);
    }
    // The well's first piece as the bar (pattern 0), colour (0.1, 0.2, 0.3).
    void new_well_with_bar() { new_well({0, 100, 200, 300}); }

    BlockGrid& grid() { return *grid_; }
    Player& player() { return *player_; }
    Piece& piece() { return grid_->piece; }

    // One block-mode step, as Player::update ends its frame.
    void steer(float dt) { player_->steer_piece(*grid_, dt); }
    void steer(float dt, int frames) {
        for (int i = 0; i < frames; ++i) steer(dt);
    }

    // Puts the piece at another place and shape, as lift and stamp do.
    void place(int x, int y, const PieceShape& shape) {
        grid_->lift_piece();
        piece().x = x;
        piece().y = y;
        piece().shape = shape;
        grid_->stamp_piece();
    }
    // The piece stays at its row for the rest of the test.
    void hold_fall() { grid_->fall_timer = 1000; }

    CellSet cells_of_kind(int kind) const {
        CellSet s;
        for (int row = 0; row < well_rows; ++row)
            for (int column = 0; column < well_columns; ++column)
                if (grid_->cells[row][column].kind == kind) s.insert({column, row});
        return s;
    }
    CellSet piece_cells() const {
        return box_cells(grid_->piece.x, grid_->piece.y, grid_->piece.shape);
    }
    CellSet cells_coloured(float r, float g, float b, int kind) const {
        CellSet s;
        for (int row = 0; row < well_rows; ++row)
            for (int column = 0; column < well_columns; ++column) {
                const Cell& c = grid_->cells[row][column];
                if (c.kind == kind && c.r == r && c.g == g && c.b == b) s.insert({column, row});
            }
        return s;
    }

    // The invariants at the end of every step: the kind-2 cells are exactly the piece's filled
    // entries, all inside the grid and in its colour; the floor and the walls are untouched.
    testing::AssertionResult consistent() const {
        const CellSet falling = cells_of_kind(cell_falling), mine = piece_cells();
        if (falling != mine)
            return testing::AssertionFailure()
                   << "kind-2 cells " << show(falling) << "but the piece fills " << show(mine);
        for (const CellPos& c : mine) {
            if (!BlockGrid::inside(c.first, c.second))
                return testing::AssertionFailure() << "piece cell outside " << show(CellSet{c});
            const Cell& cell = grid_->cells[c.second][c.first];
            if (cell.r != piece_colour().r || cell.g != piece_colour().g ||
                cell.b != piece_colour().b)
                return testing::AssertionFailure()
                       << "piece cell in another colour " << show(CellSet{c});
        }
        for (int row = 0; row < well_rows; ++row)
            for (int column = 0; column < well_columns; ++column) {
                if (!(row == 0 || column == 0 || column == well_columns - 1)) continue;
                const Cell& cell = grid_->cells[row][column];
                if (cell.kind != cell_solid || cell.r != 0.3f || cell.g != 0.3f || cell.b != 0.3f)
                    return testing::AssertionFailure()
                           << "floor or wall cell changed " << show(CellSet{{column, row}});
            }
        return testing::AssertionSuccess();
    }

    struct Colour {
        float r, g, b;
    };
    Colour piece_colour() const { return {grid_->piece.r, grid_->piece.g, grid_->piece.b}; }

    Keys keys;
    std::unique_ptr<Player> player_;
    std::unique_ptr<BlockGrid> grid_;
};

// ---------------------------------------------------------------------------------------------
// Lift and the collision test

TEST_F(FallingPiece, LiftEmptiesOnlyThePiecesCellsAndReadsTheShapeBack) {
    new_well({1, 250, 500, 999}); // the L: (19, 26..28) and (20, 26)
    BlockGrid& g = grid();
    g.cells[25][18] = Cell{cell_solid, 0.7f, 0.7f, 0.7f}; // a landed block inside the box
    g.cells[27][20].kind = cell_empty;                    // nothing, with a stale tint
    g.lift_piece();
    for (auto [c, r] : {CellPos{19, 26}, {19, 27}, {19, 28}, {20, 26}}) {
        EXPECT_EQ(g.cells[r][c].kind, cell_empty);
        EXPECT_EQ(g.cells[r][c].r, 0.25f) << "its colour is not changed";
        EXPECT_EQ(g.cells[r][c].b, 0.999f);
    }
    EXPECT_EQ(g.cells[25][18].kind, cell_solid);
    EXPECT_EQ(piece().shape, piece_shapes[1]) << show(piece().shape);
    EXPECT_TRUE(cells_of_kind(cell_falling).empty());
    // Lifted again, with nothing of kind 2 in the box, the shape is empty.
    g.lift_piece();
    EXPECT_EQ(piece().shape, PieceShape{});
    EXPECT_EQ(g.cells[25][18].kind, cell_solid);
}

TEST_F(FallingPiece, LiftOfABoxOutsideTheGridTouchesNothingThere) {
    new_well_with_bar();
    BlockGrid& g = grid();
    g.lift_piece();
    Cell before[well_rows][well_columns];
    std::memcpy(before, g.cells, sizeof before);
    for (auto [x, y] : {CellPos{-4, 10}, {40, 10}, {10, -4}, {10, 30}, {-2, -2}, {38, 28}}) {
        PieceShape full;
        for (auto& row : full) row.fill(true);
        piece().x = x;
        piece().y = y;
        piece().shape = full;
        g.lift_piece();
        EXPECT_EQ(piece().shape, PieceShape{}) << x << "," << y;
        EXPECT_EQ(std::memcmp(before, g.cells, sizeof before), 0) << x << "," << y;
    }
}

TEST_F(FallingPiece, CollisionTestJudgesFilledEntriesByTheSolidRule) {
    new_well_with_bar();
    BlockGrid& g = grid();
    g.lift_piece();
    Piece p = piece();
    p.shape = bar_upright_second_column;
    const struct {
        int x, y;
        bool collides;
    } cases[] = {
        {18, 25, false}, {18, 1, false},  {18, 0, true},   {0, 5, false},
        {-1, 5, true},   {37, 5, false},  {38, 5, true},   {18, 27, false},
        {18, 40, false}, {-1, 40, false}, {38, 40, false}, {-2, 40, true},
        {39, 40, true},  {18, -10, true}, {0, 27, false},  {-1, 27, true},
    };
    for (const auto& c : cases) {
        p.x = c.x;
        p.y = c.y;
        EXPECT_EQ(g.piece_collides(p), c.collides) << "bar at " << c.x << "," << c.y;
    }
    // A shape without a filled entry collides nowhere.
    p.shape = PieceShape{};
    for (auto [x, y] : {CellPos{-100, -100}, {0, 0}, {18, 0}, {100, 5}}) {
        p.x = x;
        p.y = y;
        EXPECT_FALSE(g.piece_collides(p)) << x << "," << y;
    }
    // The well's own falling cells count as solid: the piece is always lifted before a test.
    g.stamp_piece();
    p = piece();
    EXPECT_TRUE(g.piece_collides(p));
}

// ---------------------------------------------------------------------------------------------
// Shift and turn timing

TEST_F(FallingPiece, HeldLeftShiftsAtOnceThenOnceMoreThanATenthHasPassed) {
    new_well_with_bar();
    hold_fall();
    HeldKey left(keys, CL_KEY_LEFT);
    std::vector<int> xs;
    for (int frame = 0; frame < 9; ++frame) {
        steer(0.03125f);
        xs.push_back(piece().x);
        EXPECT_TRUE(consistent());
    }
    // 0.1 - 3 * 0.03125 is still above 0; the fourth frame after a shift takes it below.
    EXPECT_EQ(xs, (std::vector<int>{17, 17, 17, 17, 16, 16, 16, 16, 15}));
    EXPECT_EQ(piece().y, 25);
}

TEST_F(FallingPiece, ExactlyOneTenthOfASecondIsNotEnough) {
    new_well_with_bar();
    hold_fall();
    HeldKey right(keys, CL_KEY_RIGHT);
    std::vector<int> xs;
    for (int frame = 0; frame < 5; ++frame) {
        steer(0.1f);
        xs.push_back(piece().x);
    }
    // After a shift the timer is 0.1; one frame of 0.1 s brings it to 0, which is not below 0.
    EXPECT_EQ(xs, (std::vector<int>{19, 19, 20, 20, 21}));
}

TEST_F(FallingPiece, TimerIsSetNotAddedSoTheFirstPressAfterAPauseActsAtOnce) {
    new_well_with_bar();
    hold_fall();
    steer(0.1f, 50); // nothing held: the timer runs far below 0
    EXPECT_LT(player().move_timer, -4.0f);
    EXPECT_EQ(piece().x, 18);
    HeldKey left(keys, CL_KEY_LEFT);
    steer(0.03125f);
    EXPECT_EQ(piece().x, 17);
    EXPECT_FLOAT_EQ(player().move_timer, 0.1f);
    steer(0.03125f, 3);
    EXPECT_EQ(piece().x, 17) << "set to 0.1, not added to what was left";
    steer(0.03125f);
    EXPECT_EQ(piece().x, 16);
}

TEST_F(FallingPiece, LeftAndRightTogetherMoveLeftAndRightActsOnceLeftIsLetGo) {
    new_well_with_bar();
    hold_fall();
    HeldKey right(keys, CL_KEY_RIGHT);
    std::vector<int> xs;
    {
        HeldKey left(keys, CL_KEY_LEFT);
        for (int frame = 0; frame < 6; ++frame) {
            steer(0.0625f);
            xs.push_back(piece().x);
        }
    }
    for (int frame = 0; frame < 4; ++frame) {
        steer(0.0625f);
        xs.push_back(piece().x);
    }
    // Left acts every second frame (0.125 s); after the last shift the timer is 0.1 - 0.0625,
    // so Right acts in the second frame without Left, and again two frames later.
    EXPECT_EQ(xs, (std::vector<int>{17, 17, 16, 16, 15, 15, 16, 16, 17, 17}));
    EXPECT_TRUE(consistent());
}

TEST_F(FallingPiece, ShiftWithUpHeldOnlyShiftsAndTheTurnWaitsForTheArrowToGo) {
    new_well_with_bar();
    hold_fall();
    HeldKey up(keys, CL_KEY_UP);
    {
        HeldKey left(keys, CL_KEY_LEFT);
        for (int frame = 0; frame < 4; ++frame) {
            steer(0.2f);
            EXPECT_EQ(piece().x, 17 - frame);
            EXPECT_EQ(piece().shape, bar_upright_second_column) << show(piece().shape);
        }
    }
    steer(0.2f);
    EXPECT_EQ(piece().x, 14);
    EXPECT_EQ(piece().shape, bar_lying_third_row) << show(piece().shape);
    EXPECT_TRUE(consistent());
}

// A shift into a landed block leaves the piece where it was, stamped again, and still sets the
// timer; so the turn held with it never gets its turn.
TEST_F(FallingPiece, BlockedShiftIntoABlockStillSetsTheTimer) {
    new_well({1, 250, 500, 999}); // the L: (19, 26..28) and (20, 26)
    hold_fall();
    grid().cells[27][18] = Cell{cell_solid, 0.5f, 0.5f, 0.5f};
    const CellSet before = cells_of_kind(cell_falling);
    HeldKey left(keys, CL_KEY_LEFT);
    HeldKey up(keys, CL_KEY_UP);
    for (int frame = 0; frame < 5; ++frame) {
        player().move_timer = -1;
        steer(0.2f);
        EXPECT_FLOAT_EQ(player().move_timer, 0.1f) << "frame " << frame;
        EXPECT_EQ(piece().x, 18);
        EXPECT_EQ(piece().shape, piece_shapes[1]) << show(piece().shape);
        EXPECT_EQ(cells_of_kind(cell_falling), before);
        EXPECT_EQ(grid().cells[27][18].kind, cell_solid);
        EXPECT_TRUE(consistent());
    }
}

TEST_F(FallingPiece, ADeltaOfZeroMovesNothing) {
    new_well_with_bar();
    const CellSet before = cells_of_kind(cell_falling);
    HeldKey left(keys, CL_KEY_LEFT);
    HeldKey up(keys, CL_KEY_UP);
    HeldKey down(keys, CL_KEY_DOWN);
    for (int frame = 0; frame < 10; ++frame) steer(0.0f);
    EXPECT_EQ(piece().x, 18);
    EXPECT_EQ(piece().y, 25);
    EXPECT_EQ(piece().shape, bar_upright_second_column);
    EXPECT_EQ(cells_of_kind(cell_falling), before);
    EXPECT_EQ(player().move_timer, 0.0f);
    EXPECT_EQ(grid().fall_timer, 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Turns

TEST_F(FallingPiece, StraightBarTakesItsFourPlacesInTurn) {
    new_well_with_bar();
    hold_fall();
    HeldKey up(keys, CL_KEY_UP);
    const PieceShape places[] = {bar_lying_third_row, bar_upright_third_column,
                                 bar_lying_second_row, bar_upright_second_column};
    const CellSet cells[] = {
        {{18, 27}, {19, 27}, {20, 27}, {21, 27}},
        {{20, 25}, {20, 26}, {20, 27}, {20, 28}},
        {{18, 26}, {19, 26}, {20, 26}, {21, 26}},
        {{19, 25}, {19, 26}, {19, 27}, {19, 28}},
    };
    for (int turn = 0; turn < 4; ++turn) {
        steer(0.2f);
        EXPECT_EQ(piece().shape, places[turn]) << "turn " << turn + 1 << show(piece().shape);
        EXPECT_EQ(cells_of_kind(cell_falling), cells[turn]) << "turn " << turn + 1;
        EXPECT_EQ(piece().x, 18) << "the box does not move";
        EXPECT_EQ(piece().y, 25);
        EXPECT_FLOAT_EQ(player().move_timer, 0.1f);
        EXPECT_TRUE(consistent());
    }
}

TEST_F(FallingPiece, LTurnsClockwiseIntoABarWithACellBelowItsLeftEnd) {
    new_well({1, 250, 500, 999});
    hold_fall();
    HeldKey up(keys, CL_KEY_UP);
    steer(0.2f);
    EXPECT_EQ(piece().shape, picture("....", ".XXX", ".X..", "....")) << show(piece().shape);
    EXPECT_EQ(cells_of_kind(cell_falling), (CellSet{{19, 27}, {20, 27}, {21, 27}, {19, 26}}));
}

TEST_F(FallingPiece, FourTurnsBringEveryShapeBack) {
    for (int n = 0; n < 7; ++n) {
        SCOPED_TRACE("pattern " + std::to_string(n));
        new_well({n, 500, 500, 500});
        hold_fall();
        HeldKey up(keys, CL_KEY_UP);
        std::set<PieceShape> seen;
        for (int turn = 0; turn < 4; ++turn) {
            steer(0.2f);
            seen.insert(piece().shape);
            EXPECT_TRUE(consistent());
        }
        EXPECT_EQ(piece().shape, piece_shapes[n]) << show(piece().shape);
        // The square looks the same after every turn; every other shape takes four places.
        EXPECT_EQ(seen.size(), n == 6 ? 1u : 4u);
    }
}

TEST_F(FallingPiece, EveryTurnOfTheSquareChangesNothingAndSetsTheTimer) {
    new_well({13, 7, 70, 700});
    hold_fall();
    const CellSet before = cells_of_kind(cell_falling);
    ASSERT_EQ(before, (CellSet{{19, 26}, {20, 26}, {19, 27}, {20, 27}}));
    HeldKey up(keys, CL_KEY_UP);
    for (int turn = 0; turn < 6; ++turn) {
        player().move_timer = -1;
        steer(0.05f);
        EXPECT_FLOAT_EQ(player().move_timer, 0.1f);
        EXPECT_EQ(piece().shape, piece_shapes[6]);
        EXPECT_EQ(cells_of_kind(cell_falling), before);
    }
}

// Driven by the keys into a wall: Left or Right held until the shift is blocked (the timer
// still set each time, so Up held with it never acts), then Up alone: the turn is blocked too,
// and the piece, dropped with Down, lands there and the new piece comes at the clamped column.
struct WallCase {
    const char* name;
    int turns_first;      // 0: upright in the second box column, 2: in the third
    int arrow;            // CL_KEY_LEFT or CL_KEY_RIGHT
    int x_at_wall;        // the box's column once the shift is blocked
    int bar_column;       // the bar's cells' column there
    int new_piece_column; // after the landing
};

class FallingPieceAtWall : public FallingPiece, public testing::WithParamInterface<WallCase> {};

TEST_P(FallingPieceAtWall, CannotBeLaidFlatAndLandsThere) {
    const WallCase& c = GetParam();
    new_well_with_bar();
    hold_fall();
    {
        HeldKey up(keys, CL_KEY_UP);
        steer(0.2f, c.turns_first);
    }
    const PieceShape upright = c.turns_first ? bar_upright_third_column : bar_upright_second_column;
    ASSERT_EQ(piece().shape, upright);
    {
        HeldKey arrow(keys, c.arrow);
        for (int frame = 0; frame < 30; ++frame) {
            steer(0.2f);
            ASSERT_TRUE(consistent()) << "frame " << frame;
        }
        EXPECT_EQ(piece().x, c.x_at_wall);
        HeldKey up(keys, CL_KEY_UP);
        for (int frame = 0; frame < 5; ++frame) {
            steer(0.2f);
            EXPECT_EQ(piece().x, c.x_at_wall);
            EXPECT_EQ(piece().shape, upright) << "the blocked shift keeps the turn from acting";
            EXPECT_FLOAT_EQ(player().move_timer, 0.1f);
        }
    }
    {
        HeldKey up(keys, CL_KEY_UP);
        for (int frame = 0; frame < 3; ++frame) {
            steer(0.2f);
            EXPECT_EQ(piece().shape, upright) << "the turn is blocked by the wall";
            EXPECT_EQ(piece().x, c.x_at_wall) << "and tried at no other place";
            EXPECT_FLOAT_EQ(player().move_timer, 0.1f);
            EXPECT_TRUE(consistent());
        }
    }
    EXPECT_EQ(
        cells_of_kind(cell_falling),
        (CellSet{{c.bar_column, 25}, {c.bar_column, 26}, {c.bar_column, 27}, {c.bar_column, 28}}));

    // Drop it: it falls a row a frame and lands on the floor beside the wall.
    ScriptedRand next({6, 0, 0, 999}); // then a blue square
    HeldKey down(keys, CL_KEY_DOWN);
    grid().fall_timer = 0;
    const long draws = rand_calls();
    int frames = 0;
    while (rand_calls() == draws && frames < 40) {
        steer(0.1f);
        ++frames;
    }
    EXPECT_EQ(frames, 25) << "24 rows down to the floor, then the landing";
    EXPECT_EQ(rand_calls() - draws, 4);
    EXPECT_EQ(
        cells_coloured(0.1f, 0.2f, 0.3f, cell_solid),
        (CellSet{{c.bar_column, 1}, {c.bar_column, 2}, {c.bar_column, 3}, {c.bar_column, 4}}));
    EXPECT_EQ(piece().x, c.new_piece_column);
    EXPECT_EQ(piece().y, 25);
    EXPECT_EQ(piece().shape, piece_shapes[6]);
    EXPECT_TRUE(consistent());
    EXPECT_FALSE(grid().topped_out);
}

INSTANTIATE_TEST_SUITE_P(
    Walls, FallingPieceAtWall,
    testing::Values(WallCase{"LeftWallSecondBoxColumn", 0, CL_KEY_LEFT, 0, 1, 1},
                    WallCase{"LeftWallThirdBoxColumn", 2, CL_KEY_LEFT, -1, 1, 1},
                    WallCase{"RightWallSecondBoxColumn", 0, CL_KEY_RIGHT, 37, 38, 36},
                    WallCase{"RightWallThirdBoxColumn", 2, CL_KEY_RIGHT, 36, 38, 36}),
    [](const testing::TestParamInfo<WallCase>& i) { return std::string(i.param.name); });

// Lying on the floor the bar cannot be stood up: lying in the third box row its box reaches
// row -1, lying in the second its upright shape would need the floor row.
TEST_F(FallingPiece, BarLyingOnTheFloorCannotBeStoodUp) {
    for (int turns : {1, 3}) {
        SCOPED_TRACE(std::to_string(turns) + " turns");
        new_well_with_bar();
        hold_fall();
        {
            HeldKey up(keys, CL_KEY_UP);
            steer(0.2f, turns);
        }
        const PieceShape lying = turns == 1 ? bar_lying_third_row : bar_lying_second_row;
        ASSERT_EQ(piece().shape, lying);
        // Down to row 1, where it rests on the floor (one more row and it lands).
        grid().fall_timer = 0;
        {
            HeldKey down(keys, CL_KEY_DOWN);
            steer(0.1f, turns == 1 ? 26 : 25);
        }
        const int rest_y = turns == 1 ? -1 : 0;
        ASSERT_EQ(piece().y, rest_y);
        EXPECT_EQ(cells_of_kind(cell_falling), (CellSet{{18, 1}, {19, 1}, {20, 1}, {21, 1}}));
        EXPECT_TRUE(consistent());
        hold_fall();
        HeldKey up(keys, CL_KEY_UP);
        for (int frame = 0; frame < 3; ++frame) {
            steer(0.2f);
            EXPECT_EQ(piece().shape, lying) << show(piece().shape);
            EXPECT_EQ(piece().y, rest_y);
            EXPECT_FLOAT_EQ(player().move_timer, 0.1f);
            EXPECT_TRUE(consistent());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Fall and soft drop

TEST_F(FallingPiece, FallsOneRowEveryQuarterSecond) {
    new_well_with_bar();
    std::vector<int> ys;
    for (int frame = 0; frame < 13; ++frame) {
        steer(0.0625f);
        ys.push_back(piece().y);
        EXPECT_TRUE(consistent());
    }
    // It falls in the first frame (the timer starts at 0), then every fourth frame of 1/16 s.
    EXPECT_EQ(ys, (std::vector<int>{24, 24, 24, 24, 23, 23, 23, 23, 22, 22, 22, 22, 21}));
    EXPECT_EQ(piece().x, 18);
}

TEST_F(FallingPiece, NeverMoreThanOneRowInAFrameAndTheOverrunCarriesOver) {
    new_well_with_bar();
    std::vector<int> ys;
    steer(1.0f);
    ys.push_back(piece().y);
    EXPECT_FLOAT_EQ(grid().fall_timer, -0.75f);
    for (int frame = 0; frame < 9; ++frame) {
        steer(0.0625f);
        ys.push_back(piece().y);
    }
    // One row per frame until the overrun is paid back, then one per quarter second again.
    EXPECT_EQ(ys, (std::vector<int>{24, 23, 22, 21, 20, 19, 19, 19, 19, 18}));
}

TEST_F(FallingPiece, DownHeldAtTheFrameTimeCapFallsARowEveryFrame) {
    new_well_with_bar();
    HeldKey down(keys, CL_KEY_DOWN);
    for (int frame = 1; frame <= 24; ++frame) {
        steer(0.1f);
        ASSERT_EQ(piece().y, 25 - frame) << "frame " << frame;
        ASSERT_TRUE(consistent());
    }
    EXPECT_EQ(cells_of_kind(cell_falling), (CellSet{{19, 1}, {19, 2}, {19, 3}, {19, 4}}));
    ScriptedRand next({1, 0, 999, 0});
    steer(0.1f);
    EXPECT_EQ(piece().y, 25) << "the 25th frame lands it and brings the next piece";
    EXPECT_EQ(piece().shape, piece_shapes[1]);
    EXPECT_EQ(cells_coloured(0.1f, 0.2f, 0.3f, cell_solid),
              (CellSet{{19, 1}, {19, 2}, {19, 3}, {19, 4}}));
    // The new piece goes on with the timer the landed one left, and Down still held drops it.
    steer(0.1f);
    EXPECT_EQ(piece().y, 24);
}

TEST_F(FallingPiece, DownCutsALongerFallTimerTo25Milliseconds) {
    new_well_with_bar();
    grid().fall_timer = 0.2f;
    steer(0.0f);
    EXPECT_EQ(grid().fall_timer, 0.2f) << "without Down";
    HeldKey down(keys, CL_KEY_DOWN);
    steer(0.0f);
    EXPECT_EQ(grid().fall_timer, 0.025f);
    EXPECT_EQ(piece().y, 25);
    grid().fall_timer = 0.01f;
    steer(0.0f);
    EXPECT_EQ(grid().fall_timer, 0.01f) << "a shorter one stays";
    // Then one row per 0.025 s: with frames of 1/64 s, five rows in eight frames.
    grid().fall_timer = 0.2f;
    std::vector<int> ys;
    for (int frame = 0; frame < 6; ++frame) {
        steer(0.015625f);
        ys.push_back(piece().y);
    }
    EXPECT_EQ(ys, (std::vector<int>{25, 24, 24, 23, 22, 22}));
    steer(0.015625f, 9);
    EXPECT_EQ(piece().y, 16) << "nine rows in 15 frames of 1/64 s (0.234 s)";
}

// ---------------------------------------------------------------------------------------------
// Through Player::update

TEST_F(FallingPiece, FirstBlockModeFrameOfANewWellFallsARowAtOnce) {
    new_well_with_bar();
    player().update(grid(), 0.016f);
    EXPECT_EQ(piece().y, 24);
    EXPECT_FLOAT_EQ(grid().fall_timer, 0.25f - 0.016f);
    EXPECT_TRUE(consistent());
}

TEST_F(FallingPiece, ManModeLeavesThePieceAndBothTimersAlone) {
    new_well_with_bar();
    player().block_mode = false;
    player().move_timer = 0.05f;
    grid().fall_timer = 0.125f;
    const CellSet before = cells_of_kind(cell_falling);
    {
        HeldKey left(keys, CL_KEY_LEFT);
        for (int frame = 0; frame < 20; ++frame) player().update(grid(), 0.1f);
    }
    EXPECT_EQ(cells_of_kind(cell_falling), before);
    EXPECT_EQ(piece().x, 18);
    EXPECT_EQ(piece().y, 25);
    EXPECT_EQ(player().move_timer, 0.05f);
    EXPECT_EQ(grid().fall_timer, 0.125f);
    // Back in block mode it goes on where it stopped.
    player().block_mode = true;
    player().update(grid(), 0.1f);
    EXPECT_EQ(piece().y, 25) << "0.125 - 0.1 is not below 0";
    player().update(grid(), 0.1f);
    EXPECT_EQ(piece().y, 24);
}

// The frame in which the toggle key is let go is the first block-mode frame: it steers.
TEST_F(FallingPiece, FrameOfTheToggleReleaseAlreadySteers) {
    new_well_with_bar();
    player().block_mode = false;
    {
        HeldKey shift(keys, CL_KEY_LSHIFT);
        player().update(grid(), 0.016f);
        EXPECT_FALSE(player().block_mode);
        EXPECT_EQ(piece().y, 25);
    }
    player().update(grid(), 0.016f);
    EXPECT_TRUE(player().block_mode);
    EXPECT_EQ(piece().y, 24);
}

// ---------------------------------------------------------------------------------------------
// Landing and the new piece

struct LandingCase {
    const char* name;
    int x; // the landed piece's box column
    const PieceShape* shape;
    int new_column;
};

class FallingPieceLanding : public FallingPiece, public testing::WithParamInterface<LandingCase> {};

TEST_P(FallingPieceLanding, CellsTurnSolidInItsColourAndTheNewPieceComesAtTheClampedColumn) {
    const LandingCase& c = GetParam();
    new_well({5, 123, 456, 789}); // its colour is what the landed cells keep
    const float r = 0.123f, g = 0.456f, b = 0.789f;
    // Resting on the floor (its lowest filled row at row 1), about to fall.
    int lowest = 4;
    for (int i = 3; i >= 0; --i)
        for (int j = 0; j < 4; ++j)
            if ((*c.shape)[i][j]) lowest = i;
    place(c.x, 1 - lowest, *c.shape);
    const CellSet landed = piece_cells();
    ASSERT_TRUE(consistent());
    grid().fall_timer = 0;
    player().move_timer = 0.05f;

    ScriptedRand next({6, 900, 100, 100}); // a red square
    const long draws = rand_calls();
    const CellSet solid_before = cells_of_kind(cell_solid);
    steer(0.01f);

    EXPECT_EQ(rand_calls() - draws, 4) << "four numbers for the new piece";
    // Landed: solid terrain, in the piece's own colour, nothing else turned solid.
    EXPECT_EQ(cells_coloured(r, g, b, cell_solid), landed);
    CellSet solid_now = cells_of_kind(cell_solid);
    for (const CellPos& p : landed) solid_now.erase(p);
    EXPECT_EQ(solid_now, solid_before);
    // The new piece, already in the cells in this frame, at row 25 and the clamped column.
    EXPECT_EQ(piece().x, c.new_column);
    EXPECT_EQ(piece().y, 25);
    EXPECT_EQ(piece().shape, piece_shapes[6]);
    EXPECT_FLOAT_EQ(piece().r, 0.9f);
    const int n = c.new_column;
    EXPECT_EQ(cells_of_kind(cell_falling),
              (CellSet{{n + 1, 26}, {n + 2, 26}, {n + 1, 27}, {n + 2, 27}}));
    EXPECT_GE(n + 1, 2);
    EXPECT_LE(n + 2, 38);
    EXPECT_TRUE(consistent());
    EXPECT_FALSE(grid().topped_out);
    // It goes on with the timers the landed piece left.
    EXPECT_FLOAT_EQ(grid().fall_timer, 0.25f - 0.01f);
    EXPECT_FLOAT_EQ(player().move_timer, 0.05f - 0.01f);
}

const PieceShape l_shape = piece_shapes[1];
const PieceShape z_shape = piece_shapes[4];

INSTANTIATE_TEST_SUITE_P(
    Columns, FallingPieceLanding,
    testing::Values(LandingCase{"BarAtMinus1", -1, &bar_upright_third_column, 1},
                    LandingCase{"BarAt0", 0, &bar_upright_second_column, 1},
                    LandingCase{"BarLyingAt1", 1, &bar_lying_second_row, 1},
                    LandingCase{"BarAt1", 1, &bar_upright_second_column, 1},
                    LandingCase{"LAt1", 1, &l_shape, 1}, LandingCase{"LAt17", 17, &l_shape, 17},
                    LandingCase{"BarLyingFloorAt20", 20, &bar_lying_third_row, 20},
                    LandingCase{"ZAt35", 35, &z_shape, 35},
                    LandingCase{"BarAt36", 36, &bar_upright_third_column, 36},
                    LandingCase{"LAt36", 36, &l_shape, 36},
                    LandingCase{"BarAt37", 37, &bar_upright_second_column, 36}),
    [](const testing::TestParamInfo<LandingCase>& i) { return std::string(i.param.name); });

TEST_F(FallingPiece, LandingOnAPileUnderTheStartTopsOutAndStampsTheNewPieceOverThePile) {
    new_well({1, 250, 500, 999}); // the L: (19, 26..28) and (20, 26)
    // A tower in column 19 up to row 25, right under the L.
    for (int row = 1; row <= 25; ++row) grid().cells[row][19] = Cell{cell_solid, 0.5f, 0.5f, 0.5f};
    ScriptedRand next({6, 900, 0, 0}); // a red square, at the L's column 18
    steer(0.01f);
    EXPECT_TRUE(grid().topped_out);
    EXPECT_EQ(piece().x, 18);
    EXPECT_EQ(piece().y, 25);
    // The square is in the cells all the same, over the landed L: kind 2 in its colour.
    for (auto [c, r] : {CellPos{19, 26}, {20, 26}, {19, 27}, {20, 27}}) {
        const Cell& cell = grid().cells[r][c];
        EXPECT_EQ(cell.kind, cell_falling) << c << "," << r;
        EXPECT_FLOAT_EQ(cell.r, 0.9f);
        EXPECT_EQ(cell.g, 0.0f);
    }
    // What the square does not cover of the L stays solid in the L's colour.
    EXPECT_EQ(cells_coloured(0.25f, 0.5f, 0.999f, cell_solid), (CellSet{{19, 28}}));
    EXPECT_EQ(grid().cells[25][19].kind, cell_solid);
    EXPECT_TRUE(consistent());
    // The flag stays set.
    steer(0.01f, 5);
    EXPECT_TRUE(grid().topped_out);
}

TEST_F(FallingPiece, NewPieceMeetingAPileAtItsColumnTopsOut) {
    new_well_with_bar();
    place(4, 1, bar_upright_second_column); // lands at once at column 5, box column 4
    grid().cells[27][6] = Cell{cell_solid, 0.6f, 0.6f, 0.6f};
    ScriptedRand next({1, 1, 2, 3}); // the L at column 4: (5, 26..28) and (6, 26)
    grid().fall_timer = 0;
    steer(0.01f);
    EXPECT_FALSE(grid().topped_out) << "(6, 27) lies in the L's box but not under its cells";
    EXPECT_EQ(grid().cells[27][6].kind, cell_solid);

    // Again, with the pile under one of its cells.
    new_well_with_bar();
    place(4, 1, bar_upright_second_column);
    grid().cells[26][6] = Cell{cell_solid, 0.6f, 0.6f, 0.6f};
    ScriptedRand::push({1, 1, 2, 3});
    grid().fall_timer = 0;
    steer(0.01f);
    EXPECT_TRUE(grid().topped_out);
    EXPECT_EQ(grid().cells[26][6].kind, cell_falling);
    EXPECT_EQ(piece().x, 4);
    EXPECT_TRUE(consistent());
}

// ---------------------------------------------------------------------------------------------
// Burnt pieces: the cells are the master copy

TEST_F(FallingPiece, PartlyBurntPieceMovesTurnsAndLandsWithWhatIsLeft) {
    new_well({1, 250, 500, 999});           // the L: (19, 26..28) and (20, 26)
    grid().cells[26][20].kind = cell_empty; // the flame takes the foot
    hold_fall();
    {
        HeldKey right(keys, CL_KEY_RIGHT);
        steer(0.2f);
    }
    EXPECT_EQ(piece().x, 19);
    EXPECT_EQ(piece().shape, picture(".X..", ".X..", ".X..", "....")) << show(piece().shape);
    EXPECT_EQ(cells_of_kind(cell_falling), (CellSet{{20, 26}, {20, 27}, {20, 28}}));
    EXPECT_TRUE(consistent());
    {
        HeldKey up(keys, CL_KEY_UP);
        steer(0.2f);
    }
    EXPECT_EQ(piece().shape, picture("....", ".XXX", "....", "....")) << show(piece().shape);
    EXPECT_EQ(cells_of_kind(cell_falling), (CellSet{{20, 27}, {21, 27}, {22, 27}}));
    // Dropped, it lands on the floor with its three cells.
    ScriptedRand next({6, 1, 1, 1});
    grid().fall_timer = 0;
    HeldKey down(keys, CL_KEY_DOWN);
    const long draws = rand_calls();
    for (int frame = 0; frame < 40 && rand_calls() == draws; ++frame) steer(0.1f);
    EXPECT_EQ(cells_coloured(0.25f, 0.5f, 0.999f, cell_solid),
              (CellSet{{20, 1}, {21, 1}, {22, 1}}));
    EXPECT_TRUE(consistent());
}

TEST_F(FallingPiece, BurntApartPieceLandsAsTwoSeparateCells) {
    new_well_with_bar(); // (19, 25..28)
    grid().cells[26][19].kind = cell_empty;
    grid().cells[27][19].kind = cell_empty;
    ScriptedRand next({6, 1, 1, 1});
    HeldKey down(keys, CL_KEY_DOWN);
    const long draws = rand_calls();
    int frames = 0;
    for (; frames < 40 && rand_calls() == draws; ++frames) {
        steer(0.1f);
        if (rand_calls() == draws) {
            ASSERT_TRUE(consistent());
            ASSERT_EQ(cells_of_kind(cell_falling).size(), 2u);
        }
    }
    EXPECT_EQ(frames, 25);
    EXPECT_EQ(cells_coloured(0.1f, 0.2f, 0.3f, cell_solid), (CellSet{{19, 1}, {19, 4}}));
    EXPECT_EQ(grid().cells[2][19].kind, cell_empty);
    EXPECT_EQ(grid().cells[3][19].kind, cell_empty);
}

// A piece whose every cell has burnt never collides: it falls on below the floor for thousands
// of frames, shifts and turns change nothing in the cells, and no new piece comes. Its box lies
// far outside the grid by then; nothing outside `cells` may be read or written (the sanitizer
// build checks the reads and writes around the well).
TEST_F(FallingPiece, FullyBurntPieceFallsForeverAndNeverLands) {
    new_well({1, 250, 500, 999});
    for (const CellPos& c : cells_of_kind(cell_falling)) grid().cells[c.second][c.first].kind = 0;
    Cell before[well_rows][well_columns];
    std::memcpy(before, grid().cells, sizeof before);
    const Piece start = piece();
    const long draws = rand_calls();

    {
        HeldKey down(keys, CL_KEY_DOWN);
        for (int frame = 1; frame <= 3000; ++frame) {
            steer(0.1f);
            ASSERT_EQ(piece().y, 25 - frame);
        }
    }
    {
        HeldKey left(keys, CL_KEY_LEFT);
        HeldKey up(keys, CL_KEY_UP);
        steer(0.2f, 1500);
    }
    {
        HeldKey right(keys, CL_KEY_RIGHT);
        steer(0.2f, 3000);
    }
    steer(0.1f, 1000);
    EXPECT_EQ(piece().shape, PieceShape{});
    EXPECT_LT(piece().y, 25 - 3000);
    EXPECT_EQ(std::memcmp(before, grid().cells, sizeof before), 0) << "the cells are untouched";
    EXPECT_EQ(rand_calls(), draws) << "no new piece";
    EXPECT_FALSE(grid().topped_out);
    EXPECT_EQ(piece().r, start.r);
    EXPECT_EQ(piece().b, start.b);
    EXPECT_TRUE(cells_of_kind(cell_falling).empty());
}

// ---------------------------------------------------------------------------------------------
// Every shape in every turn pushed into both walls and both bottom corners: the invariants hold
// after every step, and nothing outside the cells is touched (the sanitizer build).

TEST_F(FallingPiece, EveryShapeAndTurnPushedIntoTheWallsAndCorners) {
    for (int n = 0; n < 7; ++n)
        for (int turns = 0; turns < 4; ++turns) {
            SCOPED_TRACE("pattern " + std::to_string(n) + ", " + std::to_string(turns) + " turns");
            new_well({n, 10 * n, 100 + turns, 500});
            hold_fall();
            {
                HeldKey up(keys, CL_KEY_UP);
                steer(0.2f, turns);
            }
            for (int arrow : {CL_KEY_LEFT, CL_KEY_RIGHT}) {
                // Into the wall at the top, then down into the corner until it lands.
                {
                    HeldKey push(keys, arrow);
                    for (int frame = 0; frame < 45; ++frame) {
                        steer(0.2f);
                        ASSERT_TRUE(consistent()) << "frame " << frame;
                    }
                    const CellSet cells = piece_cells();
                    ASSERT_FALSE(cells.empty());
                    int first = 40, last = -1;
                    for (const CellPos& c : cells)
                        first = std::min(first, c.first), last = std::max(last, c.first);
                    EXPECT_EQ(arrow == CL_KEY_LEFT ? first : last, arrow == CL_KEY_LEFT ? 1 : 38)
                        << "against the wall" << show(cells);
                    ScriptedRand next({n, 999, 999, 999});
                    grid().fall_timer = 0;
                    HeldKey down(keys, CL_KEY_DOWN);
                    const long draws = rand_calls();
                    int frames = 0;
                    int x_before_landing = piece().x;
                    for (; frames < 40 && rand_calls() == draws; ++frames) {
                        x_before_landing = piece().x;
                        steer(0.1f);
                        ASSERT_TRUE(consistent()) << "frame " << frames;
                    }
                    ASSERT_EQ(rand_calls() - draws, 4) << "it landed";
                    const int expected = std::clamp(x_before_landing, 1, 36);
                    EXPECT_EQ(piece().x, expected);
                }
                hold_fall();
            }
            EXPECT_FALSE(grid().topped_out);
        }
}

// ---------------------------------------------------------------------------------------------
// The thud, heard

// What the library's sound output plays, heard through ALSA's `file` plugin writing into a
// named pipe that this object drains, so nothing reaches the disk (recording_alsa_config). Under
// scripts/test.sh the sound plays on into the run's sound server, which paces the mixer in real
// time; without one it goes to the null device, and the mixer runs as fast as the pipe is read.
// Counts the sounds that start after at least 0.05 s of silence. It must be made before the
// library opens its sound output (which reads ALSA's configuration once per process), and it
// lives until the process ends, after the harness's main has closed the output: a pipe nobody
// reads would stall the mixer.
class SoundRecorder {
  public:
    static SoundRecorder& get() {
        static SoundRecorder recorder;
        return recorder;
    }
    ~SoundRecorder() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    bool ok() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }
    // Stereo frames heard so far, and sounds started.
    long frames() const { return frames_; }
    int sounds() const { return sounds_; }

    // Waits until everything started before the call has been heard and has ended: until the
    // reader has taken the pipe's whole content (sound mixed before the call, up to a full
    // pipe's worth) and then 3 s more, which covers the library's and ALSA's own buffers and
    // the thud's 0.38 s. Paced by the sound server that is some 3.4 s of real time, and the
    // bound of 20 s leaves room for a loaded machine; unpaced it takes some 30 ms.
    bool listen() const {
        const long target = frames_ + pipe_frames_ + 3 * 44100;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (frames_ < target) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

  private:
    SoundRecorder() {
        dir_ =
            std::filesystem::temp_directory_path() / ("orlepto-sound-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        const std::string fifo = (dir_ / "out.raw").string(), conf = (dir_ / "alsa.conf").string();
        if (mkfifo(fifo.c_str(), 0600) != 0) {
            error_ = "mkfifo failed";
            return;
        }
        std::ofstream(conf) << recording_alsa_config(fifo);
        // Opened without waiting for a writer; the library's output opens the other end.
        fd_ = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd_ < 0) {
            error_ = "cannot open the pipe";
            return;
        }
        const int pipe_bytes = fcntl(fd_, F_GETPIPE_SZ);
        pipe_frames_ = pipe_bytes > 0 ? pipe_bytes / 4 : 1 << 20;
        setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
        thread_ = std::thread([this] { drain(); });
    }

    void drain() {
        std::vector<std::int16_t> buf(1 << 16);
        long zero_run = 0;
        bool sounding = false;
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = read(fd_, buf.data(), buf.size() * sizeof buf[0]);
            if (n <= 0) {
                // No writer (yet, or any more): wait instead of spinning.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            // Raw S16_LE stereo; a partial frame at the end of a read is rare and harmless here.
            const std::size_t frames = std::size_t(n) / 4;
            for (std::size_t i = 0; i < frames; ++i) {
                if (buf[2 * i] == 0 && buf[2 * i + 1] == 0) {
                    if (++zero_run >= 2205) sounding = false;
                } else {
                    zero_run = 0;
                    if (!sounding) ++sounds_;
                    sounding = true;
                }
            }
            frames_ += long(frames);
        }
    }

    std::filesystem::path dir_;
    std::string error_;
    int fd_ = -1;
    long pipe_frames_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<long> frames_{0};
    std::atomic<int> sounds_{0};
    std::thread thread_;
};

// A landing plays the thud once; steps without a landing play nothing, and a landing whose new
// piece tops out plays nothing more than its one thud.
TEST(FallingPieceThud, OneThudPerLanding) {
    if (TestWindow::exists())
        GTEST_SKIP() << "needs a process of its own: the sound output is open already";
    SoundRecorder& ear = SoundRecorder::get();
    ASSERT_TRUE(ear.ok()) << ear.error();
    TestWindow& w = TestWindow::get();
    ASSERT_TRUE(w.sound().has_sound()) << "heard nothing: the library has no sound output";
    ASSERT_TRUE(ear.listen()) << "heard nothing: the mixer plays nothing into the pipe";
    ASSERT_EQ(ear.sounds(), 0) << "silence before anything plays";

    Player player(w.keyboard());
    player.block_mode = true;
    ScriptedRand script({0, 100, 200, 300}); // the bar
    BlockGrid grid;
    // Falling without landing: eight rows in two seconds, no sound.
    for (int frame = 0; frame < 20; ++frame) player.steer_piece(grid, 0.1f);
    ASSERT_EQ(grid.piece.y, 17);
    ASSERT_TRUE(ear.listen());
    EXPECT_EQ(ear.sounds(), 0);

    // Three landings, each heard once: the piece is put down on the floor, at columns of its
    // own, and falls once.
    for (int landing = 1; landing <= 3; ++landing) {
        ScriptedRand::push({6, 500, 500, 500}); // then squares
        grid.lift_piece();
        grid.piece.x = 5 * landing;
        grid.piece.y =
            landing == 1 ? 1 : 0; // the bar's lowest cell in box row 0, the square's in 1
        grid.stamp_piece();
        grid.fall_timer = 0;
        const long draws = rand_calls();
        player.steer_piece(grid, 0.01f);
        ASSERT_EQ(rand_calls() - draws, 4) << "landing " << landing;
        ASSERT_TRUE(ear.listen());
        EXPECT_EQ(ear.sounds(), landing) << "after landing " << landing;
        // The frames after it are quiet.
        for (int frame = 0; frame < 3; ++frame) player.steer_piece(grid, 0.01f);
    }
    // A landing whose new piece tops out: a block where the next square comes.
    grid.cells[26][26] = Cell{cell_solid, 1, 1, 1};
    ScriptedRand::push({6, 500, 500, 500});
    grid.lift_piece();
    grid.piece.x = 25; // the square in columns 26 and 27, and so the next one too
    grid.piece.y = 0;
    grid.stamp_piece();
    grid.fall_timer = 0;
    player.steer_piece(grid, 0.01f);
    ASSERT_TRUE(grid.topped_out);
    ASSERT_TRUE(ear.listen());
    EXPECT_EQ(ear.sounds(), 4);
}

} // namespace
