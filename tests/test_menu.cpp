// The menu, the message screens and the tutorial picture, on the real window with real key
// events, the real font and the real click sound (counted as it is started).
#include "GameFlowFixture.h"
#include "harness/Evidence.h"
#include "harness/HeldKey.h"
#include "harness/Keys.h"
#include "harness/Pixels.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class Menu : public testing::Test {
  protected:
    TestWindow& w = TestWindow::get();
    Keys keys;
    GameFont font;
    CountedSound click{"Sounds/Click.wav"};
    std::unique_ptr<MenuScreen> menu;

    void SetUp() override { make_menu(); }

    // A fresh screen as at start-up, with the counted click in place of its own.
    void make_menu() {
        menu = std::make_unique<MenuScreen>(w.keyboard(), font.font);
        menu->click = click.buffer();
    }
    int step(float dt = 0.01f) { return menu->update(dt); }

    // The menu showing `entry`, ready to move (the repeat delay is over).
    void on_entry(int entry) {
        menu->visible = true;
        menu->state = entry;
        menu->timer = -1;
    }
    // Escape and Enter held for a frame, then both released before the next one.
    int release_escape_and_enter_together() {
        {
            HeldKey esc(keys, CL_KEY_ESCAPE), enter(keys, CL_KEY_ENTER);
            EXPECT_EQ(step(), action_none);
        }
        return step();
    }
    int tap(int key) {
        {
            HeldKey k(keys, key);
            EXPECT_EQ(step(), action_none);
        }
        return step();
    }
};

TEST_F(Menu, HeldEscapeAndEnterAtStartUpGiveNoReleaseEdgeAndTheSelectionWaitsATenth) {
    menu.reset();
    {
        HeldKey esc(keys, CL_KEY_ESCAPE), enter(keys, CL_KEY_ENTER), down(keys, CL_KEY_DOWN);
        make_menu();
        // 0.1 s to wait: 0.06 and 0.02 left after two frames, below zero after the third.
        EXPECT_EQ(step(0.04f), action_none);
        EXPECT_EQ(menu->state, menu_new_game);
        EXPECT_EQ(step(0.04f), action_none);
        EXPECT_EQ(menu->state, menu_new_game);
        EXPECT_TRUE(menu->visible);
        EXPECT_EQ(click.plays(), 0);
        EXPECT_EQ(step(0.04f), action_none);
        EXPECT_EQ(menu->state, menu_tutorial);
        EXPECT_EQ(click.plays(), 1);
        EXPECT_TRUE(menu->visible);
    }
    // Keys held since start-up act when they are let go.
    EXPECT_EQ(step(), action_none);
    EXPECT_EQ(menu->state, screen_tutorial);
    EXPECT_FALSE(menu->visible);
}

TEST_F(Menu, HeldDownMovesAtOnceThenEveryTenthUntilTheLastEntry) {
    step(0.2f);
    HeldKey down(keys, CL_KEY_DOWN);
    std::vector<int> states;
    for (int i = 0; i < 12; ++i) {
        step(0.03f);
        states.push_back(menu->state);
    }
    // The move sets 0.1 s; frames of 0.03 s take it below zero in the fourth frame after.
    EXPECT_EQ(states, (std::vector<int>{2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3}));
    EXPECT_EQ(click.plays(), 2) << "a move blocked at the end is silent";
    EXPECT_LT(menu->timer, 0) << "a blocked move does not restart the delay";
}

TEST_F(Menu, UpAndDownHeldTogetherOnEachEntry) {
    struct Case {
        int entry;
        int state_after;
        int clicks; // per repeat
        bool moved; // the delay starts again
    };
    const Case cases[] = {
        {menu_new_game, menu_new_game, 2, true}, // to TUTORIAL and back
        {menu_tutorial, menu_tutorial, 2, true}, // to QUIT and back
        {menu_quit, menu_tutorial, 1, true},     // Down blocked, Up moves
    };
    HeldKey up(keys, CL_KEY_UP), down(keys, CL_KEY_DOWN);
    for (const Case& c : cases) {
        SCOPED_TRACE("entry " + std::to_string(c.entry));
        on_entry(c.entry);
        const int before = click.plays();
        EXPECT_EQ(step(), action_none);
        EXPECT_EQ(menu->state, c.state_after);
        EXPECT_EQ(click.plays() - before, c.clicks);
        EXPECT_FLOAT_EQ(menu->timer, selection_repeat);
    }
    // Held on: the same pair of moves at each repeat, nothing between.
    on_entry(menu_new_game);
    const int before = click.plays();
    std::vector<int> states;
    for (int i = 0; i < 8; ++i) {
        step(0.03f);
        states.push_back(menu->state);
    }
    EXPECT_EQ(states, std::vector<int>(8, menu_new_game));
    EXPECT_EQ(click.plays() - before, 4);
}

TEST_F(Menu, EscapeAndEnterReleasedInOneFrameOnEachEntry) {
    struct Case {
        int entry;
        int action;
        int state_after;
    };
    const Case cases[] = {{menu_new_game, action_new_game, menu_new_game},
                          {menu_quit, action_quit, menu_quit},
                          {menu_tutorial, action_none, screen_tutorial}};
    for (const Case& c : cases) {
        SCOPED_TRACE("entry " + std::to_string(c.entry));
        on_entry(c.entry);
        const int before = click.plays();
        EXPECT_EQ(release_escape_and_enter_together(), c.action);
        EXPECT_EQ(menu->state, c.state_after);
        EXPECT_FALSE(menu->visible);
        EXPECT_EQ(click.plays() - before, 2);
    }
    // The hidden tutorial: Enter does nothing, and Escape leaves it with the screen still hidden.
    EXPECT_EQ(tap(CL_KEY_ENTER), action_none);
    EXPECT_EQ(menu->state, screen_tutorial);
    const int before = click.plays();
    EXPECT_EQ(tap(CL_KEY_ESCAPE), action_restart);
    EXPECT_EQ(menu->state, menu_new_game);
    EXPECT_FALSE(menu->visible);
    EXPECT_EQ(click.plays(), before) << "leaving the tutorial is silent";
}

TEST_F(Menu, EscapePausesAndResumesAndEnterDuringPlayActsOnlyOnceTheMenuShows) {
    on_entry(menu_quit);
    EXPECT_EQ(tap(CL_KEY_ESCAPE), action_none);
    EXPECT_FALSE(menu->visible);
    EXPECT_EQ(click.plays(), 1);

    // Enter released during play: nothing.
    EXPECT_EQ(tap(CL_KEY_ENTER), action_none);
    EXPECT_FALSE(menu->visible);
    EXPECT_EQ(click.plays(), 1);

    // Escape shows the menu with its selection kept, and a click.
    EXPECT_EQ(tap(CL_KEY_ESCAPE), action_none);
    EXPECT_TRUE(menu->visible);
    EXPECT_EQ(menu->state, menu_quit);
    EXPECT_EQ(click.plays(), 2);
    EXPECT_EQ(tap(CL_KEY_ESCAPE), action_none);
    EXPECT_FALSE(menu->visible);

    // Enter pressed during play and let go once Escape has shown the menu chooses the entry.
    HeldKey enter(keys, CL_KEY_ENTER);
    EXPECT_EQ(step(), action_none);
    EXPECT_EQ(tap(CL_KEY_ESCAPE), action_none);
    EXPECT_TRUE(menu->visible);
    keys.release(CL_KEY_ENTER);
    EXPECT_EQ(step(), action_quit);
    EXPECT_FALSE(menu->visible);
}

TEST_F(Menu, MessageShownInTheFrameOfARelease) {
    for (int key : {CL_KEY_ESCAPE, CL_KEY_ENTER})
        for (int screen : {screen_game_over, screen_out_of_time, screen_congratulations}) {
            SCOPED_TRACE((key == CL_KEY_ESCAPE ? "Escape, screen " : "Enter, screen ") +
                         std::to_string(screen));
            on_entry(menu_new_game);
            menu->visible = false; // during play
            const int before = click.plays();
            {
                HeldKey k(keys, key);
                EXPECT_EQ(step(), action_none);
            }
            show_message(*menu, screen);
            EXPECT_EQ(step(), action_restart);
            EXPECT_EQ(menu->state, menu_new_game);
            EXPECT_FLOAT_EQ(menu->timer, -1);
            EXPECT_EQ(click.plays(), before);
        }
}

TEST_F(Menu, MessagesLeaveAfterFiveSecondsTheTutorialNever) {
    for (int screen : {screen_game_over, screen_out_of_time, screen_congratulations}) {
        SCOPED_TRACE("screen " + std::to_string(screen));
        show_message(*menu, screen);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(step(1.0f), action_none) << "second " << i;
        EXPECT_EQ(menu->timer, 0.0f);
        EXPECT_EQ(step(0.001f), action_restart) << "below zero";
        EXPECT_EQ(menu->state, menu_new_game);
        EXPECT_TRUE(menu->visible);
        EXPECT_FLOAT_EQ(menu->timer, -1);
    }
    EXPECT_EQ(click.plays(), 0);

    on_entry(menu_tutorial);
    EXPECT_EQ(tap(CL_KEY_ENTER), action_none);
    EXPECT_EQ(menu->state, screen_tutorial);
    EXPECT_TRUE(menu->visible);
    for (const float timer : {5.0f, 0.0f, -1.0f}) {
        menu->timer = timer;
        for (int i = 0; i < 100; ++i) ASSERT_EQ(step(1.0f), action_none) << "timer " << timer;
    }
    const int before = click.plays();
    EXPECT_EQ(tap(CL_KEY_ENTER), action_restart);
    EXPECT_EQ(click.plays(), before);
    EXPECT_FLOAT_EQ(menu->timer, -1);
    // So a held arrow moves in the very next frame.
    HeldKey down(keys, CL_KEY_DOWN);
    step(0.0f);
    EXPECT_EQ(menu->state, menu_tutorial);
}

// Text is light on black: the glyphs are white fading to grey, tinted by the font colour.
bool lit(const Rgb& c) {
    return std::max({c.r, c.g, c.b}) > 8;
}
bool orange(const Rgb& c) {
    return c.r > 120 && c.b < 30 && std::abs(c.g - c.r / 2) < 20;
}
bool whitish(const Rgb& c) {
    return c.r > 120 && c.is_grey(12);
}

struct Entry {
    const char* text;
    int x, y;
    double scale;
    bool selected;
};

// Each entry's text in its own band: it starts at its x (its first letter has no blank column
// in front), its top is the cap line at the same offset under every entry's y, and it is as
// wide as the font says at its scale.
void expect_entries(const Image& img, CL_Font& f, const std::vector<Entry>& entries,
                    const Evidence& shot) {
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.text);
        f.set_scale(float(e.scale), float(e.scale));
        const int width = f.get_width(e.text), height = f.get_height();
        const Box band{-10000, e.y, 10000, e.y + height, 0};
        const Box b = img.bounding_box(lit, band);
        ASSERT_FALSE(b.empty()) << shot;
        if (e.x >= 0) {
            // Glyph edges fade in over about a pixel of the strip.
            EXPECT_NEAR(b.x0, e.x + 1, e.scale) << b << "\n" << shot;
        }
        // The last glyph's frame ends in one blank column.
        EXPECT_NEAR(b.x1, e.x + width - e.scale, 2 * e.scale) << b << "\n" << shot;
        EXPECT_NEAR(b.y0, e.y, 6 * e.scale) << b << "\n" << shot;
        EXPECT_LE(b.y1, e.y + height + 1) << b << "\n" << shot;
        const int o = img.count(orange, b), wh = img.count(whitish, b);
        if (e.selected) {
            EXPECT_GT(o, b.pixels / 3) << b << "\n" << shot;
            EXPECT_EQ(wh, 0) << b << "\n" << shot;
        } else {
            EXPECT_EQ(o, 0) << b << "\n" << shot;
            EXPECT_GT(wh, b.pixels / 3) << b << "\n" << shot;
        }
    }
}

Image draw_menu(TestWindow& w, MenuScreen& m) {
    w.begin_frame();
    m.draw(w.size().width, w.size().height);
    const Image img = Pixels::read_frame(w);
    w.flip();
    return img;
}

TEST_F(Menu, EntriesAndMessagesStandWhereTheLayoutPutsThemAt800x600) {
    const struct {
        int state;
        std::vector<Entry> entries;
    } cases[] = {
        {menu_new_game,
         {{"NEW GAME", 177, 150, 2.2, true},
          {"TUTORIAL", 200, 300, 1.8, false},
          {"QUIT", 280, 450, 1.8, false}}},
        {menu_tutorial,
         {{"NEW GAME", 177, 150, 1.8, false},
          {"TUTORIAL", 200, 300, 2.2, true},
          {"QUIT", 280, 450, 1.8, false}}},
        {menu_quit,
         {{"NEW GAME", 177, 150, 1.8, false},
          {"TUTORIAL", 200, 300, 1.8, false},
          {"QUIT", 280, 450, 2.2, true}}},
        {screen_game_over, {{"GAME OVER", 200, 225, 2.0, false}}},
        {screen_out_of_time,
         {{"GAME OVER", 200, 225, 2.0, false}, {"OUT OF TIME", 250, 375, 1.0, false}}},
        {screen_congratulations, {{"CONGRATULATIONS", 133, 225, 1.5, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state));
        menu->visible = true;
        menu->state = c.state;
        const Image img = draw_menu(w, *menu);
        const Evidence shot = keep(img, "menu-state-" + std::to_string(c.state));
        expect_entries(img, font.font, c.entries, shot);
        // Nothing else is drawn.
        int inside = 0;
        for (const Entry& e : c.entries) {
            font.font.set_scale(float(e.scale), float(e.scale));
            inside += img.count(lit, Box{e.x - 2, e.y, e.x + font.font.get_width(e.text) + 2,
                                         e.y + font.font.get_height() + 2, 0});
        }
        EXPECT_EQ(img.count(lit), inside) << shot;
    }
}

// The layout takes the size it is given: for 300 by 900 pixels, drawn into the test window,
// the entries that fall inside it stand at their places.
TEST_F(Menu, EntriesFollowTheSizeAt300x900) {
    w.begin_frame();
    menu->draw(300, 900);
    const Image img = Pixels::read_frame(w);
    w.flip();
    const Evidence shot = keep(img, "menu-300x900");
    // (w / 2) - h / 2.7 truncated: 150 - 333.3 gives -183; the other two are integer divisions.
    expect_entries(img, font.font,
                   {{"NEW GAME", -183, 225, 3.3, true}, {"TUTORIAL", -150, 450, 2.7, false}}, shot);
    // "QUIT" at y 675 lies below this window; nothing else is drawn.
    EXPECT_EQ(img.count(lit, Box{0, 0, 800, 225, 0}), 0) << shot;
}

TEST_F(Menu, TutorialPictureCoversTheWellUnderTheCamera) {
    GameRun run;
    run.menu.visible = true;
    run.menu.state = screen_tutorial;
    const Image img = run.draw();
    const Evidence shot = keep(img, "tutorial");
    const Image tut = Image::load("Textures/Tut.png");
    ASSERT_FALSE(tut.empty());

    const double left = well_px(0, 800, 600), right = well_px(40, 800, 600), top = well_py(30, 600),
                 bottom = well_py(0, 600);
    // Patches of the window against the same patches of the picture, stretched over the well.
    for (double u = 0.05; u < 1; u += 0.1)
        for (double v = 0.05; v < 1; v += 0.1) {
            const int px = int(left + u * (right - left)), py = int(top + v * (bottom - top));
            const int tx = int(u * tut.width()), ty = int(v * tut.height());
            double diff = 0;
            for (int c = 0; c < 3; ++c) {
                double a = 0, b = 0;
                for (int dy = -3; dy <= 3; ++dy)
                    for (int dx = -3; dx <= 3; ++dx) {
                        const Rgb& p = img.at(px + dx, py + dy);
                        a += c == 0 ? p.r : c == 1 ? p.g : p.b;
                    }
                const int r = int(tut.width() * 3.5 / (right - left)) + 1;
                int n = 0;
                for (int dy = -r; dy <= r; ++dy)
                    for (int dx = -r; dx <= r; ++dx, ++n) {
                        const Rgb& p = tut.at(tx + dx, ty + dy);
                        b += c == 0 ? p.r : c == 1 ? p.g : p.b;
                    }
                diff = std::max(diff, std::abs(a / 49 - b / n));
            }
            EXPECT_LT(diff, 30) << "at " << px << "," << py << "\n" << shot;
        }
    // The wall and the floor are under the picture: their grey shows nowhere inside.
    const Rgb wall = img.at(int(left) + 5, int(top) + 200);
    EXPECT_FALSE(wall.is_grey(12) && wall.r < 100) << wall << "\n" << shot;
    // Outside the rectangle the sky is left as it was.
    const Image sky = [&] {
        run.menu.visible = false;
        run.menu.state = menu_new_game;
        return run.draw();
    }();
    for (const auto& [x, y] : {std::pair{10, 300}, {790, 300}, {400, 595}, {780, 10}})
        EXPECT_EQ(img.at(x, y), sky.at(x, y)) << x << "," << y << "\n" << shot;
}

TEST_F(Menu, HiddenScreenDrawsNothingAndLeavesTheFontAlone) {
    for (int state = menu_new_game; state <= screen_tutorial; ++state) {
        SCOPED_TRACE("state " + std::to_string(state));
        menu->visible = false;
        menu->state = state;
        font.font.set_color(0, 1, 0, 1);
        font.font.set_scale(0.5f, 0.5f);
        w.begin_frame();
        set_camera(w.window());
        menu->draw(800, 600);
        const Image img = Pixels::read_frame(w);
        w.flip();
        EXPECT_EQ(img.count(Rgb{0, 0, 0}), 800 * 600);
        float r, g, b, a, sx, sy;
        font.font.get_color(r, g, b, a);
        font.font.get_scale(sx, sy);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(g, 1);
        EXPECT_EQ(sx, 0.5f);
    }
}

} // namespace
