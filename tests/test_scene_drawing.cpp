// The background, the stick man with his flame, and the bitmap font, read back from the real
// window under the game's own camera.
#include "harness/Evidence.h"
#include "harness/Image.h"
#include "harness/Pixels.h"
#include "harness/TestWindow.h"

#include "app/SceneDrawing.h"
#include "playfield/Player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

// A private copy, so that other test files may carry their own.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace {

// A picture with its alpha, as the game's files hold it; texel (0, 0) is its top-left.
struct Rgba {
    int width = 0, height = 0;
    std::vector<unsigned char> px;

    explicit Rgba(const std::string& path) {
        int n = 0;
        unsigned char* data = stbi_load(path.c_str(), &width, &height, &n, 4);
        if (data) px.assign(data, data + std::size_t(width) * height * 4);
        stbi_image_free(data);
    }
    float at(int x, int y, int channel) const {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return px[(std::size_t(y) * width + x) * 4 + channel] / 255.0f;
    }
    // What GL_LINEAR with clamped edges reads at (s, t).
    void sample(double s, double t, float out[4]) const {
        const double u = s * width - 0.5, v = t * height - 0.5;
        const int x0 = int(std::floor(u)), y0 = int(std::floor(v));
        const double fx = u - x0, fy = v - y0;
        for (int c = 0; c < 4; ++c)
            out[c] = float((1 - fx) * (1 - fy) * at(x0, y0, c) + fx * (1 - fy) * at(x0 + 1, y0, c) +
                           (1 - fx) * fy * at(x0, y0 + 1, c) + fx * fy * at(x0 + 1, y0 + 1, c));
    }
};

// The game's camera seen from outside: one cell is h / (80 tan 22.5°) pixels, with the
// well's column 20 and row 15 at the window's centre and rows counted upwards.
struct Projection {
    int w, h;
    double cell() const { return h / (80 * std::tan(22.5 * std::acos(-1.0) / 180)); }
    double px(double column) const { return w / 2.0 + (column - 20) * cell(); }
    double py(double row) const { return h / 2.0 - (row - 15) * cell(); } // from the top
    // The pixels lying wholly inside the well rectangle, shrunk by `inset` pixels.
    Box inside(double c0, double r0, double c1, double r1, int inset = 0) const {
        return Box{int(std::ceil(px(c0))) + inset, int(std::ceil(py(r1))) + inset,
                   int(std::floor(px(c1))) - inset, int(std::floor(py(r0))) - inset, 0};
    }
};

// A frame the way Kelmo::main starts it: our state, viewport, clear, depth test.
void game_frame_start(TestWindow& w) {
    begin_frame(w.window(), w.state());
}

struct FrameCase {
    float vx, walk_phase;
    int frame;
};

// The frame comes from the speed (more than 1 cell/s walks) and the truncated walking phase.
TEST(ManAnimationFrame, StandsUpToOneCellPerSecondAndCyclesThroughThreeWalkingFrames) {
    TestWindow& w = TestWindow::get();
    Player man(w.keyboard());
    const FrameCase cases[] = {{1.0f, 7.5f, 0},   {-1.0f, 2.0f, 0},  {0.0f, 4.0f, 0},
                               {-0.0f, 1.0f, 0},  {1.5f, 0.0f, 1},   {3.0f, 2.99f, 3},
                               {3.0f, 3.0f, 1},   {-3.0f, 5.5f, 3},  {-1.01f, 1.2f, 2},
                               {9.0f, 100.0f, 2}, {1.0001f, 0.0f, 1}};
    for (const FrameCase& c : cases) {
        SCOPED_TRACE("vx " + std::to_string(c.vx) + ", walk_phase " + std::to_string(c.walk_phase));
        man.vx = c.vx;
        man.walk_phase = c.walk_phase;
        EXPECT_EQ(man_animation_frame(man), c.frame);
    }
}

// How far a read-back of the man is from each of his four frames, shown as stored or mirrored,
// over the pixels wholly inside his picture: the mean difference per channel, 0..255.
struct FrameScore {
    int frame;
    bool mirrored;
    double error;
};

std::vector<FrameScore> score_frames(const Image& img, const Rgba& sheet, const Player& man,
                                     const Projection& p, Rgb background) {
    const double left = p.px(man.x - 0.245), right = p.px(man.x - 0.245 + 0.99);
    const double top = p.py(man.y + 0.99), bottom = p.py(man.y);
    const Box area = p.inside(man.x - 0.245, man.y, man.x - 0.245 + 0.99, man.y + 0.99, 1);
    std::vector<FrameScore> scores;
    for (int frame = 0; frame < 4; ++frame)
        for (bool mirrored : {false, true}) {
            double sum = 0;
            int n = 0;
            for (int y = area.y0; y < area.y1; ++y)
                for (int x = area.x0; x < area.x1; ++x) {
                    const double fx = (x + 0.5 - left) / (right - left);
                    const double fy = (y + 0.5 - top) / (bottom - top); // 0 at his head
                    float texel[4];
                    sheet.sample(mirrored ? 1 - fx : fx, 0.25 * (frame + fy), texel);
                    const Rgb& got = img.at(x, y);
                    const double bg[3] = {double(background.r), double(background.g),
                                          double(background.b)};
                    const double seen[3] = {double(got.r), double(got.g), double(got.b)};
                    for (int c = 0; c < 3; ++c)
                        sum +=
                            std::abs(texel[3] * texel[c] * 255 + (1 - texel[3]) * bg[c] - seen[c]);
                    n += 3;
                }
            scores.push_back({frame, mirrored, n ? sum / n : 1e9});
        }
    return scores;
}

// Of the four frames, right way round or mirrored, the one drawn is the one his speed and
// phase choose, mirrored exactly when he faces left.
TEST(ManDrawing, ShowsTheFrameOfHisPhaseMirroredWhenFacingLeft) {
    TestWindow& w = TestWindow::get();
    const Rgba sheet("Textures/StickMan.png");
    ASSERT_EQ(sheet.width, 64);
    ASSERT_EQ(sheet.height, 256);
    Player man(w.keyboard());
    const struct {
        float vx, walk_phase;
        bool facing_right;
        int frame;
    } cases[] = {{0.0f, 0.0f, true, 0},   {0.5f, 2.0f, false, 0}, {2.0f, 0.2f, true, 1},
                 {-3.0f, 1.5f, false, 2}, {4.0f, 5.5f, true, 3},  {-4.0f, 3.2f, false, 1}};
    const Projection p{800, 600};
    const Rgb background{77, 128, 179};
    for (const auto& c : cases) {
        std::ostringstream name;
        name << "frame " << c.frame << (c.facing_right ? " facing right" : " facing left");
        SCOPED_TRACE(name.str());
        man.x = 12.3f;
        man.y = 14.2f;
        man.vx = c.vx;
        man.walk_phase = c.walk_phase;
        man.facing_right = c.facing_right;

        w.begin_frame(background.r / 255.0f, background.g / 255.0f, background.b / 255.0f);
        set_camera(w.window());
        draw_man(man);
        const Image img = Pixels::read_frame(w);
        w.flip();

        std::vector<FrameScore> scores = score_frames(img, sheet, man, p, img.at(2, 2));
        std::sort(scores.begin(), scores.end(),
                  [](const FrameScore& a, const FrameScore& b) { return a.error < b.error; });
        std::ostringstream all;
        for (const FrameScore& s : scores)
            all << " [" << s.frame << (s.mirrored ? " mirrored" : "") << ": " << s.error << "]";
        EXPECT_EQ(scores[0].frame, c.frame) << all.str() << "\n"
                                            << keep(img, "man-frame-" + std::to_string(&c - cases));
        EXPECT_EQ(scores[0].mirrored, !c.facing_right) << all.str();
        EXPECT_LT(scores[0].error, 3) << all.str();
        EXPECT_GT(scores[1].error, 10) << all.str();

        // Nothing of him outside his 0.99 by 0.99 cells.
        const Box drawn =
            img.bounding_box([&](const Rgb& px) { return !px.near(img.at(2, 2), 12); });
        EXPECT_GE(drawn.x0, std::floor(p.px(man.x - 0.245))) << drawn;
        EXPECT_LE(drawn.x1, std::ceil(p.px(man.x + 0.745))) << drawn;
        EXPECT_GE(drawn.y0, std::floor(p.py(man.y + 0.99))) << drawn;
        EXPECT_LE(drawn.y1, std::ceil(p.py(man.y))) << drawn;
    }
}

bool flame_coloured(const Rgb& c) {
    return c.r > 120 && c.r > c.b + 80;
}

// The flame is one cell wide and two high, beside his centre cell on the side he faces, and
// drawn under him.
TEST(ManDrawing, FlameCoversTheColumnBesideHisCentreCellOnHisFacingSide) {
    TestWindow& w = TestWindow::get();
    const Rgba flame("Textures/Flame.png");
    ASSERT_EQ(flame.width, 64);
    // The columns of the flame's picture that have something opaque in them.
    int first = flame.width, last = -1;
    for (int x = 0; x < flame.width; ++x)
        for (int y = 0; y < flame.height; ++y)
            if (flame.at(x, y, 3) > 0.5f) first = std::min(first, x), last = std::max(last, x);
    ASSERT_LE(first, last);

    Player man(w.keyboard());
    man.x = 5.3f;
    man.y = 2.6f;
    man.flame_on = true;
    const Projection p{800, 600};
    for (const auto& [facing_right, column] : {std::pair{true, 6}, std::pair{false, 4}}) {
        SCOPED_TRACE(facing_right ? "facing right" : "facing left");
        man.facing_right = facing_right;
        w.begin_frame();
        set_camera(w.window());
        draw_man(man);
        const Image img = Pixels::read_frame(w);
        w.flip();
        const Evidence shot = keep(img, facing_right ? "flame-right" : "flame-left");

        const Box fire = img.bounding_box(flame_coloured);
        ASSERT_FALSE(fire.empty()) << shot;
        const Box cells = p.inside(column, 2, column + 1, 4);
        EXPECT_NEAR(fire.x0, p.px(column + first / 64.0), 2) << fire << "\n" << shot;
        EXPECT_NEAR(fire.x1, p.px(column + (last + 1) / 64.0), 2) << fire << "\n" << shot;
        EXPECT_GE(fire.y0, cells.y0 - 1) << fire << "\n" << shot;
        EXPECT_LE(fire.y1, cells.y1 + 1) << fire << "\n" << shot;
        EXPECT_GT(fire.height(), cells.height() * 0.8) << fire << "\n" << shot;
    }
}

// A dead man draws nothing, not even his burning flame, and leaves the GL state as it was.
TEST(ManDrawing, DeadManDrawsNothingAndTouchesNoGlState) {
    TestWindow& w = TestWindow::get();
    Player man(w.keyboard());
    man.x = 10.2f;
    man.y = 5.0f;
    man.vx = 3;
    man.flame_on = true;
    man.dead = true;
    w.begin_frame(0.2f, 0.2f, 0.2f);
    set_camera(w.window());
    glColor3f(0.5f, 0.25f, 0.125f);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glBlendFunc(GL_ONE, GL_ZERO);
    draw_man(man);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(colour[0], 0.5f);
    EXPECT_EQ(colour[1], 0.25f);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ZERO);
    const Image img = Pixels::read_frame(w);
    w.flip();
    EXPECT_EQ(img.count(Rgb{51, 51, 51}, 1), 800 * 600);
}

// What the man's step leaves for the baddies drawn after it, whatever was set before.
TEST(ManDrawing, LeavesBlendingOffTexturingOnWhiteAndTheBlendFunctionSet) {
    TestWindow& w = TestWindow::get();
    Player man(w.keyboard());
    man.x = 10.2f;
    man.y = 5.0f;
    man.flame_on = true;
    w.begin_frame();
    set_camera(w.window());
    glColor3f(1, 0, 0);
    glDisable(GL_TEXTURE_2D);
    glBlendFunc(GL_ZERO, GL_ZERO);
    draw_man(man);

    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    GLint src = 0, dst = 0, bound = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(std::vector<GLfloat>(colour, colour + 4), (std::vector<GLfloat>{1, 1, 1, 1}));
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    bind_texture(man.man_tex);
    GLint man_id = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &man_id);
    EXPECT_EQ(bound, man_id) << "his own picture is bound last";
    w.flip();
}

// The clouds as the window shows them: the window's pixel (x, y), counted from its
// bottom-left corner, shows texel (x mod 512, y mod 512) of Clouds.png (its top row is t = 0).
void expect_clouds_tiled(const Image& img, const Rgba& clouds, const Evidence& shot) {
    int wrong = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const int from_bottom = img.height() - 1 - y;
            const int tx = x % 512, ty = from_bottom % 512;
            const Rgb want{std::uint8_t(std::lround(clouds.at(tx, ty, 0) * 255)),
                           std::uint8_t(std::lround(clouds.at(tx, ty, 1) * 255)),
                           std::uint8_t(std::lround(clouds.at(tx, ty, 2) * 255))};
            if (!img.at(x, y).near(want, 3) && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << img.at(x, y) << ", texel "
                              << tx << "," << ty << " is " << want << "\n"
                              << shot;
        }
    EXPECT_EQ(wrong, 0) << shot;
}

Image draw_background_frame(TestWindow& w, const CL_OpenGLSurface& clouds) {
    game_frame_start(w);
    draw_background(w.window(), clouds);
    const TestWindow::Size s = w.size();
    return Pixels::read_back(s.width, s.height);
}

// At 800x600 the clouds repeat every 512 pixels from the bottom-left, upright in t, and the
// step leaves texturing off, depth writes on, the model-view matrix current and the clouds
// bound with their wrap set to repeat.
TEST(Background, TilesTheCloudsEvery512WindowPixelsFromTheBottomLeft) {
    TestWindow& w = TestWindow::get();
    CL_OpenGLSurface clouds("Textures/Clouds.png", 0);
    const Rgba texture("Textures/Clouds.png");
    ASSERT_EQ(texture.width, 512);

    const Image img = draw_background_frame(w, clouds);
    GLint mode = 0, bound = 0, wrap_s = 0, wrap_t = 0;
    GLboolean depth_writes = GL_FALSE;
    GLfloat model_view[16], projection[16];
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap_s);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap_t);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_writes);
    glGetFloatv(GL_MODELVIEW_MATRIX, model_view);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    const bool texturing = glIsEnabled(GL_TEXTURE_2D);
    // The quad wrote no depth: the buffer is as cleared, so everything later lies over it.
    std::vector<GLfloat> depth(800 * 600);
    glReadPixels(0, 0, 800, 600, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    bind_texture(clouds);
    GLint clouds_id = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &clouds_id);
    w.flip();

    ASSERT_EQ(img.width(), 800);
    const Evidence shot = keep(img, "clouds-800x600");
    for (int y = 0; y < 600; y += 7)
        for (int x = 0; x + 512 < 800; x += 5)
            ASSERT_TRUE(img.at(x, y).near(img.at(x + 512, y), 2)) << x << "," << y << "\n" << shot;
    for (int yb = 0; yb + 512 < 600; yb += 3)
        for (int x = 0; x < 800; x += 5)
            ASSERT_TRUE(img.at(x, 599 - yb).near(img.at(x, 599 - yb - 512), 2))
                << x << "," << yb << " from the bottom\n"
                << shot;
    expect_clouds_tiled(img, texture, shot);

    EXPECT_EQ(std::count(depth.begin(), depth.end(), 1.0f), 800 * 600);
    EXPECT_FALSE(texturing);
    EXPECT_EQ(depth_writes, GL_TRUE);
    EXPECT_EQ(mode, GL_MODELVIEW);
    const std::vector<GLfloat> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(std::vector<GLfloat>(model_view, model_view + 16), identity);
    EXPECT_EQ(std::vector<GLfloat>(projection, projection + 16),
              (std::vector<GLfloat>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(bound, clouds_id);
    EXPECT_EQ(wrap_s, GL_REPEAT);
    EXPECT_EQ(wrap_t, GL_REPEAT);
}

// Resized from outside, as a person drags the border, the next frame's clouds cover the whole
// new window, still one repeat per 512 pixels.
TEST(Background, CoversTheWholeWindowAfterAResize) {
    TestWindow& w = TestWindow::get();
    CL_OpenGLSurface clouds("Textures/Clouds.png", 0);
    const Rgba texture("Textures/Clouds.png");
    {
        XConnection x;
        XResizeWindow(x.get(), w.xid(), 1024, 768);
        ASSERT_FALSE(x.sync_failed());
    }
    for (int i = 0; i < 200 && (w.size().width != 1024 || w.size().height != 768); ++i) {
        w.pump();
        game_frame_start(w);
        w.flip();
    }
    ASSERT_EQ(w.size().width, 1024);
    ASSERT_EQ(w.size().height, 768);
    w.pump();

    const Image img = draw_background_frame(w, clouds);
    w.flip();
    ASSERT_EQ(img.width(), 1024);
    ASSERT_EQ(img.height(), 768);
    expect_clouds_tiled(img, texture, keep(img, "clouds-1024x768"));
}

// The game's font, built as Kelmo::main builds it.
struct GameFont {
    CL_SpriteDescription glyph_frames;
    CL_Sprite glyphs;
    CL_Font font;
    GameFont() : glyphs(cut(glyph_frames), true), font(glyphs, font_letters, -1, false) {}
    static CL_SpriteDescription& cut(CL_SpriteDescription& frames) {
        add_glyph_frames(frames);
        return frames;
    }
};

TEST(GameFont, HasAGlyphForEachOfItsFortyLettersAndAMeanWidthSpace) {
    TestWindow::get();
    GameFont f;
    ASSERT_EQ(font_letters.size(), 40u);
    EXPECT_EQ(f.glyphs.get_frame_count(), 40);
    int sum = 0;
    for (int i = 0; i < f.glyphs.get_frame_count() && i < 40; ++i) {
        const CL_Size size = f.glyphs.get_frame_size(i);
        EXPECT_EQ(f.font.get_width(font_letters[i]), size.width) << font_letters[i];
        EXPECT_TRUE(f.font.is_glyph(font_letters[i])) << font_letters[i];
        sum += size.width;
    }
    EXPECT_FALSE(f.font.is_glyph('a'));
    EXPECT_EQ(f.font.get_width(' '), sum / 40);
}

Box text_box(const Image& img, bool (*colour)(const Rgb&)) {
    return img.bounding_box([&](const Rgb& c) { return colour(c); });
}
bool reddish(const Rgb& c) {
    return c.r > 150 && c.g < 80 && c.b < 80;
}
bool greenish(const Rgb& c) {
    return c.g > 150 && c.r < 80 && c.b < 80;
}

// Drawn in the middle of a game frame, under the camera, the level text still lands at the
// window's top-left corner, upright; and a colour set through a copy made with operator= (as
// the menu holds it) holds for text drawn through the game's font.
TEST(GameFont, LevelTextLandsAtTheTopLeftInTheColourOfTheSharedCopy) {
    TestWindow& w = TestWindow::get();
    GameFont f;
    CL_OpenGLSurface clouds("Textures/Clouds.png", 0);
    Player man(w.keyboard());
    f.font.set_scale(0.75f, 0.75f);
    f.font.set_color(1, 0, 0);
    const int height = f.font.get_height();

    for (bool through_copy : {false, true}) {
        SCOPED_TRACE(through_copy ? "colour set through the copy" : "colour set on the font");
        CL_Font menu_font;
        menu_font = f.font;
        if (through_copy) menu_font.set_color(0, 1, 0);
        game_frame_start(w);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        set_camera(w.window());
        draw_man(man);
        f.font.draw(0, 0, "LEVEL: 1", 0);
        const Image img = Pixels::read_frame(w);
        w.flip();
        const Evidence shot = keep(img, through_copy ? "level-text-copy" : "level-text");

        const Box text = text_box(img, through_copy ? greenish : reddish);
        ASSERT_FALSE(text.empty()) << shot;
        EXPECT_LE(text.x0, 4) << text << "\n" << shot;
        EXPECT_LE(text.y0, 6) << text << "\n" << shot;
        EXPECT_LE(text.y1, height + 1) << text << "\n" << shot;
        EXPECT_GT(text.y1, height / 2) << text << "\n" << shot;
        EXPECT_NEAR(text.x1, f.font.get_width("LEVEL: 1"), 6) << text << "\n" << shot;
        EXPECT_TRUE(text_box(img, through_copy ? reddish : greenish).empty()) << "one colour only\n"
                                                                              << shot;
    }
}

} // namespace
