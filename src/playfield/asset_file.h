#pragma once

#include <ClanLib/core.h>
#include <ClanLib/gl.h>
#include <ClanLib/sound.h>
#include <string>

// The library aborts the whole process on a truncated or corrupt PNG, and reads past the end
// of a truncated Targa or WAV file without noticing. So every asset is checked before the
// library reads it; a bad one raises CL_Error naming the file, like a missing one does.
// A missing file passes the check: the library's own "Could not open file" names it.
void check_image_file(const std::string& file);
void check_sound_file(const std::string& file);

// Runs a library load, adding the file's name to an error that does not already carry it.
template <typename Load> auto load_naming_file(const std::string& file, Load load) {
    try {
        return load();
    } catch (CL_Error error) {
        if (error.message.find(file) != std::string::npos) throw;
        throw CL_Error("Could not load " + file + ": " + error.message);
    }
}

inline CL_OpenGLSurface load_texture(const std::string& file) {
    check_image_file(file);
    return load_naming_file(file, [&] { return CL_OpenGLSurface(file, 0); });
}

inline CL_SoundBuffer load_sound(const std::string& file) {
    check_sound_file(file);
    return load_naming_file(file, [&] { return CL_SoundBuffer(file, false, ""); });
}
