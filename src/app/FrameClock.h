#pragma once

#include <cstdint>

// Longest frame the game advances by, milliseconds: a stall costs at most a tenth of a second.
constexpr std::int32_t longest_frame_ms = 100;

// Seconds from the previous frame's clock reading to this one, capped. The millisecond
// clock wraps after about 49.7 days; the difference taken modulo 2^32 stays true.
inline float frame_time(std::uint32_t now, std::uint32_t last_time) {
    std::int32_t d = static_cast<std::int32_t>(now - last_time);
    if (d > longest_frame_ms) d = longest_frame_ms;
    return static_cast<float>(d / 1000.0);
}
