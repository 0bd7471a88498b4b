#include "app/BaddieAssets.h"

// Built before the application object and destroyed after it, whatever the link order.
__attribute__((init_priority(1000))) CL_OpenGLSurface baddie_tex;
__attribute__((init_priority(1001))) CL_SoundBuffer squash_sound;
__attribute__((init_priority(1002))) CL_SoundBuffer bump_sound;
bool baddie_assets_loaded = false;
