// The harness itself, against the real library on the test's own X server.
#include "harness/Evidence.h"
#include "harness/FrameTimes.h"
#include "harness/FrameWatch.h"
#include "harness/HeldKey.h"
#include "harness/Image.h"
#include "harness/Keys.h"
#include "harness/Pixels.h"
#include "harness/ScriptedRand.h"
#include "harness/TempFolder.h"
#include "harness/TestWindow.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

struct KeyCase {
    const char* name;
    int key; // CL_KEY_... (an X keysym on this platform)
};

const std::vector<KeyCase>& game_keys() {
    static const std::vector<KeyCase> keys = {
        {"Left", CL_KEY_LEFT},         {"Right", CL_KEY_RIGHT},       {"Up", CL_KEY_UP},
        {"Down", CL_KEY_DOWN},         {"Escape", CL_KEY_ESCAPE},     {"Enter", CL_KEY_ENTER},
        {"Space", CL_KEY_SPACE},       {"LShift", CL_KEY_LSHIFT},     {"RShift", CL_KEY_RSHIFT},
        {"LControl", CL_KEY_LCONTROL}, {"RControl", CL_KEY_RCONTROL}, {"LMenu", CL_KEY_LMENU},
        {"RMenu", CL_KEY_RMENU},
    };
    return keys;
}

std::string held_keys(CL_InputDevice& kb) {
    std::string s;
    for (const KeyCase& k : game_keys())
        if (kb.get_keycode(k.key)) s += std::string(s.empty() ? "" : " ") + k.name;
    return s.empty() ? "none" : s;
}

class KeyHeld : public testing::TestWithParam<KeyCase> {};

// Each key, pressed through XTest, reads as held on the window's keyboard, and no other one of
// the game's keys does (left and right modifiers are separate keys); released, none does.
TEST_P(KeyHeld, ReadsHeldOnlyWhilePressed) {
    TestWindow& w = TestWindow::get();
    Keys keys;
    CL_InputDevice kb = w.keyboard();
    w.pump();
    ASSERT_EQ(held_keys(kb), "none");
    {
        HeldKey held(keys, GetParam().key);
        w.pump();
        EXPECT_EQ(held_keys(kb), GetParam().name);
    }
    w.pump();
    EXPECT_EQ(held_keys(kb), "none");
}

INSTANTIATE_TEST_SUITE_P(GameKeys, KeyHeld, testing::ValuesIn(game_keys()),
                         [](const testing::TestParamInfo<KeyCase>& i) { return i.param.name; });

// Keycodes of the default Xvfb keymap (evdev, us), as the modifier tests count on.
TEST(Keys, ModifierKeycodesOfTheDefaultKeymap) {
    TestWindow::get();
    Keys keys;
    const struct {
        unsigned long keysym;
        int keycode;
    } cases[] = {{XK_Shift_L, 50}, {XK_Shift_R, 62}, {XK_Control_L, 37}, {XK_Control_R, 105},
                 {XK_Alt_L, 64},   {XK_Alt_R, 108},  {XK_Meta_L, 64},    {XK_Meta_R, 108},
                 {XK_Return, 36},  {XK_space, 65},   {XK_Escape, 9}};
    for (const auto& c : cases)
        EXPECT_EQ(keys.keycode_of(c.keysym), c.keycode) << XKeysymToString(c.keysym);
}

// A Keys object that dies releases whatever it still held.
TEST(Keys, ReleasesEverythingWhenDestroyed) {
    TestWindow& w = TestWindow::get();
    CL_InputDevice kb = w.keyboard();
    {
        Keys keys;
        keys.press(CL_KEY_LEFT);
        keys.press_code(keys.keycode_of(XK_Shift_R));
        EXPECT_EQ(keys.held().size(), 2u);
        ASSERT_EQ(held_keys(kb), "Left RShift");
    }
    EXPECT_EQ(held_keys(kb), "none");
}

// The window keeps the focus (no window manager takes it away), and key events reach the
// library's key signals, not only its polled key state.
TEST(TestWindow, HasFocusAndReceivesKeyEvents) {
    TestWindow& w = TestWindow::get();
    w.pump(); // events of earlier tests in this process are not ours
    CL_InputDevice kb = w.keyboard();
    std::vector<int> downs;
    CL_Slot slot = kb.sig_key_down().connect_functor(
        [&downs](const CL_InputEvent& e) { downs.push_back(e.id); });
    Keys keys;
    keys.tap(CL_KEY_SPACE);
    keys.tap(CL_KEY_ESCAPE);
    // The events are on their way once XTest has taken them; the pump takes in what arrived.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (downs.size() < 2 && std::chrono::steady_clock::now() < end) w.pump();
    EXPECT_TRUE(w.window().has_focus());
    EXPECT_EQ(downs, (std::vector<int>{CL_KEY_SPACE, CL_KEY_ESCAPE}));
}

// Frames are counted from the window's damage: one for each flip after the count starts, none
// while nothing is drawn.
TEST(FrameWatch, CountsEachFlipAfterItStartsAndNothingElse) {
    TestWindow& w = TestWindow::get();
    w.begin_frame();
    w.flip();
    FrameWatch frames(w.xid());
    ASSERT_TRUE(frames.restart());
    const auto soon = [] { return FrameWatch::clock::now() + std::chrono::milliseconds(300); };
    EXPECT_FALSE(frames.next(soon())) << "a frame drawn before the start counts";
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("flip " + std::to_string(i));
        w.begin_frame(0, 0, i * 0.3f);
        w.flip();
        EXPECT_TRUE(frames.next(soon() + std::chrono::seconds(10)));
        EXPECT_FALSE(frames.next(soon())) << "one flip counts once";
    }
    // With nothing drawn the wait ends at its bound.
    EXPECT_FALSE(frames.await(1, std::chrono::milliseconds(300)));
}

// Every flip after the start is timed by the server; a pause between two flips shows in the
// longest time that two frames in a row took.
TEST(FrameTimes, TimesEachFlipAfterTheStart) {
    TestWindow& w = TestWindow::get();
    FrameTimes times(w.xid());
    EXPECT_EQ(times.frames(), 0u) << "the window's picture before the start counts";
    // Flips the window and waits until the server has reported that many frames.
    const auto flip_seen = [&](std::size_t count) {
        w.begin_frame(0, 0, 0.3f * float(count));
        w.flip();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (times.frames() < count && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return times.frames();
    };
    EXPECT_EQ(flip_seen(1), 1u);
    times.restart();
    EXPECT_EQ(times.frames(), 0u) << "a frame drawn before the restart counts";
    EXPECT_EQ(flip_seen(1), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(flip_seen(2), 2u) << "one flip counts once";
    EXPECT_EQ(times.longest_two_frames_ms(), 0u) << "two frames make no two frame times yet";
    EXPECT_EQ(flip_seen(3), 3u);
    EXPECT_GE(times.longest_two_frames_ms(), 150u);
}

TEST(TestWindow, IsTheGamesWindowSize) {
    TestWindow& w = TestWindow::get();
    EXPECT_EQ(w.size().width, 800);
    EXPECT_EQ(w.size().height, 600);
    EXPECT_TRUE(w.sound().has_sound()) << "the sound output must be alive";
}

void window_ortho(const TestWindow::Size& s) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, s.width, s.height, 0, -1, 1); // y down, as the read-back image
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void quad(float x0, float y0, float x1, float y1) {
    glBegin(GL_QUADS);
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
    glEnd();
}

// Quads of known colours at known places read back at exactly those pixels, top-left origin.
TEST(Pixels, ReadsBackQuadsWhereTheyWereDrawn) {
    TestWindow& w = TestWindow::get();
    w.begin_frame(0, 0, 0.5f);
    window_ortho(w.size());
    glColor3f(1, 0, 0);
    quad(100, 50, 300, 150);
    glColor3f(0, 1, 0);
    quad(700, 500, 740, 590);
    const Image img = Pixels::read_frame(w);
    w.flip();

    ASSERT_EQ(img.width(), 800);
    ASSERT_EQ(img.height(), 600);
    const Rgb background{0, 0, 128}, red{255, 0, 0}, green{0, 255, 0};
    EXPECT_EQ(img.at(0, 0), background);
    EXPECT_EQ(img.at(100, 50), red);
    EXPECT_EQ(img.at(299, 149), red);
    EXPECT_EQ(img.at(300, 150), background);
    EXPECT_EQ(img.at(99, 50), background);
    EXPECT_EQ(img.count(red, 0), 200 * 100);
    EXPECT_EQ(img.count(green, 0, Box{700, 500, 740, 600}), 40 * 90);

    const std::vector<Box> blobs = img.blobs_not(background, 8);
    ASSERT_EQ(blobs.size(), 2u);
    EXPECT_EQ(blobs[0].x0, 100);
    EXPECT_EQ(blobs[0].y0, 50);
    EXPECT_EQ(blobs[0].width(), 200);
    EXPECT_EQ(blobs[0].height(), 100);
    EXPECT_EQ(blobs[0].pixels, 200 * 100);
    EXPECT_EQ(blobs[1].x0, 700);
    EXPECT_EQ(blobs[1].y1, 590);
    EXPECT_EQ(img.dominant(img.bounds()), background);
}

// The library batches its own drawing; read_frame flushes it first, so it is in the picture.
TEST(Pixels, ReadFrameIncludesTheLibrarysBatchedDrawing) {
    TestWindow& w = TestWindow::get();
    w.begin_frame();
    w.gc()->fill_rect(CL_Rectf(20, 30, 60, 90), CL_Color(255, 255, 0));
    const Image img = Pixels::read_frame(w);
    w.flip();
    const Box b = img.bounding_box([](const Rgb& c) { return c.near(Rgb{255, 255, 0}, 8); });
    EXPECT_EQ(b.x0, 20);
    EXPECT_EQ(b.y0, 30);
    EXPECT_EQ(b.x1, 60);
    EXPECT_EQ(b.y1, 90);
}

TEST(Image, SavesAPngThatLoadsBackTheSame) {
    Image img(7, 3);
    img.at(0, 0) = Rgb{1, 2, 3};
    img.at(6, 2) = Rgb{250, 128, 9};
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("orlepto-image-" + std::to_string(getpid()) + ".png"))
                                 .string();
    ASSERT_TRUE(img.save_png(path));
    const Image back = Image::load(path);
    std::filesystem::remove(path);
    ASSERT_EQ(back.width(), 7);
    ASSERT_EQ(back.height(), 3);
    EXPECT_EQ(back.at(0, 0), (Rgb{1, 2, 3}));
    EXPECT_EQ(back.at(6, 2), (Rgb{250, 128, 9}));
    EXPECT_EQ(back.at(3, 1), (Rgb{0, 0, 0}));
}

// ORLEPTO_EVIDENCE_DIR pointed at a fresh folder while it lives; the variable is restored and
// the folder removed after.
class EvidenceFolder {
  public:
    EvidenceFolder() {
        if (const char* was = std::getenv("ORLEPTO_EVIDENCE_DIR")) was_ = was;
        path_ = std::filesystem::absolute(make_temp_folder("orlepto-evidence-test"));
        setenv("ORLEPTO_EVIDENCE_DIR", path_.c_str(), 1);
    }
    ~EvidenceFolder() {
        if (was_)
            setenv("ORLEPTO_EVIDENCE_DIR", was_->c_str(), 1);
        else
            unsetenv("ORLEPTO_EVIDENCE_DIR");
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    EvidenceFolder(const EvidenceFolder&) = delete;
    EvidenceFolder& operator=(const EvidenceFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        return names;
    }

  private:
    std::optional<std::string> was_;
    std::filesystem::path path_;
};

Image gradient(int width, int height) {
    Image img(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            img.at(x, y) = Rgb{std::uint8_t(x * 20), std::uint8_t(y * 40), std::uint8_t(x * y)};
    return img;
}

// The picture goes into the run's folder under the running test's name, once, however often
// it (or a copy) is streamed: a second write would bring back the file removed in between.
TEST(Image, KeptForAFailureIsWrittenOnceIntoTheRunsFolderWhenStreamed) {
    const EvidenceFolder folder;
    const Image img = gradient(9, 5);
    const Evidence shot = keep(img, "kept");
    const std::filesystem::path want =
        folder.path() / "Image.KeptForAFailureIsWrittenOnceIntoTheRunsFolderWhenStreamed-kept.png";

    std::ostringstream first;
    first << shot;
    EXPECT_EQ(first.str(), "screenshot: " + want.string());
    EXPECT_EQ(folder.files(), std::vector<std::string>{want.filename().string()});
    const Image back = Image::load(want.string());
    ASSERT_EQ(back.width(), img.width());
    ASSERT_EQ(back.height(), img.height());
    int differing = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) differing += back.at(x, y) != img.at(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);

    std::filesystem::remove(want);
    std::ostringstream second, through_a_copy;
    second << shot;
    const Evidence copy = shot;
    through_a_copy << copy;
    EXPECT_EQ(second.str(), first.str());
    EXPECT_EQ(through_a_copy.str(), first.str());
    EXPECT_TRUE(folder.files().empty());
}

// A green assertion does not stream its message, and a kept picture nobody streams is never
// written.
TEST(Image, KeptButNeverStreamedWritesNothing) {
    const EvidenceFolder folder;
    const Image img = gradient(9, 5);
    {
        const Evidence shot = keep(img, "unused");
        EXPECT_EQ(img.width(), 9) << shot;
    }
    EXPECT_TRUE(folder.files().empty());
}

int glibc_rand() {
    return reinterpret_cast<int (*)()>(dlsym(RTLD_NEXT, "rand"))();
}

// Scripted numbers come first, then glibc's own sequence, undisturbed by the script.
TEST(ScriptedRand, ReplaysItsNumbersThenFallsThroughToGlibc) {
    srand(12345);
    std::vector<int> expected;
    for (int i = 0; i < 5; ++i) expected.push_back(glibc_rand());
    srand(12345);

    const long before = rand_calls();
    std::vector<int> got;
    {
        ScriptedRand script({1, 250, 500, 999});
        for (int i = 0; i < 4; ++i) got.push_back(rand());
        EXPECT_EQ(ScriptedRand::remaining(), 0u);
        for (int i = 0; i < 5; ++i) got.push_back(rand());
    }
    EXPECT_EQ(rand_calls() - before, 9);
    const std::vector<int> want = {1,           250,         500,         999,        expected[0],
                                   expected[1], expected[2], expected[3], expected[4]};
    EXPECT_EQ(got, want);
}

TEST(ScriptedRand, QueueIsEmptiedWhenTheScriptDies) {
    srand(777);
    const int first = glibc_rand();
    srand(777);
    {
        ScriptedRand script({42, 43, 44});
        EXPECT_EQ(rand(), 42);
        EXPECT_EQ(ScriptedRand::remaining(), 2u);
    }
    EXPECT_EQ(ScriptedRand::remaining(), 0u);
    EXPECT_EQ(rand(), first);
}

} // namespace
