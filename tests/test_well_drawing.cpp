// The drawing of the well, read back from the frame. Each frame is set up as the
// game sets it up (begin_frame, then the game's camera, then BlockGrid::draw), and the places to
// look at are found by projecting well coordinates through the camera's own matrices, so no
// picture is compared against a stored one.
#include "harness/Evidence.h"
#include "harness/Image.h"
#include "harness/Pixels.h"
#include "harness/ScriptedRand.h"
#include "harness/TestWindow.h"
#include "harness/TextureName.h"

#include "app/SceneDrawing.h"
#include "playfield/BlockGrid.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

// What the game's begin_frame clears to: (0, 0, 0.1).
const Rgb clear_colour{0, 0, 25};

bool background(const Rgb& c) {
    return c.near(clear_colour, 2);
}

// The front face of a block is the block texture (grey, 208 to 228 of 255 away from its bevel)
// times the cell's tint. A pixel shows `tint` when each channel lies in that band.
bool shows_tint(const Rgb& p, float r, float g, float b) {
    const auto in_band = [](int v, float t) {
        return v >= 0.75 * 255 * t - 3 && v <= 0.95 * 255 * t + 3;
    };
    return in_band(p.r, r) && in_band(p.g, g) && in_band(p.b, b);
}

bool wall_grey(const Rgb& p) {
    return p.is_grey(2) && shows_tint(p, 0.3f, 0.3f, 0.3f);
}

// Near a face's edge the texture's bevel is lighter or darker (99 to 255 of 255 in all): still a
// neutral grey of the wall's tint, not the background.
bool wall_edge_grey(const Rgb& p) {
    return p.is_grey(2) && p.r >= 27 && p.r <= 80;
}

// The matrices and viewport in force, to project well coordinates to window pixels.
struct Camera {
    GLdouble model[16], projection[16];
    GLint viewport[4];

    static Camera current() {
        Camera c;
        glGetDoublev(GL_MODELVIEW_MATRIX, c.model);
        glGetDoublev(GL_PROJECTION_MATRIX, c.projection);
        glGetIntegerv(GL_VIEWPORT, c.viewport);
        return c;
    }

    // Window coordinates, x from the left and y from the top, in pixels (not rounded).
    void project(double x, double y, double z, double& wx, double& wy) const {
        GLdouble px, py, pz;
        gluProject(x, y, z, model, projection, viewport, &px, &py, &pz);
        wx = px;
        wy = viewport[3] - py;
    }

    // The pixel of the read-back image (top-left origin) that the point falls into.
    struct Px {
        int x, y;
    };
    Px pixel(double x, double y, double z = 0) const {
        double wx, wy;
        project(x, y, z, wx, wy);
        return {int(std::floor(wx)), int(std::floor(wy))};
    }
};

std::string where(double x, double y, double z) {
    std::ostringstream s;
    s << "well point (" << x << ", " << y << ", " << z << ")";
    return s.str();
}

// Draws one frame the way the game does and reads it back. `after_draw` runs right after
// BlockGrid::draw, while its GL state is still the one it left.
template <typename F> Image draw_frame(const BlockGrid& grid, Camera& camera, F after_draw) {
    TestWindow& w = TestWindow::get();
    begin_frame(w.window(), w.state());
    set_camera(w.window());
    camera = Camera::current();
    grid.draw();
    after_draw();
    const Image img = Pixels::read_frame(w);
    w.flip();
    return img;
}

Image draw_frame(const BlockGrid& grid, Camera& camera) {
    return draw_frame(grid, camera, [] {});
}

std::unique_ptr<BlockGrid> new_well() {
    TestWindow::get();
    return std::make_unique<BlockGrid>();
}

bool floor_or_wall(int column, int row) {
    return row == 0 || column == 0 || column == well_columns - 1;
}

// A point on the front face of cell (c, r) that no neighbour's side, top or bottom face can
// reach when the cell is empty: those faces lean at most 20/41 of a cell across the border seen
// from the camera (the eye is 40 units in front of column 20, row 15), so the point lies a
// quarter cell off the face's centre, toward the eye.
Camera::Px probe(const Camera& cam, int c, int r) {
    const double x = c + 0.5 + (c + 0.5 < 20 ? 0.25 : -0.25);
    const double y = r + 0.5 + (r + 0.5 < 15 ? 0.25 : -0.25);
    return cam.pixel(x, y, 0);
}

// ---------------------------------------------------------------------------------------------
// A fresh well

TEST(WellDrawing, FreshWellShows102Cubes) {
    TestWindow::get();
    ScriptedRand script({1, 250, 500, 999}); // the L, colour (0.25, 0.5, 0.999)
    const auto grid = new_well();
    Camera cam;
    const Image img = draw_frame(*grid, cam);
    const Evidence shot = keep(img, "fresh-well");

    int grey = 0, piece = 0, empty = 0;
    for (int r = 0; r < well_rows; ++r)
        for (int c = 0; c < well_columns; ++c) {
            const Camera::Px p = probe(cam, c, r);
            const Rgb px = img.at(p.x, p.y);
            const int kind = grid->cells[r][c].kind;
            if (floor_or_wall(c, r)) {
                grey += wall_grey(px);
                EXPECT_TRUE(wall_grey(px)) << "wall or floor cell (" << c << ", " << r << ") at "
                                           << p.x << "," << p.y << ": " << px << "\n"
                                           << shot;
            } else if (kind == cell_falling) {
                const bool ok = shows_tint(px, 0.25f, 0.5f, 0.999f);
                piece += ok;
                EXPECT_TRUE(ok) << "piece cell (" << c << ", " << r << "): " << px << "\n" << shot;
            } else {
                empty += background(px);
                EXPECT_TRUE(background(px))
                    << "empty cell (" << c << ", " << r << "): " << px << "\n"
                    << shot;
            }
        }
    EXPECT_EQ(grey, 98);
    EXPECT_EQ(piece, 4);
    EXPECT_EQ(empty, 1098);
    // The piece's cells, as the well says they are.
    for (auto [c, r] : {std::pair{19, 26}, {19, 27}, {19, 28}, {20, 26}})
        EXPECT_EQ(grid->cells[r][c].kind, cell_falling);
}

// The walls and the floor end exactly where the camera puts the well's front corners: nothing
// is drawn outside the rectangle from (0, 0) to (40, 30) in the plane z = 0, and its edges are
// grey just inside.
TEST(WellDrawing, WallsAndFloorFillTheProjectedFrontRectangle) {
    const auto grid = new_well();
    Camera cam;
    const Image img = draw_frame(*grid, cam);
    const Evidence shot = keep(img, "well-outline");

    double left, top, right, bottom;
    cam.project(0, 30, 0, left, top);
    cam.project(40, 0, 0, right, bottom);
    const Box drawn = img.bounding_box([](const Rgb& c) { return !background(c); });
    EXPECT_NEAR(drawn.x0, left, 1.0) << drawn << "\n" << shot;
    EXPECT_NEAR(drawn.x1, right, 1.0) << drawn << "\n" << shot;
    EXPECT_NEAR(drawn.y0, top, 1.0) << drawn << "\n" << shot;
    EXPECT_NEAR(drawn.y1, bottom, 1.0) << drawn << "\n" << shot;
    // The camera: about 0.905 of the window's height, centred.
    EXPECT_NEAR((bottom - top) / 600.0, 0.905, 0.005);
    EXPECT_NEAR((left + right) / 2, 400, 0.5);
    EXPECT_NEAR((top + bottom) / 2, 300, 0.5);

    const auto at = [&](double x, double y) {
        const Camera::Px p = cam.pixel(x, y, 0);
        return img.at(p.x, p.y);
    };
    const double e = 2.0 / 18; // two pixels, in cells (a cell is about 18 pixels)
    for (double y : {0.5, 7.5, 15.5, 22.5, 29.5}) {
        EXPECT_TRUE(wall_edge_grey(at(e, y))) << "left wall inside, row " << y << "\n" << shot;
        EXPECT_TRUE(background(at(-e, y))) << "left of the left wall, row " << y << "\n" << shot;
        EXPECT_TRUE(wall_edge_grey(at(40 - e, y))) << "right wall inside, row " << y << "\n"
                                                   << shot;
        EXPECT_TRUE(background(at(40 + e, y))) << "right of it, row " << y << "\n" << shot;
        // Their inner edges: the walls are one cell wide.
        EXPECT_TRUE(wall_edge_grey(at(1 - e, y))) << "row " << y << "\n" << shot;
        EXPECT_TRUE(wall_edge_grey(at(39 + e, y))) << "row " << y << "\n" << shot;
    }
    for (double x : {0.5, 10.5, 20.5, 30.5, 39.5}) {
        EXPECT_TRUE(wall_edge_grey(at(x, e))) << "floor inside, column " << x << "\n" << shot;
        EXPECT_TRUE(background(at(x, -e))) << "below the floor, column " << x << "\n" << shot;
        EXPECT_TRUE(wall_edge_grey(at(x, 1 - e))) << "floor's top edge, column " << x << "\n"
                                                  << shot;
    }
    // Over the walls' tops there is no ceiling.
    for (double x : {0.5, 39.5}) {
        EXPECT_TRUE(wall_edge_grey(at(x, 30 - e))) << "top of the wall, column " << x << "\n"
                                                   << shot;
        EXPECT_TRUE(background(at(x, 30 + e))) << "above the wall, column " << x << "\n" << shot;
    }
    for (double x : {5.5, 15.5, 25.5, 35.5})
        EXPECT_TRUE(background(at(x, 29.5))) << "top row, column " << x << "\n" << shot;
}

// ---------------------------------------------------------------------------------------------
// The faces of a cube and their textures

// A 64 by 64 picture in four quadrants, written where the library can load it as a texture.
struct Quadrants {
    Rgb top_left, top_right, bottom_left, bottom_right;

    // The colour at texture coordinate (s, t): the picture's top row lies at t = 0.
    Rgb at(double s, double t) const {
        return t < 0.5 ? (s < 0.5 ? top_left : top_right) : (s < 0.5 ? bottom_left : bottom_right);
    }
    CL_OpenGLSurface texture(const std::string& name) const {
        Image img(64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) img.at(x, y) = at((x + 0.5) / 64, (y + 0.5) / 64);
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("orlepto-" + name + "-" + std::to_string(getpid()) + ".png"))
                                     .string();
        if (!img.save_png(path)) throw std::runtime_error("cannot write " + path);
        CL_OpenGLSurface s(path, 0);
        std::filesystem::remove(path);
        return s;
    }
};

const Quadrants side_picture{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
const Quadrants bottom_picture{{255, 0, 255}, {0, 255, 255}, {128, 0, 0}, {0, 128, 0}};
const Quadrants top_picture{{0, 0, 128}, {128, 128, 0}, {255, 128, 0}, {255, 255, 255}};

struct FaceProbe {
    const char* face;
    double x, y, z; // a point on the face, in well coordinates
    double s, t;    // its texture coordinate by the face table
    const Quadrants* picture;
};

// Two lone white cubes, at the lower-left corner (0, 0) and the upper-right corner (39, 29),
// with a picture of four coloured quadrants on each of the three textures. From the camera the
// first shows its front, right and top faces, the second its front, left and bottom faces, each
// with the texture and the orientation that the face table gives.
TEST(WellDrawing, EachFaceShowsItsTextureTheRightWayRound) {
    const auto grid = new_well();
    BlockGrid& g = *grid;
    g.block_tex = side_picture.texture("side");
    g.block_bottom_tex = bottom_picture.texture("bottom");
    g.block_top_tex = top_picture.texture("top");
    for (auto& row : g.cells)
        for (Cell& cell : row) cell = Cell{cell_empty, 0.5f, 0.5f, 0.5f};
    g.cells[0][0] = Cell{cell_solid, 1, 1, 1};
    g.cells[29][39] = Cell{cell_falling, 1, 1, 1};

    Camera cam;
    const Image img = draw_frame(g, cam);
    const Evidence shot = keep(img, "cube-faces");

    const FaceProbe probes[] = {
        // Cell (0, 0). Front, z = 0: s = x - c, t = 1 - (y - r).
        {"front", 0.25, 0.75, 0, 0.25, 0.25, &side_picture},
        {"front", 0.75, 0.75, 0, 0.75, 0.25, &side_picture},
        {"front", 0.25, 0.25, 0, 0.25, 0.75, &side_picture},
        {"front", 0.75, 0.25, 0, 0.75, 0.75, &side_picture},
        // Right, x = c + 1: s = -z (0 at the front edge), t = 1 - (y - r).
        {"right", 1, 0.75, -0.25, 0.25, 0.25, &side_picture},
        {"right", 1, 0.75, -0.75, 0.75, 0.25, &side_picture},
        {"right", 1, 0.25, -0.25, 0.25, 0.75, &side_picture},
        {"right", 1, 0.25, -0.75, 0.75, 0.75, &side_picture},
        // Top, y = r + 1: s = x - c, t = 1 + z (1 at the front edge).
        {"top", 0.25, 1, -0.25, 0.25, 0.75, &top_picture},
        {"top", 0.75, 1, -0.25, 0.75, 0.75, &top_picture},
        {"top", 0.25, 1, -0.75, 0.25, 0.25, &top_picture},
        {"top", 0.75, 1, -0.75, 0.75, 0.25, &top_picture},
        // Cell (39, 29). Front.
        {"front", 39.25, 29.75, 0, 0.25, 0.25, &side_picture},
        {"front", 39.75, 29.75, 0, 0.75, 0.25, &side_picture},
        {"front", 39.25, 29.25, 0, 0.25, 0.75, &side_picture},
        {"front", 39.75, 29.25, 0, 0.75, 0.75, &side_picture},
        // Left, x = c: s = -z, t = 1 - (y - r).
        {"left", 39, 29.75, -0.25, 0.25, 0.25, &side_picture},
        {"left", 39, 29.75, -0.75, 0.75, 0.25, &side_picture},
        {"left", 39, 29.25, -0.25, 0.25, 0.75, &side_picture},
        {"left", 39, 29.25, -0.75, 0.75, 0.75, &side_picture},
        // Bottom, y = r: s = x - c, t = 1 + z.
        {"bottom", 39.25, 29, -0.25, 0.25, 0.75, &bottom_picture},
        {"bottom", 39.75, 29, -0.25, 0.75, 0.75, &bottom_picture},
        {"bottom", 39.25, 29, -0.75, 0.25, 0.25, &bottom_picture},
        {"bottom", 39.75, 29, -0.75, 0.75, 0.25, &bottom_picture},
    };
    for (const FaceProbe& f : probes) {
        const Camera::Px p = cam.pixel(f.x, f.y, f.z);
        const Rgb want = f.picture->at(f.s, f.t);
        EXPECT_TRUE(img.at(p.x, p.y).near(want, 2))
            << f.face << " face, " << where(f.x, f.y, f.z) << " at pixel " << p.x << "," << p.y
            << ": " << img.at(p.x, p.y) << ", want " << want << "\n"
            << shot;
    }

    // The front face of (0, 0) runs from (0, 0) to (1, 1): just outside its left and bottom
    // edges nothing is drawn, so its left face lies in the plane x = 0 and its bottom face in
    // y = 0 (both turned away from the eye). Likewise beyond the right and top edges of (39, 29).
    const double e = 2.0 / 18;
    for (const auto& [x, y] : {std::pair{-e, 0.5},
                               {0.5, -e},
                               {-e, -e},
                               {40 + e, 29.5},
                               {39.5, 30 + e},
                               {40 + e, 30 + e}}) {
        const Camera::Px p = cam.pixel(x, y, 0);
        EXPECT_TRUE(background(img.at(p.x, p.y)))
            << where(x, y, 0) << ": " << img.at(p.x, p.y) << "\n"
            << shot;
    }
    // Beyond the back edges of the visible side faces (z = -1) nothing is drawn: no back face
    // and nothing deeper than one unit.
    for (const auto& [x, y, z] :
         {std::tuple{1.0, 0.5, -1.15}, {0.5, 1.0, -1.2}, {39.0, 29.5, -1.15}, {39.5, 29.0, -1.2}}) {
        const Camera::Px p = cam.pixel(x, y, z);
        EXPECT_TRUE(background(img.at(p.x, p.y)))
            << where(x, y, z) << ": " << img.at(p.x, p.y) << "\n"
            << shot;
    }
    // Only the two cubes: everything drawn lies in two patches.
    EXPECT_EQ(img.blobs([](const Rgb& c) { return !background(c); }).size(), 2u) << shot;
}

// ---------------------------------------------------------------------------------------------
// Kinds and tints

bool same_picture(const Image& a, const Image& b, std::string& first_difference) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.at(x, y) != b.at(x, y)) {
                std::ostringstream s;
                s << "differs at " << x << "," << y << ": " << a.at(x, y) << " vs " << b.at(x, y);
                first_difference = s.str();
                return false;
            }
    return true;
}

TEST(WellDrawing, FallingCellDrawsExactlyLikeSolidCellOfTheSameTint) {
    const auto grid = new_well();
    BlockGrid& g = *grid;
    Camera cam;
    g.cells[10][10] = Cell{cell_solid, 0.6f, 0.2f, 0.4f};
    g.cells[11][10] = Cell{cell_solid, 0.1f, 0.9f, 0.5f};
    const Image solid = draw_frame(g, cam);
    g.cells[10][10].kind = cell_falling;
    g.cells[11][10].kind = cell_falling;
    // The piece's own cells, landed in place, draw the same as well.
    std::vector<std::pair<int, int>> piece_cells;
    for (int r = 0; r < well_rows; ++r)
        for (int c = 0; c < well_columns; ++c)
            if (g.cells[r][c].kind == cell_falling && !(c == 10 && (r == 10 || r == 11)))
                piece_cells.push_back({c, r});
    ASSERT_EQ(piece_cells.size(), 4u);
    const Image falling = draw_frame(g, cam);
    for (auto [c, r] : piece_cells) g.cells[r][c].kind = cell_solid;
    const Image landed = draw_frame(g, cam);
    for (auto [c, r] : piece_cells) g.cells[r][c].kind = cell_falling;
    const Image again = draw_frame(g, cam);

    std::string diff;
    EXPECT_TRUE(same_picture(solid, falling, diff)) << diff << "\n" << keep(falling, "kind2");
    EXPECT_TRUE(same_picture(falling, landed, diff)) << diff << "\n" << keep(landed, "landed");
    EXPECT_TRUE(same_picture(solid, again, diff)) << diff;
    // And the cell is there, in its tint.
    const Camera::Px p = probe(cam, 10, 10);
    EXPECT_TRUE(shows_tint(solid.at(p.x, p.y), 0.6f, 0.2f, 0.4f)) << solid.at(p.x, p.y);
    const Camera::Px q = probe(cam, 10, 11);
    EXPECT_TRUE(shows_tint(falling.at(q.x, q.y), 0.1f, 0.9f, 0.5f)) << falling.at(q.x, q.y);
}

TEST(WellDrawing, EmptyCellDrawsNothingWhateverItsStaleTint) {
    TestWindow::get();
    ScriptedRand script({6, 900, 100, 100}); // a red square
    const auto grid = new_well();
    BlockGrid& g = *grid;
    Camera cam;
    // Empty cells carry whatever tint: none, a loud magenta, and the piece's own after a burn.
    const Image fresh = draw_frame(g, cam);
    for (auto& row : g.cells)
        for (Cell& cell : row)
            if (cell.kind == cell_empty) cell.r = 1, cell.g = 0, cell.b = 1;
    const Image magenta = draw_frame(g, cam);
    std::string diff;
    EXPECT_TRUE(same_picture(fresh, magenta, diff)) << diff << "\n" << keep(magenta, "stale");
    EXPECT_EQ(magenta.count(Rgb{255, 0, 255}, 60), 0);

    // Burn one cell of the piece (19, 26): its kind becomes 0, its tint stays the piece's red.
    ASSERT_EQ(g.cells[26][19].kind, cell_falling);
    g.cells[26][19].kind = cell_empty;
    const Image burnt = draw_frame(g, cam);
    const Camera::Px p = probe(cam, 19, 26);
    EXPECT_TRUE(background(burnt.at(p.x, p.y))) << burnt.at(p.x, p.y) << "\n"
                                                << keep(burnt, "burnt");
    // ...and the picture is the one of the same well whose burnt cell had some other tint.
    g.cells[26][19] = Cell{cell_empty, 0, 0, 0};
    const Image no_tint = draw_frame(g, cam);
    EXPECT_TRUE(same_picture(burnt, no_tint, diff)) << diff;
    // The three cells the piece has left are still there.
    for (auto [c, r] : {std::pair{20, 26}, {19, 27}, {20, 27}}) {
        const Camera::Px q = probe(cam, c, r);
        EXPECT_TRUE(shows_tint(burnt.at(q.x, q.y), 0.9f, 0.1f, 0.1f))
            << "(" << c << ", " << r << "): " << burnt.at(q.x, q.y);
    }
}

// ---------------------------------------------------------------------------------------------
// The GL state the drawing leaves

struct StateAfter {
    GLboolean texturing = GL_TRUE, blend = GL_TRUE, depth = GL_FALSE, cull = GL_TRUE;
    GLint bound = 0, depth_func = 0, depth_mask = 0, matrix_mode = 0;
    GLfloat colour[4] = {0, 0, 0, 0};
    GLdouble model[16], projection[16];

    void read() {
        texturing = glIsEnabled(GL_TEXTURE_2D);
        blend = glIsEnabled(GL_BLEND);
        depth = glIsEnabled(GL_DEPTH_TEST);
        cull = glIsEnabled(GL_CULL_FACE);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glGetIntegerv(GL_DEPTH_FUNC, &depth_func);
        glGetIntegerv(GL_DEPTH_WRITEMASK, &depth_mask);
        glGetIntegerv(GL_MATRIX_MODE, &matrix_mode);
        glGetFloatv(GL_CURRENT_COLOR, colour);
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
    }
};

TEST(WellDrawing, LeavesTexturingOffTheTopTextureBoundAndTheLastCellsTint) {
    const auto grid = new_well();
    TestWindow& w = TestWindow::get();
    w.state().set_active();
    const GLuint top = texture_of(grid->block_top_tex);
    const GLuint side = texture_of(grid->block_tex);
    const GLuint bottom = texture_of(grid->block_bottom_tex);
    ASSERT_NE(top, side);
    ASSERT_NE(top, bottom);

    StateAfter after;
    Camera cam;
    draw_frame(*grid, cam, [&] { after.read(); });
    EXPECT_FALSE(after.texturing);
    EXPECT_EQ(GLuint(after.bound), top);
    // The last cell drawn is always the wall cell (39, 29), in grey 0.3.
    EXPECT_FLOAT_EQ(after.colour[0], 0.3f);
    EXPECT_FLOAT_EQ(after.colour[1], 0.3f);
    EXPECT_FLOAT_EQ(after.colour[2], 0.3f);
    EXPECT_FLOAT_EQ(after.colour[3], 1.0f);
    // It sets no matrix, blending, depth or culling state of its own: all as the frame set them.
    EXPECT_FALSE(after.blend);
    EXPECT_TRUE(after.depth);
    EXPECT_FALSE(after.cull);
    EXPECT_EQ(after.depth_func, GL_LEQUAL);
    EXPECT_EQ(after.depth_mask, GL_TRUE);
    EXPECT_EQ(after.matrix_mode, GL_MODELVIEW);
    for (int i = 0; i < 16; ++i) {
        EXPECT_DOUBLE_EQ(after.model[i], cam.model[i]) << i;
        EXPECT_DOUBLE_EQ(after.projection[i], cam.projection[i]) << i;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Whatever colour and texture were current before, the drawing leaves those of its last cell:
// the tint of cell (39, 29), also when that tint is not the grey (a test of the order only:
// the game never changes a wall's tint).
TEST(WellDrawing, LeavesTheTintOfCell39Row29Current) {
    const auto grid = new_well();
    BlockGrid& g = *grid;
    g.cells[29][39] = Cell{cell_solid, 0.1f, 0.2f, 0.7f};
    g.cells[29][38] = Cell{cell_solid, 0.9f, 0.9f, 0.0f}; // drawn just before it
    g.cells[28][39] = Cell{cell_solid, 0.0f, 0.9f, 0.9f}; // the row below
    StateAfter after;
    Camera cam;
    TestWindow& w = TestWindow::get();
    w.state().set_active();
    glColor4f(1, 0, 0, 0.5f);
    const GLuint side = texture_of(g.block_tex);
    (void)side;
    glEnable(GL_TEXTURE_2D);
    draw_frame(g, cam, [&] { after.read(); });
    EXPECT_FLOAT_EQ(after.colour[0], 0.1f);
    EXPECT_FLOAT_EQ(after.colour[1], 0.2f);
    EXPECT_FLOAT_EQ(after.colour[2], 0.7f);
    EXPECT_FLOAT_EQ(after.colour[3], 1.0f);
    EXPECT_FALSE(after.texturing);
    EXPECT_EQ(GLuint(after.bound), texture_of(g.block_top_tex));
}

// In an empty well (every cell emptied, as never happens in the game) the drawing draws nothing
// and still switches texturing off.
TEST(WellDrawing, AllEmptyDrawsNothing) {
    const auto grid = new_well();
    for (auto& row : grid->cells)
        for (Cell& cell : row) cell.kind = cell_empty;
    StateAfter after;
    Camera cam;
    const Image img = draw_frame(*grid, cam, [&] { after.read(); });
    EXPECT_EQ(img.count([](const Rgb& c) { return !background(c); }), 0);
    EXPECT_FALSE(after.texturing);
}

} // namespace
