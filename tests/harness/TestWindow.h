#pragma once

#include "app/BaddieAssets.h"
#include "harness/XConnection.h"

#include <ClanLib/core.h>
#include <ClanLib/display.h>
#include <ClanLib/gl.h>
#include <ClanLib/sound.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

// The library as the game sets it up: core, display, GL and sound, a 44.1 kHz sound output and
// an 800x600 "Orlepto" window with its GL state made active once (before that no GL context
// is current). Made on first use, once per test process, and torn down by the harness's main
// after the last test, while nothing of the library has died yet.
class TestWindow {
  public:
    struct Size {
        int width;
        int height;
    };

    static TestWindow& get() {
        if (!instance()) instance().reset(new TestWindow());
        return *instance();
    }
    static bool exists() { return instance() != nullptr; }
    static void shutdown() { instance().reset(); }

    ~TestWindow() {
        // The game keeps its baddie texture and sounds in statics; free them while the context
        // and the mixer they belong to still exist.
        release_baddie_assets();
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    CL_OpenGLWindow& window() { return window_; }
    CL_OpenGLState& state() { return state_; }
    CL_SoundOutput& sound() { return sound_; }
    CL_GraphicContext* gc() { return window_.get_gc(); }
    // The window's id on the X server, for the harness's own requests.
    Window xid() const { return xid_; }

    // Runs the library's event pump: resize, close, focus and key signals arrive only here.
    void pump() { CL_System::keep_alive(); }
    // A copy of keyboard 0; copies share their state with the original.
    CL_InputDevice keyboard() { return window_.get_ic()->get_keyboard(0); }
    Size size() const { return {window_.get_width(), window_.get_height()}; }

    // Makes our GL state current and clears the whole window, the way a game frame starts.
    void begin_frame(float r = 0, float g = 0, float b = 0) {
        state_.set_active();
        const Size s = size();
        glViewport(0, 0, s.width, s.height);
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // flip(1) and flip(2) end the process under Xvfb; -1 keeps the default interval.
    void flip() { window_.flip(-1); }

  private:
    static std::unique_ptr<TestWindow>& instance() {
        static std::unique_ptr<TestWindow> w;
        return w;
    }

    TestWindow() {
        state_.set_active();
        xid_ = find_top_level("Orlepto");
        if (!xid_) throw std::runtime_error("the test window is not on the X server");
        // Key events (the library's key signals) go to the focused window. Without a window
        // manager nobody else gives it focus.
        XSetInputFocus(x_.get(), xid_, RevertToPointerRoot, CurrentTime);
        if (x_.sync_failed()) throw std::runtime_error("cannot focus the test window");
        // The library reads no key as held until it has had the focus event, which only its
        // event pump takes in.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (pump(); !window_.has_focus(); pump()) {
            if (std::chrono::steady_clock::now() >= end)
                throw std::runtime_error("the test window never got the focus");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    Window find_top_level(const std::string& title) {
        Window root_ret, parent;
        Window* children = nullptr;
        unsigned n = 0;
        Window found = 0;
        if (XQueryTree(x_.get(), x_.root(), &root_ret, &parent, &children, &n)) {
            for (unsigned i = 0; i < n && !found; ++i) {
                char* name = nullptr;
                if (XFetchName(x_.get(), children[i], &name) && name) {
                    if (title == name) found = children[i];
                    XFree(name);
                }
            }
            if (children) XFree(children);
        }
        return found;
    }

    // Declared in the order the library needs them built; destroyed in reverse.
    CL_SetupCore setup_core_{false};
    CL_SetupDisplay setup_display_{false};
    CL_SetupGL setup_gl_{false};
    CL_SetupSound setup_sound_{false};
    CL_SoundOutput sound_{44100};
    CL_OpenGLWindow window_{"Orlepto", 800, 600, false, true, 2};
    CL_OpenGLState state_{window_.get_gc()};
    XConnection x_;
    Window xid_ = 0;
};
