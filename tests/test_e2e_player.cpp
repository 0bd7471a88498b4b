// The built game started with a file of the stick man or of the font missing or short: it
// reports the library's message on stdout and ends cleanly.
#include "harness/GameDir.h"
#include "harness/GameProcess.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using ms = std::chrono::milliseconds;

TEST(GameStartup, AMissingFileOfTheManOrTheFontIsReportedAndTheGameEnds) {
    const char* files[] = {"Textures/StickMan.png", "Textures/Flame.png", "Sounds/Hup.wav",
                           "Sounds/Boom.wav",       "Sounds/Euch.wav",    "Textures/Font.tga"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        GameDir dir;
        dir.remove(file);
        GameProcess game(dir.str());
        const GameProcess::Result r = game.wait();
        ASSERT_FALSE(r.timed_out) << r.describe();
        EXPECT_EQ(r.exit_code, 0) << r.describe();
        const std::string start = "Could not open file: ", end = std::string(file) + "\n";
        EXPECT_EQ(r.out.rfind(start, 0), 0u) << r.describe();
        ASSERT_GE(r.out.size(), start.size() + end.size()) << r.describe();
        EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end) << r.describe();
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line\n" << r.describe();
        EXPECT_NE(r.out.find(std::filesystem::canonical(dir.path()).string()), std::string::npos)
            << r.describe();
    }
}

// An uncompressed 32-bit Targa image, top row first, as Font.tga is stored.
struct Targa {
    std::string header;
    int width = 0, height = 0;
    std::string pixels; // BGRA

    explicit Targa(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        if (bytes.size() < 18) return;
        const auto byte = [&](int i) { return int(std::uint8_t(bytes[std::size_t(i)])); };
        if (byte(0) != 0 || byte(2) != 2 || byte(16) != 32) return; // no id, uncompressed
        header = bytes.substr(0, 18);
        width = byte(12) | byte(13) << 8;
        height = byte(14) | byte(15) << 8;
        pixels = bytes.substr(18, std::size_t(width) * height * 4);
    }
    int alpha(int x, int y) const {
        return std::uint8_t(pixels[(std::size_t(y) * width + x) * 4 + 3]);
    }
    // Runs of columns in which some alpha is above 0.05 of full: the glyphs the game cuts.
    std::vector<std::pair<int, int>> glyph_columns() const {
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; x < width; ++x) {
            bool opaque = false;
            for (int y = 0; y < height && !opaque; ++y) opaque = alpha(x, y) > 0.05 * 255;
            if (!opaque) continue;
            if (!runs.empty() && runs.back().second == x)
                runs.back().second = x + 1;
            else
                runs.push_back({x, x + 1});
        }
        return runs;
    }
    // The leftmost `columns` columns.
    std::string cropped(int columns) const {
        std::string out = header;
        out[12] = char(columns & 0xff);
        out[13] = char(columns >> 8);
        for (int y = 0; y < height; ++y)
            out += pixels.substr(std::size_t(y) * width * 4, std::size_t(columns) * 4);
        return out;
    }
};

TEST(GameStartup, AFontImageWithFewerThanFortyGlyphsIsReportedAndTheGameEnds) {
    GameDir dir;
    const Targa font(dir.file("Textures/Font.tga"));
    ASSERT_EQ(font.height, 41) << "an uncompressed 32-bit Targa strip";
    const std::vector<std::pair<int, int>> glyphs = font.glyph_columns();
    ASSERT_EQ(glyphs.size(), 40u);
    // The first 23 glyphs and the gap after the last of them.
    dir.write("Textures/Font.tga", font.cropped(glyphs[22].second + 1));

    GameProcess game(dir.str());
    const GameProcess::Result r = game.wait();
    ASSERT_FALSE(r.timed_out) << r.describe();
    EXPECT_EQ(r.exit_code, 0) << r.describe();
    // The library's own message, on one line that names the file.
    const std::string message = "Font error: Letter characters: 40, Available font glyphs: 23\n";
    ASSERT_GE(r.out.size(), message.size()) << r.describe();
    EXPECT_EQ(r.out.substr(r.out.size() - message.size()), message) << r.describe();
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line\n" << r.describe();
    EXPECT_NE(r.out.find("Textures/Font.tga"), std::string::npos) << r.describe();
    EXPECT_FALSE(game.has_window(ms(5000)));
}

} // namespace
