// Baddies on the real well, the real man and the real keyboard, with the real shared assets;
// sounds are the real files, counted as they are started.
#include "GameFlowFixture.h"
#include "harness/GameDir.h"
#include "harness/HeldKey.h"
#include "harness/Keys.h"
#include "harness/Pixels.h"
#include "harness/ScriptedRand.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// Aggregate-initialised in field order: every field is zero or false except one, which is set to
// baddie_rest.
Baddie baddie_at(float x, float y) {
    return Baddie{x, y, false, 0, false, 0, baddie_rest, false, 0};
}
// On the ground, its rest over, rolling left.
Baddie rolling_at(float x, float y) {
    // wait_timer -1 means the rest is over. sound_timer 5 puts its last sound well over the
    // one-second bump spacing in the past.
    Baddie b = baddie_at(x, y);
    b.landed = true;
    b.wait_timer = -1;
    b.sound_timer = 5;
    return b;
}

class Baddies : public testing::Test {
  protected:
    TestWindow& w = TestWindow::get();
    Keys keys;
    BlockGrid grid;
    Player man{w.keyboard()};
    std::list<Baddie> baddies;
    // Each counts how often its real sound file is started. SetUp puts their buffers where the
    // game plays its death, squash and bump sounds.
    CountedSound death{"Sounds/Euch.wav"}, squash{"Sounds/Squish.wav"}, bump{"Sounds/Puch.wav"};

    void SetUp() override {
        // Loaded before the hooks are replaced, so the counted buffers are not overwritten
        // afterwards.
        load_baddie_assets();
        man.death_sound = death.buffer();
        squash_sound = squash.buffer();
        bump_sound = bump.buffer();
        clear_well();
        // Out of every baddie's way unless a test puts him somewhere.
        man.x = 20;
        man.y = 100;
    }
    // Floor and walls only; the piece's cells are taken out.
    void clear_well() {
        // The piece is lifted first, so the clearing loops do not leave its stamped cells as stale
        // solid cells. Row 0 and the two outer columns stay as floor and walls.
        grid.lift_piece();
        for (int row = 1; row < well_rows; ++row)
            for (int column = 1; column < well_columns - 1; ++column)
                grid.cells[row][column].kind = cell_empty;
    }
    void solid(int column, int row) { grid.cells[row][column].kind = cell_solid; }
    void update(float dt) { update_baddies(baddies, grid, man, dt); }
};

// Contact must be a true overlap: edges that merely meet do not count, but one float step of
// overlap does.
TEST_F(Baddies, TouchIsStrictOnAllFourSidesAndEveryTouchingBaddieKills) {
    const float bx = 9, by = 10;
    const struct {
        const char* what;
        float mx, my;
        bool touch;
    } cases[] = {
        {"man's left edge on the baddie's right edge", bx + baddie_size, by, false},
        {"man's right edge on the baddie's left edge", bx - man_width, by, false},
        {"man's bottom on the baddie's top", bx, by + baddie_size, false},
        {"man's top on the baddie's bottom", bx, by - man_height, false},
        {"a hair inside on the right", std::nextafter(bx + baddie_size, 0.0f), by, true},
        {"a hair inside from above", bx, std::nextafter(by + baddie_size, 0.0f), true},
        {"overlapping", bx + 0.2f, by + 0.3f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        baddies = {baddie_at(bx, by)};
        man.x = c.mx;
        man.y = c.my;
        man.dead = false;
        const int before = death.plays();
        update(0.01f);
        EXPECT_EQ(man.dead, c.touch);
        EXPECT_EQ(death.plays() - before, c.touch ? 1 : 0);
        EXPECT_EQ(baddies.size(), 1u) << "a touch does not end the baddie";
    }

    // Two at once: each plays the death sound, and goes on doing so while he lies dead.
    man.x = 20;
    man.y = 10;
    man.dead = false;
    baddies = {baddie_at(19.8f, 10.2f), baddie_at(20.1f, 9.5f), baddie_at(25, 10)};
    const int before = death.plays();
    update(0.01f);
    EXPECT_TRUE(man.dead);
    EXPECT_EQ(death.plays() - before, 2);
    update(0.01f);
    EXPECT_EQ(death.plays() - before, 4);
    EXPECT_EQ(baddies.size(), 3u);
}

TEST_F(Baddies, SquashedOnlyByThePieceThePlayerSteers) {
    // Walking, a baddie overlapping a solid cell lives on.
    solid(5, 5);
    baddies = {baddie_at(5.2f, 5.2f)};
    update(0.01f);
    EXPECT_EQ(baddies.size(), 1u);
    EXPECT_EQ(squash.plays(), 0);

    const PieceShape square = piece_shapes[6], bar = piece_shapes[0];
    const struct {
        const char* what;
        int key; // 0: none
        PieceShape shape;
        int px, py;
        float fall_timer;
        float bx, by; // clear of the piece before the move, overlapped after it
        bool squashed;
    } cases[] = {
        {"shifted right", CL_KEY_RIGHT, square, 10, 10, 10, 13.05f, 11.2f, true},
        {"shifted left", CL_KEY_LEFT, square, 10, 10, 10, 9.9f, 11.2f, true},
        {"turned", CL_KEY_UP, bar, 10, 10, 10, 13.05f, 12.1f, true},
        {"lowered with Down", CL_KEY_DOWN, square, 10, 10, 10, 11.2f, 10.02f, true},
        {"lowered by its own fall", 0, square, 10, 10, 0, 11.2f, 10.02f, true},
        {"left alone", 0, square, 10, 10, 10, 13.05f, 11.2f, false},
        // Resting on the floor, it lands; the new one comes at its column, at row 25.
        {"newly placed", 0, square, 10, 0, 0, 11.2f, 26.2f, true},
    };
    // In block mode the man steers the piece. He stands on the floor at (1, 1.001), away from
    // every case's baddie.
    man.block_mode = true;
    man.x = 1;
    man.y = 1.001f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clear_well();
        grid.piece.shape = c.shape;
        grid.piece.x = c.px;
        grid.piece.y = c.py;
        grid.stamp_piece();
        // fall_timer 10 keeps the piece from falling on its own this frame; 0 makes it drop a row.
        grid.fall_timer = c.fall_timer;
        // Zeroing move_timer lets the held key act on this very frame.
        man.move_timer = 0;
        baddies = {baddie_at(c.bx, c.by)};
        // Checks the case's precondition that the baddie is clear of everything before the move.
        ASSERT_FALSE(grid.box_touches_solid(c.bx, c.by, baddie_size, baddie_size));
        // The first draw, 6, makes the "newly placed" case's next piece a square.
        ScriptedRand next_piece({6, 500, 500, 500}); // a square
        const int before = squash.plays();
        {
            std::optional<HeldKey> held;
            if (c.key) held.emplace(keys, c.key);
            man.update(grid, 0.03f);
        }
        // The baddies update after the piece has moved, so a squash means the moved piece now
        // overlaps the baddie.
        update(0.03f);
        EXPECT_EQ(baddies.empty(), c.squashed);
        EXPECT_EQ(squash.plays() - before, c.squashed ? 1 : 0);
        EXPECT_FALSE(man.dead);
    }
}

TEST_F(Baddies, FlameBurnsItsTwoCellsSilently) {
    // He stands on a ledge, his centre cell (10, 10); Down fires the flame.
    solid(10, 9);
    // Each tagged by its angle, which stays while it rests.
    const auto centred = [](int column, int row) {
        // The 0.025 offset centres a baddie of size 0.95 in its cell. The angle tag is column *
        // 100 + row, so (11, 10) is tagged 1110.
        Baddie b = baddie_at(column + 0.025f, row + 0.025f);
        b.angle = float(column * 100 + row);
        return b;
    };
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right ? "facing right" : "facing left");
        // f is the column in front of him; behind is the column on the other side.
        const int f = right ? 11 : 9, behind = right ? 9 : 11;
        man.x = 10;
        man.y = 10.001f;
        man.vx = man.vy = 0;
        man.dead = false;
        man.facing_right = right;
        // A negative flame_timer lets Down fire at once.
        man.flame_timer = -1;
        {
            HeldKey down(keys, CL_KEY_DOWN);
            man.update(grid, 0.01f);
        }
        ASSERT_TRUE(man.flame_on);
        // The flame should burn (f, 10) and (f, 9). The baddies at (f, 8), in the ledge cell (10,
        // 9) and behind him must survive.
        baddies = {centred(f, 10), centred(f, 9), centred(f, 8), centred(10, 9),
                   centred(behind, 10)};
        const int squashes = squash.plays(), deaths = death.plays();
        update(0.01f);
        std::vector<int> left;
        for (const Baddie& b : baddies) left.push_back(int(b.angle));
        EXPECT_EQ(left, (std::vector<int>{f * 100 + 8, 10 * 100 + 9, behind * 100 + 10}));
        // Burning plays neither the squash nor the death sound.
        EXPECT_EQ(squash.plays(), squashes);
        EXPECT_EQ(death.plays(), deaths);
        solid(10, 9);
    }
}

TEST_F(Baddies, NewBaddieFallsLandsWithASoundRestsThenRollsLeft) {
    float interval = 10, countdown = 0;
    {
        // Judging by the column cases below, the spawn column is draw % 38 + 1, so the draw 4
        // gives x = 5. Spawns start at y = 29.
        ScriptedRand column({4, 99});
        spawn_step(baddies, interval, countdown, 0.01f);
    }
    ASSERT_EQ(baddies.size(), 1u);
    Baddie& b = baddies.front();
    EXPECT_EQ(b.x, 5);
    EXPECT_EQ(b.y, 29);

    const float dt = 0.01f;
    int frame = 0;
    for (; !b.landed && frame < 500; ++frame) {
        update(dt);
        EXPECT_EQ(b.x, 5);
        if (b.landed) break;
        EXPECT_GE(b.vy, -baddie_fall_limit);
        // From frame 30 the fall is held at -15. Frames 28 and 29 go unchecked because the cap may
        // be reached in either.
        if (frame >= 30) {
            EXPECT_FLOAT_EQ(b.vy, -15) << "frame " << frame;
        } else if (frame < 28) {
            EXPECT_GT(b.vy, -15) << "frame " << frame;
        }
        EXPECT_EQ(bump.plays(), 0);
    }
    ASSERT_TRUE(b.landed);
    // Lands 0.001 above the floor's top at y = 1. The landing restarts the one-second sound timer
    // and plays the bump once.
    EXPECT_FLOAT_EQ(b.y, 1.001f);
    EXPECT_EQ(b.vy, 0);
    EXPECT_EQ(b.sound_timer, 1.0f);
    EXPECT_EQ(bump.plays(), 1);

    // 0.3 s of grounded frames, the landing's own included, then 5 cells/s to the left.
    int grounded = 1;
    while (b.x == 5 && grounded < 100) {
        update(dt);
        ++grounded;
    }
    EXPECT_GE(grounded, 30);
    EXPECT_LE(grounded, 31);
    EXPECT_NEAR(b.x, 5 - 5 * dt, 1e-4);
    for (int i = 0; i < 20; ++i) {
        const float x = b.x, angle = b.angle;
        update(dt);
        EXPECT_NEAR(b.x - x, -5 * dt, 1e-4);
        // The angle drops by 75 per cell rolled: 0.05 cells per frame gives -3.75.
        EXPECT_NEAR(b.angle - angle, -5 * dt * 75, 1e-3);
        EXPECT_FALSE(b.moving_right);
    }
    EXPECT_EQ(bump.plays(), 1);
    // On to the left wall: it stops 0.001 short and turns; its last sound is over 1 s back.
    while (!b.moving_right && b.x > 0) update(dt);
    // The left wall column ends at x = 1, so the baddie stops at 1.001.
    EXPECT_FLOAT_EQ(b.x, 1.001f);
    EXPECT_EQ(bump.plays(), 2);
}

TEST_F(Baddies, ALedgeOneCellThickStopsTheFastestFallInATenthOfASecond) {
    // A ledge whose top is at y = 11, under columns 8 to 13.
    for (int c = 8; c <= 13; ++c) solid(c, 10);
    // From every height that this one step of 1.5 cells takes down to the ledge or past it.
    for (float y0 = 11.0f; y0 < 12.45f; y0 += 0.1f) {
        SCOPED_TRACE("from " + std::to_string(y0));
        Baddie b = baddie_at(10.2f, y0);
        b.vy = -baddie_fall_limit;
        b.landed = true;
        baddies = {b};
        update(0.1f);
        const Baddie& now = baddies.front();
        // It must come to rest on the ledge's top, between 10 and 11.1, with its fall stopped.
        EXPECT_GT(now.y, 10.0f) << "fell through";
        EXPECT_LT(now.y, 11.1f);
        EXPECT_EQ(now.vy, 0);
    }
}

TEST_F(Baddies, WallBumpsSoundAtMostOnceASecond) {
    // A corridor from the left wall to a block in column 4.
    solid(4, 1);
    baddies = {rolling_at(1.5f, 1.001f)};
    Baddie& b = baddies.front();
    b.sound_timer = 0.5f; // its last sound was half a second ago
    const float dt = 0.01f;
    std::vector<float> bumps;
    int turns = 0;
    bool right = b.moving_right;
    for (int i = 1; i <= 600; ++i) {
        const int before = bump.plays();
        update(dt);
        if (bump.plays() != before) bumps.push_back(i * dt);
        if (b.moving_right != right) {
            ++turns;
            right = b.moving_right;
            // Stopped 0.001 short of what it hit.
            if (right)
                EXPECT_FLOAT_EQ(b.x, 1.001f);
            else
                EXPECT_NEAR(b.x + baddie_size, 3.999f, 1e-4);
        }
    }
    // With a size of about 0.95, each crossing of the roughly 2.05 free cells takes about 0.41 s
    // at 5 cells/s, so 6 s give well over 12 turns.
    EXPECT_GE(turns, 12);
    ASSERT_GE(bumps.size(), 4u);
    // The half second already elapsed leaves about 0.5 s until the first bump may sound.
    EXPECT_GE(bumps[0], 0.5f - dt);
    for (std::size_t i = 1; i < bumps.size(); ++i) {
        EXPECT_GE(bumps[i] - bumps[i - 1], 1.0f - dt / 2);
        // Bumps are at least a second apart. A bump that is due sounds at the next wall, which is
        // at most one crossing, under 0.45 s, later.
        EXPECT_LE(bumps[i] - bumps[i - 1], 1.0f + 0.45f) << "one crossing of the corridor";
    }
}

TEST_F(Baddies, RollingOffAnEdgeKeepsItsSpeedAndLandsSilentlyWithoutANewRest) {
    for (int c = 10; c <= 15; ++c) solid(c, 10);
    baddies = {rolling_at(10.5f, 11.001f)};
    Baddie& b = baddies.front();
    const float dt = 0.01f;
    bool fell = false, landed_again = false;
    // Stops at x = 2, before it reaches the left wall, so any bump would have come from landing
    // alone.
    for (int i = 0; i < 200 && b.x > 2; ++i) {
        const float x = b.x;
        update(dt);
        // The roll speed of 0.05 per frame holds even while falling.
        EXPECT_NEAR(b.x - x, -5 * dt, 1e-4) << "frame " << i << " y " << b.y;
        fell = fell || b.y < 10;
        landed_again = landed_again || (fell && b.y == 1.001f);
    }
    EXPECT_TRUE(fell);
    EXPECT_TRUE(landed_again);
    EXPECT_EQ(bump.plays(), 0);
}

TEST_F(Baddies, SpawnsAfterTenElevenAndTwelvePointOneSecondsOnePerFrame) {
    // Both the interval and the countdown start at first_spawn_interval(0).
    float interval = first_spawn_interval(0), countdown = first_spawn_interval(0);
    std::vector<int> spawn_frames;
    std::vector<float> intervals;
    // Frames of a quarter second: the countdown hits exactly 0 before it goes below.
    ScriptedRand columns({0, 37, 37, 0, 38, 5});
    // At 0.25 s per frame, a countdown of 10 reaches exactly 0 at frame 40 and goes below it at
    // frame 41. The expected frames fit the new interval being added to the countdown: -0.25 + 11
    // = 10.75 goes below zero 44 frames later, at frame 85.
    for (int frame = 1; frame <= 180; ++frame) {
        const std::size_t n = baddies.size();
        const long draws = rand_calls();
        spawn_step(baddies, interval, countdown, 0.25f);
        if (baddies.size() != n) {
            spawn_frames.push_back(frame);
            intervals.push_back(interval);
            EXPECT_EQ(rand_calls() - draws, 2) << "frame " << frame;
        } else {
            EXPECT_EQ(rand_calls() - draws, 0) << "frame " << frame;
        }
    }
    EXPECT_EQ(spawn_frames, (std::vector<int>{41, 85, 133}));
    // Each spawn multiplies the interval by 1.1, and the expected values repeat that float
    // arithmetic.
    EXPECT_EQ(intervals, (std::vector<float>{11.0f, float(11.0f * 1.1), float(12.1f * 1.1)}));
    std::vector<float> xs;
    for (const Baddie& b : baddies) {
        xs.push_back(b.x);
        EXPECT_EQ(b.y, 29);
        EXPECT_EQ(b.vy, 0);
        EXPECT_EQ(b.wait_timer, baddie_rest);
        EXPECT_FALSE(b.moving_right || b.landed || b.dead);
        EXPECT_EQ(b.angle, 0);
        EXPECT_EQ(b.sound_timer, 0);
    }
    EXPECT_EQ(xs, (std::vector<float>{1, 38, 1}));

    // The column from the first draw alone, always a whole column inside the walls.
    for (const auto& [n, column] : {std::pair{1, 2}, {36, 37}, {39, 2}, {2147483647, 22}}) {
        baddies.clear();
        // A negative countdown makes a call with dt 0 spawn at once.
        countdown = -1;
        ScriptedRand draw({n, 2147483647 - n});
        spawn_step(baddies, interval, countdown, 0);
        ASSERT_EQ(baddies.size(), 1u);
        EXPECT_EQ(baddies.front().x, column) << "n " << n;
    }

    // A countdown far below zero still spawns only one baddie in a frame.
    baddies.clear();
    interval = 10;
    countdown = 10;
    // The countdown falls to -90, and one added interval still leaves it below zero, so only the
    // next call spawns again.
    spawn_step(baddies, interval, countdown, 100);
    EXPECT_EQ(baddies.size(), 1u);
    EXPECT_LT(countdown, 0);
    spawn_step(baddies, interval, countdown, 0);
    EXPECT_EQ(baddies.size(), 2u);
}

// Where a baddie is drawn, and how its picture turns.
TEST_F(Baddies, DrawnAtItsPlaceTurnedClockwiseByItsAngle) {
    // The cleared background colour. not_clear counts any pixel more than 12 away from it as
    // drawn.
    const Rgb clear{0, 0, 25};
    const auto draw = [&](float x, float y, float angle) {
        Baddie b = baddie_at(x, y);
        b.angle = angle;
        begin_frame(w.window(), w.state());
        set_camera(w.window());
        draw_baddies({b});
        const Image img = Pixels::read_frame(w);
        w.flip();
        return img;
    };
    const auto not_clear = [&](const Rgb& c) { return c.distance(clear) > 12; };

    const Image at = draw(5, 25, 0);
    const Box b = at.bounding_box(not_clear);
    // Well y grows upward and pixel y grows downward, so row 25.95 gives the top edge of the box.
    const double l = well_px(5, 800, 600), r = well_px(5.95, 800, 600), t = well_py(25.95, 600),
                 bot = well_py(25, 600);
    EXPECT_GE(b.x0, l - 1) << b;
    EXPECT_LE(b.x1, r + 1) << b;
    EXPECT_GE(b.y0, t - 1) << b;
    EXPECT_LE(b.y1, bot + 1) << b;
    EXPECT_GT(b.width(), (r - l) * 0.8) << b;
    EXPECT_NEAR((b.x0 + b.x1) / 2.0, (l + r) / 2, 1.5) << b;
    EXPECT_NEAR((b.y0 + b.y1) / 2.0, (t + bot) / 2, 1.5) << b;

    // Centred on the well's centre, window pixel (400, 300), a corner between four pixels.
    const Image upright = draw(19.525f, 14.525f, 0);
    // Compares a 30×30 patch around the centre of the upright picture with the turned picture,
    // read at mapped positions.
    const auto diff = [&](const Image& turned, auto map) {
        double sum = 0;
        for (int y = 285; y < 315; ++y)
            for (int x = 385; x < 415; ++x) {
                const auto [tx, ty] = map(x, y);
                sum += upright.at(x, y).distance(turned.at(tx, ty));
            }
        return sum;
    };
    // These rotate screen pixels about (399.5, 299.5): for example, 699 - 299.5 = 399.5 and 399.5
    // - 100 = 299.5. cw turns clockwise on screen, where y runs down.
    const auto cw = [](int x, int y) { return std::pair{699 - y, x - 100}; };
    const auto ccw = [](int x, int y) { return std::pair{y + 100, 699 - x}; };
    const auto half = [](int x, int y) { return std::pair{799 - x, 599 - y}; };
    const auto same = [](int x, int y) { return std::pair{x, y}; };
    const Image q = draw(19.525f, 14.525f, 90), h = draw(19.525f, 14.525f, 180);
    // At angle 90, the clockwise mapping must match at least three times better than the
    // counter-clockwise or unrotated ones.
    EXPECT_LT(diff(q, cw) * 3, diff(q, ccw));
    EXPECT_LT(diff(q, cw) * 3, diff(q, same));
    EXPECT_LT(diff(h, half) * 3, diff(h, same));
    EXPECT_LT(diff(upright, same), 1) << "the same picture twice";
}

TEST_F(Baddies, HundredsAtOnceStayInsideTheWell) {
    // Ledges every three columns, in rows 8 and 15, give the baddies walls and edges to meet.
    for (int c = 5; c < 35; c += 3) solid(c, 8), solid(c + 1, 15);
    // A fixed seed makes the 500 starting places the same on every run.
    srand(7);
    for (int i = 0; i < 500; ++i)
        baddies.push_back(baddie_at(float(1 + rand() % 38), float(2 + rand() % 27) + 0.5f));
    for (int frame = 0; frame < 600; ++frame) {
        update(0.02f);
        // Drawing every 50 frames also draws hundreds of baddies at once.
        if (frame % 50 == 0) draw_baddies(baddies);
    }
    EXPECT_EQ(baddies.size(), 500u);
    for (const Baddie& b : baddies) {
        ASSERT_TRUE(std::isfinite(b.x) && std::isfinite(b.y));
        EXPECT_GE(b.x, 1.0f);
        // Within the walls, so the right edge is at most 39.
        EXPECT_LE(b.x + baddie_size, 39.0f);
        EXPECT_GE(b.y, 1.0f);
        EXPECT_TRUE(b.landed);
    }
}

// The shared assets are read at the first spawn of the run and never again.
TEST(BaddieAssets, ReadOnceAtTheFirstSpawn) {
    TestWindow::get();
    // Requires that nothing earlier in the run left the assets loaded.
    ASSERT_FALSE(baddie_assets_loaded);
    std::list<Baddie> baddies;
    float interval = 10, countdown = 5;
    // The countdown drops from 5 to 4, so nothing spawns and nothing is read.
    spawn_step(baddies, interval, countdown, 1);
    EXPECT_FALSE(baddie_assets_loaded) << "no spawn yet";
    // The countdown goes to -1, so this spawn triggers the first read.
    spawn_step(baddies, interval, countdown, 5);
    ASSERT_TRUE(baddie_assets_loaded);
    EXPECT_EQ(baddie_tex.get_width(), 64);
    const auto texture_id = [] {
        TestWindow::get().state().set_active();
        bind_texture(baddie_tex);
        GLint id = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &id);
        return id;
    };
    const GLint first = texture_id();
    EXPECT_NE(first, 0);

    // From a directory without the files, more spawns and a reset of the spawns still work.
    GameDir dir;
    for (const char* f : {"Textures/Baddie.png", "Sounds/Squish.wav", "Sounds/Puch.wav"})
        dir.remove(f);
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    countdown = -1;
    EXPECT_NO_THROW(spawn_step(baddies, interval, countdown, 0));
    // reset_spawns empties the list, so after the next spawn only one baddie is left.
    reset_spawns(1, interval, countdown, baddies);
    countdown = -1;
    EXPECT_NO_THROW(spawn_step(baddies, interval, countdown, 0));
    std::filesystem::current_path(here);
    EXPECT_EQ(baddies.size(), 1u);
    // The same GL texture name shows that the texture was not loaded again.
    EXPECT_EQ(texture_id(), first);
}

} // namespace
