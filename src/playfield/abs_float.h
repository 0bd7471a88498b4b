#pragma once

// Flips the sign of anything not above zero, so 0 gives -0 and -0 gives +0.
inline float abs_float(float x) {
    return x > 0 ? x : -x;
}
