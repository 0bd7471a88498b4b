#pragma once

#include "harness/XConnection.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

// When a window's frames were put on the screen, by the X server's clock (milliseconds, the
// monotonic clock on Xvfb). Each flip of the game puts its whole picture on the window in one
// request, and raw damage reports every request with the server's time; the reports wait on
// this connection until they are read, so none is lost however late that is.
class FrameTimes {
  public:
    explicit FrameTimes(Window window) {
        int error_base = 0;
        if (!XDamageQueryExtension(x_.get(), &event_base_, &error_base))
            throw std::runtime_error("the X server has no DAMAGE extension");
        damage_ = XDamageCreate(x_.get(), window, XDamageReportRawRectangles);
        if (x_.sync_failed()) damage_ = 0;
        // The server first reports the whole window as it stands: no frame.
        restart();
    }
    ~FrameTimes() {
        if (damage_) XDamageDestroy(x_.get(), damage_);
        x_.sync_failed();
    }
    FrameTimes(const FrameTimes&) = delete;
    FrameTimes& operator=(const FrameTimes&) = delete;

    // Forgets the frames seen so far.
    void restart() {
        read();
        times_ms_.clear();
    }

    // The frames seen since the start or the last restart.
    std::size_t frames() {
        read();
        return times_ms_.size();
    }

    // The longest time, in ms, from one frame to the frame after the next one. The game reads
    // its clock once a frame before it draws, so each frame time it steps by lies between
    // the flip before its clock read and the flip after it: none was longer than this.
    std::uint32_t longest_two_frames_ms() {
        read();
        std::uint32_t longest = 0;
        for (std::size_t k = 2; k < times_ms_.size(); ++k)
            longest = std::max(longest, times_ms_[k] - times_ms_[k - 2]);
        return longest;
    }

  private:
    void read() {
        if (!damage_) return;
        x_.sync_failed();
        while (XPending(x_.get())) {
            XEvent ev;
            XNextEvent(x_.get(), &ev);
            if (ev.type != event_base_ + XDamageNotify) continue;
            const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(ev);
            // One request damaged in several rectangles ends with the one not marked `more`.
            // The server's time is 32 bits of ms: differences stay right across its wrap.
            if (!damage.more) times_ms_.push_back(std::uint32_t(damage.timestamp));
        }
    }

    XConnection x_;
    int event_base_ = 0;
    Damage damage_ = 0;
    std::vector<std::uint32_t> times_ms_;
};
