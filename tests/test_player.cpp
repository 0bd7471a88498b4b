// The stick man: his record and his update, driven by real key presses on the test's X server
// and chosen frame times, in a real well.
#include "harness/HeldKey.h"
#include "harness/Keys.h"
#include "harness/Pixels.h"
#include "harness/TestWindow.h"
#include "harness/TextureName.h"

#include "app/SceneDrawing.h"
#include "playfield/BlockGrid.h"
#include "playfield/Player.h"
#include "playfield/abs_float.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr float frame_60 = 1.0f / 60;
constexpr float frame_cap = 0.1f;

TEST(AbsFloat, FlipsTheSignOfEverythingNotAboveZero) {
    const struct {
        float in, out;
        bool negative;
    } cases[] = {{0.0f, -0.0f, true},
                 {-0.0f, 0.0f, false},
                 {-2.5f, 2.5f, false},
                 {2.5f, 2.5f, false},
                 {-1e-30f, 1e-30f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("abs_float(" + std::to_string(c.in) + (std::signbit(c.in) ? " signed" : "") +
                     ")");
        const float got = abs_float(c.in);
        EXPECT_EQ(got, c.out);
        EXPECT_EQ(std::signbit(got), c.negative);
    }
}

// Everything but the floor and the walls emptied, so the man meets only what a test puts there.
void empty_well(BlockGrid& grid) {
    for (int row = 1; row < well_rows; ++row)
        for (int column = 1; column < well_columns - 1; ++column)
            grid.cells[row][column].kind = cell_empty;
    grid.piece.shape = PieceShape{};
}

void expect_new_man(const Player& man) {
    EXPECT_FALSE(man.dead);
    EXPECT_EQ(man.x, 1.0f);
    EXPECT_EQ(man.y, 1.0f);
    EXPECT_FALSE(man.block_mode);
    EXPECT_FALSE(man.flame_on);
    EXPECT_TRUE(man.facing_right);
    EXPECT_EQ(man.flame_timer, 0.0f);
    EXPECT_EQ(man.walk_phase, 0.0f);
    EXPECT_FALSE(man.toggle_latch);
    EXPECT_EQ(man.move_timer, 0.0f);
    EXPECT_EQ(man.vx, 0.0f);
    EXPECT_EQ(man.vy, 0.0f);
}

// A man in an empty well, with real keys to steer him.
class ManTest : public testing::Test {
  protected:
    ManTest() { empty_well(grid); }

    void place(float x, float y, float vx = 0, float vy = 0) {
        man.x = x;
        man.y = y;
        man.vx = vx;
        man.vy = vy;
    }
    void run(float dt, int updates = 1) {
        for (int i = 0; i < updates; ++i) man.update(grid, dt);
    }
    void solid(int column, int row, std::int32_t kind = cell_solid) {
        grid.cells[row][column].kind = kind;
    }
    bool is_empty(int column, int row) const { return grid.cells[row][column].kind == cell_empty; }

    TestWindow& w = TestWindow::get(); // first: the textures need the window
    Keys keys;
    BlockGrid grid;
    Player man{w.keyboard()};
};

TEST_F(ManTest, NewManStandsStillBesideTheLeftWallSharingKeyboardZero) {
    expect_new_man(man);
    EXPECT_EQ(man.man_tex.get_width(), 64);
    EXPECT_EQ(man.man_tex.get_height(), 256);

    CL_InputDevice menu_keyboard = w.keyboard();
    EXPECT_FALSE(man.keyboard.get_keycode(CL_KEY_LEFT));
    {
        HeldKey left(keys, CL_KEY_LEFT);
        EXPECT_TRUE(man.keyboard.get_keycode(CL_KEY_LEFT));
        EXPECT_TRUE(menu_keyboard.get_keycode(CL_KEY_LEFT));
        EXPECT_FALSE(man.keyboard.get_keycode(CL_KEY_RIGHT));
    }
    EXPECT_FALSE(man.keyboard.get_keycode(CL_KEY_LEFT));
}

// His box starts on the top of the floor row, so his first update finds the floor and leaves
// his feet 0.001 above it, standing: Up held makes him jump in that same update.
TEST_F(ManTest, FirstUpdateLandsHimOnTheFloorWithClearance) {
    for (float dt : {frame_60, 0.05f, frame_cap}) {
        SCOPED_TRACE("dt " + std::to_string(dt));
        Player still(w.keyboard());
        still.update(grid, dt);
        EXPECT_EQ(still.y, 1.001f);
        EXPECT_EQ(still.vy, 0.0f);
        EXPECT_EQ(still.x, 1.0f);

        Player jumper(w.keyboard());
        {
            HeldKey up(keys, CL_KEY_UP);
            jumper.update(grid, dt);
        }
        EXPECT_EQ(jumper.vy, jump_speed);
        EXPECT_FLOAT_EQ(jumper.y, 1.001f + jump_speed * dt);
    }
}

// The jump speed acts for a whole update before gravity first takes from it; held, Up makes
// him jump again as soon as he is down.
TEST_F(ManTest, JumpHeightDependsOnTheFrameTimeAndUpHeldJumpsAgain) {
    const struct {
        float dt;
        double height, tolerance;
    } cases[] = {{frame_60, 3.3917, 0.001}, {frame_cap, 4.2, 1e-4}};
    for (const auto& c : cases) {
        SCOPED_TRACE("dt " + std::to_string(c.dt));
        place(10.2f, 1.0f);
        run(c.dt); // standing
        const float ground = man.y;
        ASSERT_EQ(ground, 1.001f);

        HeldKey up(keys, CL_KEY_UP);
        float top = ground;
        int takeoffs = 0;
        for (int i = 0; i < int(3 / c.dt) && takeoffs < 2; ++i) {
            run(c.dt);
            // Each jump leaves him with the full jump speed after its update.
            if (man.vy == jump_speed) ++takeoffs;
            if (takeoffs == 1) top = std::max(top, man.y);
            EXPECT_GE(man.y, ground);
        }
        EXPECT_NEAR(top - ground, c.height, c.tolerance);
        EXPECT_EQ(takeoffs, 2) << "he jumps again when he lands";
    }
}

// Against a wall he stops 0.001 short of it, however long the key is held, facing the key.
TEST_F(ManTest, WallsStopHimWithClearanceAndHeFacesTheKeyHeld) {
    for (float dt : {frame_60, frame_cap}) {
        SCOPED_TRACE("dt " + std::to_string(dt));
        place(5.0f, 1.0f);
        {
            HeldKey left(keys, CL_KEY_LEFT);
            run(dt, int(2 / dt));
        }
        EXPECT_NEAR(man.x, 1.001f, 1e-5);
        EXPECT_EQ(man.vx, 0.0f);
        EXPECT_FALSE(man.facing_right);
        EXPECT_EQ(man.y, 1.001f);

        {
            HeldKey right(keys, CL_KEY_RIGHT);
            run(dt, int(6 / dt));
            EXPECT_NEAR(man.x, 38.499f, 1e-4);
            EXPECT_EQ(man.vx, 0.0f);
            EXPECT_TRUE(man.facing_right);
            run(dt, 5);
            EXPECT_NEAR(man.x, 38.499f, 1e-4) << "still pressed against the wall";
        }
    }
}

TEST_F(ManTest, WalkingSpeedGrowsToTheLimitAndGroundFrictionTakesIt) {
    // At the frame-time cap: 50 × 0.1 per update, and no more once at 10.
    place(5.0f, 1.001f);
    {
        HeldKey right(keys, CL_KEY_RIGHT);
        for (float expected : {5.0f, 10.0f, 10.0f}) {
            run(frame_cap);
            EXPECT_EQ(man.vx, expected);
        }
        EXPECT_TRUE(man.facing_right);
    }
    // Left against the motion: -50 × 0.1 per update with no friction on top, down to -10.
    {
        HeldKey left(keys, CL_KEY_LEFT);
        for (float expected : {5.0f, 0.0f, -5.0f, -10.0f, -10.0f}) {
            run(frame_cap);
            EXPECT_EQ(man.vx, expected);
        }
        EXPECT_FALSE(man.facing_right);
    }
    // Released on the ground at the cap: the factor 1 - 10 × 0.1 stops him in one update.
    run(frame_cap);
    EXPECT_EQ(man.vx, 0.0f);
    EXPECT_FALSE(man.facing_right);

    // At 1/60 s the speed creeps up to 10 or just beyond and stays there.
    place(3.0f, 1.001f);
    {
        HeldKey right(keys, CL_KEY_RIGHT);
        float before = man.vx;
        int updates = 0;
        while (before < walk_speed_limit && updates < 100) {
            run(frame_60);
            EXPECT_NEAR(man.vx - before, walk_acceleration * frame_60, 1e-5);
            before = man.vx;
            ++updates;
        }
        EXPECT_GE(man.vx, 10.0f);
        EXPECT_LT(man.vx, 10.0f + walk_acceleration * frame_60);
        const float top = man.vx;
        run(frame_60, 10);
        EXPECT_EQ(man.vx, top);
    }
    // Released: it shrinks by the factor 1 - 10/60 per update on the ground.
    for (int i = 0; i < 3; ++i) {
        const float before = man.vx;
        run(frame_60);
        EXPECT_NEAR(man.vx, before * (1 - ground_friction * frame_60), 1e-4);
    }

    // In the air nothing slows him.
    place(10.0f, 15.0f, 6.0f);
    for (int i = 0; i < 5; ++i) {
        run(frame_cap);
        EXPECT_EQ(man.vx, 6.0f);
    }
}

// Both arrows at once cancel out: only the ground's friction acts, and he keeps his facing.
TEST_F(ManTest, BothArrowsHeldLeaveFacingAndOnlyFrictionActs) {
    HeldKey left(keys, CL_KEY_LEFT), right(keys, CL_KEY_RIGHT);
    for (bool facing : {true, false})
        for (bool on_ground : {true, false}) {
            SCOPED_TRACE(std::string(facing ? "facing right" : "facing left") +
                         (on_ground ? ", on the ground" : ", in the air"));
            place(10.0f, on_ground ? 1.001f : 15.0f, 4.0f);
            man.facing_right = facing;
            run(frame_60);
            EXPECT_EQ(man.facing_right, facing);
            if (on_ground)
                EXPECT_NEAR(man.vx, 4.0f * (1 - ground_friction * frame_60), 1e-5);
            else
                EXPECT_EQ(man.vx, 4.0f);
        }
}

// A fast fall that would carry his box past a row in one step is caught by the half step;
// the snap is still taken from the full step, which puts him under that row.
TEST_F(ManTest, HalfStepCatchesARowTheFullStepJumpsOver) {
    place(10.2f, 10.5f, 3.0f, -28.0f);
    solid(10, 9);
    run(frame_cap);
    EXPECT_EQ(man.y, 8.001f);
    EXPECT_EQ(man.vy, 0.0f);
    EXPECT_EQ(man.vx, 0.0f) << "on the ground: the friction at 0.1 s stops him";
    EXPECT_EQ(man.x, 10.2f);

    // Without the row he falls the full step.
    solid(10, 9, cell_empty);
    place(10.2f, 10.5f, 3.0f, -28.0f);
    run(frame_cap);
    EXPECT_FLOAT_EQ(man.y, 7.2f);
    EXPECT_FLOAT_EQ(man.vy, -33.0f);
    EXPECT_EQ(man.vx, 3.0f);
}

struct ToggleKey {
    const char* name;
    unsigned long keysym; // pressed by its own keycode, so left and right are told apart
};
const ToggleKey toggle_key_list[] = {{"left Shift", XK_Shift_L},
                                     {"right Shift", XK_Shift_R},
                                     {"left Control", XK_Control_L},
                                     {"right Control", XK_Control_R},
                                     {"left Alt", XK_Alt_L},
                                     {"right Alt", XK_Alt_R},
                                     {"Space", XK_space}};

// Every toggle key switches the mode, back and forth, only once it is let go.
TEST_F(ManTest, EachToggleKeySwitchesModeOnItsRelease) {
    place(10.0f, 1.001f);
    for (const ToggleKey& k : toggle_key_list) {
        SCOPED_TRACE(k.name);
        for (bool from : {false, true}) {
            ASSERT_EQ(man.block_mode, from);
            {
                HeldKey held(keys, k.keysym);
                run(frame_60, 3);
                EXPECT_EQ(man.block_mode, from) << "no switch while held";
                EXPECT_TRUE(man.toggle_latch);
            }
            run(frame_60);
            EXPECT_EQ(man.block_mode, !from) << "switched on release";
            EXPECT_FALSE(man.toggle_latch);
            run(frame_60, 2);
            EXPECT_EQ(man.block_mode, !from);
        }
    }
}

// The switch waits until every toggle key is up.
TEST_F(ManTest, ReleasingOneOfTwoHeldToggleKeysSwitchesNothing) {
    const std::pair<unsigned long, unsigned long> pairs[] = {
        {XK_Shift_L, XK_space}, {XK_Control_L, XK_Control_R}, {XK_Alt_R, XK_Shift_R}};
    place(10.0f, 1.001f);
    for (const auto& [first, second] : pairs) {
        SCOPED_TRACE(std::string(XKeysymToString(first)) + " + " + XKeysymToString(second));
        const bool from = man.block_mode;
        auto a = std::make_unique<HeldKey>(keys, first);
        auto b = std::make_unique<HeldKey>(keys, second);
        run(frame_60);
        a.reset();
        run(frame_60, 2);
        EXPECT_EQ(man.block_mode, from);
        EXPECT_TRUE(man.toggle_latch);
        b.reset();
        run(frame_60);
        EXPECT_EQ(man.block_mode, !from);
        EXPECT_FALSE(man.toggle_latch);
    }
}

// In block mode the arrows are the piece's: the man neither walks, jumps nor fires, but still
// falls, slides and animates, and his flame keeps cooling down.
TEST_F(ManTest, InBlockModeTheArrowsLeaveTheManToGravityAndFriction) {
    HeldKey left(keys, CL_KEY_LEFT), up(keys, CL_KEY_UP), down(keys, CL_KEY_DOWN);
    man.block_mode = true;
    man.facing_right = true;

    place(10.0f, 15.0f);
    run(frame_60);
    EXPECT_NEAR(man.vy, -gravity * frame_60, 1e-5);
    EXPECT_NEAR(man.y, 15.0f - gravity * frame_60 * frame_60, 1e-5);
    EXPECT_EQ(man.vx, 0.0f);
    EXPECT_TRUE(man.facing_right);

    place(10.0f, 1.001f, 5.0f);
    solid(11, 1);
    solid(11, 2);
    man.flame_timer = -1.0f;
    for (int i = 0; i < 5; ++i) {
        const float vx = man.vx, phase = man.walk_phase, timer = man.flame_timer;
        run(frame_60);
        EXPECT_EQ(man.vy, 0.0f) << "no jump";
        EXPECT_EQ(man.y, 1.001f);
        EXPECT_NEAR(man.vx, vx * (1 - ground_friction * frame_60), 1e-5);
        EXPECT_NEAR(man.walk_phase, phase + man.vx * frame_60 * walk_phase_per_cell, 1e-5);
        EXPECT_EQ(man.flame_timer, timer - frame_60);
        EXPECT_FALSE(man.flame_on);
        EXPECT_TRUE(man.facing_right);
    }
    EXPECT_FALSE(is_empty(11, 1)) << "no flame";
    EXPECT_FALSE(man.dead);
}

// A piece lowered onto him in one update kills him in the next one, and in every block-mode
// update while it overlaps him; in man mode the overlap does nothing.
TEST_F(ManTest, APieceLoweredOntoHimKillsHimInTheNextBlockModeUpdate) {
    place(5.2f, 1.001f);
    Piece square;
    square.shape = piece_shapes[6]; // box rows 1 and 2, columns 1 and 2
    square.x = 4;                   // columns 5 and 6
    square.y = 1;                   // rows 2 and 3, just above his head
    grid.piece = square;
    grid.stamp_piece();
    grid.fall_timer = 0;
    man.block_mode = true;

    run(frame_cap);
    ASSERT_EQ(grid.piece.y, 0) << "the piece fell one row, onto him";
    ASSERT_EQ(grid.cells[1][5].kind, cell_falling);
    EXPECT_FALSE(man.dead) << "the crush test ran before the piece moved";

    run(frame_cap);
    EXPECT_TRUE(man.dead);
    // Inside the block his sideways collision pushes him out; put him back under it.
    ASSERT_NE(grid.cells[1][5].kind, cell_empty);
    man.dead = false;
    man.x = 5.2f;
    run(frame_cap);
    EXPECT_TRUE(man.dead) << "every block-mode update tests again";

    man.dead = false;
    man.x = 5.2f;
    man.block_mode = false;
    run(frame_cap, 3);
    EXPECT_FALSE(man.dead);
}

struct FlameCase {
    const char* name;
    float x, y;
    bool facing_right;
    std::vector<std::pair<int, int>> support;       // solid cells he stands on
    std::vector<std::pair<int, int>> burnt, spared; // (column, row)
    bool fires = true;
};

// Down on the ground fires the flame into the column beside him, at his centre row and the
// row below, but never into the walls, the floor or the top row.
TEST(Flame, BurnsTheTwoCellsBesideHimInsideTheWellOnly) {
    TestWindow& w = TestWindow::get();
    Keys keys;
    const FlameCase cases[] = {
        {"on the floor facing right", 10.2f, 1.0f, true, {}, {{11, 1}}, {{11, 0}, {11, 2}, {9, 1}}},
        {"on the floor facing left", 10.2f, 1.0f, false, {}, {{9, 1}}, {{9, 0}, {9, 2}, {11, 1}}},
        {"on a block, both cells",
         20.3f,
         6.0f,
         true,
         {{20, 5}},
         {{21, 6}, {21, 5}},
         {{21, 7}, {21, 4}, {19, 6}}},
        {"at the left wall facing it", 1.001f, 1.0f, false, {}, {}, {{0, 1}, {0, 0}, {2, 1}}},
        {"at the right wall facing it", 38.499f, 1.0f, true, {}, {}, {{39, 1}, {39, 0}, {37, 1}}},
        {"on row 28: row 29 is spared", 12.2f, 29.0f, true, {{12, 28}}, {{13, 28}}, {{13, 29}}},
        {"above the well", 12.2f, 30.0f, true, {{12, 29}}, {}, {{13, 29}, {11, 29}}},
        {"in the air", 12.2f, 6.0f, true, {}, {}, {{13, 6}, {13, 5}}, false},
    };
    HeldKey down(keys, CL_KEY_DOWN);
    for (const FlameCase& c : cases) {
        SCOPED_TRACE(c.name);
        BlockGrid grid;
        empty_well(grid);
        for (const auto& [column, row] : c.support) grid.cells[row][column].kind = cell_solid;
        // Burnable cells are falling-piece cells with a tint, to see that the tint stays.
        for (const auto& [column, row] : c.burnt)
            grid.cells[row][column] = Cell{cell_falling, 0.25f, 0.5f, 0.75f};
        for (const auto& [column, row] : c.spared)
            if (grid.cells[row][column].kind == cell_empty)
                grid.cells[row][column].kind = cell_solid;
        const BlockGrid before = grid;

        Player man(w.keyboard());
        man.x = c.x;
        man.y = c.y;
        man.facing_right = c.facing_right;
        man.flame_timer = -0.5f;
        man.update(grid, frame_cap);

        EXPECT_EQ(man.flame_on, c.fires);
        EXPECT_EQ(man.flame_timer, c.fires ? flame_cool_down : -0.5f - frame_cap);
        for (const auto& [column, row] : c.burnt) {
            EXPECT_EQ(grid.cells[row][column].kind, cell_empty) << column << "," << row;
            EXPECT_EQ(grid.cells[row][column].r, 0.25f);
            EXPECT_EQ(grid.cells[row][column].b, 0.75f);
        }
        for (int row = 0; row < well_rows; ++row)
            for (int column = 0; column < well_columns; ++column) {
                bool burnt = false;
                for (const auto& b : c.burnt) burnt = burnt || b == std::pair{column, row};
                if (!burnt) {
                    EXPECT_EQ(grid.cells[row][column].kind, before.cells[row][column].kind)
                        << "cell " << column << "," << row << " changed";
                }
            }
    }
}

// After firing the flame shows for 0.2 s (1.8 compared in double: the float 1.8 is below it)
// and fires again only once its timer is below 0, with Down held all along.
TEST_F(ManTest, FlameShowsForTwoTenthsAndFiresAgainAfterTwoSeconds) {
    HeldKey down(keys, CL_KEY_DOWN);
    place(10.2f, 1.0f);
    solid(11, 1);
    run(frame_cap);
    ASSERT_TRUE(is_empty(11, 1));
    EXPECT_TRUE(man.flame_on);
    EXPECT_EQ(man.flame_timer, 2.0f);
    run(frame_cap);
    EXPECT_TRUE(man.flame_on) << "at 1.9";
    run(frame_cap);
    EXPECT_EQ(man.flame_timer, 1.8f);
    EXPECT_FALSE(man.flame_on) << "the float nearest 1.8 counts as below 1.8";

    // 1/16 s is exact in binary: the timer reaches exactly 0 after 32 updates, which is not
    // below 0, and fires in the 33rd.
    const float dt = 1.0f / 16;
    Player fresh(w.keyboard());
    fresh.x = 10.2f;
    solid(11, 1);
    fresh.update(grid, dt);
    ASSERT_TRUE(is_empty(11, 1));
    ASSERT_EQ(fresh.flame_timer, 2.0f);
    solid(11, 1);
    for (int i = 1; i <= 32; ++i) {
        fresh.update(grid, dt);
        EXPECT_EQ(fresh.flame_on, i <= 3) << "update " << i << ", timer " << fresh.flame_timer;
    }
    EXPECT_EQ(fresh.flame_timer, 0.0f);
    EXPECT_FALSE(is_empty(11, 1));
    fresh.update(grid, dt);
    EXPECT_TRUE(is_empty(11, 1)) << "fired again";
    EXPECT_EQ(fresh.flame_timer, 2.0f);
    EXPECT_TRUE(fresh.flame_on);
}

bool any_nan(const Player& m) {
    for (float f : {m.x, m.y, m.vx, m.vy, m.flame_timer, m.walk_phase, m.move_timer})
        if (std::isnan(f)) return true;
    return false;
}

// A frame time of 0 (two frames in the same millisecond) moves nothing and counts nothing down.
TEST_F(ManTest, ZeroFrameTimeChangesNothingThatDependsOnTime) {
    HeldKey right(keys, CL_KEY_RIGHT), up(keys, CL_KEY_UP), down(keys, CL_KEY_DOWN);
    const struct {
        const char* name;
        float x, y, vx, vy, walk_phase, flame_timer;
        bool block_mode;
    } cases[] = {
        {"new man", 1.0f, 1.0f, 0, 0, 0, 0, false},
        {"standing and walking", 10.0f, 1.001f, 5.0f, 0, 3.5f, -1.0f, false},
        {"in the air", 12.0f, 14.0f, -3.0f, 7.0f, 1.0f, 1.9f, false},
        {"in block mode", 12.0f, 1.001f, 2.0f, 0, 2.0f, -0.5f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Player m(w.keyboard());
        m.x = c.x, m.y = c.y, m.vx = c.vx, m.vy = c.vy;
        m.walk_phase = c.walk_phase, m.flame_timer = c.flame_timer, m.block_mode = c.block_mode;
        const Piece piece = grid.piece;
        const float fall_timer = grid.fall_timer;
        for (int i = 0; i < 3; ++i) m.update(grid, 0.0f);
        EXPECT_FALSE(any_nan(m));
        EXPECT_EQ(m.x, c.x);
        EXPECT_EQ(m.y, c.y);
        EXPECT_EQ(m.vx, c.vx);
        EXPECT_EQ(m.vy, c.vy);
        EXPECT_EQ(m.walk_phase, c.walk_phase);
        EXPECT_EQ(m.flame_timer, c.flame_timer);
        EXPECT_EQ(m.move_timer, 0.0f);
        EXPECT_EQ(m.block_mode, c.block_mode);
        EXPECT_EQ(grid.piece.x, piece.x);
        EXPECT_EQ(grid.piece.y, piece.y);
        EXPECT_EQ(grid.fall_timer, fall_timer);
    }
}

// A restart assigns a freshly built man over the living one: every field starts over, and the
// new man's pictures stay alive after the temporary that loaded them is gone.
TEST_F(ManTest, AssigningANewManOverAUsedOneStartsEverythingOver) {
    {
        HeldKey right(keys, CL_KEY_RIGHT), down(keys, CL_KEY_DOWN);
        HeldKey shift(keys, XK_Shift_L);
        run(frame_cap, 4);
    }
    man.dead = true;
    man.move_timer = 0.3f;
    man.vy = 4;
    ASSERT_TRUE(man.toggle_latch);
    ASSERT_GT(man.x, 1.5f);
    ASSERT_GT(man.walk_phase, 0.0f);
    ASSERT_NE(man.flame_timer, 0.0f);

    const GLuint old_man = texture_of(man.man_tex), old_flame = texture_of(man.flame_tex);
    man = Player(w.keyboard());
    expect_new_man(man);
    const GLuint new_man = texture_of(man.man_tex);
    EXPECT_NE(new_man, old_man);
    EXPECT_TRUE(glIsTexture(new_man));
    EXPECT_TRUE(glIsTexture(texture_of(man.flame_tex)));
    EXPECT_FALSE(glIsTexture(old_man)) << "the old man's picture is released";
    EXPECT_FALSE(glIsTexture(old_flame));

    {
        HeldKey left(keys, CL_KEY_LEFT);
        EXPECT_TRUE(man.keyboard.get_keycode(CL_KEY_LEFT));
    }

    // Drawn under the game's camera, his picture shows where he stands.
    man.x = 10.25f;
    man.y = 10.0f;
    w.begin_frame(0.3f, 0.5f, 0.7f);
    set_camera(w.window());
    draw_man(man);
    const Image img = Pixels::read_frame(w);
    w.flip();
    const Rgb background = img.at(5, 5);
    const Box drawn = img.bounding_box([&](const Rgb& c) { return !c.near(background, 20); });
    const double cell = 600 / (80 * std::tan(22.5 * std::acos(-1.0) / 180));
    const double left = 400 + (man.x - 0.245 - 20) * cell, top = 300 - (man.y + 0.99 - 15) * cell;
    ASSERT_FALSE(drawn.empty()) << "nothing drawn";
    EXPECT_GE(drawn.x0, left - 1);
    EXPECT_LE(drawn.x1, left + 0.99 * cell + 1);
    EXPECT_GE(drawn.y0, top - 1);
    EXPECT_LE(drawn.y1, top + 0.99 * cell + 1);
    // His picture, not a blank quad: white body and black ink.
    const int white = img.count([](const Rgb& c) { return std::min({c.r, c.g, c.b}) > 200; });
    const int ink = img.count([](const Rgb& c) { return std::max({c.r, c.g, c.b}) < 60; });
    EXPECT_GT(white, 10) << drawn;
    EXPECT_GT(ink, 10) << drawn;
    EXPECT_LT(white + ink, drawn.pixels) << "a plain quad would fill its box" << drawn;
}

} // namespace
