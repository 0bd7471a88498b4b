// How fast the game runs here: its real frame against a bare loop, its own work without the
// drawing, a level change, and the built game's start-up and memory. Prints figures only.
//
// Run from the repository root on an X server (the `bench` target does both). Re-runs itself
// once with glibc's heap trimming turned off for the frame figures.
#include "app/Baddie.h"
#include "app/BaddieAssets.h"
#include "app/FrameSteps.h"
#include "app/GameFlow.h"
#include "app/MenuScreen.h"
#include "app/SceneDrawing.h"
#include "playfield/BlockGrid.h"
#include "playfield/Player.h"

#include <ClanLib/core.h>
#include <ClanLib/display.h>
#include <ClanLib/gl.h>
#include <ClanLib/sound.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <random>
#include <string>
#include <thread>

namespace {

using steady = std::chrono::steady_clock;

const char* const no_trim_tunables =
    "glibc.malloc.trim_threshold=268435456:glibc.malloc.mmap_threshold=33554432";

// The library reads the keyboard with one XQueryKeymap per get_keycode. Counted here, and
// answered from a copy without asking the server while `keymap_from_copy` is set.
std::atomic<long> keymap_queries{0};
bool keymap_from_copy = false;
char keymap_copy[32];

double seconds_since(steady::time_point t) {
    return std::chrono::duration<double>(steady::now() - t).count();
}

} // namespace

extern "C" int XQueryKeymap(Display* display, char keys[32]) {
    using Real = int (*)(Display*, char*);
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "XQueryKeymap"));
    ++keymap_queries;
    if (keymap_from_copy) {
        std::memcpy(keys, keymap_copy, 32);
        return 1;
    }
    return real(display, keys);
}

namespace {

// Everything of a run of the game, built as its main builds it.
struct Game {
    CL_DisplayWindow& window;
    CL_OpenGLState& gl_state;
    BlockGrid grid;
    Player player;
    float time_left = level_time;
    int level = 0;
    float spawn_interval = first_spawn_interval(0);
    float spawn_countdown = first_spawn_interval(0);
    std::list<Baddie> baddies;
    CL_OpenGLSurface exit_tex{"Textures/Exit.png", 0};
    CL_SoundBuffer level_done{"Sounds/Wowow.wav", false, ""};
    CL_OpenGLSurface clouds{"Textures/Clouds.png", 0};
    CL_SpriteDescription glyph_frames;
    CL_Sprite glyphs;
    CL_Font game_font;
    MenuScreen menu;

    Game(CL_DisplayWindow& w, CL_OpenGLState& s)
        : window(w), gl_state(s), player(w.get_ic()->get_keyboard(0)),
          glyphs((add_glyph_frames(glyph_frames), glyph_frames), true),
          game_font(glyphs, font_letters, -1, false), menu(w.get_ic()->get_keyboard(0), game_font) {
        menu.visible = false; // playing
    }

    // The frame loop's work while playing, with a fixed frame time; the man is kept alive so
    // that the scene stays the one measured.
    void update(float dt) {
        menu.update(dt);
        menu.visible = false;
        const int slot = level % level_count;
        time_left = level_time;
        player.update(grid, dt);
        if (man_at_door(player, door_table[slot])) player.x = 1;
        update_baddies(baddies, grid, player, dt);
        spawn_step(baddies, spawn_interval, spawn_countdown, dt);
        player.dead = false;
    }
    void draw() {
        const int slot = level % level_count;
        draw_scene(window, gl_state, clouds, grid, player, baddies, exit_tex, door_table[slot],
                   game_font, level, time_left, menu);
        window.flip(-1);
        CL_System::keep_alive();
    }

    // Every cell of the well taken (walls, floor and 1102 blocks: 1200 cells) and 50 baddies
    // rolling on top of it.
    void fill(std::mt19937& random) {
        std::uniform_real_distribution<float> tint(0.0f, 1.0f);
        for (int row = 0; row < well_rows; ++row)
            for (int column = 0; column < well_columns; ++column)
                if (grid.cells[row][column].kind == cell_empty)
                    grid.cells[row][column] =
                        Cell{cell_solid, tint(random), tint(random), tint(random)};
        load_baddie_assets();
        std::uniform_real_distribution<float> column(4, 38);
        for (int i = 0; i < 50; ++i)
            baddies.push_back(
                Baddie{column(random), 30.5f, false, 0, false, 0, baddie_rest, i % 2 == 0, 0});
        player.x = 1;
        player.y = 30.01f;
        // No new ones: the count stays at 50.
        spawn_countdown = 1e9f;
    }
    int cells_taken() const {
        int n = 0;
        for (const auto& row : grid.cells)
            for (const Cell& c : row) n += c.kind != cell_empty ? 1 : 0;
        return n;
    }
};

struct Timing {
    double ms_per_frame;
    double fps() const { return 1000.0 / ms_per_frame; }
};

// Runs `frame` for a warm-up and then for at least `seconds` (and 200 frames).
Timing time_frames(const std::function<void()>& frame, double seconds = 2.0) {
    for (int i = 0; i < 30; ++i) frame();
    const auto start = steady::now();
    long frames = 0;
    while (frames < 200 || seconds_since(start) < seconds) {
        frame();
        ++frames;
    }
    return Timing{seconds_since(start) * 1000.0 / frames};
}

void print_frame_figures(CL_DisplayWindow& window, CL_OpenGLState& gl_state) {
    const Timing bare = time_frames([&] {
        gl_state.set_active();
        glViewport(0, 0, window.get_width(), window.get_height());
        glClearColor(0, 0, 0.1f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        window.flip(-1);
        CL_System::keep_alive();
    });
    const float dt = 1.0f / 60;
    Game fresh(window, gl_state);
    const Timing fresh_frame = time_frames([&] {
        fresh.update(dt);
        fresh.draw();
    });
    Game full(window, gl_state);
    std::mt19937 random(7);
    full.fill(random);
    const int cells = full.cells_taken();
    const Timing full_frame = time_frames([&] {
        full.update(dt);
        full.draw();
    });
    std::printf("frame at %dx%d (update, draw, flip, events)        ms/frame     fps  "
                "x bare loop\n",
                window.get_width(), window.get_height());
    std::printf("  bare loop (clear, flip, events)                 %8.3f %7.0f  %6.2f\n",
                bare.ms_per_frame, bare.fps(), 1.0);
    std::printf("  fresh well                                      %8.3f %7.0f  %6.2f\n",
                fresh_frame.ms_per_frame, fresh_frame.fps(),
                fresh_frame.ms_per_frame / bare.ms_per_frame);
    std::printf("  %4d cells, %zu baddies                         %8.3f %7.0f  %6.2f\n", cells,
                full.baddies.size(), full_frame.ms_per_frame, full_frame.fps(),
                full_frame.ms_per_frame / bare.ms_per_frame);
}

// The game's own work per frame, without drawing: man, piece (in block mode, so it falls and
// is steered) and 50 baddies, with the keyboard read from the server and from a copy.
void print_update_figures(CL_DisplayWindow& window, CL_OpenGLState& gl_state) {
    Game game(window, gl_state);
    load_baddie_assets();
    std::mt19937 random(11);
    std::uniform_real_distribution<float> column(2, 37);
    for (int i = 0; i < 50; ++i)
        game.baddies.push_back(Baddie{column(random), 1.001f, false, 0, true, 0, 0, i % 2 == 0, 0});
    game.player.x = 20;
    game.player.block_mode = true;
    game.spawn_countdown = 1e9f;
    const int rounds = 20000;
    const auto run = [&] {
        const long q0 = keymap_queries;
        const auto start = steady::now();
        for (int i = 0; i < rounds; ++i) {
            game.update(1.0f / 60);
            // The piece goes back up before it lands, so the well stays as it is.
            if (game.grid.piece.y < 10) {
                game.grid.lift_piece();
                game.grid.piece.y = new_piece_row;
                game.grid.stamp_piece();
            }
            while (game.baddies.size() < 50)
                game.baddies.push_back(
                    Baddie{column(random), 1.001f, false, 0, true, 0, 0, true, 0});
        }
        return std::pair<double, double>{seconds_since(start) * 1e6 / rounds,
                                         double(keymap_queries - q0) / rounds};
    };
    const auto polled = run();
    keymap_from_copy = true;
    std::memset(keymap_copy, 0, sizeof keymap_copy);
    const auto unpolled = run();
    keymap_from_copy = false;
    // One poll on its own.
    CL_InputDevice keyboard = window.get_ic()->get_keyboard(0);
    const auto start = steady::now();
    const int polls = 20000;
    for (int i = 0; i < polls; ++i) keyboard.get_keycode(CL_KEY_LEFT);
    const double us_per_poll = seconds_since(start) * 1e6 / polls;

    // The keyboard read from a copy takes the round trips out; what is left is the game's own
    // work (with the library's sound calls, which wait for the mixer thread).
    std::printf("game work per frame, no drawing (man, falling piece, 50 baddies)\n");
    std::printf("  measured with key polling      %8.1f us\n", polled.first);
    std::printf("  measured, keyboard from a copy %8.1f us\n", unpolled.first);
    std::printf("  key polling: %.1f polls a frame x %.1f us a poll (one X round trip each) = "
                "%.1f us\n",
                polled.second, us_per_poll, polled.second * us_per_poll);
}

// A level change rebuilds the well and the man from their nine files.
void print_level_change(CL_DisplayWindow& window, CL_OpenGLState& gl_state) {
    Game game(window, gl_state);
    for (int i = 0; i < 5; ++i) rebuild_well_and_man(window, game.grid, game.player);
    const int n = 100;
    const auto start = steady::now();
    for (int i = 0; i < n; ++i) rebuild_well_and_man(window, game.grid, game.player);
    const double ms = seconds_since(start) * 1000 / n;
    std::printf("level change (well and man rebuilt from 9 files)  %.2f ms = %.2f of a 16.7 ms "
                "frame\n",
                ms, ms / (1000.0 / 60));
}

// Mesa's software renderer draws on threads of its own named llvmpipe-N: one per core unless
// LP_NUM_THREADS says otherwise.
int render_threads() {
    int n = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        n += name.rfind("llvmpipe-", 0) == 0 ? 1 : 0;
    }
    return n;
}

// What the mixer plays into, from the ALSA configuration this process reads.
std::string sound_device() {
    const char* path = std::getenv("ALSA_CONFIG_PATH");
    if (!path || !*path) return "ALSA's default device (the user's own configuration)";
    std::ifstream conf(path);
    const std::string text((std::istreambuf_iterator<char>(conf)),
                           std::istreambuf_iterator<char>());
    if (text.find("type pulse") != std::string::npos)
        return "a sound server, in real time (ALSA's pulse plugin, " + std::string(path) + ")";
    if (text.find("type null") != std::string::npos)
        return "ALSA's null device, unpaced: the mixer spins a core (" + std::string(path) + ")";
    return std::string(path);
}

void print_set_up(CL_OpenGLState& gl_state) {
    gl_state.set_active();
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    cpu_set_t usable;
    const int cores = sched_getaffinity(0, sizeof usable, &usable) == 0 ? CPU_COUNT(&usable) : -1;
    std::printf("renderer: %s; render threads: %d; cores usable: %d\n", renderer ? renderer : "?",
                render_threads(), cores);
    std::printf("sound: %s\n", sound_device().c_str());
}

long kb_field(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

// The built game from exec to its first frame on screen (its window shows the well's wall),
// then its peak resident memory after a few seconds of play.
void print_start_up() {
    Display* x = XOpenDisplay(nullptr);
    if (!x) return;
    const Atom protocols = XInternAtom(x, "WM_PROTOCOLS", False);
    const Atom delete_window = XInternAtom(x, "WM_DELETE_WINDOW", False);
    const auto start = steady::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        execl(ORLEPTO_GAME_BINARY, ORLEPTO_GAME_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    double first_frame = -1;
    Window game = 0;
    // A pixel of the left wall, where the first frame draws grey.
    const int wall_x = 45, wall_y = 300;
    while (first_frame < 0 && seconds_since(start) < 20) {
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &n);
        for (unsigned i = 0; i < n && !game; ++i) {
            char* name = nullptr;
            if (XFetchName(x, children[i], &name) && name) {
                XWindowAttributes a;
                if (std::string(name) == "Orlepto" && XGetWindowAttributes(x, children[i], &a) &&
                    a.map_state == IsViewable)
                    game = children[i];
                XFree(name);
            }
        }
        if (children) XFree(children);
        if (game) {
            XImage* img = XGetImage(x, game, wall_x, wall_y, 1, 1, AllPlanes, ZPixmap);
            if (img) {
                const unsigned long p = XGetPixel(img, 0, 0);
                if ((p & 0xff) > 10) first_frame = seconds_since(start);
                XDestroyImage(img);
            }
        }
        if (first_frame < 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const long peak_kb = kb_field(pid, "VmHWM:");
    const long now_kb = kb_field(pid, "VmRSS:");
    if (game) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = game;
        ev.xclient.message_type = protocols;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = long(delete_window);
        XSendEvent(x, game, False, NoEventMask, &ev);
        XSync(x, False);
    }
    int status = 0;
    for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    XCloseDisplay(x);
    std::printf("the game binary: first frame shown %.0f ms after exec; resident memory after "
                "3 s in the menu %ld kB, peak %ld kB\n",
                first_frame * 1000, now_kb, peak_kb);
}

} // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const bool frames_only = argc > 1 && std::string(argv[1]) == "--frames-only";
    try {
        CL_SetupCore setup_core(false);
        CL_SetupDisplay setup_display(false);
        CL_SetupGL setup_gl(false);
        CL_SetupSound setup_sound(false);
        CL_SoundOutput sound_output(44100);
        CL_OpenGLWindow window("Orlepto bench", 800, 600, false, true, 2);
        CL_OpenGLState gl_state(window.get_gc());
        gl_state.set_active();
        BaddieAssetsRelease baddie_assets_release;
        if (frames_only) {
            std::printf("\nwith GLIBC_TUNABLES=%s:\n", std::getenv("GLIBC_TUNABLES"));
            print_frame_figures(window, gl_state);
            return 0;
        }
        std::printf("with the default heap settings:\n");
        print_frame_figures(window, gl_state);
        // Counted once the renderer has drawn, so its threads are running.
        print_set_up(gl_state);
        print_update_figures(window, gl_state);
        print_level_change(window, gl_state);
    } catch (CL_Error& e) {
        std::printf("%s\n", e.message.c_str());
        return 1;
    }
    print_start_up();
    // The frame figures again, in a process whose heap is never trimmed.
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("GLIBC_TUNABLES", no_trim_tunables, 1);
        execl("/proc/self/exe", argv[0], "--frames-only", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return 0;
}
