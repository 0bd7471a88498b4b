#pragma once

#include "harness/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#ifndef ORLEPTO_SOURCE_DIR
#error "ORLEPTO_SOURCE_DIR must name the repository root"
#endif

// A temporary copy of the game's directory (Textures/ and Sounds/), where a test may delete or
// replace a file and then run the game in it. Removed again when this dies.
class GameDir {
  public:
    explicit GameDir(const std::filesystem::path& from = ORLEPTO_SOURCE_DIR) {
        namespace fs = std::filesystem;
        path_ = make_temp_folder("orlepto-game");
        for (const char* sub : {"Textures", "Sounds"})
            if (fs::exists(from / sub))
                fs::copy(from / sub, path_ / sub, fs::copy_options::recursive);
    }
    ~GameDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    GameDir(const GameDir&) = delete;
    GameDir& operator=(const GameDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path file(const std::string& relative) const { return path_ / relative; }

    // Deletes one file of the copy, e.g. remove("Textures/BlockTexTop.png").
    void remove(const std::string& relative) {
        if (!std::filesystem::remove(file(relative)))
            throw std::runtime_error("no such file in the game copy: " + relative);
    }
    // Puts these bytes in place of (or next to) the copy's files.
    void write(const std::string& relative, const std::string& bytes) {
        std::filesystem::create_directories(file(relative).parent_path());
        std::ofstream f(file(relative), std::ios::binary | std::ios::trunc);
        f << bytes;
        if (!f) throw std::runtime_error("cannot write " + file(relative).string());
    }

  private:
    std::filesystem::path path_;
};
