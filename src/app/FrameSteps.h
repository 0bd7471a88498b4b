#pragma once

#include "app/Baddie.h"
#include "app/GameFlow.h"
#include "app/MenuScreen.h"
#include "app/SceneDrawing.h"
#include "playfield/BlockGrid.h"
#include "playfield/Player.h"

#include <ClanLib/display.h>
#include <ClanLib/gl.h>
#include <list>

// The play of one frame, run only while the menu is hidden: the level clock, the man (who
// steers the piece in block mode), the door, then the baddies and their spawn, which also
// run in the frame in which the tenth door has just shown its message.
inline void play_step(CL_DisplayWindow& window, float dt, DoorCell door, float& time_left,
                      int& level, BlockGrid& grid, Player& player, CL_SoundBuffer& level_done,
                      MenuScreen& menu, float& spawn_interval, float& spawn_countdown,
                      std::list<Baddie>& baddies) {
    time_left = time_left - dt;
    player.update(grid, dt);
    if (man_at_door(player, door))
        complete_level(window, level_done, menu, time_left, level, grid, player, spawn_interval,
                       spawn_countdown, baddies);
    update_baddies(baddies, grid, player, dt);
    spawn_step(baddies, spawn_interval, spawn_countdown, dt);
}

// The picture of one frame, back to front, whether or not the menu is shown. The caller
// flips it onto the screen.
inline void draw_scene(CL_DisplayWindow& window, CL_OpenGLState& gl_state,
                       const CL_OpenGLSurface& clouds, const BlockGrid& grid, const Player& player,
                       const std::list<Baddie>& baddies, const CL_OpenGLSurface& exit_tex,
                       DoorCell door, CL_Font& game_font, int level, float time_left,
                       MenuScreen& menu) {
    begin_frame(window, gl_state);
    draw_background(window, clouds);
    set_camera(window);
    grid.draw();
    draw_man(player);
    draw_baddies(baddies);
    draw_door(exit_tex, door);
    if (!menu.visible) draw_level_text(game_font, level, time_left);
    menu.draw(window.get_width(), window.get_height());
}
