#pragma once

#include "playfield/BlockGrid.h"
#include "playfield/abs_float.h"

#include <ClanLib/display.h>
#include <ClanLib/gl.h>
#include <ClanLib/sound.h>

// The man's box, from his lower-left corner (x, y).
constexpr float man_width = 0.5f;
constexpr float man_height = 0.99f;

constexpr float gravity = 50;              // cells/s², downwards
constexpr float jump_speed = 18;           // cells/s, upwards
constexpr float walk_acceleration = 50;    // cells/s²
constexpr float walk_speed_limit = 10;     // cells/s; no acceleration at or beyond it
constexpr float ground_friction = 10;      // per second, times vx
constexpr float clearance = 0.001f;        // cells left between the man and what he hit
constexpr float walk_phase_per_cell = 2;   // animation phase per cell walked
constexpr float flame_cool_down = 2.0f;    // seconds from one firing to the next
constexpr double flame_shown_above = 1.8;  // flame_timer down to here shows the flame
constexpr float piece_move_delay = 0.1f;   // seconds between shifts or turns of the piece
constexpr float piece_fall_delay = 0.25f;  // seconds per row of the falling piece
constexpr float piece_drop_delay = 0.025f; // seconds per row while Down is held

// Keys that switch the arrows between the man and the falling piece, on release.
constexpr int toggle_keys[] = {CL_KEY_LSHIFT, CL_KEY_RSHIFT,   CL_KEY_SPACE,   CL_KEY_RMENU,
                               CL_KEY_LMENU,  CL_KEY_LCONTROL, CL_KEY_RCONTROL};

// The stick man, and through him the keys that steer the falling piece.
class Player {
  public:
    bool dead;                  // crushed by a block or touched by a baddie
    float x;                    // left edge of his box, cells
    float y;                    // bottom edge of his box, cells
    bool block_mode;            // the arrows steer the falling piece, not the man
    bool flame_on;              // the flame shows and burns baddies
    bool facing_right;          // false: facing left
    float flame_timer;          // seconds; the flame can fire once this is below 0
    float walk_phase;           // animation phase, grows by 2 per cell walked on the ground
    bool toggle_latch;          // a toggle key was held; the mode switches once all are up
    float move_timer;           // seconds until the piece may shift or turn again
    CL_OpenGLSurface man_tex;   // four frames stacked: standing, then the walk cycle
    CL_OpenGLSurface flame_tex; // the flame, one cell wide and two high
    CL_InputDevice keyboard;    // shared with every other copy of keyboard 0
    float vx;                   // cells/s, right is positive
    float vy;                   // cells/s, up is positive
    CL_SoundBuffer jump_sound;  // a jump
    CL_SoundBuffer flame_sound; // the flame fires
    CL_SoundBuffer death_sound; // crushed or touched

    // A new man at (1, 1), just right of the left wall on top of the floor, facing right.
    // Throws CL_Error when a file can't be loaded.
    explicit Player(CL_InputDevice keyboard_device)
        : dead(false), x(1.0f), y(1.0f), block_mode(false), flame_on(false), facing_right(true),
          flame_timer(0.0f), walk_phase(0.0f), toggle_latch(false), move_timer(0.0f),
          man_tex(load_texture("Textures/StickMan.png")),
          flame_tex(load_texture("Textures/Flame.png")), keyboard(), vx(0.0f), vy(0.0f),
          jump_sound(load_sound("Sounds/Hup.wav")), flame_sound(load_sound("Sounds/Boom.wav")),
          death_sound(load_sound("Sounds/Euch.wav")) {
        keyboard = keyboard_device;
    }

    bool held(int key) const { return keyboard.get_keycode(key); }

    bool touches(const BlockGrid& grid, float at_x, float at_y) const {
        return grid.box_touches_solid(at_x, at_y, man_width, man_height);
    }

    // One frame of the man; in block mode it ends by steering the falling piece.
    void update(BlockGrid& grid, float dt) {
        apply_mode_toggle();
        if (block_mode && touches(grid, x, y)) {
            death_sound.play(false, 0);
            dead = true;
        }
        bool on_ground = fall(grid, dt);
        if (on_ground && held(CL_KEY_UP) && !block_mode) {
            jump_sound.play(false, 0);
            vy = jump_speed;
            on_ground = false;
        }
        walk(on_ground, dt);
        collide_sideways(grid, dt);
        x = x + vx * dt;
        y = y + vy * dt;
        if (on_ground && abs_float(vx) > 1) walk_phase = walk_phase + abs_float(vx) * dt * 2;
        flame_timer = flame_timer - dt;
        if (on_ground && held(CL_KEY_DOWN) && !block_mode && flame_timer < 0) fire_flame(grid);
        // Compared in double: the float nearest 1.8 lies just below it and counts as below.
        if (flame_timer < flame_shown_above) flame_on = false;
        if (block_mode) steer_piece(grid, dt);
    }

    // Switches in the first update in which no toggle key is held after one of them was.
    void apply_mode_toggle() {
        // Every poll is a round trip to the X server: stop at the first key held.
        bool any_held = false;
        for (int key : toggle_keys)
            if (held(key)) {
                any_held = true;
                break;
            }
        if (any_held) {
            toggle_latch = true;
        } else if (toggle_latch) {
            block_mode = !block_mode;
            toggle_latch = false;
        }
    }

    // Gravity and the vertical move's collision; returns whether he landed.
    // The half step catches a row that the full step would jump over.
    bool fall(const BlockGrid& grid, float dt) {
        bool on_ground = false;
        vy = vy - gravity * dt;
        const float ny = y + vy * dt;
        if (touches(grid, x, ny) || touches(grid, x, (y + ny) * 0.5f)) {
            if (vy < 0) {
                y = static_cast<int>(ny) + 1.001f;
                on_ground = true;
            } else {
                y = static_cast<int>(ny + man_height) - man_height - clearance;
            }
            vy = 0;
        }
        return on_ground;
    }

    void walk(bool on_ground, float dt) {
        const bool left = held(CL_KEY_LEFT) && !block_mode;
        const bool right = held(CL_KEY_RIGHT) && !block_mode;
        float ax = 0;
        if (right && !left) {
            facing_right = true;
            ax = vx < walk_speed_limit ? walk_acceleration : 0;
        } else if (left && !right) {
            facing_right = false;
            ax = vx > -walk_speed_limit ? -walk_acceleration : 0;
        } else if (on_ground) {
            ax = -ground_friction * vx;
        }
        vx = vx + ax * dt;
    }

    void collide_sideways(const BlockGrid& grid, float dt) {
        const float nx = x + vx * dt;
        if (touches(grid, nx, y) || touches(grid, (x + nx) * 0.5f, y)) {
            if (vx < 0)
                x = static_cast<int>(nx) + 1.001f;
            else
                x = static_cast<int>(nx + man_width) - man_width - clearance;
            vx = 0;
        }
    }

    int centre_column() const { return static_cast<int>(x + 0.25f); }
    int centre_row() const { return static_cast<int>(y + 0.495f); }
    int flame_column() const { return facing_right ? centre_column() + 1 : centre_column() - 1; }

    // Burns the cell in front of him and the one below it; walls, floor and top row are spared.
    void fire_flame(BlockGrid& grid) {
        flame_sound.play(false, 0);
        flame_timer = flame_cool_down;
        flame_on = true;
        burn(grid, flame_column(), centre_row());
        burn(grid, flame_column(), centre_row() - 1);
    }

    static void burn(BlockGrid& grid, int column, int row) {
        if (column >= 1 && column <= well_columns - 2 && row >= 1 && row <= well_rows - 2)
            grid.cells[row][column].kind = cell_empty;
    }

    // Block mode: shift, turn, soft drop and fall of the piece. One timer serves all three
    // moves, so at most one acts per frame, and a blocked move still waits its turn.
    void steer_piece(BlockGrid& grid, float dt) {
        move_timer = move_timer - dt;
        if (held(CL_KEY_LEFT) && move_timer < 0) shift_piece(grid, -1);
        if (held(CL_KEY_RIGHT) && move_timer < 0) shift_piece(grid, +1);
        if (held(CL_KEY_UP) && move_timer < 0) turn_piece(grid);

        const bool down = held(CL_KEY_DOWN);
        if (down && grid.fall_timer > piece_drop_delay) grid.fall_timer = piece_drop_delay;
        grid.fall_timer = grid.fall_timer - dt;
        if (grid.fall_timer < 0) {
            // Added to what is left, so an overrun carries over.
            grid.fall_timer = grid.fall_timer + (down ? piece_drop_delay : piece_fall_delay);
            grid.lift_piece();
            grid.piece.y -= 1;
            if (grid.piece_collides(grid.piece)) land_piece(grid);
            grid.stamp_piece();
        }
    }

    void shift_piece(BlockGrid& grid, int columns) {
        grid.lift_piece();
        grid.piece.x += columns;
        if (grid.piece_collides(grid.piece)) grid.piece.x -= columns;
        grid.stamp_piece();
        move_timer = piece_move_delay;
    }

    // A quarter turn clockwise inside the box, tried in place only.
    void turn_piece(BlockGrid& grid) {
        grid.lift_piece();
        Piece turned = grid.piece;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                turned.shape[row][column] = grid.piece.shape[column][3 - row];
        if (!grid.piece_collides(turned)) grid.piece = turned;
        grid.stamp_piece();
        move_timer = piece_move_delay;
    }

    // The piece, lifted and one row too low, becomes terrain one row up; a new piece follows
    // above it, and one that has no room tops the well out.
    static void land_piece(BlockGrid& grid) {
        grid.thud.play(false, 0);
        Piece& landed = grid.piece;
        landed.y += 1;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                if (landed.shape[i][j] && BlockGrid::inside(landed.x + j, landed.y + i))
                    grid.cells[landed.y + i][landed.x + j].kind = cell_solid;
        int column = landed.x;
        if (column > 36) column = 36;
        if (column < 1) column = 1;
        grid.piece = Piece();
        grid.piece.x = column;
        if (grid.piece_collides(grid.piece)) grid.topped_out = true;
    }
};
