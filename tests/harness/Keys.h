#pragma once

#include "harness/XConnection.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <set>
#include <stdexcept>
#include <string>

// Real key presses, injected into the test's X server through XTest as a keyboard would make
// them. On Linux the library's CL_KEY_ constants are X keysyms, so press(CL_KEY_LEFT) works.
// Pressing by keycode tells left and right modifiers apart. Every key still held when this
// object dies is released, so no test leaves a key down behind it.
class Keys {
  public:
    Keys() {
        int event_base, error_base, major, minor;
        if (!XTestQueryExtension(x_.get(), &event_base, &error_base, &major, &minor))
            throw std::runtime_error("the X server has no XTest extension");
    }
    ~Keys() { release_all(); }
    Keys(const Keys&) = delete;
    Keys& operator=(const Keys&) = delete;

    // The physical key that produces this keysym in the server's keymap.
    int keycode_of(unsigned long keysym) const {
        const int code = XKeysymToKeycode(x_.get(), keysym);
        if (code == 0) {
            const char* name = XKeysymToString(keysym);
            throw std::runtime_error(std::string("no key produces keysym ") +
                                     (name ? name : std::to_string(keysym)));
        }
        return code;
    }

    void press(unsigned long keysym) { press_code(keycode_of(keysym)); }
    void release(unsigned long keysym) { release_code(keycode_of(keysym)); }
    void tap(unsigned long keysym) {
        press(keysym);
        release(keysym);
    }

    void press_code(int keycode) {
        if (!send(keycode, true))
            throw std::runtime_error("XTest refused keycode " + std::to_string(keycode));
        held_.insert(keycode);
    }
    // Never throws: it runs in destructors. A key the server refused was never down.
    void release_code(int keycode) noexcept {
        send(keycode, false);
        held_.erase(keycode);
    }

    void release_all() noexcept {
        while (!held_.empty()) release_code(*held_.begin());
    }

    const std::set<int>& held() const { return held_; }
    Display* display() const { return x_.get(); }

  private:
    bool send(int keycode, bool down) noexcept {
        XTestFakeKeyEvent(x_.get(), static_cast<unsigned>(keycode), down ? True : False,
                          CurrentTime);
        // Once XSync returns the server has applied the event, so the next XQueryKeymap of any
        // client sees it.
        return !x_.sync_failed();
    }

    XConnection x_;
    std::set<int> held_;
};
