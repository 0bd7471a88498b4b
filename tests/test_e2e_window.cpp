// The built game as a player meets it: started as its own process on a private X server, seen
// only through its window, its exit code and its output.
#include "harness/Evidence.h"
#include "harness/GameDir.h"
#include "harness/GameProcess.h"
#include "harness/Image.h"

#include "playfield/Piece.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using ms = std::chrono::milliseconds;

// The camera: 45 degrees of vertical view, the well's front 40 units away, one unit per cell,
// the well's centre (column 20, row 15) in the middle of the window.
double pixels_per_cell(int window_height) {
    const double pi = std::acos(-1.0);
    return window_height / (2 * 40 * std::tan(22.5 * pi / 180));
}

// The front face of a cell, inset so that its bevelled and filtered edges stay out.
Box cell_face(int column, int row, int width, int height, int inset = 3) {
    const double s = pixels_per_cell(height);
    const double left = width / 2.0 + (column - 20) * s, top = height / 2.0 - (row + 1 - 15) * s;
    return Box{int(std::ceil(left)) + inset, int(std::ceil(top)) + inset,
               int(std::floor(left + s)) - inset, int(std::floor(top + s)) - inset, 0};
}

// Floor and walls: neutral and dark (0.3 grey times the block texture), but not the black of a
// window that has not been drawn yet.
bool wall_grey(const Rgb& c) {
    const int v = std::max({c.r, c.g, c.b});
    return c.is_grey(12) && v >= 15 && v <= 100;
}

// The floor and walls, as the largest connected patch of wall grey.
Box well_box(const Image& img) {
    const std::vector<Box> blobs = img.blobs(wall_grey);
    return blobs.empty() ? Box{} : blobs.front();
}

bool shows_well(const Image& img) {
    const Box b = well_box(img);
    return b.height() > img.height() * 0.8 && b.height() < img.height() * 0.95 &&
           b.width() > img.height() * 1.1;
}

// A pixel of a face tinted with `colour`: the same proportions of red, green and blue.
bool tinted(const Rgb& p, float r, float g, float b) {
    const double ps = p.r + p.g + p.b, cs = r + g + b;
    if (std::max({p.r, p.g, p.b}) < 40 || cs <= 0) return false;
    return std::abs(p.r / ps - r / cs) < 0.005 && std::abs(p.g / ps - g / cs) < 0.005 &&
           std::abs(p.b / ps - b / cs) < 0.005;
}

double mean_brightness(const Image& img, Box area) {
    double sum = 0;
    int n = 0;
    for (int y = area.y0; y < area.y1; ++y)
        for (int x = area.x0; x < area.x1; ++x, ++n) {
            const Rgb& c = img.at(x, y);
            sum += (c.r + c.g + c.b) / 3.0;
        }
    return n ? sum / n : 0;
}

TEST(GameWindow, AppearsTitledOrleptoAt800x600) {
    GameProcess game;
    ASSERT_NE(game.window(), 0u) << game.wait(ms(0)).describe();
    EXPECT_EQ(game.title(), "Orlepto");
    const GameProcess::Geometry g = game.geometry();
    EXPECT_EQ(g.width, 800);
    EXPECT_EQ(g.height, 600);
}

TEST(GameWindow, ShowsTheWellCentredWithItsFirstPieceAgainstTheSky) {
    GameProcess game;
    ASSERT_NE(game.window(), 0u) << game.wait(ms(0)).describe();
    const Image img = game.screenshot_when(shows_well);
    ASSERT_EQ(img.width(), 800);
    ASSERT_EQ(img.height(), 600);
    const Evidence shot = keep(img, "well-800x600");

    // Walls and floor: 30 rows high, about 0.905 of the window; 40 columns, 724 px; centred.
    const Box well = well_box(img);
    EXPECT_NEAR(well.height() / 600.0, 0.905, 0.01) << well << "\n" << shot;
    EXPECT_NEAR(well.width(), 724, 6) << well << "\n" << shot;
    EXPECT_NEAR((well.x0 + well.x1) / 2.0, 400, 3) << well << "\n" << shot;
    EXPECT_NEAR((well.y0 + well.y1) / 2.0, 300, 3) << well << "\n" << shot;

    // Their faces: neutral grey, 0.3 times the block texture's brightness.
    const Image tex = Image::load("Textures/BlockTex.png");
    ASSERT_FALSE(tex.empty()) << "Textures/BlockTex.png";
    const int ti = tex.width() / 6; // the same share of the face as the inset above
    const double expected =
        0.3 * mean_brightness(tex, Box{ti, ti, tex.width() - ti, tex.height() - ti, 0});
    for (const auto& [column, row] : {std::pair{0, 5}, {0, 25}, {39, 12}, {10, 0}, {30, 0}}) {
        const Box face = cell_face(column, row, 800, 600);
        EXPECT_EQ(img.count(wall_grey, face), face.width() * face.height())
            << "cell " << column << "," << row << " " << face << "\n"
            << shot;
        EXPECT_NEAR(mean_brightness(img, face), expected, expected * 0.1)
            << "cell " << column << "," << row << "\n"
            << shot;
    }

    // Outside the well: the sky, not grey.
    int outside = 0, grey = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            if (x < 30 || x >= 770 || y < 20) ++outside, grey += img.at(x, y).is_grey(20) ? 1 : 0;
    EXPECT_LT(grey, outside / 5) << shot;

    // The first piece, at the top of the well in its colour. The game never seeds rand, so its
    // first piece is the one glibc's unseeded sequence makes.
    srand(1);
    const Piece first;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const Box face = cell_face(first.x + j, first.y + i, 800, 600);
            const int n =
                img.count([&](const Rgb& c) { return tinted(c, first.r, first.g, first.b); }, face);
            const int all = face.width() * face.height();
            if (first.shape[i][j])
                EXPECT_GT(n, all * 8 / 10)
                    << "piece cell " << first.x + j << "," << first.y + i << " " << face << "\n"
                    << shot;
            else
                EXPECT_LT(n, all / 5)
                    << "cell beside the piece " << first.x + j << "," << first.y + i << "\n"
                    << shot;
        }
}

TEST(GameWindow, CloseRequestEndsItQuietlyWithExitCodeZero) {
    GameProcess game;
    ASSERT_NE(game.window(), 0u) << game.wait(ms(0)).describe();
    game.screenshot_when(shows_well);
    game.close();
    const GameProcess::Result r = game.wait();
    EXPECT_FALSE(r.timed_out) << r.describe();
    EXPECT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(r.out, "") << r.describe();
    EXPECT_FALSE(game.has_window(ms(5000)));
}

TEST(GameWindow, MissingTextureIsReportedOnStdoutAndTheGameEnds) {
    GameDir dir;
    dir.remove("Textures/BlockTexTop.png");
    GameProcess game(dir.str());
    const GameProcess::Result r = game.wait();
    EXPECT_FALSE(r.timed_out) << r.describe();
    EXPECT_EQ(r.exit_code, 0) << r.describe();
    // The library's message, and a line break.
    const std::string start = "Could not open file: ", end = "Textures/BlockTexTop.png\n";
    EXPECT_EQ(r.out.rfind(start, 0), 0u) << r.describe();
    ASSERT_GE(r.out.size(), start.size() + end.size()) << r.describe();
    EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end) << r.describe();
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line\n" << r.describe();
    EXPECT_NE(r.out.find(std::filesystem::canonical(dir.path()).string()), std::string::npos)
        << "the message names the file in the game's own directory\n"
        << r.describe();
    EXPECT_FALSE(game.has_window(ms(5000)));
}

// Nothing of the window is left undrawn: in every patch the sky, the well or the menu shows,
// not the clear colour alone or the server's black.
void expect_filled(const Image& img, const Evidence& shot) {
    const Rgb clear{0, 0, 25}, black{0, 0, 0};
    for (int y0 = 0; y0 < img.height(); y0 += 50)
        for (int x0 = 0; x0 < img.width(); x0 += 50) {
            const Box patch{x0, y0, std::min(x0 + 50, img.width()), std::min(y0 + 50, img.height()),
                            0};
            const int empty = img.count(
                [&](const Rgb& c) { return c.near(clear, 6) || c.near(black, 6); }, patch);
            EXPECT_LT(empty, patch.width() * patch.height() / 2) << "undrawn at " << patch << "\n"
                                                                 << shot;
        }
}

TEST(GameWindow, AfterAResizeTheFramesFillTheNewWindow) {
    GameProcess game;
    ASSERT_NE(game.window(), 0u) << game.wait(ms(0)).describe();
    game.screenshot_when(shows_well);
    game.resize(1000, 500);
    const Image img = game.screenshot_when([](const Image& i) {
        if (i.width() != 1000 || i.height() != 500 || !shows_well(i)) return false;
        const Box w = well_box(i);
        return std::abs((w.x0 + w.x1) / 2.0 - 500) < 3;
    });
    ASSERT_EQ(img.width(), 1000);
    ASSERT_EQ(img.height(), 500);
    const Evidence shot = keep(img, "resized-1000x500");
    expect_filled(img, shot);

    // The camera follows the new shape: the well keeps 0.905 of the height, centred.
    const Box well = well_box(img);
    EXPECT_NEAR(well.height() / 500.0, 0.905, 0.01) << well << "\n" << shot;
    EXPECT_NEAR(well.width(), 40 * pixels_per_cell(500), 6) << well << "\n" << shot;
    EXPECT_NEAR((well.x0 + well.x1) / 2.0, 500, 3) << well << "\n" << shot;
    EXPECT_NEAR((well.y0 + well.y1) / 2.0, 250, 3) << well << "\n" << shot;
}

} // namespace
