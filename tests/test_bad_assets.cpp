// Broken asset files: whatever is wrong with one, the game must stop with a message that names
// it, never abort inside the image or sound readers, and never run on garbage.
#include "harness/GameDir.h"
#include "harness/GameProcess.h"
#include "harness/TestWindow.h"

#include "app/BaddieAssets.h"
#include "app/MenuScreen.h"
#include "app/SceneDrawing.h"
#include "playfield/BlockGrid.h"
#include "playfield/Player.h"
#include "playfield/asset_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string.
std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

enum class Damage { missing, empty, truncated, garbage, other_format, broken_body };

// Used for trace labels. The final "?" is reached only for a value outside the enum.
const char* name_of(Damage d) {
    switch (d) {
    case Damage::missing:
        return "missing";
    case Damage::empty:
        return "empty";
    case Damage::truncated:
        return "truncated";
    case Damage::garbage:
        return "garbage";
    case Damage::other_format:
        return "other format";
    case Damage::broken_body:
        return "broken body";
    }
    return "?";
}

// Spoils one file of a game copy the way a bad download or a full disk would.
void damage(GameDir& dir, const std::string& file, Damage how) {
    // Read before any change, so truncated and broken_body start from the intact bytes.
    const std::string original = read_bytes(dir.file(file));
    // Seeded from the file name's hash, so a given file gets the same noise each time within a
    // run.
    std::mt19937 noise(static_cast<unsigned>(std::hash<std::string>{}(file)));
    switch (how) {
    case Damage::missing:
        dir.remove(file);
        break;
    case Damage::empty:
        dir.write(file, "");
        break;
    case Damage::truncated:
        dir.write(file, original.substr(0, original.size() / 2));
        break;
    case Damage::garbage: {
        std::string bytes(3000, '\0');
        for (char& c : bytes) c = static_cast<char>(noise());
        dir.write(file, bytes);
        break;
    }
    case Damage::other_format: {
        // rfind(prefix, 0) == 0 is a prefix test. A sound is replaced by a real PNG and a texture
        // by a real WAV, so the file is well-formed but of the wrong kind.
        const bool sound = file.rfind("Sounds/", 0) == 0;
        dir.write(file, read_bytes(fs::path(ORLEPTO_SOURCE_DIR) /
                                   (sound ? "Textures/Exit.png" : "Sounds/Click.wav")));
        break;
    }
    case Damage::broken_body: {
        // The header stays valid; only the pixels or samples in the middle are scrambled.
        std::string bytes = original;
        // Overwrites 64 bytes starting one third of the way in, leaving the header at the front
        // intact.
        for (std::size_t i = bytes.size() / 3; i < bytes.size() / 3 + 64; ++i)
            bytes[i] = static_cast<char>(noise());
        dir.write(file, bytes);
        break;
    }
    }
}

// Runs `body` with the working directory in `dir`, where the game looks for its files.
void inside(const GameDir& dir, const std::function<void()>& body) {
    // The old directory is restored on both the normal and the exception path, so a failing body
    // cannot leave later tests in a removed copy.
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    try {
        body();
    } catch (...) {
        fs::current_path(before);
        throw;
    }
    fs::current_path(before);
}

// What reads each file in the game, built exactly as the game builds it.
struct Reader {
    const char* file;
    std::function<void(TestWindow&, const CL_Font&)> read;
};

// Building these objects is what reads the files mapped to them in readers; each object is dropped
// as soon as it is built.
void read_well(TestWindow&, const CL_Font&) {
    BlockGrid grid;
}
void read_man(TestWindow& w, const CL_Font&) {
    Player man(w.keyboard());
}
void read_menu(TestWindow& w, const CL_Font& font) {
    MenuScreen menu(w.keyboard(), font);
}
void read_font(TestWindow&, const CL_Font&) {
    CL_SpriteDescription glyph_frames;
    add_glyph_frames(glyph_frames);
    CL_Sprite glyphs(glyph_frames, true);
    CL_Font game_font = build_font(glyphs);
}
void read_baddie_assets(TestWindow&, const CL_Font&) {
    // Releasing first makes load_baddie_assets read from the current directory again, since the
    // shared assets are otherwise read once.
    release_baddie_assets();
    load_baddie_assets();
}
// Captures only the pointer, which is safe for the string literals passed in the table.
std::function<void(TestWindow&, const CL_Font&)> read_texture(const char* file) {
    return [file](TestWindow&, const CL_Font&) { load_texture(file); };
}
std::function<void(TestWindow&, const CL_Font&)> read_sound(const char* file) {
    return [file](TestWindow&, const CL_Font&) { load_sound(file); };
}

// One row per file. Readers shared by several files run again for each of those files and each
// kind of damage.
const Reader readers[] = {
    {"Textures/BlockTex.png", read_well},
    {"Textures/BlockTexBot.png", read_well},
    {"Textures/BlockTexTop.png", read_well},
    {"Sounds/Thud.wav", read_well},
    {"Textures/StickMan.png", read_man},
    {"Textures/Flame.png", read_man},
    {"Sounds/Hup.wav", read_man},
    {"Sounds/Boom.wav", read_man},
    {"Sounds/Euch.wav", read_man},
    {"Textures/Exit.png", read_texture("Textures/Exit.png")},
    {"Sounds/Wowow.wav", read_sound("Sounds/Wowow.wav")},
    {"Textures/Clouds.png", read_texture("Textures/Clouds.png")},
    {"Textures/Font.tga", read_font},
    {"Sounds/Click.wav", read_menu},
    {"Textures/Tut.png", read_menu},
    {"Textures/Baddie.png", read_baddie_assets},
    {"Sounds/Squish.wav", read_baddie_assets},
    {"Sounds/Puch.wav", read_baddie_assets},
};

TEST(BadAssets, EveryReaderOfEveryFileReportsTheFileByName) {
    TestWindow& w = TestWindow::get();
    CL_SpriteDescription glyph_frames;
    add_glyph_frames(glyph_frames);
    CL_Sprite glyphs(glyph_frames, true);
    // Built from the intact files before any damage, for readers such as MenuScreen that need a
    // font.
    CL_Font font = build_font(glyphs);

    for (const Reader& reader : readers) {
        // Each reader must first succeed on an intact copy, so any later failure comes from the
        // damage alone.
        GameDir intact;
        inside(intact, [&] { EXPECT_NO_THROW(reader.read(w, font)) << reader.file; });
        for (Damage how : {Damage::missing, Damage::empty, Damage::truncated, Damage::garbage,
                           Damage::other_format}) {
            SCOPED_TRACE(std::string(reader.file) + ", " + name_of(how));
            GameDir dir;
            damage(dir, reader.file, how);
            // Stays empty when nothing throws, so find returns npos and the expectation fails.
            std::string message;
            inside(dir, [&] {
                try {
                    reader.read(w, font);
                } catch (CL_Error error) {
                    message = error.message;
                }
            });
            EXPECT_NE(message.find(reader.file), std::string::npos) << "message: " << message;
        }
    }
    // Leaves the baddie assets unloaded, as BaddieAssets.ReadOnceAtTheFirstSpawn requires at its
    // start.
    release_baddie_assets();
}

// A PNG's header can be perfect over a body that no longer inflates; only decoding the whole
// image finds that, and the library would abort on it.
TEST(BadAssets, ImageWithValidHeaderButBrokenPixelsIsRefused) {
    // Makes sure the window and its GL state exist before any image is checked.
    TestWindow::get();
    for (const char* file : {"Textures/BlockTex.png", "Textures/Clouds.png", "Textures/Tut.png",
                             "Textures/StickMan.png"}) {
        SCOPED_TRACE(file);
        GameDir dir;
        damage(dir, file, Damage::broken_body);
        inside(dir, [&] {
            try {
                check_image_file(file);
                ADD_FAILURE() << "a scrambled image passed the check";
            } catch (CL_Error error) {
                // rfind(..., 0) == 0 requires the message to begin with "Could not load " followed
                // by the file name.
                EXPECT_EQ(error.message.rfind(std::string("Could not load ") + file, 0), 0u)
                    << error.message;
            }
        });
    }
}

// Collects every path under root, directories included, so added or removed entries of either kind
// show up.
std::set<fs::path> files_in(const fs::path& root) {
    std::set<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) found.insert(entry.path());
    return found;
}

// The real binary, once for each kind of damage: one line on standard output naming the file,
// exit code 0, no window left behind and nothing written.
TEST(BadAssets, GameStopsWithOneLineNamingTheFile) {
    const std::pair<const char*, Damage> cases[] = {
        {"Textures/BlockTex.png", Damage::truncated},    {"Sounds/Euch.wav", Damage::empty},
        {"Textures/Font.tga", Damage::truncated},        {"Textures/Clouds.png", Damage::garbage},
        {"Sounds/Click.wav", Damage::other_format},      {"Textures/Tut.png", Damage::broken_body},
        {"Textures/StickMan.png", Damage::other_format},
    };
    for (const auto& [file, how] : cases) {
        SCOPED_TRACE(std::string(file) + ", " + name_of(how));
        GameDir dir;
        damage(dir, file, how);
        const std::set<fs::path> before = files_in(dir.path());
        // Runs the real binary in the damaged copy.
        GameProcess game(dir.str());
        const GameProcess::Result result = game.wait(std::chrono::milliseconds(20000));
        // The game must exit with code 0 even though it stops on the bad file.
        ASSERT_EQ(result.exit_code, 0) << result.describe();
        EXPECT_EQ(result.out.rfind(std::string("Could not load ") + file + ": ", 0), 0u)
            << result.describe();
        // Exactly one newline, and the last character being that newline, means exactly one line
        // of output.
        EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << result.out;
        EXPECT_EQ(result.out.back(), '\n');
        // Catches a library assertion message on standard error, which would mean a reader
        // aborted.
        EXPECT_EQ(result.err.find("Assert"), std::string::npos) << result.err;
        EXPECT_FALSE(game.has_window(std::chrono::milliseconds(200)));
        // An unchanged listing means the game neither wrote nor deleted anything in its directory.
        EXPECT_EQ(files_in(dir.path()), before);
    }
}

} // namespace
