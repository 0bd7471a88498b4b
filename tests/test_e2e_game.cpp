// The built game played from outside: real key events into its window, screenshots probed
// where the menu's layout and the camera put things, its exit code and its output.
#include "harness/Evidence.h"
#include "harness/GameDir.h"
#include "harness/GameProcess.h"
#include "harness/Image.h"

#include <gtest/gtest.h>

#include <ClanLib/display.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using ms = std::chrono::milliseconds;

// "NEW GAME" at (177, 150), scale 2.2 while selected: about 490 by 70 pixels of text.
const Box new_game_text{177, 150, 670, 240, 0};
// "LEVEL: 1" over "TIME: 30" at the top-left corner, scale 0.75; the sky lies behind it.
const Box level_text{0, 0, 36, 60, 0};

bool orange(const Rgb& c) {
    return c.r > 120 && c.b < 40 && std::abs(c.g - c.r / 2) < 25;
}

bool menu_shown(const Image& img) {
    return img.count(orange, new_game_text) > 3000;
}
bool menu_gone(const Image& img) {
    return img.count(orange, new_game_text) < 300;
}

// Pixels that differ clearly between two pictures of the window.
int changed(const Image& a, const Image& b, Box area) {
    int n = 0;
    for (int y = area.y0; y < area.y1; ++y)
        for (int x = area.x0; x < area.x1; ++x) n += a.at(x, y).distance(b.at(x, y)) > 40 ? 1 : 0;
    return n;
}

// A press and release the game has read, however slow its frames; a held arrow may repeat,
// which the tests allow for.
void press(GameProcess& game, int key) {
    EXPECT_TRUE(game.tap(key)) << "the game drew no frames for 10 s";
}

void expect_quiet_exit(GameProcess& game) {
    const GameProcess::Result r = game.wait();
    EXPECT_FALSE(r.timed_out) << r.describe();
    EXPECT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(r.out, "") << r.describe();
    EXPECT_FALSE(game.has_window(ms(5000)));
}

void expect_missing_file_message(const GameProcess::Result& r, const std::string& file) {
    EXPECT_FALSE(r.timed_out) << r.describe();
    EXPECT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(r.out.rfind("Could not open file: ", 0), 0u) << r.describe();
    const std::string end = file + "\n";
    ASSERT_GE(r.out.size(), end.size()) << r.describe();
    EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end) << r.describe();
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line\n" << r.describe();
}

TEST(GamePlay, EnterStartsPlayEscapePausesAndResumes) {
    GameProcess game;
    ASSERT_NE(game.window(), 0u) << game.wait(ms(0)).describe();
    const Image menu = game.screenshot_when(menu_shown);
    ASSERT_TRUE(menu_shown(menu)) << keep(menu, "e2e-menu");

    press(game, CL_KEY_ENTER);
    const auto playing = [&](const Image& i) {
        return menu_gone(i) && changed(i, menu, level_text) > 150;
    };
    const Image play = game.screenshot_when(playing);
    EXPECT_TRUE(playing(play)) << "the level text shows, the menu is gone\n"
                               << keep(play, "e2e-play");

    press(game, CL_KEY_ESCAPE);
    const auto paused = [&](const Image& i) {
        return menu_shown(i) && changed(i, menu, level_text) < 20;
    };
    const Image pause = game.screenshot_when(paused);
    EXPECT_TRUE(paused(pause)) << "the menu again, without the level text\n"
                               << keep(pause, "e2e-pause");

    press(game, CL_KEY_ESCAPE);
    const Image resumed = game.screenshot_when(playing);
    EXPECT_TRUE(playing(resumed)) << keep(resumed, "e2e-resumed");

    game.close();
    expect_quiet_exit(game);
}

TEST(GamePlay, QuitFromTheMenuEndsQuietly) {
    GameProcess game;
    ASSERT_NE(game.window(), 0u) << game.wait(ms(0)).describe();
    ASSERT_TRUE(menu_shown(game.screenshot_when(menu_shown)));
    // "QUIT" at (280, 450), orange once selected; the door's orange lies right of x 380.
    const Box quit_text{280, 450, 380, 530, 0};
    const auto quit_selected = [&](const Image& i) {
        return menu_gone(i) && i.count(orange, quit_text) > 1000;
    };
    // A held Down moves the highlight once the selection's repeat time since the last move has
    // run out, so a press that comes sooner moves nothing: Down is pressed until QUIT shows.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    Image quit = game.screenshot();
    while (!quit_selected(quit) && game.running() && std::chrono::steady_clock::now() < end) {
        press(game, CL_KEY_DOWN);
        quit = game.screenshot();
    }
    ASSERT_TRUE(quit_selected(quit)) << "Down pressed until QUIT is highlighted\n"
                                     << keep(quit, "e2e-quit");
    EXPECT_TRUE(game.running());
    // The game ends on reading the release: no frames need to follow it.
    game.tap(CL_KEY_ENTER);
    expect_quiet_exit(game);
}

TEST(GamePlay, CloseRequestDuringTheMenuOrPlayEndsQuietly) {
    for (const bool play : {false, true}) {
        SCOPED_TRACE(play ? "during play" : "during the menu");
        GameProcess game;
        ASSERT_NE(game.window(), 0u) << game.wait(ms(0)).describe();
        const Image menu = game.screenshot_when(menu_shown);
        ASSERT_TRUE(menu_shown(menu));
        if (play) {
            press(game, CL_KEY_ENTER);
            ASSERT_TRUE(menu_gone(game.screenshot_when(menu_gone)));
        }
        game.close();
        expect_quiet_exit(game);
    }
}

TEST(GamePlay, MissingFileAtStartUpIsReportedAndTheGameEnds) {
    for (const char* file : {"Sounds/Click.wav", "Textures/Tut.png", "Textures/Exit.png",
                             "Sounds/Wowow.wav", "Textures/Clouds.png"}) {
        SCOPED_TRACE(file);
        GameDir dir;
        dir.remove(file);
        GameProcess game(dir.str());
        expect_missing_file_message(game.wait(), file);
        EXPECT_FALSE(game.has_window(ms(5000)));
    }
}

// The baddies' files are read at the first spawn, after 10 s of play.
TEST(GamePlay, MissingBaddieTextureEndsTheGameAtTheFirstSpawn) {
    GameDir dir;
    dir.remove("Textures/Baddie.png");
    GameProcess game(dir.str());
    ASSERT_NE(game.window(), 0u) << game.wait(ms(0)).describe();
    ASSERT_TRUE(menu_shown(game.screenshot_when(menu_shown)));
    press(game, CL_KEY_ENTER);
    ASSERT_TRUE(menu_gone(game.screenshot_when(menu_gone)));
    // Play time never runs ahead of the clock, so no spawn can have come yet.
    std::this_thread::sleep_for(ms(3000));
    EXPECT_TRUE(game.running()) << game.out_so_far();
    EXPECT_EQ(game.out_so_far(), "");
    const GameProcess::Result r = game.wait(ms(40000));
    expect_missing_file_message(r, "Textures/Baddie.png");
    EXPECT_FALSE(game.has_window(ms(5000)));
}

} // namespace
