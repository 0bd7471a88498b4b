#pragma once

#include "harness/TestWindow.h"

#include "playfield/bind_texture.h"

#include <GL/gl.h>

// The GL name of a surface's texture. Loading a surface leaves the library's own GL state
// current, so the test window's state is made current first, as the game's frame does.
inline GLuint texture_of(const CL_OpenGLSurface& surface) {
    TestWindow::get().state().set_active();
    bind_texture(surface);
    GLint id = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &id);
    return static_cast<GLuint>(id);
}
