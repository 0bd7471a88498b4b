// The flow of a game over its levels, one frame at a time in the application's order, on the
// real well, man, menu, font and window, with real key events.
#include "GameFlowFixture.h"
#include "harness/HeldKey.h"
#include "harness/Keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each test gets a fresh Keys and GameRun, and SetUp hides the menu, so frames play the game
// instead of driving the menu.
class GameFlow : public testing::Test {
  protected:
    Keys keys;
    GameRun run;

    // Playing, as after "NEW GAME".
    void SetUp() override { run.menu.visible = false; }

    // The key is down only during the first frame, since the HeldKey lives in the inner block. The
    // action returned is the second frame's, in which the key is already up.
    int release(int key) {
        {
            HeldKey k(keys, key);
            run.frame(0.01f);
        }
        return run.frame(0.01f);
    }
    // Tests put a solid block at cell [10][10], so finding it empty here shows the well was
    // rebuilt.
    void expect_fresh_game() {
        EXPECT_EQ(run.level, 0);
        EXPECT_EQ(run.time_left, level_time);
        EXPECT_EQ(run.spawn_interval, 10);
        EXPECT_EQ(run.spawn_countdown, 10);
        EXPECT_TRUE(run.baddies.empty());
        EXPECT_FALSE(run.player.dead);
        EXPECT_EQ(run.player.x, 1);
        EXPECT_EQ(run.player.y, 1);
        EXPECT_FALSE(run.grid.topped_out);
        EXPECT_EQ(run.grid.cells[10][10].kind, cell_empty);
    }
};

TEST_F(GameFlow, TheClockEndsTheLevelOnlyBelowZeroAndOnce) {
    run.time_left = 0.25f;
    // 0.25 - 0.25 leaves exactly 0, which must not end the level; only a value below zero does.
    run.frame(0.25f);
    ASSERT_EQ(run.time_left, 0.0f);
    run.frame(0); // begins with exactly 0
    EXPECT_FALSE(run.menu.visible);
    EXPECT_EQ(run.time_left, 0.0f);
    run.frame(0.01f);
    EXPECT_FALSE(run.menu.visible) << "noticed at the start of the next frame";
    EXPECT_LT(run.time_left, 0);
    // A negative time is shown as 0, not as a minus sign.
    EXPECT_EQ(level_text(run.level, run.time_left), "LEVEL: 1\nTIME: 0");
    run.frame(0.5f);
    EXPECT_TRUE(run.menu.visible);
    EXPECT_EQ(run.menu.state, screen_out_of_time);
    // The message starts at 5 s and the same 0.5 s frame already runs it down to 4.5.
    EXPECT_FLOAT_EQ(run.menu.timer, 4.5f);
    // Shown once: its 5 s run down and it leaves by itself, restarting the game.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(run.frame(0.5f), action_none) << i;
    EXPECT_EQ(run.menu.state, screen_out_of_time);
    EXPECT_EQ(run.frame(0.6f), action_restart);
    EXPECT_EQ(run.menu.state, menu_new_game);
    EXPECT_TRUE(run.menu.visible);
    expect_fresh_game();
}

TEST_F(GameFlow, ADeathWaitsForAKeyATopOutLeavesAfterFiveSeconds) {
    run.player.dead = true;
    // While dead stays set the game-over screen is shown again each frame: its timer restarts at 5
    // and this frame's 1 s leaves 4, so only a key ends it.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(run.frame(1.0f), action_none);
        EXPECT_EQ(run.menu.state, screen_game_over);
        EXPECT_FLOAT_EQ(run.menu.timer, 4.0f) << "shown anew in every frame";
    }
    EXPECT_EQ(release(CL_KEY_ESCAPE), action_restart);
    expect_fresh_game();
    EXPECT_TRUE(run.menu.visible);
    EXPECT_EQ(run.menu.state, menu_new_game);

    run.menu.visible = false;
    run.grid.topped_out = true;
    run.frame(1.0f);
    EXPECT_EQ(run.menu.state, screen_game_over);
    EXPECT_FLOAT_EQ(run.menu.timer, 4.0f);
    for (int i = 0; i < 3; ++i) run.frame(1.0f);
    EXPECT_FLOAT_EQ(run.menu.timer, 1.0f) << "shown once";
    // After four more seconds the timer is exactly 0, which does not close the screen. The 0.01 s
    // frame takes it below zero and restarts.
    EXPECT_EQ(run.frame(1.0f), action_none);
    EXPECT_EQ(run.frame(0.01f), action_restart);
    expect_fresh_game();
}

TEST_F(GameFlow, AnEndingInTheFrameTheTimeRunsOutShowsNoOutOfTime) {
    // In each case the time is already negative when the frame starts, and game over must win over
    // OUT OF TIME.
    for (const bool death : {true, false}) {
        SCOPED_TRACE(death ? "death" : "top-out");
        run.menu.visible = false;
        run.menu.state = menu_new_game;
        run.time_left = -0.01f;
        run.player.dead = death;
        run.grid.topped_out = !death;
        run.frame(0.01f);
        EXPECT_TRUE(run.menu.visible);
        EXPECT_EQ(run.menu.state, screen_game_over);
        run.player.dead = false;
    }
}

TEST_F(GameFlow, TheDoorReachedAsTheTimeRunsOutCompletesTheLevel) {
    run.man_onto_door();
    run.time_left = 0.005f;
    run.frame(0.01f);
    EXPECT_EQ(run.level, 1);
    // With 0.005 s left, a 0.01 s frame goes to -0.005, and that is added to the new level's full
    // time.
    EXPECT_FLOAT_EQ(run.time_left, level_time - 0.005f) << "the negative rest is carried";
    run.frame(0.01f);
    EXPECT_FALSE(run.menu.visible) << "no OUT OF TIME";
}

TEST_F(GameFlow, ACrushInTheUpdateThatReachesTheDoorCompletesTheLevel) {
    // In block mode a block on him kills him; pushed out of it, he stands in the door cell.
    const DoorCell door = run.exits[0];
    run.player.block_mode = true;
    run.player.x = door.column + 0.6f;
    run.player.y = float(door.row);
    run.grid.cells[door.row][door.column + 1].kind = cell_solid;
    run.grid.fall_timer = 10;
    run.frame(0.01f);
    EXPECT_EQ(run.level, 1);
    // Completing the level brings a new man, so the crush in the same update leads to no death.
    EXPECT_FALSE(run.player.dead) << "the new man";
    EXPECT_FALSE(run.player.block_mode);
    run.frame(0.01f);
    EXPECT_FALSE(run.menu.visible) << "no GAME OVER";
}

TEST_F(GameFlow, EachDoorLeadsToTheNextLevelTheTenthToTheCongratulations) {
    for (int level = 0; level < level_count; ++level) {
        SCOPED_TRACE("level " + std::to_string(level + 1));
        ASSERT_EQ(run.level, level);
        run.time_left = 12.5f;
        run.baddies = {Baddie{5, 5, false, 0, false, 0, 0.3f, false, 0}};
        run.grid.cells[10][10].kind = cell_solid;
        run.man_onto_door();
        run.frame(1 / 64.0f);
        // The tenth door leaves the level at 9 and shows the congratulations instead.
        const int next = level == 9 ? 9 : level + 1;
        EXPECT_EQ(run.level, next);
        EXPECT_EQ(run.exit_slot, level) << "the old door is drawn in this frame";
        // 1/64 is exact in binary, so 12.5 - 1/64 = 12.484375 without rounding, and EXPECT_EQ can
        // compare exactly.
        EXPECT_EQ(run.time_left, 12.5f - 1 / 64.0f + level_time);
        EXPECT_EQ(run.player.x, 1);
        EXPECT_EQ(run.player.y, 1);
        EXPECT_EQ(run.grid.cells[10][10].kind, cell_empty) << "a new well";
        EXPECT_TRUE(run.baddies.empty());
        // For example, level 1 gives 50 / 6 ≈ 8.33 s between spawns, and level 0 gives the 10 s of
        // a fresh game.
        EXPECT_EQ(run.spawn_interval, float(50.0 / (next + 5)));
        EXPECT_EQ(run.spawn_countdown, float(50.0 / (next + 5)) - 1 / 64.0f)
            << "this frame already counts down";
        EXPECT_EQ(run.menu.visible, level == 9);
        if (level == 9) {
            EXPECT_EQ(run.menu.state, screen_congratulations);
        }
    }
    // Behind the congratulations the tenth door stays until the restart.
    run.frame(1.0f);
    // The congratulations frame leaves exit_slot on the tenth door; only the restart sets it back.
    EXPECT_EQ(run.exit_slot, 9);
    EXPECT_EQ(release(CL_KEY_ENTER), action_restart);
    expect_fresh_game();
    EXPECT_EQ(run.exit_slot, 0) << "the first door from the restart's frame on";
}

TEST_F(GameFlow, ARestartResetsEverything) {
    run.level = 6;
    run.time_left = 3;
    run.spawn_interval = 2;
    run.spawn_countdown = 1;
    run.baddies = {Baddie{5, 5, false, 0, false, 0, 0.3f, false, 0}};
    run.grid.cells[10][10].kind = cell_solid;
    run.grid.topped_out = false;
    run.player.x = 30;
    run.player.block_mode = true;
    // Escape on the congratulations message must restart, like a key on game over.
    show_message(run.menu, screen_congratulations);
    EXPECT_EQ(release(CL_KEY_ESCAPE), action_restart);
    expect_fresh_game();
    EXPECT_FALSE(run.player.block_mode);
    EXPECT_TRUE(run.menu.visible);
    EXPECT_EQ(run.menu.state, menu_new_game);
    // NEW GAME starts it.
    EXPECT_EQ(release(CL_KEY_ENTER), action_new_game);
    EXPECT_FALSE(run.menu.visible);
    // The frame that starts the game already counts the time down.
    EXPECT_LT(run.time_left, level_time);
}

TEST_F(GameFlow, WhileTheMenuShowsNothingMovesAndTheGameResumesWhereItStopped) {
    run.baddies = {Baddie{5, 20, false, 0, false, 0, 0.3f, false, 0}};
    run.time_left = 17;
    run.spawn_countdown = 4;
    // Escape in play opens the menu as a pause, with no action.
    EXPECT_EQ(release(CL_KEY_ESCAPE), action_none);
    ASSERT_TRUE(run.menu.visible);
    run.man_onto_door(); // standing on the door while paused does nothing
    const float t = run.time_left, c = run.spawn_countdown, by = run.baddies.front().y,
                my = run.player.y;
    for (int i = 0; i < 50; ++i) run.frame(0.1f);
    EXPECT_EQ(run.time_left, t);
    EXPECT_EQ(run.spawn_countdown, c);
    EXPECT_EQ(run.baddies.front().y, by);
    EXPECT_EQ(run.player.y, my);
    EXPECT_EQ(run.level, 0);
    // The man is put back at the start so that the resuming frame does not count the door.
    run.player.x = run.player.y = 1;
    EXPECT_EQ(release(CL_KEY_ESCAPE), action_none);
    EXPECT_FALSE(run.menu.visible);
    EXPECT_EQ(run.level, 0);
    // The frame that closes the menu is already a played frame: the clock runs and the baddie
    // moves up.
    EXPECT_LT(run.time_left, t);
    EXPECT_LT(run.baddies.front().y, by);
}

TEST_F(GameFlow, LevelTextNamesTheLevelAndTheWholeSecondsLeft) {
    EXPECT_EQ(level_text(2, 17.8f), "LEVEL: 3\nTIME: 17");
    EXPECT_EQ(level_text(0, 30.0f), "LEVEL: 1\nTIME: 30");
    // The level is shown counting from 1, and the time drops its fraction.
    EXPECT_EQ(level_text(9, -0.4f), "LEVEL: 10\nTIME: 0");
}

bool orange(const Rgb& c) {
    // Orange here means strong red, little blue, and green about half of red.
    return c.r > 120 && c.b < 40 && std::abs(c.g - c.r / 2) < 25;
}
bool white(const Rgb& c) {
    // White means bright and grey within a tolerance of 10.
    return c.r > 200 && c.is_grey(10);
}

// The level text, in the top-left corner, takes the colour of the menu's last drawing.
TEST_F(GameFlow, LevelTextTakesTheColourTheMenuLastLeft) {
    const Box corner{0, 0, 160, 64, 0};
    const struct {
        int entry;
        bool orange;
    } cases[] = {{menu_quit, true}, {menu_new_game, false}, {menu_tutorial, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("resumed on entry " + std::to_string(c.entry));
        EXPECT_EQ(release(CL_KEY_ESCAPE), action_none);
        ASSERT_TRUE(run.menu.visible);
        run.menu.state = c.entry;
        // The menu is drawn exactly once, so its colour is the last one set before the game's
        // frame.
        run.draw(); // the menu, drawn once
        EXPECT_EQ(release(CL_KEY_ESCAPE), action_none);
        ASSERT_FALSE(run.menu.visible);
        const Image img = run.draw();
        // The thresholds, over 300 pixels against under 20, tell a whole coloured text from stray
        // edge pixels.
        const int o = img.count(orange, corner), wh = img.count(white, corner);
        if (c.orange) {
            EXPECT_GT(o, 300);
            EXPECT_LT(wh, 20);
        } else {
            EXPECT_LT(o, 20);
            EXPECT_GT(wh, 300);
        }
    }
}

} // namespace
