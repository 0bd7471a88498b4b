#pragma once

#include "harness/XConnection.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <stdexcept>

// The frames a window shows, seen from outside the way a compositor sees them: each flip of the
// game puts its whole picture on the window in one request, which the X server reports as
// damage. Only whether the damage became non-empty is reported, and it is emptied again after
// each report, so a frame that lands in between is not counted: the count may fall short of
// the frames drawn, never exceed it.
class FrameWatch {
  public:
    using clock = std::chrono::steady_clock;

    explicit FrameWatch(Window window) {
        int error_base = 0;
        if (!XDamageQueryExtension(x_.get(), &event_base_, &error_base))
            throw std::runtime_error("the X server has no DAMAGE extension");
        damage_ = XDamageCreate(x_.get(), window, XDamageReportNonEmpty);
        // A window that has gone already shows no more frames.
        if (x_.sync_failed()) damage_ = 0;
    }
    ~FrameWatch() {
        if (damage_) XDamageDestroy(x_.get(), damage_);
        x_.sync_failed();
    }
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;

    // Forgets what the window showed so far. Once this returns, every request any client sent
    // before (a key event, say) has taken effect, and only frames drawn after it count.
    bool restart() {
        if (!damage_) return false;
        // A report that came in before the sync was for damage that is still there: nothing
        // else is reported until it is emptied again, so empty it until nothing came.
        for (bool reported = true; reported;) {
            XDamageSubtract(x_.get(), damage_, None, None);
            if (x_.sync_failed()) return false;
            reported = false;
            while (XPending(x_.get())) {
                XEvent ev;
                XNextEvent(x_.get(), &ev);
                reported = reported || ev.type == event_base_ + XDamageNotify;
            }
        }
        return true;
    }

    // Waits for the next frame; false if none comes before `deadline` or `go_on` says stop.
    bool next(clock::time_point deadline, const std::function<bool()>& go_on = {}) {
        if (!damage_) return false;
        for (;;) {
            while (XPending(x_.get())) {
                XEvent ev;
                XNextEvent(x_.get(), &ev);
                if (ev.type == event_base_ + XDamageNotify) {
                    XDamageSubtract(x_.get(), damage_, None, None);
                    XFlush(x_.get());
                    return true;
                }
            }
            const auto now = clock::now();
            if (now >= deadline || (go_on && !go_on())) return false;
            // Short slices, so that `go_on` is asked now and then.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
            pollfd p{ConnectionNumber(x_.get()), POLLIN, 0};
            ::poll(&p, 1, int(std::min<long long>(left.count() + 1, 100)));
        }
    }

    // Waits until `frames` frames have been drawn after the call; false if that takes longer
    // than `timeout`, or `go_on` says stop.
    bool await(int frames, std::chrono::milliseconds timeout,
               const std::function<bool()>& go_on = {}) {
        const auto deadline = clock::now() + timeout;
        if (!restart()) return false;
        for (int i = 0; i < frames; ++i)
            if (!next(deadline, go_on)) return false;
        return true;
    }

  private:
    XConnection x_;
    int event_base_ = 0;
    Damage damage_ = 0;
};
