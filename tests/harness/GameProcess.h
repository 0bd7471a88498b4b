#pragma once

#include "harness/FrameWatch.h"
#include "harness/Image.h"
#include "harness/Keys.h"
#include "harness/XConnection.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifndef ORLEPTO_GAME_BINARY
#error "ORLEPTO_GAME_BINARY must name the built game"
#endif
#ifndef ORLEPTO_SOURCE_DIR
#error "ORLEPTO_SOURCE_DIR must name the repository root"
#endif

// The real game binary as a child process on the test's X server, seen from outside as a
// desktop sees it: its window (found by its title), screenshots, close requests, resizes and
// keys, and at the end its exit code and what it wrote to stdout and stderr.
class GameProcess {
  public:
    using ms = std::chrono::milliseconds;

    struct Geometry {
        int x = 0, y = 0, width = 0, height = 0;
    };

    struct Result {
        bool timed_out = false; // it did not end in time and was killed
        int exit_code = -1;     // when it exited by itself
        int signal = 0;         // when a signal ended it
        std::string out, err;

        bool exited() const { return exit_code >= 0; }
        // For failure messages.
        std::string describe() const {
            std::ostringstream os;
            if (timed_out) os << "did not exit in time (killed); ";
            if (exited()) os << "exit code " << exit_code;
            if (signal) os << "ended by signal " << signal << " (" << strsignal(signal) << ")";
            os << "\n--- stdout ---\n" << out << "\n--- stderr ---\n" << err;
            return os.str();
        }
    };

    // Starts the game with its working directory at `workdir`, where it finds Textures/ and
    // Sounds/.
    explicit GameProcess(std::string workdir = ORLEPTO_SOURCE_DIR,
                         std::vector<std::string> args = {},
                         std::string binary = ORLEPTO_GAME_BINARY)
        : workdir_(std::move(workdir)) {
        // Windows with our title that exist already are not the game's.
        for (Window w : titled_windows()) before_.insert(w);
        start(binary, args);
    }
    ~GameProcess() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            int status;
            waitpid(pid_, &status, 0);
        }
        if (reader_.joinable()) reader_.join();
    }
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    pid_t pid() const { return pid_; }
    const std::string& workdir() const { return workdir_; }

    bool running() {
        poll_exit();
        return !reaped_;
    }

    // The game's top-level window "Orlepto", once it is mapped, waiting up to `timeout`.
    // 0 if it did not appear, or the game ended first. The window gets the input focus, as
    // on a desktop where the player clicked it.
    Window window(ms timeout = ms(20000)) {
        if (window_ && viewable(window_)) return window_;
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            for (Window w : titled_windows())
                if (!before_.count(w) && viewable(w)) {
                    window_ = w;
                    focus();
                    return window_;
                }
            if (!running() || std::chrono::steady_clock::now() >= end) return 0;
            std::this_thread::sleep_for(ms(10));
        }
    }

    // Whether a window of the game is on the server now. After the game has exited the server
    // takes a moment to remove its windows, so this waits up to `grace` for them to go.
    bool has_window(ms grace = ms(0)) {
        const auto end = std::chrono::steady_clock::now() + grace;
        for (;;) {
            bool any = false;
            for (Window w : titled_windows()) any = any || !before_.count(w);
            if (!any) return false;
            if (std::chrono::steady_clock::now() >= end) return true;
            std::this_thread::sleep_for(ms(10));
        }
    }

    Geometry geometry() {
        Geometry g;
        XWindowAttributes a;
        if (!window_ || !XGetWindowAttributes(x_.get(), window_, &a) || x_.sync_failed()) return g;
        Window child;
        XTranslateCoordinates(x_.get(), window_, x_.root(), 0, 0, &g.x, &g.y, &child);
        g.width = a.width;
        g.height = a.height;
        x_.sync_failed();
        return g;
    }

    std::string title() {
        char* name = nullptr;
        std::string t;
        if (window_ && XFetchName(x_.get(), window_, &name) && name) {
            t = name;
            XFree(name);
        }
        x_.sync_failed();
        return t;
    }

    // What the window shows now, or the part of it in `area`; empty if it is not viewable (or
    // gone).
    Image screenshot() { return screenshot(Box{0, 0, 1 << 15, 1 << 15, 0}); }
    Image screenshot(Box area) {
        if (!window_ || !viewable(window_)) return Image();
        XWindowAttributes a;
        if (!XGetWindowAttributes(x_.get(), window_, &a)) return Image();
        area = Box{std::max(area.x0, 0), std::max(area.y0, 0), std::min(area.x1, a.width),
                   std::min(area.y1, a.height), 0};
        if (area.empty()) return Image();
        XImage* xi = XGetImage(x_.get(), window_, area.x0, area.y0, unsigned(area.width()),
                               unsigned(area.height()), AllPlanes, ZPixmap);
        if (x_.sync_failed() || !xi) {
            if (xi) XDestroyImage(xi);
            return Image();
        }
        Image img = to_image(xi);
        XDestroyImage(xi);
        return img;
    }

    // Screenshots until one satisfies `ready`, up to `timeout`; returns the last one taken.
    // A new one is taken only once the game has drawn a new frame.
    Image screenshot_when(const std::function<bool(const Image&)>& ready, ms timeout = ms(20000)) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        Image img;
        for (;;) {
            img = screenshot();
            if (!img.empty() && ready(img)) return img;
            const auto now = std::chrono::steady_clock::now();
            if (!running() || now >= end) return img;
            // Pictures are costly: at most one each 10 ms, even when the game draws faster.
            std::this_thread::sleep_for(ms(10));
            if (!window_) continue;
            frames_drawn(1, std::chrono::duration_cast<ms>(end - now));
        }
    }

    // Asks the game to close, as a window manager does for the window's close button.
    void close() {
        if (!window_) return;
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = window_;
        ev.xclient.message_type = x_.wm_protocols();
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = long(x_.wm_delete_window());
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(x_.get(), window_, False, NoEventMask, &ev);
        x_.sync_failed();
    }

    // Resizes the window from outside, as a person dragging its border does.
    void resize(int width, int height) {
        if (!window_) return;
        XResizeWindow(x_.get(), window_, unsigned(width), unsigned(height));
        x_.sync_failed();
    }

    // Gives the window the input focus, so key events go to it.
    void focus() {
        if (!window_ || !viewable(window_)) return;
        XSetInputFocus(x_.get(), window_, RevertToPointerRoot, CurrentTime);
        x_.sync_failed();
    }

    // Real key presses on the game's X server (see Keys).
    Keys& keys() {
        if (!keys_) keys_ = std::make_unique<Keys>();
        return *keys_;
    }

    // Waits until the game has drawn `frames` more frames, counted from now; false if that
    // takes longer than `timeout`, or the game ends first. The game reads the keyboard at the
    // start of each frame, so the second frame drawn after a key event has read it, however
    // long the game's frames take.
    bool frames_drawn(int frames, ms timeout = ms(10000)) {
        if (!window()) return false;
        if (!frames_) frames_ = std::make_unique<FrameWatch>(window_);
        return frames_->await(frames, timeout, [this] { return running(); });
    }

    // A key held until the game has read it down, then released until it has read it up: one
    // whole press and release, however slow the game's frames are. False if the game stopped
    // drawing (or ended) before both were read.
    bool tap(unsigned long keysym) { return tap_code(keys().keycode_of(keysym)); }
    bool tap_code(int keycode) {
        keys().press_code(keycode);
        const bool down_read = frames_drawn(2);
        keys().release_code(keycode);
        return frames_drawn(2) && down_read;
    }

    // A key released as soon as one frame has been drawn after its press. The game reads it
    // down in one frame or two, now and then in none, so it never moves a held selection
    // twice (a repeat needs two more frames after the move with the key down): for moves that
    // repeat, pressed again until the picture shows the move. Returns once the game has read
    // the release; false if it stopped drawing first.
    bool brief_tap(unsigned long keysym) {
        const int keycode = keys().keycode_of(keysym);
        keys().press_code(keycode);
        const bool drawn = frames_drawn(1);
        keys().release_code(keycode);
        return frames_drawn(2) && drawn;
    }

    // Waits for the game to end by itself, up to `timeout`, and kills it after that. Never
    // hangs.
    Result wait(ms timeout = ms(20000)) {
        if (keys_) keys_->release_all();
        const auto end = std::chrono::steady_clock::now() + timeout;
        Result r;
        while (running() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(ms(5));
        if (!reaped_) {
            r.timed_out = true;
            kill(pid_, SIGKILL);
            int status;
            if (waitpid(pid_, &status, 0) == pid_) record(status);
        }
        if (reader_.joinable()) reader_.join();
        if (WIFEXITED(status_)) r.exit_code = WEXITSTATUS(status_);
        if (WIFSIGNALED(status_)) r.signal = WTERMSIG(status_);
        std::lock_guard<std::mutex> lock(out_mutex_);
        r.out = out_;
        r.err = err_;
        return r;
    }

    // What it has written so far.
    std::string out_so_far() {
        std::lock_guard<std::mutex> lock(out_mutex_);
        return out_;
    }
    std::string err_so_far() {
        std::lock_guard<std::mutex> lock(out_mutex_);
        return err_;
    }

  private:
    // The server's 24-bit true colour images hold one 32-bit word a pixel; anything else goes
    // the slow way, through Xlib.
    static Image to_image(XImage* xi) {
        Image img(xi->width, xi->height);
        const int rs = shift_of(xi->red_mask), gs = shift_of(xi->green_mask),
                  bs = shift_of(xi->blue_mask);
        const bool words = xi->bits_per_pixel == 32 && xi->byte_order == LSBFirst;
        for (int y = 0; y < xi->height; ++y) {
            const auto* row = reinterpret_cast<const std::uint8_t*>(xi->data) +
                              std::size_t(y) * std::size_t(xi->bytes_per_line);
            for (int x = 0; x < xi->width; ++x) {
                unsigned long p;
                if (words) {
                    std::uint32_t w;
                    std::memcpy(&w, row + 4 * x, 4);
                    p = w;
                } else {
                    p = XGetPixel(xi, x, y);
                }
                img.at(x, y) = Rgb{std::uint8_t((p & xi->red_mask) >> rs),
                                   std::uint8_t((p & xi->green_mask) >> gs),
                                   std::uint8_t((p & xi->blue_mask) >> bs)};
            }
        }
        return img;
    }

    static int shift_of(unsigned long mask) {
        int s = 0;
        while (mask && !(mask & 1)) mask >>= 1, ++s;
        return s;
    }

    bool viewable(Window w) {
        XWindowAttributes a;
        const bool ok = XGetWindowAttributes(x_.get(), w, &a) != 0;
        return !x_.sync_failed() && ok && a.map_state == IsViewable;
    }

    std::vector<Window> titled_windows() {
        std::vector<Window> found;
        Window root_ret, parent;
        Window* children = nullptr;
        unsigned n = 0;
        if (XQueryTree(x_.get(), x_.root(), &root_ret, &parent, &children, &n)) {
            for (unsigned i = 0; i < n; ++i) {
                char* name = nullptr;
                if (XFetchName(x_.get(), children[i], &name) && name) {
                    if (std::string(name) == "Orlepto") found.push_back(children[i]);
                    XFree(name);
                }
            }
            if (children) XFree(children);
        }
        // A window may die between the listing and the name request; that is not an error.
        x_.sync_failed();
        return found;
    }

    void start(const std::string& binary, const std::vector<std::string>& args) {
        int out[2], err[2];
        if (pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
            throw std::runtime_error("pipe2 failed");
        const int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
        // Everything the child needs is made before fork: only async-signal-safe calls follow.
        std::vector<std::string> argv_s{binary};
        argv_s.insert(argv_s.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : argv_s) argv.push_back(a.data());
        argv.push_back(nullptr);
        const char* dir = workdir_.c_str();
        const pid_t parent = getpid();

        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            // Dies with the test process, whatever way that ends.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(127);
            if (chdir(dir) != 0) _exit(126);
            dup2(devnull, 0);
            dup2(out[1], 1);
            dup2(err[1], 2);
            execv(argv[0], argv.data());
            _exit(127);
        }
        ::close(devnull);
        ::close(out[1]);
        ::close(err[1]);
        reader_ = std::thread([this, o = out[0], e = err[0]] { drain(o, e); });
    }

    // Reads both pipes until the game closes them, so it never blocks on a full pipe.
    void drain(int out_fd, int err_fd) {
        pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
        std::string* sinks[2] = {&out_, &err_};
        int open_fds = 2;
        char buf[4096];
        while (open_fds > 0) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t n = read(fds[i].fd, buf, sizeof buf);
                if (n > 0) {
                    std::lock_guard<std::mutex> lock(out_mutex_);
                    sinks[i]->append(buf, std::size_t(n));
                } else if (n == 0 || errno != EINTR) {
                    ::close(fds[i].fd);
                    fds[i].fd = -1;
                    --open_fds;
                }
            }
        }
        for (auto& f : fds)
            if (f.fd >= 0) ::close(f.fd);
    }

    void poll_exit() {
        if (reaped_ || pid_ <= 0) return;
        int status;
        if (waitpid(pid_, &status, WNOHANG) == pid_) record(status);
    }
    void record(int status) {
        status_ = status;
        reaped_ = true;
    }

    XConnection x_;
    std::string workdir_;
    std::set<Window> before_;
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    Window window_ = 0;
    std::unique_ptr<Keys> keys_;
    std::unique_ptr<FrameWatch> frames_;
    std::thread reader_;
    std::mutex out_mutex_;
    std::string out_, err_;
};
