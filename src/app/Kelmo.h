/*
 * Sets up ClanLib's core, display, OpenGL and sound, builds the game objects and assets as locals
 * of main, then runs the frame loop until quit is set. Each frame measures the elapsed time,
 * checks for game over, lets the menu read keys and act, advances play only while the menu is
 * hidden, then draws and flips. Game state is handed by reference to the step and drawing
 * functions. A CL_Error thrown during setup or loading ends the run with its message printed.
 */
#pragma once

#include "app/Baddie.h"
#include "app/BaddieAssets.h"
#include "app/FrameClock.h"
#include "app/FrameSteps.h"
#include "app/GameFlow.h"
#include "app/MenuScreen.h"
#include "app/SceneDrawing.h"
#include "playfield/BlockGrid.h"
#include "playfield/Player.h"

#include <ClanLib/application.h>
#include <ClanLib/core.h>
#include <ClanLib/display.h>
#include <ClanLib/gl.h>
#include <ClanLib/sound.h>
#include <iostream>
#include <list>

// The application: owns every object of a run and runs the frame loop.
class Kelmo : public CL_ClanApplication {
  public:
    bool quit = false; // the run is to end; the loop runs while this is false

    void on_quit() { quit = true; }

    int main(int, char**) override {
        try {
            CL_SetupCore setup_core(false);
            CL_SetupDisplay setup_display(false);
            CL_SetupGL setup_gl(false);
            CL_SetupSound setup_sound(false);
            CL_SoundOutput sound_output(44100);
            CL_OpenGLWindow window("Orlepto", 800, 600, false, true, 2);
            CL_OpenGLState gl_state(window.get_gc());
            quit = false;
            // The window's close button ends the loop through on_quit; the slot is held for the
            // whole run so the connection stays in place.
            CL_Slot close_slot = window.sig_window_close().connect(this, &Kelmo::on_quit);
            BaddieAssetsRelease baddie_assets_release;

            BlockGrid grid;
            Player player(window.get_ic()->get_keyboard(0));
            float time_left = level_time; // seconds of play left on this level
            int level = 0;                // 0..9, shown as level + 1
            float spawn_interval = first_spawn_interval(level);  // seconds
            // Both start from the same value, so the first spawn comes one full interval after the
            // start.
            float spawn_countdown = first_spawn_interval(level); // seconds to the next spawn
            std::list<Baddie> baddies;                           // oldest first
            const std::array<DoorCell, level_count> exits = door_table;
            CL_OpenGLSurface exit_tex = load_texture("Textures/Exit.png");
            CL_SoundBuffer level_done = load_sound("Sounds/Wowow.wav");
            CL_OpenGLSurface clouds = load_texture("Textures/Clouds.png");
            CL_SpriteDescription glyph_frames;
            add_glyph_frames(glyph_frames);
            CL_Sprite glyphs(glyph_frames, true);
            CL_Font game_font = build_font(glyphs);
            MenuScreen menu(window.get_ic()->get_keyboard(0), game_font);
            std::uint32_t last_time = CL_System::get_time();

            while (!quit) {
                const std::uint32_t now = CL_System::get_time();
                // last_time is set only at the end of the loop, so each dt spans one whole pass,
                // drawing and flipping included.
                const float dt = frame_time(now, last_time);

                // Runs before the menu reads keys, so a game-over screen it raises is already
                // handled by this frame's update.
                check_game_over(player, grid, time_left, menu);
                const int action = menu.update(dt);
                if (action == action_quit) quit = true;
                if (action == action_restart)
                    restart_game(window, time_left, level, grid, player, spawn_interval,
                                 spawn_countdown, baddies);
                // The modulo keeps the index inside exits for any non-negative level.
                const int exit_slot = level % level_count;

                // While the menu shows, play is paused but the scene is still drawn beneath it.
                if (!menu.visible)
                    play_step(window, dt, exits[exit_slot], time_left, level, grid, player,
                              level_done, menu, spawn_interval, spawn_countdown, baddies);

                draw_scene(window, gl_state, clouds, grid, player, baddies, exit_tex,
                           exits[exit_slot], game_font, level, time_left, menu);
                window.flip(-1);
                // Lets the library handle pending window events, which is how the close signal
                // reaches on_quit.
                CL_System::keep_alive();
                last_time = now;
            }
        } catch (CL_Error error) {
            std::cout << error.message << std::endl;
        }
        // Returns 0 even after a caught error.
        return 0;
    }
};
