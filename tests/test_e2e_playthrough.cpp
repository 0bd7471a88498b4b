// The built game played from its start as a player plays it: real key presses by keycode on
// its private X server, every step checked from the window's picture at places computed from
// the camera and the menu's layout, and what the mixer plays recorded through ALSA's file
// device.
//
// With ORLEPTO_DOCS_SHOTS=<dir> set, the run also saves the README's four pictures there
// (menu.png, tutorial.png, play.png, gameover.png).
#include "harness/Evidence.h"
#include "harness/FrameTimes.h"
#include "harness/GameProcess.h"
#include "harness/HeldKey.h"
#include "harness/Image.h"
#include "harness/Keys.h"
#include "harness/RecordingAlsaConfig.h"
#include "harness/TempFolder.h"

#include "playfield/Piece.h"

#include <gtest/gtest.h>

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using ms = std::chrono::milliseconds;
using clock_type = std::chrono::steady_clock;

constexpr int win_w = 800, win_h = 600;

// Keycodes of the default keymap: the right Control and the left Shift are told apart here.
constexpr int keycode_right_control = 105;
constexpr int keycode_left_shift = 50;

// --- Where things are on the screen --------------------------------------------------------

// 45 degrees of vertical view, the well's front 40 units away, one unit per cell, the well's
// centre (20, 15) in the middle of the window.
double cell_px() {
    const double pi = std::acos(-1.0);
    return win_h / (2 * 40 * std::tan(22.5 * pi / 180));
}
double screen_x(double x) {
    return win_w / 2.0 + (x - 20) * cell_px();
}
double screen_y(double y) {
    return win_h / 2.0 - (y - 15) * cell_px();
}
double world_x(double px) {
    return (px - win_w / 2.0) / cell_px() + 20;
}
double world_y(double py) {
    return 15 - (py - win_h / 2.0) / cell_px();
}

// The window pixels of a rectangle of the well's front plane, from (x0, y0) to (x1, y1).
Box world_box(double x0, double y0, double x1, double y1) {
    return Box{int(std::floor(screen_x(x0))), int(std::floor(screen_y(y1))),
               int(std::ceil(screen_x(x1))), int(std::ceil(screen_y(y0))), 0};
}

// The front face of a cell, inset so that its bevelled and filtered edges stay out.
Box cell_face(int column, int row, int inset = 3) {
    const Box b = world_box(column, row, column + 1, row + 1);
    return Box{b.x0 + inset + 1, b.y0 + inset + 1, b.x1 - inset - 1, b.y1 - inset - 1, 0};
}

// The door of level 1 stands in cell (20, 5) and covers two by two cells around it.
const Box door_area = world_box(19.5, 4.5, 21.5, 6.5);

// Above the block that the play-through lays at the right wall: its top is at height 3.
const Box on_block_area = world_box(35, 3, 39, 9);

// The menu's entries: each from its text position to as far as its letters reach at the
// selected size. QUIT stops short of the door of level 1, which lies behind its last letters.
struct Entry {
    const char* name;
    Box area;
};
const std::vector<Entry>& menu_entries() {
    static const std::vector<Entry> entries = {
        {"NEW GAME", Box{177, 150, 677, 240, 0}},
        {"TUTORIAL", Box{200, 300, 620, 390, 0}},
        {"QUIT", Box{280, 450, door_area.x0 - 2, 540, 0}},
    };
    return entries;
}

// The level text, two lines at the top-left at three quarters of the font's size.
const Box level_line{0, 0, 260, 31, 0};
const Box time_line{0, 31, 260, 62, 0};

// The message screens: "GAME OVER" at (200, 225) twice the font's size, "OUT OF TIME" at
// (250, 375) at its own size.
const Box game_over_area{200, 225, 740, 310, 0};
const Box out_of_time_area{250, 375, 620, 420, 0};

// --- Colours -------------------------------------------------------------------------------

// The selected entry's orange (1, 0.5, 0) times the glyphs' shading.
bool orange_text(const Rgb& c) {
    return c.r >= 120 && c.b <= 30 && std::abs(2 * c.g - c.r) <= 24;
}
// White glyphs, and the man's white body: neither the sky nor the clouds are this neutral and
// this bright.
bool bright_white(const Rgb& c) {
    return std::min({c.r, c.g, c.b}) >= 215 && c.is_grey(12);
}
// The baddie's crimson.
bool crimson(const Rgb& c) {
    return c.r >= 110 && c.g <= 70 && c.b >= 30 && c.r > c.b * 3 / 2;
}
// The flame's orange to yellow.
bool flame_colour(const Rgb& c) {
    return c.r >= 220 && c.b <= 80 && c.g >= 50 && c.g <= 230;
}

// A face tinted with (r, g, b): the same proportions of red, green and blue.
bool tinted(const Rgb& p, float r, float g, float b) {
    const double ps = p.r + p.g + p.b, cs = r + g + b;
    if (std::max({p.r, p.g, p.b}) < 40 || cs <= 0) return false;
    return std::abs(p.r / ps - r / cs) < 0.006 && std::abs(p.g / ps - g / cs) < 0.006 &&
           std::abs(p.b / ps - b / cs) < 0.006;
}

bool cell_tinted(const Image& img, int column, int row, const Piece& p) {
    const Box face = cell_face(column, row);
    const int n = img.count([&](const Rgb& c) { return tinted(c, p.r, p.g, p.b); }, face);
    return n > face.width() * face.height() * 7 / 10;
}

// --- Reading the picture -------------------------------------------------------------------

// The selected menu entry, or "" when no entry, or more than one, is orange and the others are
// not drawn in white.
std::string highlighted(const Image& img) {
    std::string found;
    int orange_entries = 0;
    for (const Entry& e : menu_entries()) {
        const int orange = img.count(orange_text, e.area);
        const int white = img.count(bright_white, e.area);
        if (orange > 1500 && white < 50) {
            found = e.name;
            ++orange_entries;
        } else if (!(orange < 30 && white > 600)) {
            return "";
        }
    }
    return orange_entries == 1 ? found : "";
}

bool shows_level_text(const Image& img) {
    return img.count(bright_white, level_line) > 300 && img.count(bright_white, time_line) > 250;
}

// Only the white glyph pixels of the TIME line, so that two pictures of the same text match.
std::vector<bool> time_text(const Image& img) {
    std::vector<bool> mask;
    for (int y = time_line.y0; y < time_line.y1; ++y)
        for (int x = time_line.x0; x < time_line.x1; ++x)
            mask.push_back(bright_white(img.at(x, y)));
    return mask;
}

// The man's white body inside an area of the well, in window pixels; empty if he is not there.
Box man_in(const Image& img, Box area) {
    return img.bounding_box([](const Rgb& c) { return bright_white(c); },
                            Box{area.x0, std::max(area.y0, time_line.y1), area.x1, area.y1, 0});
}
Box man_anywhere(const Image& img) {
    // Every cell of the well but the walls, with the door's picture left out.
    const Box well = world_box(1, 1, 39, 30);
    Box b =
        img.bounding_box([](const Rgb& c) { return bright_white(c); },
                         Box{well.x0, std::max(well.y0, time_line.y1), door_area.x0, well.y1, 0});
    const Box right =
        img.bounding_box([](const Rgb& c) { return bright_white(c); },
                         Box{door_area.x1, std::max(well.y0, time_line.y1), well.x1, well.y1, 0});
    if (b.empty()) return right;
    if (right.empty()) return b;
    return Box{std::min(b.x0, right.x0), std::min(b.y0, right.y0), std::max(b.x1, right.x1),
               std::max(b.y1, right.y1), b.pixels + right.pixels};
}
// His position in cells: the middle of his body and the soles of his feet.
double man_centre(const Box& b) {
    return world_x((b.x0 + b.x1) / 2.0);
}
double man_feet(const Box& b) {
    return world_y(b.y1);
}
// In the air, over a cell above the floor: a jump.
bool off_the_floor(const Image& img) {
    const Box m = man_anywhere(img);
    return !m.empty() && man_feet(m) > 2.2;
}

// The tutorial picture (Tut.png, top row at the well's top) over the well's 40 by 30 cells.
double tutorial_mismatch(const Image& img, const Image& tut) {
    double sum = 0;
    int n = 0;
    for (double u = 0.05; u < 1; u += 0.1)
        for (double v = 0.05; v < 1; v += 0.1) {
            const Rgb& shown = img.at(int(screen_x(40 * u)), int(screen_y(30 * (1 - v))));
            const Rgb& want = tut.at(int(u * tut.width()), int(v * tut.height()));
            sum += shown.distance(want);
            ++n;
        }
    return sum / n;
}

// The README's pictures, when asked for.
void save_doc_shot(const Image& img, const std::string& name) {
    const char* dir = std::getenv("ORLEPTO_DOCS_SHOTS");
    if (dir && *dir) img.save_png((std::filesystem::path(dir) / name).string());
}

// --- Keys ----------------------------------------------------------------------------------

// How long a step waits for the game to show what a key did before the test fails.
constexpr ms effect_bound{10000};

// A press and release the game has read (GameProcess::tap), then pictures until one shows
// what the key did, up to the bound. For keys that act once, at the press or the release,
// which must not be pressed again.
Image tap_and_see(GameProcess& game, unsigned long keysym,
                  const std::function<bool(const Image&)>& done) {
    EXPECT_TRUE(game.tap(keysym)) << "the game drew no frames for 10 s";
    return game.screenshot_when(done, effect_bound);
}

// Brief presses (GameProcess::brief_tap) until the picture shows what they do, up to the bound:
// for moves that repeat while the key is held, where exactly one move is wanted.
Image nudge_until(GameProcess& game, unsigned long keysym,
                  const std::function<bool(const Image&)>& done) {
    const auto end = clock_type::now() + effect_bound;
    Image img = game.screenshot();
    while ((img.empty() || !done(img)) && game.running() && clock_type::now() < end) {
        game.brief_tap(keysym);
        img = game.screenshot();
    }
    return img;
}

// The falling piece dropped onto what is under it by Down held for a count of frames: each time
// a third of the rows `rows_left` reads off the picture, until it reads none. The piece falls
// at most a row a frame, so it lands within a hold only when the picture was late. Held until
// a picture shows the landing instead, Down goes on to drop the next piece, which starts right
// above the landed one, and on a busy machine drops it onto it before the test lets go.
Image drop_piece(GameProcess& game, const std::function<int(const Image&)>& rows_left) {
    const auto end = clock_type::now() + effect_bound;
    Image img = game.screenshot();
    int rows = 0;
    while (!img.empty() && (rows = rows_left(img)) > 0 && game.running() &&
           clock_type::now() < end) {
        {
            HeldKey down(game.keys(), XK_Down);
            game.frames_drawn(std::max(1, rows / 3));
        }
        game.frames_drawn(2); // the release read
        img = game.screenshot();
    }
    return img;
}

// The menu's highlight moved to `entry` by brief presses of Down or Up, whichever way it lies
// from the highlighted one, so that a move that went one too far is taken back.
Image select_entry(GameProcess& game, const std::string& entry) {
    const auto index = [](const std::string& name) {
        const auto& all = menu_entries();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (name == all[i].name) return int(i);
        return -1;
    };
    const auto end = clock_type::now() + effect_bound;
    Image img = game.screenshot();
    for (;;) {
        const std::string now = highlighted(img);
        if (now == entry || !game.running() || clock_type::now() >= end) return img;
        if (now.empty())
            game.frames_drawn(1); // not the menu (yet): look again at the next frame
        else
            game.brief_tap(index(entry) > index(now) ? XK_Down : XK_Up);
        img = game.screenshot();
    }
}

// Holds a key until the picture shows what it does, up to `timeout`, then lets go: for moves
// that should run on (a walk, a shift to the wall, a drop, the selection running to the last
// entry) and for moves that happen once however long the key is held (a jump).
Image hold_until(GameProcess& game, unsigned long keysym,
                 const std::function<bool(const Image&)>& done, ms timeout = effect_bound) {
    HeldKey held(game.keys(), keysym);
    return game.screenshot_when(done, timeout);
}

// The edges of what is bright white in `area` of the window now: the man's body there.
std::array<int, 4> white_edges(GameProcess& game, Box area) {
    const Box b = game.screenshot(area).bounding_box(bright_white);
    return std::array<int, 4>{b.x0, b.y0, b.x1, b.y1};
}

// Waits until `probe` (something of the picture) stays the same over at least `frames` frames
// drawn and `span` of time, up to the bound: a slide that friction ends.
template <class Probe> bool stays_still(GameProcess& game, Probe probe, int frames, ms span) {
    const auto end = clock_type::now() + effect_bound;
    auto last = probe();
    auto since_change = clock_type::now();
    int same = 0;
    while (clock_type::now() < end && game.frames_drawn(1)) {
        const auto now = probe();
        if (now != last) {
            last = now;
            since_change = clock_type::now();
            same = 0;
        } else if (++same >= frames && clock_type::now() - since_change >= span) {
            return true;
        }
    }
    return false;
}

// Seconds of wall time since `t`.
double since(clock_type::time_point t) {
    return std::chrono::duration<double>(clock_type::now() - t).count();
}

// --- The climb -----------------------------------------------------------------------------

// A man falling onto the block's top from a jump moves more than a row in a frame once a frame
// takes more than about 1/17 s, and the landing, snapped from the whole step, then puts him a
// row too low, inside the block. Worked out from his rules for every shorter frame time, and for
// them mixed, that never happens. Two frames in a row that took less than this held no frame
// that long (FrameTimes).
constexpr std::uint32_t slow_two_frames_ms = 50;
// The first baddie drops in after ten seconds of play, and one that rolls into him on the
// floor beside the block ends the game: the jumps again must be over before then.
constexpr int climb_attempts = 3;

// Right held, he runs along the floor past the door (a jump under it could carry him through
// it, the higher the slower the frames), and with Up held too he jumps over the block's side
// onto its top against the wall. Where slow frames landed him inside the block, it pushes him
// out to its left, down onto the floor; he then jumps again from there, but only after frames
// that slow. Returns where he came to stand on the block; empty, after a test failure, if he
// did not.
Box climb_onto_the_block(GameProcess& game) {
    const Box near_block = world_box(30, 1, 39, 9);
    FrameTimes times(game.window());
    for (int attempt = 1; attempt <= climb_attempts; ++attempt) {
        times.restart();
        Image img;
        {
            HeldKey right(game.keys(), XK_Right);
            const auto past_the_door = [](const Image& i) {
                const Box m = man_anywhere(i);
                return !m.empty() && man_centre(m) > 30 && man_feet(m) < 1.25;
            };
            img = game.screenshot_when(past_the_door, effect_bound);
            if (!past_the_door(img)) {
                ADD_FAILURE() << "Right held takes him along the floor\n" << keep(img, "running");
                return Box();
            }
            HeldKey up(game.keys(), XK_Up);
            const auto over_the_block = [](const Image& i) {
                const Box m = man_in(i, on_block_area);
                return !m.empty() && man_centre(m) > 37.5;
            };
            img = game.screenshot_when(over_the_block, effect_bound);
            if (!over_the_block(img)) {
                ADD_FAILURE() << "Right and Up held take him onto the block\n"
                              << keep(img, "climbing");
                return Box();
            }
        }
        if (!stays_still(
                game, [&] { return white_edges(game, near_block); }, 5, ms(250))) {
            ADD_FAILURE() << "he comes to a stop\n" << keep(game.screenshot(), "climbing");
            return Box();
        }
        img = game.screenshot();
        const Box man = man_in(img, near_block);
        if (!man.empty() && std::abs(man_feet(man) - 3) < 0.25 && man_centre(man) > 37.5)
            return man;
        const std::uint32_t slowest = times.longest_two_frames_ms();
        const bool pushed_out = !man.empty() && man_feet(man) < 1.25 && man_centre(man) < 36;
        if (!pushed_out || slowest < slow_two_frames_ms) {
            ADD_FAILURE() << "he stands on the block's top, where he is not: " << man
                          << " (two frames took at most " << slowest << " ms)\n"
                          << keep(img, "climbed");
            return Box();
        }
        std::cout << "Frames as slow as " << slowest << " ms for two landed him inside the "
                  << "block (jump " << attempt << "): he jumps again.\n";
    }
    ADD_FAILURE() << "he stands on the block's top after " << climb_attempts
                  << " jumps, each made with frames too slow for it";
    return Box();
}

// --- The play-through ----------------------------------------------------------------------

class PlayThrough : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(game.window(), 0u) << game.wait(ms(0)).describe();
        menu = game.screenshot_when([](const Image& i) { return highlighted(i) == "NEW GAME"; });
        ASSERT_EQ(highlighted(menu), "NEW GAME") << keep(menu, "start");
    }
    // A step that failed may have been the game's own end: say how it stands.
    void TearDown() override {
        if (!HasFailure()) return;
        if (game.running())
            std::cout << "The game still runs; its stderr so far:\n" << game.err_so_far() << "\n";
        else
            std::cout << "The game has ended: " << game.wait(ms(0)).describe() << "\n";
    }

    GameProcess game;
    Image menu;
};

// Holds Down until "QUIT" is highlighted, then Enter: the program ends with exit code 0 and
// nothing on standard output.
void quit_from_the_menu(GameProcess& game) {
    const Image img =
        hold_until(game, XK_Down, [](const Image& i) { return highlighted(i) == "QUIT"; });
    ASSERT_EQ(highlighted(img), "QUIT") << "Down held runs to QUIT\n" << keep(img, "quit");
    // The game ends on reading the release: no frames need to follow it.
    game.tap(XK_Return);
    const GameProcess::Result r = game.wait();
    EXPECT_FALSE(r.timed_out) << r.describe();
    EXPECT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(r.out, "") << r.describe();
}

// The menu's moves and the tutorial: Down and Up move the highlight, TUTORIAL opens the
// picture over the well, and each of Escape and Enter leaves it for the menu.
TEST_F(PlayThrough, MenuMovesTheHighlightAndTheTutorialOpensAndCloses) {
    save_doc_shot(menu, "menu.png");
    const Image tut = Image::load("Textures/Tut.png");
    ASSERT_FALSE(tut.empty());
    EXPECT_GT(tutorial_mismatch(menu, tut), 40) << "the menu is not the tutorial picture";

    for (const unsigned long leave_key : {XK_Escape, XK_Return}) {
        SCOPED_TRACE(leave_key == XK_Escape ? "left with Escape" : "left with Enter");
        Image img = select_entry(game, "TUTORIAL");
        ASSERT_EQ(highlighted(img), "TUTORIAL") << "Down moves to TUTORIAL\n" << keep(img, "down");
        img = select_entry(game, "NEW GAME");
        ASSERT_EQ(highlighted(img), "NEW GAME") << "Up moves back\n" << keep(img, "up");
        img = select_entry(game, "TUTORIAL");
        ASSERT_EQ(highlighted(img), "TUTORIAL") << "Down again\n" << keep(img, "down-again");

        img = tap_and_see(game, XK_Return,
                          [&](const Image& i) { return tutorial_mismatch(i, tut) < 12; });
        EXPECT_LT(tutorial_mismatch(img, tut), 12) << "Enter opens the tutorial picture\n"
                                                   << keep(img, "tutorial");
        EXPECT_EQ(highlighted(img), "") << keep(img, "tutorial");
        if (leave_key == XK_Escape) save_doc_shot(img, "tutorial.png");

        img = tap_and_see(game, leave_key,
                          [](const Image& i) { return highlighted(i) == "NEW GAME"; });
        EXPECT_EQ(highlighted(img), "NEW GAME") << "the key leaves the tutorial for the menu\n"
                                                << keep(img, "left-tutorial");
        EXPECT_GT(tutorial_mismatch(img, tut), 40) << keep(img, "left-tutorial");
    }

    // Held, Down runs to the last entry and stays there; Enter on QUIT ends the program.
    quit_from_the_menu(game);
}

// A whole level played and lost: start, walk, jump, steer a block to the right wall, climb it,
// burn a cell of it, pause and resume, then wait for the clock to run out; back in the menu
// with a fresh game, QUIT ends the program.
TEST_F(PlayThrough, PlaysALevelUntilTheTimeRunsOutAndQuits) {
    Keys& keys = game.keys();
    // The game never seeds rand: its first piece is the first of glibc's unseeded sequence.
    srand(1);
    const Piece first;
    ASSERT_EQ(first.shape, piece_shapes[1]) << "the script below is made for this first piece";

    Image img = tap_and_see(game, XK_Return, shows_level_text);
    const auto play_start = clock_type::now();
    Evidence shot = keep(img, "play-start");
    ASSERT_TRUE(shows_level_text(img)) << shot;
    EXPECT_EQ(highlighted(img), "") << "the menu is gone\n" << shot;
    // The door of level 1, its glowing arch and frame.
    EXPECT_GT(img.count(flame_colour, door_area), 80) << shot;
    // The man at his start: column 1, standing on the floor.
    Box man = man_anywhere(img);
    ASSERT_FALSE(man.empty()) << shot;
    EXPECT_NEAR(man_centre(man), 1.25, 0.35) << man << "\n" << shot;
    EXPECT_NEAR(man_feet(man), 1.0, 0.25) << man << "\n" << shot;
    // The first piece at the top, where a new one starts.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(cell_tinted(img, first.x + j, first.y + i, first), first.shape[i][j])
                << "cell " << first.x + j << "," << first.y + i << "\n"
                << shot;

    // Walking: Right held carries him along the floor.
    const double start_x = man_centre(man);
    hold_until(game, XK_Right, [&](const Image& i) {
        const Box m = man_anywhere(i);
        return !m.empty() && man_centre(m) > start_x + 3.5;
    });
    img = game.screenshot_when([](const Image& i) {
        const Box m = man_anywhere(i);
        return !m.empty() && man_feet(m) < 1.25;
    });
    shot = keep(img, "walked");
    const Box walked = man_anywhere(img);
    ASSERT_FALSE(walked.empty()) << shot;
    EXPECT_GT(man_centre(walked), man_centre(man) + 3) << walked << "\n" << shot;
    EXPECT_NEAR(man_feet(walked), 1.0, 0.25) << walked << "\n" << shot;

    // Jumping: Up lifts him off the floor (about three cells), and he comes down again.
    img = hold_until(game, XK_Up, off_the_floor);
    const Box jumped = man_anywhere(img);
    EXPECT_GT(man_feet(jumped), 2.2) << jumped << "\n" << keep(img, "jump");
    img = game.screenshot_when([](const Image& i) {
        const Box m = man_anywhere(i);
        return !m.empty() && man_feet(m) < 1.25;
    });
    EXPECT_NEAR(man_feet(man_anywhere(img)), 1.0, 0.25) << keep(img, "jump-landed");

    // The right Control switches to the block (on release); Up turns it a quarter, Right
    // shifts it to the right wall and Down drops it. Turned once, the L lies flat: three
    // cells on top with one under their left end.
    ASSERT_TRUE(game.tap_code(keycode_right_control)) << "the game drew no frames for 10 s";
    const auto piece_box = [&](const Image& i) {
        return i.bounding_box([&](const Rgb& c) { return tinted(c, first.r, first.g, first.b); });
    };
    const auto turned_once = [&](const Image& i) {
        const Box b = piece_box(i);
        if (b.empty() || b.width() <= b.height()) return false;
        // The middles of the lower row's end cells.
        const int low = b.y1 - b.height() / 4;
        const auto piece_at = [&](int x) {
            return tinted(i.at(x, low), first.r, first.g, first.b);
        };
        return piece_at(b.x0 + b.width() / 6) && !piece_at(b.x1 - 1 - b.width() / 6);
    };
    const Box upright = piece_box(img);
    img = nudge_until(game, XK_Up, turned_once);
    ASSERT_TRUE(turned_once(img)) << "Up turns it a quarter clockwise: " << upright << " -> "
                                  << piece_box(img) << "\n"
                                  << keep(img, "turned");
    img = hold_until(game, XK_Right, [&](const Image& i) {
        const Box b = piece_box(i);
        return !b.empty() && b.x1 >= screen_x(39) - 2;
    });
    ASSERT_GE(piece_box(img).x1, screen_x(39) - 2) << keep(img, "shifted");
    // Its lowest cell lands in row 1.
    img = drop_piece(game, [&](const Image& i) {
        const Box b = piece_box(i);
        if (b.empty() || cell_tinted(i, 36, 1, first)) return 0;
        return std::max(1, int(std::lround(world_y(b.y1))) - 1);
    });
    shot = keep(img, "landed");
    for (const auto& [column, row, filled] :
         std::vector<std::tuple<int, int, bool>>{{36, 1, true},
                                                 {36, 2, true},
                                                 {37, 2, true},
                                                 {38, 2, true},
                                                 {37, 1, false},
                                                 {38, 1, false}})
        EXPECT_EQ(cell_tinted(img, column, row, first), filled)
            << "landed block, cell " << column << "," << row << "\n"
            << shot;

    // The left Shift gives the arrows back to the man, who climbs the block.
    ASSERT_TRUE(game.tap_code(keycode_left_shift)) << "the game drew no frames for 10 s";
    man = climb_onto_the_block(game);
    ASSERT_FALSE(man.empty()) << "the climb (above)";

    // The flame: Left held until he has moved a little turns him to face left, and he slides to
    // a stop on the block's top (less than a cell: against the wall he stood in column 38, and
    // either of the block's cells left of that may end up in front of him). Down then burns the
    // cell in front of him and the one below it.
    const auto man_edges = [&] { return white_edges(game, world_box(34, 3, 39, 5)); };
    const auto against_wall = man_edges();
    ASSERT_LT(against_wall[0], against_wall[2]) << "the man beside the wall";
    const auto moved_left = [&] {
        const auto now = man_edges();
        return now[0] < now[2] && now[0] <= against_wall[0] - 2;
    };
    {
        HeldKey left(keys, XK_Left);
        for (const auto end = clock_type::now() + effect_bound;
             !moved_left() && clock_type::now() < end && game.frames_drawn(1);) {
        }
        EXPECT_TRUE(moved_left()) << "Left moves him";
    }
    EXPECT_TRUE(stays_still(game, man_edges, 5, ms(250))) << "he comes to a stop";
    {
        // The flame shows for a fifth of a second: watched through small, quick screenshots of the
        // cells around him.
        const Box around = world_box(34, 1, 39, 6);
        HeldKey down(keys, XK_Down);
        int flame = 0;
        for (const auto end = clock_type::now() + effect_bound;
             flame <= 40 && clock_type::now() < end;)
            flame = game.screenshot(around).count(flame_colour);
        EXPECT_GT(flame, 40) << "Down shows the flame";
    }
    img = game.screenshot_when([&](const Image& i) {
        return !cell_tinted(i, 36, 2, first) || !cell_tinted(i, 37, 2, first);
    });
    shot = keep(img, "burnt");
    const bool burnt36 = !cell_tinted(img, 36, 2, first), burnt37 = !cell_tinted(img, 37, 2, first);
    EXPECT_TRUE(burnt36 != burnt37) << "one top cell left of him is burnt\n" << shot;
    EXPECT_TRUE(cell_tinted(img, 38, 2, first)) << "the cell he stands on stays\n" << shot;
    EXPECT_TRUE(cell_tinted(img, 36, 1, first)) << shot;
    man = man_in(img, on_block_area);
    EXPECT_NEAR(man_feet(man), 3.0, 0.25) << "still on the block\n" << man << shot;

    // The first baddie drops in after ten seconds of play.
    img = game.screenshot_when([](const Image& i) { return i.count(crimson) > 60; });
    EXPECT_GT(img.count(crimson), 60) << "a baddie\n" << keep(img, "baddie");
    // Wait for it to reach the floor, for a picture with blocks and a baddie.
    img = game.screenshot_when(
        [](const Image& i) {
            const Box b = i.bounding_box(crimson);
            return !b.empty() && world_y(b.y1) < 1.3;
        },
        ms(4000));
    save_doc_shot(img, "play.png");

    // Pause just after the TIME text has changed, so that well under a second of play passes
    // until the picture after resuming: its TIME must be the one before the pause.
    const std::vector<bool> now = time_text(game.screenshot());
    img = game.screenshot_when([&](const Image& i) { return time_text(i) != now; }, ms(2500));
    const std::vector<bool> before_pause = time_text(img);
    img = tap_and_see(game, XK_Escape, [](const Image& i) { return highlighted(i) == "NEW GAME"; });
    shot = keep(img, "paused");
    EXPECT_EQ(highlighted(img), "NEW GAME") << "the menu shows over the game\n" << shot;
    EXPECT_FALSE(shows_level_text(img)) << shot;
    EXPECT_TRUE(cell_tinted(img, 38, 2, first)) << "the scene stays behind the menu\n" << shot;
    // Frozen: two pictures a second and a half apart are the same, the baddie's roll included.
    std::this_thread::sleep_for(ms(1500));
    const Image later = game.screenshot();
    int changed = 0;
    for (int y = 0; y < win_h; ++y)
        for (int x = 0; x < win_w; ++x) changed += img.at(x, y) != later.at(x, y) ? 1 : 0;
    EXPECT_EQ(changed, 0) << shot << "\n" << keep(later, "paused-later");
    std::this_thread::sleep_for(ms(1000));

    img = tap_and_see(game, XK_Escape, shows_level_text);
    shot = keep(img, "resumed");
    ASSERT_TRUE(shows_level_text(img)) << shot;
    EXPECT_TRUE(time_text(img) == before_pause) << "the clock stood still during the pause\n"
                                                << shot << "\n"
                                                << keep(later, "paused-later");
    img = game.screenshot_when([&](const Image& i) { return time_text(i) != before_pause; },
                               ms(2500));
    EXPECT_FALSE(time_text(img) == before_pause) << "the clock runs again\n" << keep(img, "runs");

    // Left alone, the man on his block, the time runs out: GAME OVER above OUT OF TIME.
    const auto out_of_time = [](const Image& i) {
        return i.count(bright_white, game_over_area) > 2000 &&
               i.count(bright_white, out_of_time_area) > 600;
    };
    img = game.screenshot_when(out_of_time, ms(60000));
    shot = keep(img, "out-of-time");
    ASSERT_TRUE(out_of_time(img)) << since(play_start) << " s after the start\n" << shot;
    const Box over = img.bounding_box(bright_white, game_over_area);
    const Box out = img.bounding_box(bright_white, out_of_time_area);
    EXPECT_LT(over.y1, out.y0) << over << " above " << out << "\n" << shot;
    EXPECT_GT(over.width(), out.width()) << "GAME OVER is drawn at twice the size\n" << shot;
    EXPECT_FALSE(shows_level_text(img)) << shot;
    EXPECT_EQ(img.count(orange_text, game_over_area), 0) << shot;
    save_doc_shot(img, "gameover.png");

    // Enter: the menu again, over a fresh game: the man back at his start, the well empty.
    img = tap_and_see(game, XK_Return, [](const Image& i) { return highlighted(i) == "NEW GAME"; });
    shot = keep(img, "fresh");
    EXPECT_EQ(highlighted(img), "NEW GAME") << shot;
    for (const auto& [column, row] : {std::pair{36, 1}, {37, 2}, {38, 2}})
        EXPECT_FALSE(cell_tinted(img, column, row, first))
            << "the landed block's cell " << column << "," << row << " is gone\n"
            << shot;
    man = man_in(img, world_box(1, 1, 4, 3));
    ASSERT_FALSE(man.empty()) << shot;
    EXPECT_NEAR(man_centre(man), 1.25, 0.35) << man << "\n" << shot;
    EXPECT_NEAR(man_feet(man), 1.0, 0.25) << man << "\n" << shot;
    EXPECT_LT(img.count(crimson), 10) << "no baddie\n" << shot;

    quit_from_the_menu(game);
}

// --- Sound ---------------------------------------------------------------------------------

// What the game's mixer plays, recorded through ALSA's `file` device into a named pipe that a
// thread empties (see recording_alsa_config: paced by the run's sound server, or unpaced on the
// null device, where it writes hundreds of MB a second that a file would have to keep). Counts
// the frames (raw S16_LE stereo, 44.1 kHz) that are not silent.
class SoundRecorder {
  public:
    SoundRecorder() {
        dir_ = make_temp_folder("orlepto-sound");
        const std::string pipe = (dir_ / "mixed.raw").string();
        if (mkfifo(pipe.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
        std::ofstream(dir_ / "asound.conf") << recording_alsa_config(pipe);
        const char* old = std::getenv("ALSA_CONFIG_PATH");
        if (old) old_config_ = old;
        had_config_ = old != nullptr;
        // Read by the game started next: it inherits the environment.
        setenv("ALSA_CONFIG_PATH", (dir_ / "asound.conf").c_str(), 1);
        reader_ = std::thread([this, pipe] { drain(pipe); });
    }
    ~SoundRecorder() {
        if (had_config_)
            setenv("ALSA_CONFIG_PATH", old_config_.c_str(), 1);
        else
            unsetenv("ALSA_CONFIG_PATH");
        // The game has ended by now, which ends the reader; if it never opened the pipe, do.
        if (!opened_) {
            const int fd = open((dir_ / "mixed.raw").c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) close(fd);
        }
        if (reader_.joinable()) reader_.join();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    SoundRecorder(const SoundRecorder&) = delete;
    SoundRecorder& operator=(const SoundRecorder&) = delete;

    std::int64_t loud_frames() const { return loud_; }
    std::int64_t bytes() const { return bytes_; }

    // Waits until nothing but silence has come for `quiet`; false if that takes longer than
    // `timeout`.
    bool wait_quiet(ms quiet = ms(250), ms timeout = ms(5000)) const {
        const auto end = clock_type::now() + timeout;
        std::int64_t last = loud_;
        auto since_change = clock_type::now();
        while (clock_type::now() < end) {
            std::this_thread::sleep_for(ms(10));
            if (loud_ != last) {
                last = loud_;
                since_change = clock_type::now();
            } else if (clock_type::now() - since_change >= quiet && bytes_ > 0) {
                return true;
            }
        }
        return false;
    }
    // Waits until at least `frames` more loud frames than `from` have come.
    std::int64_t wait_loud(std::int64_t from, std::int64_t frames, ms timeout = ms(5000)) const {
        const auto end = clock_type::now() + timeout;
        while (loud_ - from < frames && clock_type::now() < end) std::this_thread::sleep_for(ms(5));
        return loud_ - from;
    }

  private:
    void drain(const std::string& pipe) {
        const int fd = open(pipe.c_str(), O_RDONLY);
        opened_ = true;
        if (fd < 0) return;
        std::vector<std::int16_t> buf(1 << 16);
        std::size_t carry = 0; // bytes of a frame split across two reads
        for (;;) {
            const ssize_t n =
                read(fd, reinterpret_cast<char*>(buf.data()) + carry, buf.size() * 2 - carry);
            if (n <= 0) break;
            const std::size_t have = carry + std::size_t(n), frames = have / 4;
            std::int64_t loud = 0;
            // Mostly silence: whole blocks of zeros are skipped at memcmp's speed, so that
            // the mixer, which waits for this reader, is not slowed down.
            static const std::int16_t zeros[2048] = {};
            for (std::size_t f = 0; f < frames;) {
                const std::size_t block = std::min<std::size_t>(1024, frames - f);
                if (std::memcmp(&buf[2 * f], zeros, block * 4) != 0)
                    for (std::size_t k = f; k < f + block; ++k)
                        loud += (buf[2 * k] | buf[2 * k + 1]) != 0 ? 1 : 0;
                f += block;
            }
            carry = have - frames * 4;
            if (carry)
                std::memmove(buf.data(), reinterpret_cast<char*>(buf.data()) + frames * 4, carry);
            loud_ += loud;
            bytes_ += n;
        }
        close(fd);
    }

    std::filesystem::path dir_;
    std::string old_config_;
    bool had_config_ = false;
    std::atomic<bool> opened_{false};
    std::atomic<std::int64_t> loud_{0}, bytes_{0};
    std::thread reader_;
};

// The frames of a sound file that are not silent, as the mixer plays them at 44.1 kHz.
std::int64_t loud_frames_of(const std::string& wav) {
    std::ifstream f(wav, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0) return -1;
    const auto u16 = [&](std::size_t at) {
        return unsigned(std::uint8_t(bytes[at])) | unsigned(std::uint8_t(bytes[at + 1])) << 8;
    };
    const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    unsigned channels = 0, rate = 0, bits = 0;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const std::size_t size = u32(at + 4), body = at + 8;
        if (id == "fmt ") channels = u16(body + 2), rate = u32(body + 4), bits = u16(body + 14);
        if (id == "data" && channels && rate && bits == 16) {
            std::int64_t loud = 0;
            const std::size_t frame = 2 * channels, end = std::min(bytes.size(), body + size);
            for (std::size_t p = body; p + frame <= end; p += frame) {
                bool any = false;
                for (unsigned c = 0; c < channels; ++c) any = any || u16(p + 2 * c) != 0;
                loud += any ? 1 : 0;
            }
            return loud * 44100 / rate;
        }
        at = body + size + (size & 1);
    }
    return -1;
}

// The click of the menu, the jump and a block's landing are heard: after each, the mixer's
// output holds about as much sound as the file has, and none came while nothing happened.

TEST(PlaySounds, ClickJumpAndLandingAreHeard) {
    SoundRecorder recorder;
    GameProcess game;
    ASSERT_NE(game.window(), 0u) << game.wait(ms(0)).describe();
    Image img = game.screenshot_when([](const Image& i) { return highlighted(i) == "NEW GAME"; });
    ASSERT_EQ(highlighted(img), "NEW GAME") << keep(img, "sound-menu");

    struct Step {
        const char* what;
        const char* file;
        std::function<bool()> act; // whether the picture showed the step done
    };
    const std::vector<Step> steps = {
        {"the click of a menu move", "Sounds/Click.wav",
         [&] { return highlighted(select_entry(game, "TUTORIAL")) == "TUTORIAL"; }},
        {"the click of the move back", "Sounds/Click.wav",
         [&] { return highlighted(select_entry(game, "NEW GAME")) == "NEW GAME"; }},
        {"the click of NEW GAME", "Sounds/Click.wav",
         [&] { return shows_level_text(tap_and_see(game, XK_Return, shows_level_text)); }},
        {"the jump", "Sounds/Hup.wav",
         [&] { return off_the_floor(hold_until(game, XK_Up, off_the_floor)); }},
        {"the block's landing", "Sounds/Thud.wav",
         [&] {
             EXPECT_TRUE(game.tap(XK_space)) << "the game drew no frames for 10 s";
             srand(1);
             const Piece first;
             const auto landed = [&](const Image& i) {
                 return cell_tinted(i, first.x + 1, 1, first) ||
                        cell_tinted(i, first.x + 2, 1, first);
             };
             return landed(hold_until(game, XK_Down, landed));
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::int64_t expected = loud_frames_of(step.file);
        ASSERT_GT(expected, 0) << step.file;
        ASSERT_TRUE(recorder.wait_quiet())
            << (recorder.bytes() == 0 ? "heard nothing: the game's mixer wrote no sound at all"
                                      : "mixed bytes so far: " + std::to_string(recorder.bytes()));
        const std::int64_t before = recorder.loud_frames();
        // Nothing sounds by itself in between.
        std::this_thread::sleep_for(ms(200));
        EXPECT_EQ(recorder.loud_frames(), before);
        EXPECT_TRUE(step.act()) << "the picture does not show it done";
        const std::int64_t heard = recorder.wait_loud(before, expected / 2);
        EXPECT_GE(heard, expected / 2) << (heard == 0 ? "heard nothing: " : "") << step.file
                                       << " has " << expected << " loud frames";
    }
    game.close();
    const GameProcess::Result r = game.wait();
    EXPECT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_GT(recorder.bytes(), 0);
}

} // namespace
