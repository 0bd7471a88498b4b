#pragma once

// The objects of one run of the game, built as the application builds them, with one frame's
// update and drawing in the application's own order, for tests that drive the game's steps on
// real objects: the real window, real files, real sounds and the real keyboard.
#include "harness/Pixels.h"
#include "harness/TestWindow.h"

#include "app/Baddie.h"
#include "app/BaddieAssets.h"
#include "app/FrameSteps.h"
#include "app/GameFlow.h"
#include "app/MenuScreen.h"
#include "app/SceneDrawing.h"
#include "playfield/BlockGrid.h"
#include "playfield/Player.h"

#include <ClanLib/sound.h>

#include <array>
#include <atomic>
#include <cmath>
#include <list>
#include <memory>
#include <string>

// A sound that plays the real file through the real mixer and counts how often it is started.
class CountedSound {
  public:
    explicit CountedSound(const std::string& file)
        : count_(std::make_shared<std::atomic<int>>(0)), buffer_(new Provider(file, count_), true) {
    }

    // The buffer to put in place of the game's own one.
    const CL_SoundBuffer& buffer() const { return buffer_; }
    int plays() const { return *count_; }

  private:
    class Provider : public CL_SoundProvider_Wave {
      public:
        Provider(const std::string& file, std::shared_ptr<std::atomic<int>> count)
            : CL_SoundProvider_Wave(file, nullptr, false), count_(std::move(count)) {}
        CL_SoundProvider_Session* begin_session() override {
            ++*count_;
            return CL_SoundProvider_Wave::begin_session();
        }

      private:
        std::shared_ptr<std::atomic<int>> count_;
    };

    std::shared_ptr<std::atomic<int>> count_;
    CL_SoundBuffer buffer_;
};

// The game's bitmap font, cut from its glyph strip as at start-up.
struct GameFont {
    CL_SpriteDescription frames;
    CL_Sprite glyphs;
    CL_Font font;

    GameFont() : glyphs(cut(frames), true), font(glyphs, font_letters, -1, false) {}

  private:
    static CL_SpriteDescription& cut(CL_SpriteDescription& d) {
        add_glyph_frames(d);
        return d;
    }
};

// Window pixels per well cell under the game's camera at a window height.
inline double pixels_per_cell(int window_height) {
    const double pi = std::acos(-1.0);
    return window_height / (2 * 40 * std::tan(22.5 * pi / 180));
}

// The window pixel of a point of the well's front plane, top-left origin.
inline double well_px(double column, int width, int height) {
    return width / 2.0 + (column - 20) * pixels_per_cell(height);
}
inline double well_py(double row, int height) {
    return height / 2.0 - (row - 15) * pixels_per_cell(height);
}

struct GameRun {
    TestWindow& w = TestWindow::get();
    BlockGrid grid;
    Player player{w.keyboard()};
    float time_left = level_time;
    int level = 0;
    float spawn_interval = first_spawn_interval(0);
    float spawn_countdown = first_spawn_interval(0);
    std::list<Baddie> baddies;
    const std::array<DoorCell, level_count> exits = door_table;
    CL_OpenGLSurface exit_tex{"Textures/Exit.png", 0};
    CL_SoundBuffer level_done{"Sounds/Wowow.wav", false, ""};
    CL_OpenGLSurface clouds{"Textures/Clouds.png", 0};
    GameFont font;
    MenuScreen menu{w.keyboard(), font.font};
    bool quit = false;
    int exit_slot = 0;

    // The update half of one frame, in the application's order; returns the menu's action.
    int frame(float dt) {
        check_game_over(player, grid, time_left, menu);
        const int action = menu.update(dt);
        if (action == action_quit) quit = true;
        if (action == action_restart)
            restart_game(w.window(), time_left, level, grid, player, spawn_interval,
                         spawn_countdown, baddies);
        exit_slot = level % level_count;
        if (!menu.visible)
            play_step(w.window(), dt, exits[exit_slot], time_left, level, grid, player, level_done,
                      menu, spawn_interval, spawn_countdown, baddies);
        return action;
    }

    // The drawing half of the frame, read back before the swap.
    Image draw() {
        draw_scene(w.window(), w.state(), clouds, grid, player, baddies, exit_tex, exits[exit_slot],
                   font.font, level, time_left, menu);
        const Image img = Pixels::read_frame(w);
        w.flip();
        return img;
    }

    // Puts the man, standing still, with his centre cell at the door of the current level.
    void man_onto_door() {
        const DoorCell d = exits[level % level_count];
        player.x = d.column + 0.1f;
        player.y = d.row + 0.001f;
        player.vx = player.vy = 0;
    }
};
