// A long run of the game's own objects with random held keys: tens of thousands of frames in
// the order of the game's frame loop, hundreds of restarts and level changes. Run under the
// sanitizers it finds memory errors; across the restarts the process's memory and its live
// OpenGL textures must stay flat.
#include "harness/Keys.h"
#include "harness/TestWindow.h"

#include "app/Baddie.h"
#include "app/FrameSteps.h"
#include "app/GameFlow.h"
#include "app/MenuScreen.h"
#include "app/SceneDrawing.h"
#include "playfield/BlockGrid.h"
#include "playfield/Player.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <list>
#include <random>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// Empties AddressSanitizer's quarantine of freed blocks, which otherwise holds up to 256 MB
// of freed memory and grows the resident size like a leak would.
extern "C" void __sanitizer_purge_allocator();
#endif

namespace {

constexpr int soak_frames = 50000;
constexpr int warm_up_restarts = 20;
constexpr int drawn_every = 25; // frames; the others are stepped and polled, not drawn

// Resident memory now, in kB, after handing freed memory back: what the objects still hold,
// not what the allocator keeps cached.
long resident_kb() {
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_purge_allocator();
#else
    malloc_trim(0);
#endif
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Texture names alive in the current context. Names are handed out lowest free first, so a
// leak shows as names beyond every one counted before.
int live_textures() {
    GLuint probe = 0;
    glGenTextures(1, &probe);
    glDeleteTextures(1, &probe);
    const GLuint limit = std::max<GLuint>(probe + 1024, 4096);
    int n = 0;
    for (GLuint id = 1; id < limit; ++id) n += glIsTexture(id) ? 1 : 0;
    return n;
}

// The keys a player uses, by keycode of the default keymap, with how often each is held.
struct SoakKey {
    int keycode;
    int weight;
};
const std::vector<SoakKey>& soak_keys() {
    static const std::vector<SoakKey> keys = {
        {113, 30}, // Left
        {114, 30}, // Right
        {111, 25}, // Up
        {116, 25}, // Down
        {50, 5},   // Shift_L
        {62, 5},   // Shift_R
        {37, 5},   // Control_L
        {105, 5},  // Control_R
        {64, 4},   // Alt_L
        {108, 4},  // Alt_R
        {65, 5},   // space
        {9, 3},    // Escape
        {36, 4},   // Return
    };
    return keys;
}

struct Figures {
    long rss_kb;
    int textures;
};

TEST(GameSoak, RandomKeysThroughRestartsAndLevelsKeepMemoryAndTexturesFlat) {
    TestWindow& tw = TestWindow::get();
    CL_DisplayWindow& window = tw.window();
    CL_OpenGLState& gl_state = tw.state();
    Keys keys;
    // Our own sequence, apart from the game's rand.
    const unsigned seed = 20240611;
    std::mt19937 random(seed);
    const auto chance = [&](int percent) {
        return std::uniform_int_distribution<int>(0, 99)(random) < percent;
    };

    // The run's objects, built as the game builds them.
    BlockGrid grid;
    Player player(window.get_ic()->get_keyboard(0));
    float time_left = level_time;
    int level = 0;
    float spawn_interval = first_spawn_interval(level);
    float spawn_countdown = first_spawn_interval(level);
    std::list<Baddie> baddies;
    const std::array<DoorCell, level_count> exits = door_table;
    CL_OpenGLSurface exit_tex("Textures/Exit.png", 0);
    CL_SoundBuffer level_done("Sounds/Wowow.wav", false, "");
    CL_OpenGLSurface clouds("Textures/Clouds.png", 0);
    CL_SpriteDescription glyph_frames;
    add_glyph_frames(glyph_frames);
    CL_Sprite glyphs(glyph_frames, true);
    CL_Font game_font(glyphs, font_letters, -1, false);
    MenuScreen menu(window.get_ic()->get_keyboard(0), game_font);
    // Loaded at the first spawn and kept for the run: loaded here, so that every measurement
    // counts it.
    load_baddie_assets();

    std::vector<int> keycode_pool;
    for (const SoakKey& k : soak_keys())
        for (int i = 0; i < k.weight; ++i) keycode_pool.push_back(k.keycode);

    int restarts = 0, menu_restarts = 0, quits = 0, level_changes = 0, game_overs = 0,
        congratulations = 0, pieces_landed = 0, spawns = 0, outside_the_well = 0,
        below_the_floor = 0;
    int max_level = 0;
    std::size_t most_baddies = 0;
    int next_key_change = 0, next_restart = 200, next_door = 150, next_quiet = 2500,
        quiet_until = 0;
    Figures baseline{0, 0}, last{0, 0}, peak{0, 0};
    std::vector<Figures> samples;

    const auto measure = [&] {
        gl_state.set_active();
        last = Figures{resident_kb(), live_textures()};
        peak.rss_kb = std::max(peak.rss_kb, last.rss_kb);
        peak.textures = std::max(peak.textures, last.textures);
        samples.push_back(last);
    };
    const auto restart = [&] {
        restart_game(window, time_left, level, grid, player, spawn_interval, spawn_countdown,
                     baddies);
        ++restarts;
        if (restarts == warm_up_restarts) {
            measure();
            baseline = last;
            peak = last;
        } else if (restarts > warm_up_restarts && restarts % 25 == 0) {
            measure();
        }
    };

    for (int frame = 0; frame < soak_frames; ++frame) {
        // A new set of held keys now and then, held for a few to a few dozen frames.
        if (frame >= next_key_change) {
            keys.release_all();
            const int held = std::uniform_int_distribution<int>(0, 3)(random);
            for (int i = 0; i < held; ++i)
                keys.press_code(keycode_pool[std::uniform_int_distribution<std::size_t>(
                    0, keycode_pool.size() - 1)(random)]);
            next_key_change = frame + std::uniform_int_distribution<int>(3, 40)(random);
        }
        // Half of them a steady 60 Hz, the others any frame time up to the longest one the game
        // takes.
        const float dt =
            chance(70) ? 1.0f / 60 : std::uniform_real_distribution<float>(0.0f, 0.1f)(random);

        // The game's frame, in its order.
        const bool was_over = menu.visible && menu.state >= screen_game_over;
        check_game_over(player, grid, time_left, menu);
        if (!was_over && menu.visible && menu.state >= screen_game_over &&
            menu.state != screen_tutorial)
            ++game_overs;
        const int action = menu.update(dt);
        if (action == action_quit) {
            // The game would end here; the soak goes on with a new game in the menu.
            ++quits;
            menu.visible = true;
            menu.state = menu_new_game;
            restart();
        }
        if (action == action_restart) {
            ++menu_restarts;
            restart();
        }
        const int exit_slot = level % level_count;

        if (!menu.visible) {
            // Now and then the man is put on the door, to go through the level changes.
            if (frame >= next_door && frame >= quiet_until) {
                player.x = static_cast<float>(exits[exit_slot].column);
                player.y = static_cast<float>(exits[exit_slot].row);
                player.vx = player.vy = 0;
                next_door = frame + std::uniform_int_distribution<int>(60, 250)(random);
            }
            const Piece before = grid.piece;
            time_left = time_left - dt;
            player.update(grid, dt);
            if (grid.piece.y > before.y) ++pieces_landed;
            if (man_at_door(player, exits[exit_slot])) {
                const int from = level;
                complete_level(window, level_done, menu, time_left, level, grid, player,
                               spawn_interval, spawn_countdown, baddies);
                if (level != from) ++level_changes;
                if (menu.visible && menu.state == screen_congratulations) ++congratulations;
                max_level = std::max(max_level, level);
            }
            update_baddies(baddies, grid, player, dt);
            const std::size_t had = baddies.size();
            spawn_step(baddies, spawn_interval, spawn_countdown, dt);
            if (baddies.size() > had) ++spawns;
            most_baddies = std::max(most_baddies, baddies.size());
            // A fast fall in a long frame lands him a row low, in the floor, and the sideways
            // check of that frame then puts him into the wall; the next frames lift him out.
            // Counted and printed.
            if (player.x < 1 || player.x + man_width > well_columns - 1) {
                if (++outside_the_well == 1)
                    std::printf("soak: frame %d, the man at x %.4f y %.4f, vx %.3f vy %.3f, "
                                "dt %.4f, block mode %d\n",
                                frame, player.x, player.y, player.vx, player.vy, dt,
                                int(player.block_mode));
            }
            if (player.y < 1) ++below_the_floor;
        }

        if (frame % drawn_every == 0) {
            draw_scene(window, gl_state, clouds, grid, player, baddies, exit_tex, exits[exit_slot],
                       game_font, level, time_left, menu);
            window.flip(-1);
        }
        CL_System::keep_alive();

        // Restarts also come by themselves, not only through the menu.
        if (frame >= next_quiet) {
            // Now and then a stretch of about half a minute of play without forced restarts
            // or level changes, in which baddies drop in.
            quiet_until = frame + 900;
            next_quiet = frame + 5000;
        }
        if (frame >= next_restart && frame >= quiet_until) {
            restart();
            next_restart = frame + std::uniform_int_distribution<int>(80, 260)(random);
        }
    }
    keys.release_all();
    tw.state().set_active();
    const Figures end{resident_kb(), live_textures()};

    std::printf(
        "soak: %d frames, seed %u, %d restarts (%d through the menu, %d after QUIT), "
        "%d level changes (highest level %d, %d congratulations), %d game overs, "
        "%d pieces landed, %d baddies spawned (at most %zu at once), %d frames with the man "
        "a row below the floor's top, %d in a wall\n",
        soak_frames, seed, restarts, menu_restarts, quits, level_changes, max_level + 1,
        congratulations, game_overs, pieces_landed, spawns, most_baddies, below_the_floor,
        outside_the_well);
    std::printf("soak: resident memory after %d restarts %ld kB, at the end %ld kB, peak of "
                "the samples %ld kB; live textures %d, at the end %d, peak %d\n",
                warm_up_restarts, baseline.rss_kb, end.rss_kb, peak.rss_kb, baseline.textures,
                end.textures, peak.textures);
    std::printf("soak: samples every 25 restarts (kB/textures):");
    for (const Figures& s : samples) std::printf(" %ld/%d", s.rss_kb, s.textures);
    std::printf("\n");
    RecordProperty("frames", soak_frames);
    RecordProperty("restarts", restarts);
    RecordProperty("level_changes", level_changes);
    RecordProperty("rss_kb_after_warm_up", static_cast<int>(baseline.rss_kb));
    RecordProperty("rss_kb_end", static_cast<int>(end.rss_kb));
    RecordProperty("rss_kb_peak", static_cast<int>(peak.rss_kb));
    RecordProperty("textures_after_warm_up", baseline.textures);
    RecordProperty("textures_end", end.textures);

    // The run went where it was meant to go.
    EXPECT_GE(restarts, 200);
    EXPECT_GT(menu_restarts, 0) << "the random keys left message screens through the menu";
    EXPECT_GE(level_changes, 50);
    EXPECT_GT(game_overs, 0);
    EXPECT_GT(pieces_landed, 0);
    EXPECT_GT(spawns, 0);

    // Flat: after the warm-up, a rebuilt well and man leave nothing behind. Each rebuild loads
    // about 350 KB of pictures and sounds, so keeping them would grow by tens of megabytes over
    // the run, far beyond this allowance for the heap's and the sanitizer's own swings.
    constexpr long allowance_kb = 8192;
    EXPECT_LE(end.rss_kb, baseline.rss_kb + allowance_kb) << "resident memory grew";
    EXPECT_LE(peak.rss_kb, baseline.rss_kb + allowance_kb) << "resident memory grew";
    EXPECT_LE(end.textures, baseline.textures + 1) << "textures leaked";
    EXPECT_LE(peak.textures, baseline.textures + 1) << "textures leaked";
    EXPECT_GT(baseline.textures, 5) << "the well's, the man's and the menu's textures count";
}

} // namespace
