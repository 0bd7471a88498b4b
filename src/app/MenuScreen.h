#pragma once

#include "playfield/asset_file.h"
#include "playfield/bind_texture.h"

#include <ClanLib/display.h>
#include <ClanLib/gl.h>
#include <ClanLib/sound.h>
#include <GL/gl.h>
#include <algorithm>

// What the screen shows.
constexpr int menu_new_game = 1; // the menu, "NEW GAME" selected
constexpr int menu_tutorial = 2; // the menu, "TUTORIAL" selected
constexpr int menu_quit = 3;     // the menu, "QUIT" selected
constexpr int screen_game_over = 4;
constexpr int screen_out_of_time = 5; // "GAME OVER" above "OUT OF TIME"
constexpr int screen_congratulations = 6;
constexpr int screen_tutorial = 7; // the tutorial picture over the well

// What the game is to do after the screen's update.
constexpr int action_none = 0;
constexpr int action_new_game = 1; // the screen hid itself: play (or resume)
constexpr int action_quit = 3;
constexpr int action_restart = 4; // a message screen or the tutorial was left

constexpr float message_time = 5.0f;     // seconds a message screen stays by itself
constexpr float selection_repeat = 0.1f; // seconds between moves of a held selection

// The highlight of the selected menu entry.
constexpr float highlight_r = 1, highlight_g = 0.5f, highlight_b = 0, highlight_a = 1;

// The menu, the message screens and the tutorial picture. While visible the game is paused.
class MenuScreen {
  public:
    bool enter_was_down;           // Enter was held in the previous frame
    bool escape_was_down;          // Escape was held in the previous frame
    bool visible;                  // shown, and the game paused
    float timer;                   // seconds: menu, until the selection may move; messages,
                                   // until the screen leaves by itself
    int state;                     // menu_new_game .. screen_tutorial
    CL_InputDevice keyboard;       // a copy of keyboard 0
    CL_Font font;                  // shares glyphs, colour and scale with the game's font
    CL_SoundBuffer click;          // a selection moves, or an entry is chosen
    CL_OpenGLSurface tutorial_tex; // the tutorial picture

    // Throws CL_Error when a file can't be loaded.
    MenuScreen(CL_InputDevice keyboard_device, const CL_Font& game_font)
        : keyboard(), font(), click(load_sound("Sounds/Click.wav")),
          tutorial_tex(load_texture("Textures/Tut.png")) {
        visible = true;
        timer = selection_repeat;
        state = menu_new_game;
        font = game_font;
        keyboard = keyboard_device;
        enter_was_down = false;
        escape_was_down = false;
    }

    void play_click() { click.play(false, 0); }

    // Works the keys and returns the action. Escape and Enter act on release; the release
    // edges are followed in every frame, shown or not.
    int update(float dt) {
        timer = timer - dt;
        int action = action_none;

        const bool escape_down = keyboard.get_keycode(CL_KEY_ESCAPE);
        const bool escape_released = escape_was_down && !escape_down;
        escape_was_down = escape_down;

        const bool enter_down = keyboard.get_keycode(CL_KEY_ENTER);
        const bool enter_released = visible && enter_was_down && !enter_down;
        enter_was_down = enter_down;

        if (state >= screen_game_over) {
            if ((timer < 0 && state != screen_tutorial) || escape_released || enter_released) {
                state = menu_new_game;
                timer = -1.0f;
                action = action_restart;
            }
            return action;
        }

        if (timer < 0 && visible) {
            if (keyboard.get_keycode(CL_KEY_DOWN)) select(std::min(state + 1, menu_quit));
            if (keyboard.get_keycode(CL_KEY_UP)) select(std::max(state - 1, menu_new_game));
        }
        if (escape_released) {
            play_click();
            visible = !visible;
        }
        if (enter_released) {
            play_click();
            if (state == menu_tutorial) {
                state = screen_tutorial;
            } else {
                visible = false;
                action = state;
            }
        }
        return action;
    }

    void select(int entry) {
        if (entry == state) return;
        state = entry;
        timer = selection_repeat;
        play_click();
    }

    // Draws the screen over the scene, w and h being the window's size in pixels. Text
    // positions are window pixels from the top-left corner.
    void draw(int w, int h) {
        if (!visible) return;
        font.set_color(1, 1, 1, 1);
        if (state == screen_game_over || state == screen_out_of_time) {
            draw_text("GAME OVER", 2.0 * h / 600, w / 2 - h / 3, 3 * h / 8);
            if (state == screen_out_of_time)
                draw_text("OUT OF TIME", 1.0 * h / 600, w / 2 - h / 4, 5 * h / 8);
        } else if (state == screen_congratulations) {
            draw_text("CONGRATULATIONS", 1.5 * h / 600, w / 6, 3 * h / 8);
        } else if (state <= menu_quit) {
            draw_entry("NEW GAME", menu_new_game, h, static_cast<int>((w / 2) - h / 2.7), h / 4);
            draw_entry("TUTORIAL", menu_tutorial, h, w / 2 - h / 3, h / 2);
            draw_entry("QUIT", menu_quit, h, w / 2 - h / 5, 3 * h / 4);
        } else if (state == screen_tutorial) {
            draw_tutorial();
        }
    }

    void draw_text(const char* text, double scale, int x, int y) {
        font.set_scale(static_cast<float>(scale), static_cast<float>(scale));
        font.draw(x, y, text, 0);
    }

    void draw_entry(const char* text, int entry, int h, int x, int y) {
        font.set_color(1, 1, 1, 1);
        if (state == entry) font.set_color(highlight_r, highlight_g, highlight_b, highlight_a);
        draw_text(text, (state == entry ? 2.2 : 1.8) * h / 600, x, y);
    }

    // Opaque over the well's 40 by 30 cells, under the frame's camera.
    void draw_tutorial() {
        glEnable(GL_TEXTURE_2D);
        bind_texture(tutorial_tex);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 1), glVertex2f(0, 0);
        glTexCoord2f(1, 1), glVertex2f(40, 0);
        glTexCoord2f(1, 0), glVertex2f(40, 30);
        glTexCoord2f(0, 0), glVertex2f(0, 30);
        glEnd();
    }
};
