#pragma once

#include <ClanLib/gl.h>

// The library's bind() is not const although binding leaves the handle as it is;
// drawing code takes its objects by const reference, so it binds through this.
inline void bind_texture(const CL_OpenGLSurface& texture) {
    const_cast<CL_OpenGLSurface&>(texture).bind();
}
