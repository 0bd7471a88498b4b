// The frame time: from the previous frame's clock reading to this one, in seconds, capped.
#include "app/FrameClock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The cap holds at exactly 100 ms, and below it the milliseconds pass through divided by 1000. The
// wrap cases expect the difference modulo 2^32, e.g. 0x20 - 0xFFFFFFF0 = 0x30 = 48 ms, and 0x1000
// - 0xFFFFFF00 = 4352 ms, which is capped.
TEST(FrameClock, GivesTheTimeSinceTheLastFrameCappedAtATenth) {
    const struct {
        const char* what;
        std::uint32_t last, now;
        float dt;
    } cases[] = {
        {"250 ms", 1000, 1250, 0.1f},
        {"100 ms", 1000, 1100, 0.1f},
        {"99 ms", 1000, 1099, 0.099f},
        {"1 ms", 1000, 1001, 0.001f},
        {"same millisecond", 1000, 1000, 0.0f},
        {"at start-up", 0, 3, 0.003f},
        {"wraps past 2^32", 0xFFFFFFF0u, 0x20u, 0.048f},
        {"wraps to zero", 0xFFFFFFFFu, 0u, 0.001f},
        {"wraps by a long stall", 0xFFFFFF00u, 0x1000u, 0.1f},
        {"a day of uptime", 86400000u, 86400000u + 17u, 0.017f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // frame_time takes the current reading first and the previous one second, the reverse of
        // the table's order.
        EXPECT_FLOAT_EQ(frame_time(c.now, c.last), c.dt);
    }
}

} // namespace
