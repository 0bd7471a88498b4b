#pragma once

#include "playfield/asset_file.h"

#include <ClanLib/gl.h>
#include <ClanLib/sound.h>

// Shared by every baddie of the run: loaded at the first spawn and never again.
extern CL_OpenGLSurface baddie_tex; // the picture of every baddie
extern CL_SoundBuffer squash_sound; // a baddie is squashed
extern CL_SoundBuffer bump_sound;   // a baddie's first landing, or a bump against a wall
extern bool baddie_assets_loaded;   // the three above are loaded

// Loads the three shared assets unless that was done before. Throws CL_Error.
inline void load_baddie_assets() {
    if (baddie_assets_loaded) return;
    baddie_tex = load_texture("Textures/Baddie.png");
    squash_sound = load_sound("Sounds/Squish.wav");
    bump_sound = load_sound("Sounds/Puch.wav");
    baddie_assets_loaded = true;
}

// Lets go of the shared assets while the window and the sound output still exist: the
// statics themselves die after the library has shut down, when freeing a texture or a
// sample would reach into a closed context or a destroyed mixer.
inline void release_baddie_assets() {
    baddie_tex = CL_OpenGLSurface();
    squash_sound = CL_SoundBuffer();
    bump_sound = CL_SoundBuffer();
    baddie_assets_loaded = false;
}

// Releases the shared assets when the run's objects are torn down, also after an error.
struct BaddieAssetsRelease {
    BaddieAssetsRelease() = default;
    BaddieAssetsRelease(const BaddieAssetsRelease&) = delete;
    BaddieAssetsRelease& operator=(const BaddieAssetsRelease&) = delete;
    ~BaddieAssetsRelease() { release_baddie_assets(); }
};
