#pragma once

#include "app/Baddie.h"
#include "app/MenuScreen.h"
#include "playfield/BlockGrid.h"
#include "playfield/Player.h"

#include <ClanLib/display.h>
#include <GL/gl.h>
#include <array>
#include <list>
#include <sstream>

// The cell a level's door stands in.
struct DoorCell {
    int column;
    int row;
};

constexpr int level_count = 10;
constexpr float level_time = 30.0f; // seconds added for every level

// One door per level, higher and further from the start as the levels go on.
constexpr std::array<DoorCell, level_count> door_table = {{
    {20, 5},
    {20, 10},
    {1, 10},
    {38, 15},
    {20, 18},
    {10, 18},
    {20, 22},
    {38, 22},
    {8, 25},
    {38, 27},
}};

// Seconds between spawns at the start of a level: shorter on every level.
inline float first_spawn_interval(int level) {
    return static_cast<float>(50.0 / (level + 5));
}

inline void show_message(MenuScreen& menu, int state) {
    menu.visible = true;
    menu.state = state;
    menu.timer = message_time;
}

// A dead man shows "GAME OVER" anew every frame, so that screen waits for a key; a top-out
// and the end of the time are noticed only during play, so theirs leave after 5 s.
inline void check_game_over(const Player& player, const BlockGrid& grid, float time_left,
                            MenuScreen& menu) {
    if (player.dead || (grid.topped_out && !menu.visible)) show_message(menu, screen_game_over);
    if (time_left < 0 && !menu.visible) show_message(menu, screen_out_of_time);
}

// Replaces the well and the man with freshly built ones, reading their files again. Each is
// built in full before it is assigned, so a file that fails leaves that one as it was.
inline void rebuild_well_and_man(CL_DisplayWindow& window, BlockGrid& grid, Player& player) {
    grid = BlockGrid();
    CL_InputDevice keyboard = window.get_ic()->get_keyboard(0);
    player = Player(keyboard);
}

inline void reset_spawns(int level, float& spawn_interval, float& spawn_countdown,
                         std::list<Baddie>& baddies) {
    spawn_interval = spawn_countdown = first_spawn_interval(level);
    baddies.clear();
}

// Back to level 1 with 30 seconds, a new well and man, and no baddies.
inline void restart_game(CL_DisplayWindow& window, float& time_left, int& level, BlockGrid& grid,
                         Player& player, float& spawn_interval, float& spawn_countdown,
                         std::list<Baddie>& baddies) {
    time_left = level_time;
    level = 0;
    rebuild_well_and_man(window, grid, player);
    reset_spawns(level, spawn_interval, spawn_countdown, baddies);
}

inline bool man_at_door(const Player& player, DoorCell door) {
    return player.centre_column() == door.column && player.centre_row() == door.row;
}

// The door was reached: on to the next level with the time left over, or, after the tenth,
// the congratulations.
inline void complete_level(CL_DisplayWindow& window, CL_SoundBuffer& level_done, MenuScreen& menu,
                           float& time_left, int& level, BlockGrid& grid, Player& player,
                           float& spawn_interval, float& spawn_countdown,
                           std::list<Baddie>& baddies) {
    level_done.play(false, 0);
    if (level == level_count - 1)
        show_message(menu, screen_congratulations);
    else
        level = level + 1;
    time_left = time_left + level_time;
    rebuild_well_and_man(window, grid, player);
    reset_spawns(level, spawn_interval, spawn_countdown, baddies);
}

// Two by two cells centred on the door cell, blended over what lies in its plane.
inline void draw_door(const CL_OpenGLSurface& exit_tex, DoorCell door) {
    const float c = static_cast<float>(door.column), r = static_cast<float>(door.row);
    glEnable(GL_BLEND);
    glColor3f(1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    bind_texture(exit_tex);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2f(c - 0.5f, r - 0.5f);
    glTexCoord2f(1, 0), glVertex2f(c + 1.5f, r - 0.5f);
    glTexCoord2f(1, 1), glVertex2f(c + 1.5f, r + 1.5f);
    glTexCoord2f(0, 1), glVertex2f(c - 0.5f, r + 1.5f);
    glEnd();
    glDisable(GL_BLEND);
}

inline std::string level_text(int level, float time_left) {
    std::ostringstream text;
    text << "LEVEL: " << level + 1 << "\nTIME: " << static_cast<int>(time_left);
    return text.str();
}

// At the window's top-left corner, in whatever colour the menu last left the shared font.
inline void draw_level_text(CL_Font& game_font, int level, float time_left) {
    game_font.set_scale(0.75f, 0.75f);
    game_font.draw(0, 0, level_text(level, time_left), 0);
}
