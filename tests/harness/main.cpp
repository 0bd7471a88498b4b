#include "harness/TestWindow.h"

#include <gtest/gtest.h>

#include <cstdio>

// The test binary's own entry point: the library's window and sound output are torn down here,
// after the last test, instead of during static destruction where the library may already be
// gone.
int main(int argc, char** argv) {
    // Lines written before a crash reach the log.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    TestWindow::shutdown();
    return result;
}
