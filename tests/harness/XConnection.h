#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>

// A second connection to the test's X server, next to the library's own one.
//
// Xlib's default error handler ends the process, and a window can vanish between two
// requests (the game exits while we take a screenshot). Errors on harness connections are
// therefore counted instead; errors on any other connection (the library's) still go to the
// handler that was there before, so the library behaves as it does in the game.
class XConnection {
  public:
    XConnection() {
        display_ = XOpenDisplay(nullptr);
        if (!display_) throw std::runtime_error("cannot open X display (is DISPLAY set?)");
        install_handler();
        {
            std::lock_guard<std::mutex> lock(mutex());
            ours().insert(display_);
        }
        // The library asks for WM_DELETE_WINDOW only if it exists already; a desktop's window
        // manager always has created it, so do the same before any game window appears.
        wm_protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
        wm_delete_window_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
        XSync(display_, False);
    }
    ~XConnection() {
        {
            std::lock_guard<std::mutex> lock(mutex());
            ours().erase(display_);
        }
        XCloseDisplay(display_);
    }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    Display* get() const { return display_; }
    Window root() const { return DefaultRootWindow(display_); }
    Atom wm_protocols() const { return wm_protocols_; }
    Atom wm_delete_window() const { return wm_delete_window_; }

    // Sends everything queued and returns whether any request failed since the last call.
    bool sync_failed() {
        XSync(display_, False);
        return errors().exchange(0) != 0;
    }

  private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::set<Display*>& ours() {
        static std::set<Display*> s;
        return s;
    }
    static std::atomic<int>& errors() {
        static std::atomic<int> n{0};
        return n;
    }
    using Handler = int (*)(Display*, XErrorEvent*);
    static Handler& previous() {
        static Handler h = nullptr;
        return h;
    }
    static int on_error(Display* d, XErrorEvent* e) {
        bool mine;
        {
            std::lock_guard<std::mutex> lock(mutex());
            mine = ours().count(d) != 0;
        }
        if (mine) {
            ++errors();
            return 0;
        }
        return previous() ? previous()(d, e) : 0;
    }
    static void install_handler() {
        static std::once_flag once;
        std::call_once(once, [] { previous() = XSetErrorHandler(&XConnection::on_error); });
    }

    Display* display_ = nullptr;
    Atom wm_protocols_ = 0;
    Atom wm_delete_window_ = 0;
};
