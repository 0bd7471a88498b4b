#pragma once

#include "app/BaddieAssets.h"
#include "playfield/BlockGrid.h"
#include "playfield/Player.h"

#include <GL/gl.h>
#include <cstdlib>
#include <list>

// A baddie's box, from its lower-left corner, and its centre.
constexpr float baddie_size = 0.95f;
constexpr float baddie_half = 0.475f;

constexpr float baddie_fall_limit = 15; // cells/s, downwards
constexpr float baddie_roll_speed = 5;  // cells/s
constexpr float baddie_rest = 0.3f;     // seconds on the ground before the first roll
constexpr float bump_sound_gap = 1.0f;  // seconds from one bump sound to the next
constexpr float roll_degrees_per_cell = 75;
constexpr float baddie_spawn_row = 29;

// A rolling enemy. Its horizontal speed is not kept: it follows from wait_timer and
// moving_right.
struct Baddie {
    float x;           // left edge of its box, cells
    float y;           // bottom edge of its box, cells
    bool dead;         // squashed or burnt: erased at the end of its update
    float sound_timer; // seconds until a wall bump may sound again
    bool landed;       // its first landing (with its sound) has happened
    float angle;       // roll angle in degrees, growing while it rolls right
    float wait_timer;  // seconds still to rest on the ground before rolling
    bool moving_right; // rolling direction
    float vy;          // cells/s, up is positive

    bool touches_solid(const BlockGrid& grid, float at_x, float at_y) const {
        return grid.box_touches_solid(at_x, at_y, baddie_size, baddie_size);
    }
    int centre_column() const { return static_cast<int>(x + baddie_half); }
    int centre_row() const { return static_cast<int>(y + baddie_half); }
};

// Strict on all four sides: boxes that only share an edge do not touch.
inline bool baddie_touches_man(const Baddie& baddie, const Player& man) {
    return baddie.x + baddie_size > man.x && man.x + man_width > baddie.x &&
           baddie.y + baddie_size > man.y && man.y + man_height > baddie.y;
}

// Whether the baddie's centre lies in one of the flame's two cells; no bounds, unlike the
// burning of the well's cells.
inline bool baddie_in_flame(const Baddie& baddie, const Player& man) {
    if (!man.flame_on) return false;
    const int row = man.centre_row();
    return baddie.centre_column() == man.flame_column() &&
           (baddie.centre_row() == row || baddie.centre_row() == row - 1);
}

// Falls, resting after its first landing; returns whether it is on the ground.
inline bool fall_baddie(Baddie& baddie, const BlockGrid& grid, float dt) {
    bool on_ground = false;
    baddie.vy = baddie.vy - gravity * dt;
    if (baddie.vy < -baddie_fall_limit) baddie.vy = -baddie_fall_limit;
    const float ny = baddie.y + baddie.vy * dt;
    if (baddie.touches_solid(grid, baddie.x, ny)) {
        if (baddie.vy < 0) {
            if (!baddie.landed) {
                baddie.landed = true;
                bump_sound.play(false, 0);
                baddie.sound_timer = bump_sound_gap;
            }
            on_ground = true;
            baddie.y = static_cast<int>(ny) + 1.001f;
        } else {
            baddie.y = static_cast<int>(ny + baddie_size) - baddie_size - clearance;
        }
        baddie.vy = 0;
    }
    return on_ground;
}

// Rolls once rested, turning back at whatever stops it.
inline void roll_baddie(Baddie& baddie, const BlockGrid& grid, bool on_ground, float dt) {
    if (on_ground) baddie.wait_timer = baddie.wait_timer - dt;
    float s = 0;
    if (baddie.wait_timer < 0) s = baddie.moving_right ? baddie_roll_speed : -baddie_roll_speed;
    const float nx = baddie.x + s * dt;
    if (baddie.touches_solid(grid, nx, baddie.y)) {
        baddie.moving_right = !baddie.moving_right;
        if (s < 0)
            baddie.x = static_cast<int>(nx) + 1.001f;
        else
            baddie.x = static_cast<int>(nx + baddie_size) - baddie_size - clearance;
        s = 0;
        if (baddie.sound_timer < 0) {
            bump_sound.play(false, 0);
            baddie.sound_timer = bump_sound_gap;
        }
    }
    baddie.x = baddie.x + s * dt;
    baddie.angle = baddie.angle + s * dt * roll_degrees_per_cell;
    baddie.y = baddie.y + baddie.vy * dt;
}

// One frame of every baddie, oldest first: touch, squash, burn, fall, rest, roll, removal.
inline void update_baddies(std::list<Baddie>& baddies, const BlockGrid& grid, Player& man,
                           float dt) {
    for (auto it = baddies.begin(); it != baddies.end();) {
        Baddie& baddie = *it;
        baddie.sound_timer = baddie.sound_timer - dt;
        if (baddie_touches_man(baddie, man)) {
            man.death_sound.play(false, 0);
            man.dead = true;
        }
        // Only a block moved while the player steers it can come to overlap a baddie.
        if (baddie.touches_solid(grid, baddie.x, baddie.y) && man.block_mode) {
            baddie.dead = true;
            squash_sound.play(false, 0);
        }
        if (baddie_in_flame(baddie, man)) baddie.dead = true;
        const bool on_ground = fall_baddie(baddie, grid, dt);
        roll_baddie(baddie, grid, on_ground, dt);
        it = baddie.dead ? baddies.erase(it) : std::next(it);
    }
}

// Counts down to the next spawn; each spawn drops a baddie at a random column and makes the
// next wait a tenth longer.
inline void spawn_step(std::list<Baddie>& baddies, float& spawn_interval, float& spawn_countdown,
                       float dt) {
    spawn_countdown = spawn_countdown - dt;
    if (!(spawn_countdown < 0)) return;
    load_baddie_assets();
    const int n = std::rand();
    std::rand(); // the second number of a spawn goes unused, but the sequence moves on
    baddies.push_back(Baddie{static_cast<float>(n % 38 + 1), baddie_spawn_row, false, 0, false, 0,
                             baddie_rest, false, 0});
    spawn_interval = static_cast<float>(spawn_interval * 1.1);
    spawn_countdown = spawn_countdown + spawn_interval;
}

// Every baddie as a blended quad about its centre, rotated clockwise by its angle.
inline void draw_baddies(const std::list<Baddie>& baddies) {
    for (const Baddie& baddie : baddies) {
        glPushMatrix();
        glTranslatef(baddie.x + baddie_half, baddie.y + baddie_half, 0);
        glRotatef(baddie.angle, 0, 0, -1);
        glColor3f(1, 1, 1);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_TEXTURE_2D);
        bind_texture(baddie_tex);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0), glVertex2f(-baddie_half, -baddie_half);
        glTexCoord2f(1, 0), glVertex2f(baddie_half, -baddie_half);
        glTexCoord2f(1, 1), glVertex2f(baddie_half, baddie_half);
        glTexCoord2f(0, 1), glVertex2f(-baddie_half, baddie_half);
        glEnd();
        glDisable(GL_BLEND);
        glPopMatrix();
    }
}
