#pragma once

#include "playfield/Player.h"
#include "playfield/abs_float.h"
#include "playfield/asset_file.h"
#include "playfield/bind_texture.h"

#include <ClanLib/display.h>
#include <ClanLib/gl.h>
#include <GL/gl.h>
#include <GL/glu.h>
#include <string>

// The glyphs of "Textures/Font.tga", left to right.
const std::string font_letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890.,:?";

// Columns whose alpha stays at or below this separate the glyphs.
constexpr float glyph_alpha_limit = 0.05f;

// Window pixels per repeat of the cloud texture.
constexpr float cloud_tile_pixels = 512;

const std::string font_file = "Textures/Font.tga";

// Cuts the glyph strip into frames at its transparent columns.
inline void add_glyph_frames(CL_SpriteDescription& glyph_frames) {
    check_image_file(font_file);
    load_naming_file(font_file, [&] {
        CL_TargaProvider image(font_file, 0);
        glyph_frames.add_alphaclipped_frames(image, 0, 0, glyph_alpha_limit);
        return 0;
    });
}

// The font on the glyph frames; too few of them for the letters is an error of the file.
inline CL_Font build_font(const CL_Sprite& glyphs) {
    return load_naming_file(font_file, [&] { return CL_Font(glyphs, font_letters, -1, false); });
}

// Makes the game's OpenGL settings current again (whatever the library's text drawing did
// since), then clears the whole window.
inline void begin_frame(CL_DisplayWindow& window, CL_OpenGLState& gl_state) {
    gl_state.set_active();
    glViewport(0, 0, window.get_width(), window.get_height());
    glClearColor(0, 0, 0.1f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
}

// The clouds over the whole window, once per 512 pixels from the bottom-left corner, behind
// everything: depth writes are off for the quad.
inline void draw_background(CL_DisplayWindow& window, const CL_OpenGLSurface& clouds) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    bind_texture(clouds);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glDepthMask(GL_FALSE);
    const float su = static_cast<float>(window.get_width()) * (1 / cloud_tile_pixels);
    const float tu = static_cast<float>(window.get_height()) * (1 / cloud_tile_pixels);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2f(-1, -1);
    glTexCoord2f(su, 0), glVertex2f(1, -1);
    glTexCoord2f(su, tu), glVertex2f(1, 1);
    glTexCoord2f(0, tu), glVertex2f(-1, 1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glDepthMask(GL_TRUE);
}

// Looks at the well's centre from 40 units in front, so that from here on one unit is one
// cell with y up; the 30 rows take about nine tenths of the window's height.
inline void set_camera(CL_DisplayWindow& window) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, static_cast<double>(window.get_width()) / window.get_height(), 0.1, 50);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -40);
    glTranslatef(-20, -15, 0);
}

// 0 standing, 1 to 3 the walk cycle; a man sliding or flying fast shows a walking frame.
inline int man_animation_frame(const Player& man) {
    if (!(abs_float(man.vx) > 1)) return 0;
    return 1 + static_cast<int>(man.walk_phase) % 3;
}

// The man and, while it burns, his flame over the two cells it burns.
inline void draw_man(const Player& man) {
    if (man.dead) return;
    const float v = man_animation_frame(man) * 0.25f;
    glColor3f(1, 1, 1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    if (man.flame_on) {
        const int c = man.centre_column(), r = man.centre_row();
        const float f = static_cast<float>(man.facing_right ? c + 2 : c);
        bind_texture(man.flame_tex);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 1), glVertex2f(f - 1, r - 1);
        glTexCoord2f(1, 1), glVertex2f(f, r - 1);
        glTexCoord2f(1, 0), glVertex2f(f, r + 1);
        glTexCoord2f(0, 0), glVertex2f(f - 1, r + 1);
        glEnd();
    }
    bind_texture(man.man_tex);
    const float x0 = man.x - 0.245f;
    const float sl = man.facing_right ? 0.0f : 1.0f, sr = 1 - sl; // mirrored facing left
    glBegin(GL_QUADS);
    glTexCoord2f(sl, v + 0.25f), glVertex2f(x0, man.y);
    glTexCoord2f(sr, v + 0.25f), glVertex2f(x0 + 0.99f, man.y);
    glTexCoord2f(sr, v), glVertex2f(x0 + 0.99f, man.y + 0.99f);
    glTexCoord2f(sl, v), glVertex2f(x0, man.y + 0.99f);
    glEnd();
    glDisable(GL_BLEND);
}
