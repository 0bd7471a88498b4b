// make_assets: draws every texture and synthesises every sound the game loads.
// Everything comes from code and a fixed seed, so each run writes the same bytes.
//
//   make_assets OUTPUT_ROOT [FONT_DIR]
//
// writes OUTPUT_ROOT/Textures/*.png, Textures/Font.tga and Sounds/*.wav.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace {

// ===================================================================== maths

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;

// Limits v to [0, 1]. Nearly every weight, coverage and alpha in the file passes through it before
// it is used.
float clamp01(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}
// t is not clamped, so a t outside 0..1 extrapolates past a or b; callers that need a bounded
// result clamp t first.
float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
// Hermite ease: 0 at or below e0, 1 at or above e1, with zero slope at both ends. Example: e0 =
// 0.5, e1 = 0.66, v = 0.58 gives t = 0.5 and a result of 0.5.
float smoothstep(float e0, float e1, float v) {
    const float t = clamp01((v - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

// A point or offset in pixel space. y grows downwards on every canvas, so a positive angle in
// rotated and polar turns clockwise on screen.
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};
Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
Vec2 operator*(Vec2 a, float k) {
    return {a.x * k, a.y * k};
}
float dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
float length(Vec2 a) {
    return std::sqrt(dot(a, a));
}
// Rotation by the usual 2x2 matrix, angle in radians. Example: rotated({1, 0}, kPi / 2) is {0, 1},
// which points down the picture.
Vec2 rotated(Vec2 a, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {a.x * c - a.y * s, a.x * s + a.y * c};
}
Vec2 polar(float radius, float angle) {
    return {radius * std::cos(angle), radius * std::sin(angle)};
}

// ==================================================================== random

// SplitMix64: tiny, fast and the same everywhere, unlike the C library's rand.
class Rng {
  public:
    // The same seed always yields the same sequence. Each generator below gets its own fixed seed,
    // so a change to one asset's random draws leaves the others alone.
    explicit Rng(uint64_t seed) : state_(seed) {}
    // Steps the state by a fixed odd constant and then mixes the bits. Every state, zero included,
    // produces output.
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Keeps the top 24 bits and divides by 2^24, so results lie in [0, 1) in steps of 2^-24, each
    // exactly representable as a float. 1.0 is never returned.
    float unit() { return static_cast<float>(next() >> 40) / static_cast<float>(1u << 24); }
    // Maps unit() onto [-1, 1). The sound generators use it as white noise.
    float signedUnit() { return unit() * 2.0f - 1.0f; }
    // Uniform in [lo, hi). The exit door uses it to place and size its sparkles.
    float range(float lo, float hi) { return lo + (hi - lo) * unit(); }

  private:
    uint64_t state_;
};

// A stateless hash of a lattice point and a seed. Noise corners, per-pixel speckle and per-stone
// tones use it, so each value depends only on its coordinates and never on drawing order. Negative
// coordinates are reinterpreted as unsigned before mixing.
uint32_t hashLattice(int x, int y, uint32_t seed) {
    uint32_t h = seed ^ 0x27d4eb2du;
    h ^= static_cast<uint32_t>(x) * 0x85ebca6bu;
    h = (h ^ (h >> 15)) * 0x2c1b3c6du;
    h ^= static_cast<uint32_t>(y) * 0xc2b2ae35u;
    h = (h ^ (h >> 13)) * 0x297a2d39u;
    return h ^ (h >> 16);
}

// ===================================================================== noise

float quintic(float t) {
    // The fade 6t^5 - 15t^4 + 10t^3. It is 0 at 0 and 1 at 1, with zero first and second
    // derivatives at both ends, which hides the cell boundaries of the value noise. quintic(0.5) =
    // 0.5.
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

// Value noise on a lattice that wraps every periodX by periodY cells, so the result tiles.
float periodicValueNoise(float x, float y, int periodX, int periodY, uint32_t seed) {
    // floor, not truncation, so negative coordinates fall in the cell to their left and not
    // towards zero.
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float tx = quintic(x - fx), ty = quintic(y - fy);
    auto corner = [&](int cx, int cy) {
        // The double modulo maps any integer into 0..period-1. Example: cx = -1 with period 8
        // gives -1 % 8 = -1, then 7, then 7. Column 8 therefore reuses column 0's values, which is
        // what makes the noise tile.
        const int wx = ((cx % periodX) + periodX) % periodX;
        const int wy = ((cy % periodY) + periodY) % periodY;
        // Keeps the low 24 bits and divides by 2^24 - 1, so corner values span exactly 0..1
        // inclusive.
        return static_cast<float>(hashLattice(wx, wy, seed) & 0xffffffu) / 16777215.0f;
    };
    // Bilinear interpolation of the four corners with eased weights. The result never leaves the
    // range of the corner values, so it stays within 0..1.
    const float top = lerp(corner(ix, iy), corner(ix + 1, iy), tx);
    const float bottom = lerp(corner(ix, iy + 1), corner(ix + 1, iy + 1), tx);
    return lerp(top, bottom, ty);
}

// Fractal sum of periodic octaves; u, v in tile units (0..1 covers one tile), with
// `cellsX` by `cellsY` lattice cells in the first octave. Result roughly 0..1.
float periodicFbm(float u, float v, int cellsX, int cellsY, int octaves, float gain,
                  uint32_t seed) {
    // norm collects the amplitudes, so sum / norm is a weighted average of 0..1 octaves and stays
    // within 0..1. Example: 3 octaves with gain 0.5 give norm = 1 + 0.5 + 0.25 = 1.75.
    float sum = 0.0f, amplitude = 1.0f, norm = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        sum +=
            amplitude * periodicValueNoise(u * cellsX, v * cellsY, cellsX, cellsY, seed + 977u * o);
        norm += amplitude;
        amplitude *= gain;
        // Doubling cells and period together keeps every octave periodic over the same tile, so
        // the sum tiles as well.
        cellsX *= 2;
        cellsY *= 2;
    }
    return sum / norm;
}
// Square-cell form, for callers that want the same lattice count on both axes.
float periodicFbm(float u, float v, int cells, int octaves, float gain, uint32_t seed) {
    return periodicFbm(u, v, cells, cells, octaves, gain, seed);
}

// ==================================================================== canvas

struct Colour {
    // Straight (not premultiplied) colour with nominal 0..1 components. Nothing clamps them until
    // toBytes writes bytes.
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};
// Interpolates all four channels, alpha included, with t unclamped.
Colour mix(Colour p, Colour q, float t) {
    return {lerp(p.r, q.r, t), lerp(p.g, q.g, t), lerp(p.b, q.b, t), lerp(p.a, q.a, t)};
}
// Scales RGB only and keeps alpha. Results may exceed 1; the background grain reaches 1.125, which
// is clamped when written.
Colour shade(Colour c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}
Colour grey(float v, float a = 1.0f) {
    return {v, v, v, a};
}

// The default fill of a new canvas, and what sample returns where nothing is visible.
constexpr Colour kTransparent{0.0f, 0.0f, 0.0f, 0.0f};
// The default rim colour for fillOutlined and for text outlines.
constexpr Colour kInk{0.06f, 0.05f, 0.09f, 1.0f};

// Straight-alpha RGBA float image, (0,0) the top-left pixel.
class Canvas {
  public:
    // Row-major storage, width * height pixels, all set to fill.
    Canvas(int width, int height, Colour fill = kTransparent)
        : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill) {}

    int width() const { return width_; }
    int height() const { return height_; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    // No bounds check. Callers either test contains or clamp coordinates first.
    Colour& at(int x, int y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    const Colour& at(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }

    // Source-over compositing of `c` covering `coverage` of the pixel.
    void blend(int x, int y, Colour c, float coverage) {
        if (!contains(x, y)) return;
        // sa is the effective source alpha. Zero coverage returns early, so painting fully
        // transparent costs nothing and leaves the destination untouched.
        const float sa = clamp01(c.a * coverage);
        if (sa <= 0.0f) return;
        Colour& d = at(x, y);
        // keep is the share of the destination that survives, and outA = sa + da(1 - sa) is the
        // usual "over" alpha. Dividing the colour by outA keeps the result straight; outA >= sa >
        // 0, so the divisor is never zero. Example: half-covered red over opaque white gives sa =
        // 0.5, keep = 0.5, outA = 1 and colour (1, 0.5, 0.5).
        const float keep = d.a * (1.0f - sa);
        const float outA = sa + keep;
        d.r = (c.r * sa + d.r * keep) / outA;
        d.g = (c.g * sa + d.g * keep) / outA;
        d.b = (c.b * sa + d.b * keep) / outA;
        d.a = outA;
    }

    // Bilinear sample at pixel coordinates (pixel centres at +0.5), edges clamped,
    // interpolated premultiplied so transparent texels do not bleed their colour.
    Colour sample(float x, float y) const {
        // Moving by half a pixel makes a sample at a pixel centre (x + 0.5) land exactly on that
        // texel, with tx = ty = 0.
        const float fx = x - 0.5f, fy = y - 0.5f;
        const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
        const float tx = fx - x0, ty = fy - y0;
        float r = 0, g = 0, b = 0, a = 0;
        for (int j = 0; j < 2; ++j) {
            for (int i = 0; i < 2; ++i) {
                // The four bilinear weights always sum to 1.
                const float w = (i ? tx : 1.0f - tx) * (j ? ty : 1.0f - ty);
                const Colour& c =
                    at(std::clamp(x0 + i, 0, width_ - 1), std::clamp(y0 + j, 0, height_ - 1));
                // Weighting colour by alpha is premultiplied interpolation: a transparent
                // neighbour contributes weight to alpha but no colour.
                r += c.r * c.a * w;
                g += c.g * c.a * w;
                b += c.b * c.a * w;
                a += c.a * w;
            }
        }
        // Returns transparent instead of dividing by a near-zero alpha.
        if (a <= 1e-6f) return kTransparent;
        // Dividing by the summed alpha turns the premultiplied sum back into straight colour.
        return {r / a, g / a, b / a, a};
    }

    // Row y becomes row height - 1 - y. Pixels are copied unchanged.
    Canvas flippedVertically() const {
        Canvas out(width_, height_);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) out.at(x, height_ - 1 - y) = at(x, y);
        return out;
    }

    // Plain bilinear resampling without a prefilter. Example: 1024x768 to 1024x1024 gives sx = 1
    // and sy = 0.75, so output row 512 (centre 512.5) samples source y = 384.375. Large reductions
    // would alias; the only call here stretches.
    Canvas resized(int width, int height) const {
        Canvas out(width, height);
        const float sx = static_cast<float>(width_) / width,
                    sy = static_cast<float>(height_) / height;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) out.at(x, y) = sample((x + 0.5f) * sx, (y + 0.5f) * sy);
        return out;
    }

    // Gives fully transparent texels the colour of their nearest visible neighbour, so
    // that linear filtering in the game fades an edge out instead of darkening it.
    void bleedColourIntoTransparency() {
        // known marks texels with any alpha at all. Only known texels give their colour to
        // neighbours.
        std::vector<char> known(pixels_.size());
        for (size_t i = 0; i < pixels_.size(); ++i) known[i] = pixels_[i].a > 0.0f;
        // Each pass spreads colour one ring further through the 8-neighbourhood, so transparent
        // texels within 16 pixels of visible ones get a colour. Texels farther out keep the colour
        // they had, black for a fresh canvas.
        for (int pass = 0; pass < 16; ++pass) {
            // Reading from known while writing into next stops texels filled in this pass from
            // feeding others in the same pass. That limits growth to one ring per pass and makes
            // the result independent of scan order.
            std::vector<char> next = known;
            for (int y = 0; y < height_; ++y) {
                for (int x = 0; x < width_; ++x) {
                    const size_t i = static_cast<size_t>(y) * width_ + x;
                    if (known[i]) continue;
                    float r = 0, g = 0, b = 0;
                    int n = 0;
                    for (int dy = -1; dy <= 1; ++dy) {
                        for (int dx = -1; dx <= 1; ++dx) {
                            if (!contains(x + dx, y + dy)) continue;
                            const size_t j = static_cast<size_t>(y + dy) * width_ + x + dx;
                            if (!known[j]) continue;
                            r += pixels_[j].r;
                            g += pixels_[j].g;
                            b += pixels_[j].b;
                            ++n;
                        }
                    }
                    // No known neighbour yet: a later pass may reach this texel.
                    if (n == 0) continue;
                    // Takes the plain average of the known neighbours and leaves alpha at 0. The
                    // picture looks unchanged; only filtered colour near the edges differs.
                    pixels_[i] = {r / n, g / n, b / n, 0.0f};
                    next[i] = 1;
                }
            }
            known.swap(next);
        }
    }

  private:
    int width_;
    int height_;
    std::vector<Colour> pixels_;
};

// Draws `src` scaled into the rectangle at (x, y) of size (w, h), tinted, with 4x4
// supersampling so that shrinking a sprite does not alias.
void drawImage(Canvas& dst, const Canvas& src, float x, float y, float w, float h,
               Colour tint = {1, 1, 1, 1}) {
    // floor and ceil take in every pixel the rectangle touches, so partly covered edge pixels get
    // partial coverage.
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const int x1 = static_cast<int>(std::ceil(x + w)), y1 = static_cast<int>(std::ceil(y + h));
    for (int py = y0; py < y1; ++py) {
        for (int px = x0; px < x1; ++px) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    // The 16 sub-samples sit at quarter-pixel centres and are mapped into 0..1
                    // across the rectangle.
                    const float u = (px + (sx + 0.5f) / 4.0f - x) / w,
                                v = (py + (sy + 0.5f) / 4.0f - y) / h;
                    // Sub-samples outside the rectangle count as zero coverage, which anti-aliases
                    // the rectangle's own edges.
                    if (u < 0 || v < 0 || u >= 1 || v >= 1) continue;
                    // u * width converts to source pixel coordinates. sample then filters
                    // bilinearly, with clamped edges.
                    const Colour c = src.sample(u * src.width(), v * src.height());
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            }
            // No sub-sample saw anything visible, so the destination pixel is left untouched.
            if (a <= 0.0f) continue;
            // The averaged premultiplied colour is made straight again and multiplied by the tint.
            // Tint alpha becomes the colour's alpha, while a / 16 carries the source's own alpha
            // and coverage. Example: an opaque source half covering a pixel gives a = 8 and
            // coverage 0.5.
            const Colour c{r / a * tint.r, g / a * tint.g, b / a * tint.b, tint.a};
            dst.blend(px, py, c, a / 16.0f);
        }
    }
}

// ==================================================== shapes (signed distances)
// Each returns the distance in pixels from p to the shape's edge, negative inside.

float circleDist(Vec2 p, Vec2 centre, float radius) {
    // Exact distance: negative inside, zero on the rim.
    return length(p - centre) - radius;
}

// A segment from a to b thickened by radius, with round ends. t is p's projection onto the
// segment, clamped so points past either end measure to the endpoint. The 1e-6 floor turns a == b
// into a plain circle instead of dividing by zero.
float capsuleDist(Vec2 p, Vec2 a, Vec2 b, float radius) {
    const Vec2 pa = p - a, ba = b - a;
    const float t = clamp01(dot(pa, ba) / std::max(1e-6f, dot(ba, ba)));
    return length(pa - ba * t) - radius;
}

// A rounded rectangle with half extents half. Shrinking by cornerRadius before measuring and
// adding it back afterwards keeps the outer size at half and rounds the corners. Example: centre
// (0, 0), half (10, 5), no rounding, p = (12, 0) gives q = (2, -5), outside (2, 0) and distance 2.
float boxDist(Vec2 p, Vec2 centre, Vec2 half, float cornerRadius = 0.0f) {
    const Vec2 q{std::fabs(p.x - centre.x) - half.x + cornerRadius,
                 std::fabs(p.y - centre.y) - half.y + cornerRadius};
    const Vec2 outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
    return length(outside) + std::min(std::max(q.x, q.y), 0.0f) - cornerRadius;
}

// Measures in a space where the ellipse is a unit circle, then scales by the smaller radius. The
// zero set and the sign are exact, but the magnitude is only approximate unless the radii are
// equal. Only the one-pixel anti-aliasing band depends on it.
float ellipseDist(Vec2 p, Vec2 centre, Vec2 radii) {
    const Vec2 q{(p.x - centre.x) / radii.x, (p.y - centre.y) / radii.y};
    return (length(q) - 1.0f) * std::min(radii.x, radii.y);
}

// Exact distance to a closed polygon (any winding).
float polygonDist(Vec2 p, const std::vector<Vec2>& v) {
    // d starts as the squared distance to the first vertex and is lowered per edge. The square
    // root is taken once, at the end.
    float d = dot(p - v[0], p - v[0]);
    float sign = 1.0f;
    // j trails i, so (j, i) visits every edge, including the closing edge from the last vertex
    // back to the first.
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const Vec2 e = v[j] - v[i], w = p - v[i];
        // b runs from the closest point on edge (v[i], v[j]) to p. Its squared length is p's
        // squared distance to that edge.
        const Vec2 b = w - e * clamp01(dot(w, e) / dot(e, e));
        d = std::min(d, dot(b, b));
        // c1 and c2 test whether the edge spans the horizontal line through p, c3 which side of
        // the edge p lies on. Each qualifying crossing flips sign, so an odd count leaves p inside
        // with a negative distance.
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
    }
    return sign * std::sqrt(d);
}

struct PixelBox {
    // Half-open pixel bounds that limit the work loops. They may overhang the canvas; the painting
    // functions clip them.
    int x0, y0, x1, y1; // half-open
};
PixelBox wholeOf(const Canvas& c) {
    return {0, 0, c.width(), c.height()};
}
PixelBox boxAround(Vec2 centre, float radius) {
    // Truncation plus a 2-pixel margin below and 3 above covers both rounding and the one-pixel
    // anti-aliased fringe. Example: centre (50, 50), radius 4 gives {44, 44, 57, 57}.
    return {static_cast<int>(centre.x - radius) - 2, static_cast<int>(centre.y - radius) - 2,
            static_cast<int>(centre.x + radius) + 3, static_cast<int>(centre.y + radius) + 3};
}

using DistanceFn = std::function<float(Vec2)>;
using PaintFn = std::function<Colour(Vec2)>;

// Fills the shape with a colour computed per pixel, anti-aliased over one pixel.
void paintShape(Canvas& canvas, PixelBox box, const DistanceFn& distance, const PaintFn& paint) {
    // Clips the box to the canvas before looping.
    box.x0 = std::max(box.x0, 0);
    box.y0 = std::max(box.y0, 0);
    box.x1 = std::min(box.x1, canvas.width());
    box.y1 = std::min(box.y1, canvas.height());
    for (int y = box.y0; y < box.y1; ++y) {
        for (int x = box.x0; x < box.x1; ++x) {
            // Shapes are sampled at pixel centres.
            const Vec2 p{x + 0.5f, y + 0.5f};
            // A one-pixel ramp across the edge: d = -0.5 gives full coverage, d = 0 gives 0.5, d =
            // 0.5 gives 0. paint is only evaluated where coverage is positive.
            const float coverage = clamp01(0.5f - distance(p));
            if (coverage > 0.0f) canvas.blend(x, y, paint(p), coverage);
        }
    }
}

void fillShape(Canvas& canvas, PixelBox box, const DistanceFn& distance, Colour colour) {
    // Wraps a constant colour as a paint function.
    paintShape(canvas, box, distance, [colour](Vec2) { return colour; });
}

// A shape with a dark rim: the rim is the same shape grown by `outline` pixels.
void fillOutlined(Canvas& canvas, PixelBox box, const DistanceFn& distance, const PaintFn& paint,
                  float outline, Colour rim = kInk) {
    // The grown shape goes down first in the rim colour, then the shape itself is painted over it.
    // That leaves a band about outline pixels wide showing outside the fill.
    fillShape(
        canvas, box, [&](Vec2 p) { return distance(p) - outline; }, rim);
    paintShape(canvas, box, distance, paint);
}

// Soft additive-looking glow: alpha falls off with distance outside the shape.
void glowShape(Canvas& canvas, PixelBox box, const DistanceFn& distance, Colour colour,
               float reach) {
    // Clips to the canvas, as paintShape does.
    box.x0 = std::max(box.x0, 0);
    box.y0 = std::max(box.y0, 0);
    box.x1 = std::min(box.x1, canvas.width());
    box.y1 = std::min(box.y1, canvas.height());
    for (int y = box.y0; y < box.y1; ++y) {
        for (int x = box.x0; x < box.x1; ++x) {
            // Distances inside are clamped to 0, so the whole interior gets full strength; the
            // colour's own alpha caps it.
            const float d = std::max(0.0f, distance({x + 0.5f, y + 0.5f}));
            // k falls from 1 at the edge to 0 at reach, and squaring steepens the falloff.
            // Example: at d = reach / 2, smoothstep gives 0.5, k = 0.5 and coverage 0.25.
            const float k = 1.0f - smoothstep(0.0f, reach, d);
            if (k > 0.0f) canvas.blend(x, y, colour, k * k);
        }
    }
}

// ====================================================================== text

// A coverage mask: 0..1 per pixel.
struct Mask {
    // Row-major coverage. get returns 0 off the mask, so dilated and drawText can read past the
    // edges; at is unchecked.
    int width = 0, height = 0;
    std::vector<float> value;
    Mask(int w, int h) : width(w), height(h), value(static_cast<size_t>(w) * h, 0.0f) {}
    float get(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0.0f;
        return value[static_cast<size_t>(y) * width + x];
    }
    float& at(int x, int y) { return value[static_cast<size_t>(y) * width + x]; }
};

// The mask grown by a disc of `radius`, with a soft edge: the outline of text.
Mask dilated(const Mask& m, float radius) {
    Mask out(m.width, m.height);
    // r is the whole-pixel search radius around each output pixel.
    const int r = static_cast<int>(std::ceil(radius));
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) {
            float best = 0.0f;
            for (int dy = -r; dy <= r; ++dy) {
                for (int dx = -r; dx <= r; ++dx) {
                    // reach is 1 for offsets up to radius - 0.5 and falls to 0 at radius + 0.5.
                    // Example: radius 2 at offset (2, 0) gives reach 0.5. Taking the maximum
                    // rather than a sum keeps overlapping strokes at or below 1. Work per pixel
                    // grows as (2r + 1)^2.
                    const float reach =
                        clamp01(radius + 0.5f - std::sqrt(static_cast<float>(dx * dx + dy * dy)));
                    if (reach > 0.0f) best = std::max(best, m.get(x + dx, y + dy) * reach);
                }
            }
            out.at(x, y) = best;
        }
    }
    return out;
}

class TrueTypeFont {
  public:
    // Reads the whole font file into data_. stbtt_fontinfo keeps a pointer into that buffer, so
    // data_ must live as long as info_.
    explicit TrueTypeFont(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot open font " + path);
        data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Index 0 picks the first face in the file. Open and parse failures throw, which main
        // reports.
        if (!stbtt_InitFont(&info_, data_.data(), stbtt_GetFontOffsetForIndex(data_.data(), 0)))
            throw std::runtime_error("cannot parse font " + path);
    }
    const stbtt_fontinfo& info() const { return info_; }
    // Scale that makes capital letters `capPixels` tall.
    float scaleForCapHeight(float capPixels) const {
        int x0, y0, x1, y1;
        // In font units y points up, so the top y1 of the box of 'H' is the cap height. The
        // returned scale maps that height to capPixels.
        stbtt_GetCodepointBox(&info_, 'H', &x0, &y0, &x1, &y1);
        return capPixels / static_cast<float>(y1);
    }

  private:
    std::vector<unsigned char> data_;
    stbtt_fontinfo info_{};
};

struct TextStyle {
    // Cap height in pixels. drawText also sizes its working mask from it.
    float capHeight = 20.0f;
    Colour top{1, 1, 1, 1};    // fill colour at the cap line...
    Colour bottom{1, 1, 1, 1}; // ...and at the baseline
    // Rim width in pixels; 0 draws no rim.
    float outline = 0.0f;
    Colour outlineColour = kInk;
    // Shadow offset in pixels, rounded when drawn; {0, 0} draws no shadow.
    Vec2 shadow{0, 0};
    Colour shadowColour{0, 0, 0, 0.5f};
};

// Sums the advances and the kerning between neighbouring pairs, in pixels. The last glyph's ink
// may overhang this width, which is one reason drawText pads its mask.
float textWidth(const TrueTypeFont& font, const std::u32string& text, float capHeight) {
    const float scale = font.scaleForCapHeight(capHeight);
    float x = 0.0f;
    for (size_t i = 0; i < text.size(); ++i) {
        int advance, lsb;
        stbtt_GetCodepointHMetrics(&font.info(), static_cast<int>(text[i]), &advance, &lsb);
        x += advance * scale;
        if (i + 1 < text.size())
            x += scale * stbtt_GetCodepointKernAdvance(&font.info(), static_cast<int>(text[i]),
                                                       static_cast<int>(text[i + 1]));
    }
    return x;
}

// Draws one line of text with its left end at x and its baseline at `baseline`.
void drawText(Canvas& canvas, const TrueTypeFont& font, const std::u32string& text, float x,
              float baseline, const TextStyle& style) {
    const float scale = font.scaleForCapHeight(style.capHeight);
    // The pad covers the outline's growth, the shadow's shift and 2 pixels for anti-aliasing.
    const int pad =
        static_cast<int>(std::ceil(style.outline)) + 2 +
        static_cast<int>(std::ceil(std::max(std::fabs(style.shadow.x), std::fabs(style.shadow.y))));
    const int originX = static_cast<int>(std::floor(x)) - pad;
    // The mask reaches 1.5 cap heights above the baseline and, being 2 cap heights plus padding
    // tall, half a cap height below it. Glyph pixels outside are dropped at the bounds test.
    const int top = static_cast<int>(std::floor(baseline - style.capHeight * 1.5f)) - pad;
    const int width = static_cast<int>(textWidth(font, text, style.capHeight)) + 2 * pad + 4;
    const int height = static_cast<int>(style.capHeight * 2.0f) + 2 * pad;
    Mask glyphs(width, height);

    float penX = x;
    for (size_t i = 0; i < text.size(); ++i) {
        const int cp = static_cast<int>(text[i]);
        const int glyph = stbtt_FindGlyphIndex(&font.info(), cp);
        // The pen splits into a whole pixel and a fraction. The fraction goes to stb as a subpixel
        // shift, so each glyph is rasterised at its exact position.
        const float whole = std::floor(penX), shift = penX - whole;
        int gx0, gy0, gx1, gy1;
        stbtt_GetGlyphBitmapBoxSubpixel(&font.info(), glyph, scale, scale, shift, 0, &gx0, &gy0,
                                        &gx1, &gy1);
        const int gw = gx1 - gx0, gh = gy1 - gy0;
        if (gw > 0 && gh > 0) {
            std::vector<unsigned char> bits(static_cast<size_t>(gw) * gh);
            stbtt_MakeGlyphBitmapSubpixel(&font.info(), bits.data(), gw, gh, gw, scale, scale,
                                          shift, 0, glyph);
            // The baseline is rounded to a row. gy0 is negative for ink above the baseline.
            const int baseRow = static_cast<int>(std::lround(baseline));
            for (int gy = 0; gy < gh; ++gy) {
                for (int gx = 0; gx < gw; ++gx) {
                    const int mx = static_cast<int>(whole) + gx0 + gx - originX;
                    const int my = baseRow + gy0 + gy - top;
                    if (mx < 0 || my < 0 || mx >= width || my >= height) continue;
                    // The maximum, not a sum, so overlapping glyph bitmaps never exceed 1.
                    glyphs.at(mx, my) = std::max(glyphs.at(mx, my),
                                                 bits[static_cast<size_t>(gy) * gw + gx] / 255.0f);
                }
            }
        }
        int advance, lsb;
        // Advances use the glyph index; kerning uses the codepoints.
        stbtt_GetGlyphHMetrics(&font.info(), glyph, &advance, &lsb);
        penX += advance * scale;
        if (i + 1 < text.size())
            penX += scale *
                    stbtt_GetCodepointKernAdvance(&font.info(), cp, static_cast<int>(text[i + 1]));
    }

    // Without an outline the glyph mask itself serves as rim, so the shadow keeps the glyph shape.
    const Mask rim = style.outline > 0.0f ? dilated(glyphs, style.outline) : glyphs;
    const int sx = static_cast<int>(std::lround(style.shadow.x)),
              sy = static_cast<int>(std::lround(style.shadow.y));
    for (int my = 0; my < height; ++my) {
        for (int mx = 0; mx < width; ++mx) {
            const int px = originX + mx, py = top + my;
            // Per pixel the order is shadow (the rim read back by the offset), then outline, then
            // fill, so the fill sits on the outline and both sit on the shadow.
            if (sx != 0 || sy != 0)
                canvas.blend(px, py, style.shadowColour, rim.get(mx - sx, my - sy));
            if (style.outline > 0.0f) canvas.blend(px, py, style.outlineColour, rim.get(mx, my));
            // t is 0 at the cap line and 1 at the baseline, clamped, so ink above takes the top
            // colour and descenders take the bottom colour.
            const float t = clamp01((py + 0.5f - (baseline - style.capHeight)) / style.capHeight);
            canvas.blend(px, py, mix(style.top, style.bottom, t), glyphs.get(mx, my));
        }
    }
}

void drawCentredText(Canvas& canvas, const TrueTypeFont& font, const std::u32string& text,
                     float centreX, float baseline, const TextStyle& style) {
    // Centres the advance width from textWidth, not the ink bounds.
    drawText(canvas, font, text, centreX - textWidth(font, text, style.capHeight) * 0.5f, baseline,
             style);
}

// A run of words in one style, for paragraphs that mix colours.
struct TextRun {
    // A words-and-style pair; drawParagraph splits text at spaces.
    std::u32string text;
    // Non-owning: the style must outlive the drawParagraph call.
    const TextStyle* style;
};

// Lays words out left to right from (left, baseline), wrapping at `right`.
// Returns the baseline of the last line.
float drawParagraph(Canvas& canvas, const TrueTypeFont& font, const std::vector<TextRun>& runs,
                    float left, float right, float baseline, float lineHeight) {
    float x = left;
    for (const TextRun& run : runs) {
        size_t start = 0;
        while (start < run.text.size()) {
            // Words split on single spaces; the space itself is never drawn.
            size_t end = run.text.find(U' ', start);
            if (end == std::u32string::npos) end = run.text.size();
            const std::u32string word = run.text.substr(start, end - start);
            const float w = textWidth(font, word, run.style->capHeight);
            // Wraps only when the word is not at the start of a line, so a word wider than the
            // line is drawn overflowing instead of wrapping forever.
            if (x > left && x + w > right) {
                x = left;
                baseline += lineHeight;
            }
            drawText(canvas, font, word, x, baseline, *run.style);
            // One space width in the run's style follows every word, so the next run starts after
            // a space: "touch:" and "squash" stay apart.
            x += w + textWidth(font, U" ", run.style->capHeight);
            start = end + 1;
        }
    }
    // Returns only the last baseline. The caller stacks the next paragraph below it, starting at
    // its own left edge.
    return baseline;
}

// ============================================================== image files

std::vector<unsigned char> toBytes(const Canvas& c, int channels) {
    // 3 channels drops alpha, for opaque images; 4 keeps it. Rows are written top first.
    std::vector<unsigned char> out(static_cast<size_t>(c.width()) * c.height() * channels);
    auto byte = [](float v) {
        // Clamps, then rounds to the nearest byte. Example: 0.05 gives 12.75, stored as 13.
        return static_cast<unsigned char>(std::lround(clamp01(v) * 255.0f));
    };
    size_t i = 0;
    for (int y = 0; y < c.height(); ++y) {
        for (int x = 0; x < c.width(); ++x) {
            const Colour& p = c.at(x, y);
            out[i++] = byte(p.r);
            out[i++] = byte(p.g);
            out[i++] = byte(p.b);
            if (channels == 4) out[i++] = byte(p.a);
        }
    }
    return out;
}

void savePng(const std::filesystem::path& path, const Canvas& canvas, int channels) {
    const std::vector<unsigned char> bytes = toBytes(canvas, channels);
    // Rows are tightly packed, stride width * channels. stb returns 0 on failure, which is turned
    // into an exception.
    if (!stbi_write_png(path.string().c_str(), canvas.width(), canvas.height(), channels,
                        bytes.data(), canvas.width() * channels))
        throw std::runtime_error("cannot write " + path.string());
}

// Takes the canvas by value because bleeding changes it; the caller's copy is unaffected.
void saveSpritePng(const std::filesystem::path& path, Canvas canvas) {
    canvas.bleedColourIntoTransparency();
    savePng(path, canvas, 4);
}

// Least significant byte first, bytes of them, at most 4.
void putLittleEndian(std::vector<unsigned char>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xff));
}

// Uncompressed 32-bit true-colour Targa, rows stored top first.
void saveTga(const std::filesystem::path& path, const std::vector<unsigned char>& rgba, int width,
             int height) {
    std::vector<unsigned char> out;
    // The fixed 18-byte Targa header, field by field.
    out.push_back(0);                             // no image id
    out.push_back(0);                             // no colour map
    out.push_back(2);                             // uncompressed true colour
    for (int i = 0; i < 5; ++i) out.push_back(0); // colour map: none, all zero
    putLittleEndian(out, 0, 2);                   // x origin
    putLittleEndian(out, 0, 2);                   // y origin
    putLittleEndian(out, static_cast<uint32_t>(width), 2);
    putLittleEndian(out, static_cast<uint32_t>(height), 2);
    // 32 bits per pixel.
    out.push_back(32);
    out.push_back(0x28); // 8 alpha bits, top-left origin
    // Reorders RGBA into the BGRA byte order Targa stores. rgba must hold width * height * 4
    // bytes.
    for (size_t i = 0; i < rgba.size(); i += 4) {
        out.push_back(rgba[i + 2]);
        out.push_back(rgba[i + 1]);
        out.push_back(rgba[i + 0]);
        out.push_back(rgba[i + 3]);
    }
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // The stream state is checked after the write, so a file that failed to open is reported here
    // too.
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

// ================================================================== textures

enum class BlockFace { Side, Top, Bottom };

// A bevelled cube face, light so that the cell's tint decides its colour.
Canvas makeBlockFace(BlockFace face) {
    // Grey only, so the game's tint multiplies it into a colour. The three kinds differ only in
    // base level and noise seed.
    constexpr int kSize = 64;
    constexpr float kBevel = 7.0f;
    const float base = face == BlockFace::Top ? 0.93f : face == BlockFace::Bottom ? 0.62f : 0.84f;
    const uint32_t seed = face == BlockFace::Top ? 11u : face == BlockFace::Bottom ? 12u : 10u;
    Canvas c(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            // Distances from the pixel centre to each edge; their minimum decides bevel, groove,
            // seam or flat face. Ties resolve in the order top, left, right, bottom, as tested
            // below.
            const float toLeft = px, toTop = py, toRight = kSize - px, toBottom = kSize - py;
            const float nearest = std::min(std::min(toLeft, toTop), std::min(toRight, toBottom));
            // Inside: a soft light from the top-left and a faint speckled grain.
            const float grain = periodicFbm(px / kSize, py / kSize, 8, 3, 0.5f, seed) - 0.5f;
            const float fine = static_cast<float>(hashLattice(x, y, seed) & 0xff) / 255.0f - 0.5f;
            // A diagonal term adds 0.05 at the top-left corner, falling to 0 at the bottom-right.
            // grain adds up to ±0.035 and fine up to about ±0.0075.
            float level =
                base + 0.05f * (1.0f - (px + py) / (2.0f * kSize)) + 0.07f * grain + 0.015f * fine;
            if (nearest < kBevel) {
                // Picture-frame bevel: the nearest edge decides which way the slope faces.
                float slope;
                // The top bevel is lit most, the left lightly, the right shaded and the bottom
                // darkest, which reads as a raised face lit from the top-left.
                if (nearest == toTop)
                    slope = 0.16f;
                else if (nearest == toLeft)
                    slope = 0.09f;
                else if (nearest == toRight)
                    slope = -0.16f;
                else
                    slope = -0.26f;
                const float across = nearest / kBevel; // 0 at the outer edge, 1 at the inner
                // The bevel replaces the face level. The slope weight runs from 1.15 at the outer
                // edge to 0.85 at the inner. Example: a side face's top bevel at its outer edge
                // gives 0.84 + 0.16 * 1.15 = 1.024, clamped to 1.
                level = base + slope * (1.15f - 0.3f * across) + 0.02f * grain;
            } else if (nearest < kBevel + 1.5f) {
                // A thin groove where the bevel meets the face, lit opposite to the bevel.
                const bool upperLeft = std::min(toLeft, toTop) <= std::min(toRight, toBottom);
                level += upperLeft ? -0.08f : 0.05f;
            }
            // Only the outermost ring of pixels, whose centres sit 0.5 from an edge, has nearest
            // below 1.
            if (nearest < 1.0f) level *= 0.72f; // a dark seam so neighbouring cells read apart
            c.at(x, y) = grey(clamp01(level));
        }
    }
    return c;
}

struct StickPose {
    // Joint positions in one 64x64 frame, y down. The figure faces +x.
    Vec2 head, neck, hip;
    Vec2 elbowBack, handBack, elbowFront, handFront;
    Vec2 kneeBack, footBack, kneeFront, footFront;
};

// Two-bone reach from `root` towards `end`, bending the joint towards `bendSide`.
Vec2 jointBetween(Vec2 root, Vec2 end, float boneLength, float bendSide) {
    // dist is capped just under full reach, so rise stays positive and the joint always bends.
    // rise follows from Pythagoras with half the chord. Example: bone 12.6, dist 23 gives
    // sqrt(158.76 - 132.25), about 5.15.
    const Vec2 d = end - root;
    const float dist = std::min(length(d), 2.0f * boneLength - 0.01f);
    const float rise = std::sqrt(std::max(0.0f, boneLength * boneLength - dist * dist * 0.25f));
    const Vec2 mid = root + d * 0.5f;
    // A perpendicular to the chord, flipped so its x has the sign of bendSide: +1 puts knees
    // forward, -1 puts elbows back.
    Vec2 perp{-d.y, d.x};
    perp = perp * (1.0f / std::max(1e-6f, length(perp)));
    if (perp.x * bendSide < 0.0f) perp = perp * -1.0f;
    return mid + perp * rise;
}

// Pose for one frame: frame 0 stands, 1..3 are even steps through one walk cycle.
StickPose stickPose(int frame) {
    // Named constants: leg and arm bone lengths, stride and foot lift, all in pixels.
    constexpr float kGround = 60.0f; // foot centre, so the rounded foot touches the bottom row
    constexpr float kLeg = 12.6f, kArm = 10.5f, kStride = 11.0f, kLift = 8.0f;
    StickPose p;
    // The body rises one pixel in frame 2, the passing pose.
    const float bob = frame == 2 ? -1.0f : 0.0f; // highest while the legs pass each other
    p.hip = {30.0f, 37.0f + bob};
    p.neck = {31.5f, 20.0f + bob};
    p.head = {32.5f, 10.6f + bob};
    const Vec2 shoulder = p.neck + Vec2{0.0f, 2.0f};
    if (frame == 0) {
        p.footFront = {p.hip.x + 6.5f, kGround};
        p.footBack = {p.hip.x - 5.0f, kGround};
        p.handFront = shoulder + Vec2{10.0f, 17.8f};
        p.handBack = shoulder + Vec2{-9.0f, 18.2f};
    } else {
        // Contact, passing, and the other contact: the near (white) leg leads first.
        const float lead = frame == 1 ? 1.0f : frame == 3 ? -1.0f : 0.0f;
        if (frame == 2) {
            // In the passing pose the back foot is lifted kLift pixels while the front foot
            // carries the weight.
            p.footFront = {p.hip.x + 1.5f, kGround};
            p.footBack = {p.hip.x - 3.0f, kGround - kLift};
        } else {
            p.footFront = {p.hip.x + lead * kStride, kGround};
            p.footBack = {p.hip.x - lead * kStride, kGround - 0.5f};
        }
        // Arms swing against the legs.
        p.handFront = shoulder + Vec2{-9.5f * lead + 1.5f, 16.5f - 2.5f * std::fabs(lead)};
        p.handBack = shoulder + Vec2{9.5f * lead + 0.5f, 16.5f - 2.5f * std::fabs(lead)};
    }
    // Both legs bend forwards, both arms backwards.
    p.kneeFront = jointBetween(p.hip, p.footFront, kLeg, +1.0f);
    p.kneeBack = jointBetween(p.hip, p.footBack, kLeg, +1.0f);
    p.elbowFront = jointBetween(shoulder, p.handFront, kArm, -1.0f);
    p.elbowBack = jointBetween(shoulder, p.handBack, kArm, -1.0f);
    return p;
}

void drawStickFigure(Canvas& c, int frame) {
    const StickPose p = stickPose(frame);
    constexpr float kStroke = 3.0f, kHead = 8.6f, kOutline = 2.3f;
    const Vec2 shoulder = p.neck + Vec2{0.0f, 2.0f};
    // The limbs of one side share an outline; the far side is drawn first and greyer.
    auto limbs = [=](Vec2 elbow, Vec2 hand, Vec2 knee, Vec2 foot) {
        return [=](Vec2 q) {
            float d = capsuleDist(q, shoulder, elbow, kStroke);
            d = std::min(d, capsuleDist(q, elbow, hand, kStroke));
            d = std::min(d, capsuleDist(q, p.hip, knee, kStroke));
            d = std::min(d, capsuleDist(q, knee, foot, kStroke));
            d = std::min(d,
                         capsuleDist(q, foot, foot + Vec2{3.5f, 0.0f}, kStroke)); // a little shoe
            return d;
        };
    };
    auto body = [=](Vec2 q) {
        float d = capsuleDist(q, p.neck, p.hip, kStroke + 0.3f);
        d = std::min(d, circleDist(q, p.head, kHead));
        // The nose capsule juts forward from the head, in the direction of walking.
        d = std::min(
            d, capsuleDist(q, p.head + Vec2{6.5f, 0.8f}, p.head + Vec2{10.2f, 2.6f}, 2.1f)); // nose
        return d;
    };
    const PixelBox box = wholeOf(c);
    // Returns a paint function that ignores the point and gives one colour.
    auto flat = [](Colour colour) { return [colour](Vec2) { return colour; }; };
    // Drawing order gives depth: far limbs, then body, then near limbs. Each outline goes down
    // just before its fill, so a near limb's rim overlaps the body.
    fillOutlined(c, box, limbs(p.elbowBack, p.handBack, p.kneeBack, p.footBack), flat(grey(0.72f)),
                 kOutline);
    fillOutlined(c, box, body, flat(grey(0.98f)), kOutline);
    fillOutlined(c, box, limbs(p.elbowFront, p.handFront, p.kneeFront, p.footFront),
                 flat(grey(0.98f)), kOutline);
    // An eye and a determined brow, looking the way he walks.
    fillShape(
        c, box,
        [=](Vec2 q) {
            return ellipseDist(q, p.head + Vec2{3.4f, -1.0f}, {1.7f, 2.5f});
        },
        kInk);
    fillShape(
        c, box,
        [=](Vec2 q) {
            return capsuleDist(q, p.head + Vec2{1.0f, -5.4f}, p.head + Vec2{5.6f, -4.4f}, 0.9f);
        },
        kInk);
}

Canvas makeStickMan() {
    constexpr int kFrame = 64;
    // Frames stack vertically: frame n fills rows 64n to 64n + 63 of a 64x256 sheet.
    Canvas sheet(kFrame, 4 * kFrame);
    for (int frame = 0; frame < 4; ++frame) {
        Canvas one(kFrame, kFrame);
        drawStickFigure(one, frame);
        for (int y = 0; y < kFrame; ++y)
            for (int x = 0; x < kFrame; ++x) sheet.at(x, frame * kFrame + y) = one.at(x, y);
    }
    return sheet;
}

// A tall flame: a teardrop of heat torn into licking tongues towards its top.
// It is built from |u| only, so it is the same both ways round.
Canvas makeFlame() {
    // 64x128 with straight alpha, drawn by blending onto a transparent canvas, so each texel ends
    // up exactly its computed colour and alpha.
    constexpr int kW = 64, kH = 128;
    Canvas c(kW, kH);
    const Colour ember{0.75f, 0.08f, 0.02f, 1}, orange{1.0f, 0.42f, 0.04f, 1},
        yellow{1.0f, 0.82f, 0.22f, 1}, whiteHot{1.0f, 0.98f, 0.86f, 1};
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const float u =
                std::fabs((x + 0.5f) / kW * 2.0f - 1.0f); // 0 on the axis, 1 at the sides
            const float v = 1.0f - (y + 0.5f) / kH;       // 0 at the bottom, 1 at the top
            // s rescales v from 0.03..0.98 to 0..1. Below v = 0.03 the width is 0, so the bottom
            // rows stay empty.
            const float s = clamp01((v - 0.03f) / 0.95f);
            // sin(pi * sqrt(s)) peaks at s = 0.25 and returns to 0 at s = 1; the 0.7 power fattens
            // the profile. Example: s = 0.25 gives width 0.8 of the half-width.
            const float width = 0.80f * std::pow(std::sin(kPi * std::pow(s, 0.5f)), 0.7f) *
                                (v < 0.03f ? 0.0f : 1.0f);
            if (width <= 1e-3f) continue;
            // Tongues: the edge wavers with noise stretched upwards, more the higher it gets;
            // the axis never moves, so the flame does not tear holes in its middle.
            const float licks = periodicFbm(u * 0.5f, v, 8, 3, 3, 0.5f, 31u) * 2.0f - 1.0f;
            const float flicker = periodicFbm(u * 0.5f, v, 6, 5, 3, 0.5f, 37u) - 0.5f;
            // The edge moves by up to 75% of the width, growing with height until v is about 0.77.
            // On the axis u = 0, heat is 1 plus flicker whatever ragged is, so the middle is never
            // cut.
            const float ragged = width * (1.0f + 0.75f * std::min(1.0f, v * 1.3f) * licks);
            // heat is 1 on the axis and 0 at the ragged edge, nudged by flicker.
            const float heat = 1.0f - u / std::max(1e-3f, ragged) + 0.12f * flicker;
            if (heat <= 0.0f) continue;
            // core is positive within 55% of the width, and its height fades out between v = 0.25
            // and 0.7.
            const float core =
                (1.0f - u / std::max(1e-3f, width * 0.55f)) * (1.0f - smoothstep(0.25f, 0.7f, v)) +
                0.2f * flicker;
            // Heat 0..0.3 runs ember to orange and 0.3..0.7 orange to yellow; the core then
            // whitens it.
            Colour colour = heat < 0.3f ? mix(ember, orange, heat / 0.3f)
                                        : mix(orange, yellow, clamp01((heat - 0.3f) / 0.4f));
            colour = mix(colour, whiteHot, smoothstep(0.1f, 0.7f, core));
            // Alpha ramps in over heat 0..0.22 for soft edges; the top 40% loses up to 35% more.
            const float alpha =
                smoothstep(0.0f, 0.22f, heat) * (1.0f - 0.35f * smoothstep(0.6f, 1.0f, v));
            c.blend(x, y, colour, alpha);
        }
    }
    return c;
}

// The doorway's outline: a round-topped arch standing on `bottom`.
float archDist(Vec2 p, float centreX, float halfWidth, float archCentreY, float bottom) {
    // A box from archCentreY down to bottom, joined with a circle of radius halfWidth at
    // archCentreY. The box's top edge lies inside the circle, leaving a round top.
    const float box = boxDist(p, {centreX, (archCentreY + bottom) * 0.5f},
                              {halfWidth, (bottom - archCentreY) * 0.5f});
    return std::min(box, circleDist(p, {centreX, archCentreY}, halfWidth));
}

// The exit door, upright (the caller flips it for the file).
Canvas makeExitUpright() {
    constexpr int kSize = 128;
    // The frame's outer half-width is 43 and its stone band 10 pixels wide; the arch circle is
    // centred at y = 55.
    constexpr float cx = 64.0f, bottom = 121.0f, outerHalf = 43.0f, archY = 55.0f,
                    frameWidth = 10.0f;
    Canvas c(kSize, kSize);
    const PixelBox all = wholeOf(c);
    auto outer = [=](Vec2 p) { return archDist(p, cx, outerHalf, archY, bottom); };
    // 10 pixels narrower, with its bottom extended 10 pixels below the outer arch, so the opening
    // runs out through the bottom and the frame forms an inverted U.
    auto inner = [=](Vec2 p) {
        return archDist(p, cx, outerHalf - frameWidth, archY, bottom + 10.0f);
    };

    // A halo that fades out before the picture's edges and dies away towards the floor.
    glowShape(
        c, all, [=](Vec2 p) { return outer(p) + std::max(0.0f, p.y - 110.0f) * 1.5f; },
        {1.0f, 0.85f, 0.35f, 0.6f}, 10.0f);
    // Stone frame, lit from the top-left, with blocks cut into it.
    fillOutlined(
        c, all, outer,
        [=](Vec2 p) {
            // atan2 gives -pi..pi; above archY the angle is negative.
            const float angle = std::atan2(p.y - archY, p.x - cx);
            // Above the arch centre, (angle + pi) / (pi / 7) gives seven wedges numbered 0 to 6.
            // Below it, 12-pixel courses are numbered from 20, so no course shares a number with a
            // wedge. Together with the side of the axis, each stone hashes to its own tone in
            // 0.50..0.60.
            const float stone = std::floor(p.y < archY ? (angle + kPi) / (kPi / 7.0f)
                                                       : (p.y - archY) / 12.0f + 20.0f);
            const float tone =
                0.50f + 0.10f * (static_cast<float>(
                                     hashLattice(static_cast<int>(stone), p.x < cx, 5u) & 0xff) /
                                 255.0f);
            // Light runs from 0.85 to 1.15, brighter towards the left and the top.
            const float light =
                0.85f + 0.3f * clamp01((cx + 20.0f - p.x) / 90.0f + (bottom - p.y) / 200.0f);
            // Unequal channel factors warm the grey of the stone.
            return Colour{tone * light * 1.08f, tone * light * 0.98f, tone * light * 0.86f, 1.0f};
        },
        2.5f);
    // Mortar lines between the frame stones.
    paintShape(
        c, all,
        [=](Vec2 p) {
            // d is the frame ring alone: inside the outer arch and outside the opening. Outside
            // the ring it is positive, so nothing is painted.
            const float d = std::max(outer(p), -inner(p));
            if (d > 0.0f) return d;
            float seam;
            if (p.y < archY) {
                // angle + pi runs over 0..pi above the centre. The gap to the nearest multiple of
                // pi / 7 times the radius is the arc-length distance to a wedge seam, in pixels.
                const float angle = std::atan2(p.y - archY, p.x - cx) + kPi;
                const float step = kPi / 7.0f;
                const float nearestSeam = std::round(angle / step) * step;
                seam = std::fabs(angle - nearestSeam) * length(p - Vec2{cx, archY});
            } else {
                const float rows = (p.y - archY) / 12.0f;
                // Distance in pixels to the nearest horizontal course line, one every 12 pixels
                // below archY.
                seam = std::fabs(rows - std::round(rows)) * 12.0f;
            }
            // seam - 0.6 draws a line about 1.2 pixels wide; the max keeps it inside the ring.
            return std::max(d, seam - 0.6f);
        },
        [](Vec2) {
            return Colour{0.22f, 0.19f, 0.17f, 1.0f};
        });
    // The glowing opening: white-hot at its heart, warm gold at its rim.
    fillOutlined(
        c, all, inner,
        [=](Vec2 p) {
            // r is an elliptical radius about (64, 86) with radii 33 and 54, so heat runs from 1
            // at the centre to 0 at r >= 1.
            const float r = length(Vec2{(p.x - cx) / 33.0f, (p.y - 86.0f) / 54.0f});
            // A nine-fold ray pattern about (64, 96) modulates heat by up to 15%.
            const float rays = 0.5f + 0.5f * std::cos(9.0f * std::atan2(p.y - 96.0f, p.x - cx));
            const float heat = clamp01(1.0f - r) * (0.85f + 0.15f * rays);
            return mix(Colour{1.0f, 0.62f, 0.12f, 1}, Colour{1.0f, 0.99f, 0.86f, 1},
                       smoothstep(0.0f, 0.8f, heat));
        },
        2.0f, Colour{0.30f, 0.17f, 0.05f, 1.0f});
    // The doorstep.
    fillOutlined(
        c, all,
        [=](Vec2 p) {
            // A rounded slab centred 1.5 pixels below the door's bottom and 4 pixels wider than
            // the frame on each side.
            return boxDist(p, {cx, bottom + 1.5f}, {outerHalf + 4.0f, 3.5f}, 1.5f);
        },
        [](Vec2 p) { return grey(0.66f - 0.02f * (p.y - 118.0f)); }, 2.0f);
    // Sparkles drifting out of the light.
    Rng rng(77);
    for (int i = 0; i < 7; ++i) {
        const Vec2 at{cx + rng.range(-20.0f, 20.0f), rng.range(58.0f, 108.0f)};
        const float size = rng.range(2.5f, 4.5f);
        auto star = [=](Vec2 p) {
            const Vec2 q = p - at;
            return std::min(capsuleDist(q, {-size, 0}, {size, 0}, 0.55f),
                            capsuleDist(q, {0, -size}, {0, size}, 0.55f));
        };
        // The box keeps each sparkle's work to its own neighbourhood.
        fillShape(c, boxAround(at, size + 2.0f), star, {1.0f, 1.0f, 1.0f, 0.95f});
    }
    return c;
}

// An angry spiked ball, upright (the caller flips it for the file).
Canvas makeBaddieUpright() {
    constexpr int kSize = 64;
    // A 64x64 sprite centred at (32, 32) with a 21-pixel body and spikes reaching 29.
    const Vec2 centre{32.0f, 32.0f};
    constexpr int kSpikes = 12;
    constexpr float kBody = 21.0f, kSpikeTip = 29.0f;
    Canvas c(kSize, kSize);
    const PixelBox all = wholeOf(c);

    std::vector<Vec2> star;
    for (int i = 0; i < 2 * kSpikes; ++i) {
        // Vertices alternate between the tip radius (even i) and a valley of 19 pixels (odd i) at
        // half steps of pi / 12. That gives 12 spikes from 24 vertices. The valley lies inside the
        // body, so the spikes meet it without gaps.
        const float angle = (i + 0.5f) * kPi / kSpikes;
        star.push_back(centre + polar(i % 2 == 0 ? kSpikeTip : kBody - 2.0f, angle));
    }
    fillOutlined(
        c, all, [&](Vec2 p) { return polygonDist(p, star); },
        [=](Vec2 p) {
            // The spike gradient runs from 0 at the valley radius 19 to 1 at the tip radius 29.
            const float t =
                clamp01((length(p - centre) - kBody + 2.0f) / (kSpikeTip - kBody + 2.0f));
            return mix(Colour{0.55f, 0.05f, 0.25f, 1}, Colour{0.95f, 0.80f, 0.85f, 1}, t);
        },
        1.8f);
    // The body: a shaded sphere lit from the top-left.
    fillOutlined(
        c, all, [=](Vec2 p) { return circleDist(p, centre, kBody); },
        [=](Vec2 p) {
            // Light falls off over 34 pixels from a point up and to the left of the centre.
            const float light = clamp01(1.0f - length(p - (centre + Vec2{-8.0f, -9.0f})) / 34.0f);
            return mix(Colour{0.45f, 0.02f, 0.20f, 1}, Colour{0.98f, 0.28f, 0.45f, 1}, light);
        },
        1.8f);
    fillShape(c, all,
              [=](Vec2 p) {
                  // A translucent highlight ellipse on the lit side of the sphere.
                  return ellipseDist(p, centre + Vec2{-8.0f, -11.0f}, {5.5f, 3.2f});
              },
              {1.0f, 0.85f, 0.9f, 0.7f});
    // Eyes under angry brows.
    for (int side = -1; side <= 1; side += 2) {
        // side = -1 is the left eye and +1 the right; the offsets below mirror through it.
        const Vec2 eye = centre + Vec2{side * 7.5f, -2.0f};
        fillOutlined(
            c, all,
            [=](Vec2 p) {
                return ellipseDist(p, eye, {5.0f, 5.8f});
            },
            [](Vec2) { return grey(1.0f); }, 1.4f);
        fillShape(
            c, all,
            [=](Vec2 p) {
                // The pupil is nudged towards the face's centre and down.
                return circleDist(p, eye + Vec2{-side * 1.2f, 1.2f}, 2.6f);
            },
            kInk);
        fillShape(
            c, all,
            [=](Vec2 p) {
                // A small glint on each pupil.
                return circleDist(p, eye + Vec2{-side * 1.2f - 0.9f, 0.2f}, 0.8f);
            },
            grey(1.0f));
        fillShape(
            c, all,
            [=](Vec2 p) {
                // Each brow runs from a high outer end to a low inner end, forming a V that slants
                // down towards the middle.
                return capsuleDist(p, eye + Vec2{side * 6.0f, -8.5f},
                                   eye + Vec2{-side * 3.0f, -4.5f}, 2.0f);
            },
            kInk);
    }
    // A toothy scowl.
    const std::vector<Vec2> mouth{centre + Vec2{-9.0f, 13.0f}, centre + Vec2{-5.0f, 9.0f},
                                  centre + Vec2{5.0f, 9.0f}, centre + Vec2{9.0f, 13.0f},
                                  centre + Vec2{0.0f, 11.0f}};
    fillOutlined(
        c, all, [&](Vec2 p) { return polygonDist(p, mouth); },
        [](Vec2) {
            return Colour{0.25f, 0.0f, 0.05f, 1};
        },
        1.0f);
    for (int t = -1; t <= 1; t += 2) {
        // Two triangular teeth, 4.5 pixels either side of the middle, pointing down from the top
        // lip.
        const std::vector<Vec2> tooth{centre + Vec2{t * 4.5f - 1.8f, 9.4f},
                                      centre + Vec2{t * 4.5f + 1.8f, 9.4f},
                                      centre + Vec2{t * 4.5f, 12.4f}};
        fillShape(
            c, all, [&](Vec2 p) { return polygonDist(p, tooth); }, grey(1.0f));
    }
    return c;
}

// Blue sky with soft clouds; every noise lattice wraps at the picture's edges so it tiles.
Canvas makeClouds() {
    // 512x512 and opaque. Every lattice period is a whole number of tiles, so the texture tiles.
    constexpr int kSize = 512;
    Canvas c(kSize, kSize);
    const Colour skyDeep{0.17f, 0.32f, 0.60f, 1}, skyPale{0.30f, 0.48f, 0.76f, 1};
    const Colour cloudLit{0.80f, 0.84f, 0.92f, 1}, cloudShade{0.48f, 0.55f, 0.71f, 1};
    // Domain warp: the sample point moves by up to 0.06 tile. The warp is itself periodic over the
    // tile, so density(u + 1, v) equals density(u, v) and tiling survives.
    auto density = [](float u, float v) {
        // Wider than tall, like fair-weather clouds; the warp breaks up the lattice's grid.
        const float warpU = periodicFbm(u, v, 3, 3, 3, 0.5f, 201u) - 0.5f;
        const float warpV = periodicFbm(u, v, 3, 3, 3, 0.5f, 204u) - 0.5f;
        // 3 cells across and 5 down per tile make features shorter vertically than horizontally.
        return periodicFbm(u + 0.12f * warpU, v + 0.12f * warpV, 3, 5, 5, 0.5f, 202u);
    };
    // 5 pixels in tile units; the lighting test looks twice this far up.
    constexpr float kLightStep = 5.0f / kSize;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float u = (x + 0.5f) / kSize, v = (y + 0.5f) / kSize;
            const float here = density(u, v);
            // No cloud below density 0.5, full cover above 0.66.
            const float cover = smoothstep(0.50f, 0.66f, here);
            // A low-frequency blend between two blues keeps the sky from being flat.
            Colour sky = mix(skyDeep, skyPale, periodicFbm(u, v, 2, 2, 2, 0.5f, 203u));
            if (cover <= 0.0f) {
                c.at(x, y) = sky;
                continue;
            }
            // Light from above: where the cloud thins upwards it is lit, its belly is shaded.
            const float above = density(u, v - kLightStep * 2.0f);
            // lit is high where density falls going up, at a cloud's top, and for denser cloud,
            // clamped to 0..1.
            const float lit = clamp01(0.6f + (here - above) * 4.0f + (here - 0.62f) * 1.2f);
            const Colour cloud = mix(cloudShade, cloudLit, lit);
            // Clouds reach at most 85% opacity over the sky.
            c.at(x, y) = mix(sky, cloud, cover * 0.85f);
        }
    }
    return c;
}

// ------------------------------------------------------------------- font

constexpr char kFontGlyphs[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890.,:?";
// sizeof counts the terminating null, hence the - 1.
constexpr int kFontGlyphCount = sizeof(kFontGlyphs) - 1;
constexpr float kFontCapHeight = 28.0f;
constexpr float kFontWidthScale = 0.85f; // a little narrower than the face, for game-sized advances
constexpr int kFontOutline = 2;
constexpr int kFontGap = 3;                 // fully transparent columns between glyphs
constexpr unsigned char kFontCutAlpha = 13; // the game keeps a column when alpha > 0.05

// One strip of white glyphs with a dark rim; checked against the way the game cuts it.
void makeFontStrip(const TrueTypeFont& font, const std::filesystem::path& path) {
    // Horizontal scale is 0.85 of the vertical, so glyphs come out narrower than the face.
    const float scaleY = font.scaleForCapHeight(kFontCapHeight), scaleX = scaleY * kFontWidthScale;
    // Each glyph gets pad = outline + 1 pixels of clear space on each side of its ink, so its rim
    // never reaches the gap.
    const int pad = kFontOutline + 1;
    const int baseline = 48;
    struct Placed {
        int left, right;
    };
    std::vector<Placed> placed;
    // A fixed 4096x80 scratch mask; glyph pixels are written through the unchecked at(), so the
    // strip must fit inside it.
    Mask glyphs(4096, 80);
    // The strip opens with one gap of clear columns.
    int cursor = kFontGap;
    for (int i = 0; i < kFontGlyphCount; ++i) {
        const int cp = kFontGlyphs[i];
        int x0, y0, x1, y1;
        // The bitmap box is relative to the baseline; y0 is negative for ink above it.
        stbtt_GetCodepointBitmapBox(&font.info(), cp, scaleX, scaleY, &x0, &y0, &x1, &y1);
        const int w = x1 - x0, h = y1 - y0;
        std::vector<unsigned char> bits(static_cast<size_t>(w) * h);
        stbtt_MakeCodepointBitmap(&font.info(), bits.data(), w, h, w, scaleX, scaleY, cp);
        const int left = cursor + pad;
        for (int gy = 0; gy < h; ++gy)
            for (int gx = 0; gx < w; ++gx)
                glyphs.at(left + gx, baseline + y0 + gy) =
                    bits[static_cast<size_t>(gy) * w + gx] / 255.0f;
        placed.push_back({cursor, left + w + pad});
        // Each slot is pad, ink, pad, then gap. Example: ink 20 wide at cursor c gives left = c +
        // 3 and next cursor c + 29.
        cursor = left + w + pad + kFontGap;
    }
    // The rim grows the glyphs by the 2-pixel outline.
    const Mask rim = dilated(glyphs, static_cast<float>(kFontOutline));

    // Compose white-over-dark and find the rows and columns the game will see.
    Canvas strip(cursor, glyphs.height);
    int firstRow = glyphs.height, lastRow = -1;
    for (int y = 0; y < glyphs.height; ++y) {
        for (int x = 0; x < cursor; ++x) {
            // capT is 0 at the cap line and 1 at the baseline, shading white down to grey 0.84.
            const float capT =
                clamp01(static_cast<float>(y - (baseline - kFontCapHeight)) / kFontCapHeight);
            // The 92%-opaque dark rim goes down first, then the white glyph on top.
            strip.blend(x, y, {0.05f, 0.04f, 0.10f, 0.92f}, rim.get(x, y));
            strip.blend(x, y, mix(grey(1.0f), grey(0.84f), capT), glyphs.get(x, y));
            Colour& p = strip.at(x, y);
            // Compared in rounded bytes, as toBytes will write them, so every surviving pixel has
            // alpha at least kFontCutAlpha.
            if (std::lround(p.a * 255.0f) < kFontCutAlpha)
                p = kTransparent; // no faint fringes in the gaps
            // Records the first and last rows holding any visible pixel, for the crop.
            if (p.a > 0.0f) {
                firstRow = std::min(firstRow, y);
                lastRow = std::max(lastRow, y);
            }
        }
    }
    // Rows are cropped to the visible band; the width keeps every column, trailing gap included.
    const int width = cursor, height = lastRow - firstRow + 1;
    std::vector<unsigned char> rgba;
    {
        Canvas cropped(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) cropped.at(x, y) = strip.at(x, y + firstRow);
        // Transparent texels take neighbouring colour with alpha still 0, so filtering at glyph
        // edges does not pull in black.
        cropped.bleedColourIntoTransparency();
        rgba = toBytes(cropped, 4);
    }

    // The game cuts glyphs at columns with no visible pixel, and ends the row band at the
    // first empty row: prove both give exactly our glyphs before writing the file.
    auto alpha = [&](int x, int y) { return rgba[(static_cast<size_t>(y) * width + x) * 4 + 3]; };
    // Every row must hold a visible pixel; otherwise the game's row band would end early and cut
    // glyphs short.
    for (int y = 0; y < height; ++y) {
        bool any = false;
        for (int x = 0; x < width && !any; ++x) any = alpha(x, y) >= kFontCutAlpha;
        if (!any) throw std::runtime_error("font strip has an empty row " + std::to_string(y));
    }
    int runs = 0, visibleColumns = 0;
    bool inRun = false;
    // Counts runs of visible columns, which is how the game separates glyphs. A glyph with an
    // empty column inside its ink, or two glyphs touching, would change the count.
    for (int x = 0; x < width; ++x) {
        bool visible = false;
        for (int y = 0; y < height && !visible; ++y) visible = alpha(x, y) >= kFontCutAlpha;
        if (visible && !inRun) ++runs;
        visibleColumns += visible;
        inRun = visible;
    }
    if (runs != kFontGlyphCount)
        throw std::runtime_error("font strip splits into " + std::to_string(runs) + " glyphs");
    // Written only after both checks pass.
    saveTga(path, rgba, width, height);
    // Reports the baseline relative to the cropped strip and the mean visible columns per glyph
    // plus one.
    std::cout << "Font.tga " << width << "x" << height << ", baseline row " << baseline - firstRow
              << ", mean advance " << visibleColumns / static_cast<float>(kFontGlyphCount) + 1.0f
              << "\n";
}

// ------------------------------------------------------------------- tutorial

// A light key top over a darker skirt, so it looks like it can be pressed.
Canvas blankKeyCap(int width, int height) {
    // The top face leaves 2 pixels at each side and sits 1 pixel above centre, which leaves room
    // for the skirt below.
    Canvas cap(width, height);
    const Vec2 half{width * 0.5f - 2.0f, height * 0.5f - 3.0f};
    const Vec2 centre{width * 0.5f, height * 0.5f - 1.0f};
    auto top = [=](Vec2 p) { return boxDist(p, centre, half, 8.0f); };
    // The skirt: the same rounded shape moved 3 pixels down in dark grey, showing as a lip under
    // the top.
    fillShape(
        cap, wholeOf(cap),
        [=](Vec2 p) {
            return top(p - Vec2{0, 3.0f});
        },
        grey(0.35f));
    // The top face goes over it, shaded from 0.97 at the top of the cap to 0.78 at the bottom.
    paintShape(cap, wholeOf(cap), top,
               [=](Vec2 p) { return grey(lerp(0.97f, 0.78f, p.y / height)); });
    return cap;
}

constexpr Colour kKeyLabel{0.12f, 0.12f, 0.18f, 1};

Canvas keyCap(const TrueTypeFont& font, const std::u32string& label, int width, int height) {
    Canvas cap = blankKeyCap(width, height);
    TextStyle style;
    style.capHeight = 15.0f;
    style.top = style.bottom = kKeyLabel;
    // With 15-pixel caps, a baseline at height / 2 + 6.5 spans height / 2 - 8.5 to height / 2 +
    // 6.5, centred at height / 2 - 1, the top face's centre.
    drawCentredText(cap, font, label, width * 0.5f, height * 0.5f + 6.5f, style);
    return cap;
}

// A square key with an arrow pointing at `angle` (0 = right, y down).
Canvas arrowCap(float angle, int size) {
    // The arrow is drawn on a square blank cap and centred on its top face.
    Canvas cap = blankKeyCap(size, size);
    const float s = static_cast<float>(size);
    const Vec2 centre{s * 0.5f, s * 0.5f - 1.0f};
    // The arrow's half-length: 0.22 of the key size, 12.32 pixels for a 56-pixel key.
    const float r = s * 0.22f;
    // Tip and tail lie along angle; the wings go back 0.8 r and out 0.75 r on either side of the
    // tip.
    const Vec2 tip = centre + rotated({r, 0}, angle), tail = centre + rotated({-r, 0}, angle);
    const Vec2 wingA = tip + rotated({-r * 0.8f, -r * 0.75f}, angle);
    const Vec2 wingB = tip + rotated({-r * 0.8f, r * 0.75f}, angle);
    fillShape(
        cap, wholeOf(cap),
        [=](Vec2 p) {
            return std::min({capsuleDist(p, tail, tip, 2.8f), capsuleDist(p, tip, wingA, 2.8f),
                             capsuleDist(p, tip, wingB, 2.8f)});
        },
        kKeyLabel);
    return cap;
}

// Canvases drawn into the tutorial as given; the door and baddie are the upright versions, not the
// flipped files.
struct TutorialArt {
    Canvas block, man, door, baddie, flame;
};

// A little scene: a baddie under a falling block, the man burning another, and a climb of
// blocks up to the door.
void drawTutorialScene(Canvas& c, const TutorialArt& art, float left, float top, float cell) {
    // Maps fractional grid columns and rows to pixel positions.
    auto cellAt = [&](float col, float row) { return Vec2{left + col * cell, top + row * cell}; };
    auto block = [&](int col, int row, Colour tint) {
        const Vec2 p = cellAt(static_cast<float>(col), static_cast<float>(row));
        drawImage(c, art.block, p.x, p.y, cell, cell, tint);
    };
    constexpr int kFloor = 5;
    // The floor: 14 grey blocks in row 5.
    for (int col = 0; col < 14; ++col) block(col, kFloor, grey(0.42f));
    // Tetrominoes in the game's random colours.
    const Colour teal{0.25f, 0.80f, 0.75f, 1}, gold{0.95f, 0.75f, 0.20f, 1},
        violet{0.60f, 0.40f, 0.95f, 1}, red{0.95f, 0.35f, 0.30f, 1}, green{0.45f, 0.85f, 0.35f, 1};
    // The comma operator only puts several calls on one line.
    block(8, 4, teal), block(9, 4, teal), block(10, 4, teal), block(10, 3, teal);
    block(11, 3, gold), block(12, 3, gold), block(11, 4, gold), block(12, 4, gold);
    block(13, 1, red), block(13, 2, red), block(13, 3, red), block(13, 4, red);
    block(10, 2, violet), block(11, 2, violet), block(12, 2, violet), block(12, 1, violet);
    // The door spans 2x2 cells at column 10, row 0, above the climb of blocks.
    drawImage(c, art.door, cellAt(10, 0).x, cellAt(10, 0).y, 2 * cell, 2 * cell);
    // Squash: a block falling on a baddie, with speed lines above it.
    block(1, 2, green), block(2, 2, green), block(3, 2, green), block(2, 3, green);
    for (int i = 0; i < 3; ++i) {
        // Three vertical speed lines above the falling green block; the middle one starts 0.3 cell
        // higher.
        const Vec2 a = cellAt(1.5f + i, 0.5f - (i == 1 ? 0.3f : 0.0f)), b = cellAt(1.5f + i, 1.7f);
        fillShape(
            c, boxAround((a + b) * 0.5f, cell * 1.2f),
            [=](Vec2 p) { return capsuleDist(p, a, b, 2.0f); }, Colour{1, 1, 1, 0.5f});
    }
    drawImage(c, art.baddie, cellAt(2, 4).x, cellAt(2, 4).y, cell, cell);
    // Burn: the man breathing fire at a baddie.
    drawImage(c, art.man, cellAt(5, 4).x, cellAt(5, 4).y, cell, cell);
    drawImage(c, art.baddie, cellAt(7, 4).x, cellAt(7, 4).y, cell, cell);
    // The flame stands 2 cells tall between the man and the baddie, shifted 0.15 cell to the
    // right.
    drawImage(c, art.flame, cellAt(6, 3).x + cell * 0.15f, cellAt(6, 3).y, cell, 2 * cell);
}

// Deep blue with a faint grain and the well's 40 by 30 grid.
void drawTutorialBackground(Canvas& c) {
    // A vertical gradient from the top colour to the bottom colour, brightened and darkened by
    // grain.
    const Colour top{0.10f, 0.14f, 0.30f, 1}, bottom{0.05f, 0.06f, 0.15f, 1};
    for (int y = 0; y < c.height(); ++y) {
        for (int x = 0; x < c.width(); ++x) {
            const float v = static_cast<float>(y) / c.height();
            // 4 cells over 256 pixels, so the grain repeats every 256 pixels.
            const float grain = periodicFbm(x / 256.0f, y / 256.0f, 4, 3, 0.5f, 301u) - 0.5f;
            c.at(x, y) = shade(mix(top, bottom, v), 1.0f + 0.25f * grain);
            // Integer division sets the spacing: 1024 / 40 = 25 and 768 / 30 = 25, so lines fall
            // every 25 pixels at 5% strength.
            if (x % (c.width() / 40) == 0 || y % (c.height() / 30) == 0)
                c.blend(x, y, {0.5f, 0.6f, 1.0f, 1}, 0.05f);
        }
    }
}

// A translucent rounded band behind a group of the picture.
void drawPanel(Canvas& c, float left, float top, float right, float bottom, float alpha) {
    // The fill box is the panel's bounds plus the margin for the anti-aliased edge; corners are
    // rounded by 12 pixels.
    const Vec2 centre{(left + right) * 0.5f, (top + bottom) * 0.5f};
    const Vec2 half{(right - left) * 0.5f, (bottom - top) * 0.5f};
    fillShape(
        c,
        {static_cast<int>(left) - 2, static_cast<int>(top) - 2, static_cast<int>(right) + 3,
         static_cast<int>(bottom) + 3},
        [=](Vec2 p) { return boxDist(p, centre, half, 12.0f); }, Colour{0.55f, 0.65f, 1.0f, alpha});
}

// Each key (or group of keys) and what it does: the man's action first, the block's after "or".
void drawKeyRows(Canvas& c, const TrueTypeFont& bold, const TrueTypeFont& regular) {
    // Gold, outlined and shadowed labels; the descriptions reuse this style in white at a smaller
    // size.
    TextStyle label;
    label.capHeight = 21.0f;
    label.top = label.bottom = {1.0f, 0.80f, 0.30f, 1};
    label.outline = 1.5f;
    label.shadow = {2, 2};
    TextStyle words = label;
    words.top = words.bottom = {0.96f, 0.97f, 1.0f, 1};
    words.capHeight = 19.0f;

    struct Row {
        float top, height;
        std::u32string label, text;
        bool textOnNextLine;
    };
    // Positions in the 1024x768 layout: top and height of each row's panel, then the label, the
    // description, and whether the description sits on its own line.
    const std::vector<Row> rows{
        {118, 64, U"LEFT / RIGHT:", U"walk, or shift the block", false},
        {198, 64, U"UP:", U"jump, or turn the block", false},
        {278, 64, U"DOWN:", U"breathe fire, or drop the block faster", false},
        {358, 94, U"SHIFT, CTRL, ALT or SPACE:", U"switch between the man and the block", true},
        {468, 64, U"ESCAPE:", U"pause", false}};
    constexpr float kTextLeft = 350.0f, kTextRight = 1000.0f;
    for (const Row& row : rows) {
        drawPanel(c, 40.0f, row.top - 2.0f, c.width() - 40.0f, row.top + row.height + 2.0f, 0.09f);
        // Single-line rows put the baseline 10 below the middle: 21-pixel caps then centre about
        // half a pixel above it. Two-line rows put the label 5 above the middle and the
        // description 36 below that. Example: the SHIFT row's middle is 405, so baselines fall at
        // 400 and 436.
        const float baseline = row.top + row.height * 0.5f + (row.textOnNextLine ? -5.0f : 10.0f);
        drawText(c, bold, row.label, kTextLeft, baseline, label);
        if (row.textOnNextLine) {
            drawText(c, regular, row.text, kTextLeft, baseline + 36.0f, words);
        } else {
            // The description starts one label-style space after the label and wraps at x = 1000
            // with 34-pixel lines.
            const float after = kTextLeft + textWidth(bold, row.label + U" ", label.capHeight);
            drawParagraph(c, regular, {{row.text, &words}}, after, kTextRight, baseline, 34.0f);
        }
    }

    const int arrowSize = 56;
    // Each cap is drawn at its own size, so drawImage maps it 1:1.
    auto put = [&](const Canvas& cap, float x, float y) {
        drawImage(c, cap, x, y, static_cast<float>(cap.width()), static_cast<float>(cap.height()));
    };
    // With y down: kPi points left, 0 right, -kPi / 2 up and kPi / 2 down. Each sits in its row
    // just below the panel top.
    put(arrowCap(kPi, arrowSize), 200, 121);
    put(arrowCap(0.0f, arrowSize), 266, 121);
    put(arrowCap(-kPi * 0.5f, arrowSize), 266, 201);
    put(arrowCap(kPi * 0.5f, arrowSize), 266, 281);
    put(keyCap(bold, U"SHIFT", 96, 42), 70, 361);
    put(keyCap(bold, U"CTRL", 80, 42), 174, 361);
    put(keyCap(bold, U"ALT", 64, 42), 262, 361);
    put(keyCap(bold, U"SPACE", 170, 42), 70, 407);
    put(keyCap(bold, U"ESC", 72, 52), 250, 474);
}

// The goal, beside a little picture of it.
void drawGoalPanel(Canvas& c, const TrueTypeFont& regular, const TutorialArt& art) {
    // The panel runs from y = 564 to 14 pixels above the bottom.
    constexpr float kTop = 566.0f, kTextLeft = 448.0f, kTextRight = 985.0f;
    drawPanel(c, 40.0f, kTop - 2.0f, c.width() - 40.0f, c.height() - 14.0f, 0.12f);
    // The scene is 14 cells of 27 pixels from x = 42, ending at 420, left of the text at 448.
    drawTutorialScene(c, art, 42.0f, kTop + 12.0f, 27.0f);
    TextStyle goal;
    goal.capHeight = 19.0f;
    goal.top = goal.bottom = {0.96f, 0.97f, 1.0f, 1};
    goal.outline = 1.5f;
    goal.shadow = {2, 2};
    TextStyle warn = goal;
    warn.top = warn.bottom = {1.0f, 0.55f, 0.45f, 1};
    // The second paragraph starts 48 below the first one's last baseline, wherever its wrapping
    // ended.
    const float last = drawParagraph(
        c, regular, {{U"Climb the blocks and reach the door before the time runs out.", &goal}},
        kTextLeft, kTextRight, kTop + 50.0f, 32.0f);
    drawParagraph(
        c, regular,
        {{U"Baddies kill on touch:", &warn}, {U"squash them with a block or burn them.", &goal}},
        kTextLeft, kTextRight, last + 48.0f, 32.0f);
}

Canvas makeTutorial(const TrueTypeFont& bold, const TrueTypeFont& regular, const TutorialArt& art) {
    // Laid out at the 4:3 the player sees, then stretched to the square texture.
    Canvas c(1024, 768);
    drawTutorialBackground(c);
    TextStyle title;
    title.capHeight = 44.0f;
    title.top = {1.0f, 0.92f, 0.45f, 1};
    title.bottom = {1.0f, 0.55f, 0.10f, 1};
    title.outline = 3.0f;
    title.shadow = {3, 4};
    drawCentredText(c, bold, U"HOW TO PLAY", c.width() * 0.5f, 82.0f, title);
    drawKeyRows(c, bold, regular);
    drawGoalPanel(c, regular, art);
    // Rows stretch from 768 to 1024, a factor of 4/3.
    return c.resized(1024, 1024);
}

// ==================================================================== sound

constexpr int kSampleRate = 44100;
// The sample period, about 22.7 microseconds.
constexpr float kDt = 1.0f / kSampleRate;
using Samples = std::vector<float>;

Samples silence(float seconds) {
    // Length in samples, truncated: seconds times 44100.
    return Samples(static_cast<size_t>(seconds * kSampleRate), 0.0f);
}
// Seconds since the first sample of the buffer.
float timeOf(size_t i) {
    return static_cast<float>(i) * kDt;
}

// RBJ biquad; coefficients may be reset every sample for sweeps.
class Biquad {
  public:
    // Each call recomputes the coefficients but keeps the state in x1_..y2_, so a filter
    // redesigned every sample sweeps smoothly.
    void lowPass(float freq, float q) { design(freq, q, Kind::Low); }
    void highPass(float freq, float q) { design(freq, q, Kind::High); }
    void bandPass(float freq, float q) { design(freq, q, Kind::Band); }
    float process(float x) {
        // The direct-form-I difference equation, with coefficients already divided by a0.
        const float y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

  private:
    enum class Kind { Low, High, Band };
    void design(float freq, float q, Kind kind) {
        // The cutoff is capped at 0.45 of the sample rate (19845 Hz), so w stays below pi. q sets
        // the bandwidth through alpha.
        const float w = kTwoPi * std::min(freq, kSampleRate * 0.45f) / kSampleRate;
        const float cw = std::cos(w), alpha = std::sin(w) / (2.0f * q);
        const float a0 = 1.0f + alpha;
        switch (kind) {
        case Kind::Low:
            b0_ = (1.0f - cw) * 0.5f / a0, b1_ = (1.0f - cw) / a0, b2_ = b0_;
            break;
        case Kind::High:
            b0_ = (1.0f + cw) * 0.5f / a0, b1_ = -(1.0f + cw) / a0, b2_ = b0_;
            break;
        case Kind::Band: // constant 0 dB peak gain
            b0_ = alpha / a0, b1_ = 0.0f, b2_ = -alpha / a0;
            break;
        }
        a1_ = -2.0f * cw / a0;
        a2_ = (1.0f - alpha) / a0;
    }
    // All coefficients start at 0, so a filter that was never designed outputs 0.
    float b0_ = 0, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Phase accumulator so that frequency may glide without clicks.
class Oscillator {
  public:
    // A sine at freq Hz; the phase carries over from call to call, so freq may change every
    // sample.
    float sine(float freq) { return std::sin(advance(freq)); }
    // Band-limited sawtooth-like buzz: the harmonics under `ceiling`, falling off as 1/k^tilt.
    float buzz(float freq, float ceiling = 9000.0f, float tilt = 1.0f) {
        const float ph = advance(freq);
        // Harmonics up to ceiling, at least one. Example: 392 Hz with ceiling 9000 gives 22
        // harmonics, the highest at 8624 Hz. Lower notes need more harmonics and cost more per
        // sample.
        const int harmonics = std::max(1, static_cast<int>(ceiling / freq));
        float sum = 0.0f;
        for (int k = 1; k <= harmonics; ++k)
            sum += std::sin(k * ph) / std::pow(static_cast<float>(k), tilt);
        return sum * 0.5f;
    }

  private:
    float advance(float freq) {
        // Returns the phase before stepping, so a fresh oscillator starts at sin(0) = 0. fmod
        // keeps the phase within 0..2pi, bounding float error over long sounds.
        const float now = phase_;
        phase_ = std::fmod(phase_ + kTwoPi * freq * kDt, kTwoPi);
        return now;
    }
    float phase_ = 0.0f;
};

float glide(float from, float to, float t) {
    // Equal pitch ratios per unit of time. Example: 170 to 340 at t = 0.5 gives about 240.4 Hz. t
    // is clamped, so the value holds at to after t = 1. Both ends are positive in every call.
    return from * std::pow(to / from, clamp01(t));
} // exponential
float decay(float t, float tau) {
    // Example: at t = tau it gives e^-1, about 0.368.
    return std::exp(-t / tau);
}
float attack(float t, float seconds) {
    // A linear ramp reaching 1 at seconds and holding there.
    return clamp01(t / seconds);
}

// A voice's vowel: buzz through three formant resonators.
struct Formants {
    // The three formant centre frequencies, in Hz.
    float f1, f2, f3;
};
class Voice {
  public:
    // All three band-passes are redesigned on every call, so the formants may move each sample.
    // Higher formants get a narrower q and lower weight (1, 0.6, 0.25).
    float process(float source, Formants f, float q = 7.0f) {
        f1_.bandPass(f.f1, q);
        f2_.bandPass(f.f2, q * 1.4f);
        f3_.bandPass(f.f3, q * 1.8f);
        return f1_.process(source) + 0.6f * f2_.process(source) + 0.25f * f3_.process(source);
    }

  private:
    Biquad f1_, f2_, f3_;
};
Formants mix(Formants a, Formants b, float t) {
    // Interpolates each formant linearly, with t unclamped.
    return {lerp(a.f1, b.f1, t), lerp(a.f2, b.f2, t), lerp(a.f3, b.f3, t)};
}

float peakOf(const Samples& s) {
    // The largest absolute sample; 0 for silence or an empty buffer.
    float peak = 0.0f;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    return peak;
}

// Adds `part` into `sum` at `level` times its own peak, so that parts made with very
// different raw gains (filtered noise against a bare sine) mix as intended.
void mixAtPeak(Samples& sum, const Samples& part, float level) {
    // A silent part is skipped. Otherwise the part's peak lands at level in the sum.
    const float peak = peakOf(part);
    if (peak <= 0.0f) return;
    // Stops at the shorter buffer. Every part here has the same length as its sum.
    for (size_t i = 0; i < sum.size() && i < part.size(); ++i) sum[i] += part[i] * level / peak;
}

// Fades both ends and scales the peak to -3 dBFS.
void finish(Samples& s, float fadeIn, float fadeOut) {
    // Fade lengths in samples. Example: 0.001 s gives 44.
    const size_t in = static_cast<size_t>(fadeIn * kSampleRate),
                 out = static_cast<size_t>(fadeOut * kSampleRate);
    for (size_t i = 0; i < s.size(); ++i) {
        float g = 1.0f;
        // Raised cosine, from 0 at the first sample to 1 at sample in. The fade-out mirrors it and
        // reaches 0 at the last sample.
        if (i < in) g *= 0.5f - 0.5f * std::cos(kPi * i / in);
        if (i + out >= s.size()) g *= 0.5f - 0.5f * std::cos(kPi * (s.size() - 1 - i) / out);
        s[i] *= g;
    }
    const float peak = peakOf(s);
    if (peak <= 0.0f) throw std::runtime_error("silent sound");
    // -3 dB is about 0.708 of full scale.
    const float target = std::pow(10.0f, -3.0f / 20.0f);
    // Scaling after the fades measures the peak of what is actually written.
    for (float& v : s) v *= target / peak;
}

void saveWav(const std::filesystem::path& path, const Samples& s) {
    std::vector<unsigned char> out;
    // 16-bit mono: 2 bytes per sample.
    const uint32_t dataBytes = static_cast<uint32_t>(s.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size is the file size minus 8: "WAVE" (4), the fmt chunk (24) and the data header
    // (8) make 36, plus the data.
    putLittleEndian(out, 36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putLittleEndian(out, 16, 4); // fmt chunk size
    putLittleEndian(out, 1, 2);  // PCM
    putLittleEndian(out, 1, 2);  // mono
    putLittleEndian(out, kSampleRate, 4);
    putLittleEndian(out, kSampleRate * 2, 4); // byte rate
    putLittleEndian(out, 2, 2);               // block align
    putLittleEndian(out, 16, 2);              // bits per sample
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    putLittleEndian(out, dataBytes, 4);
    for (float v : s) {
        // Clamped, then scaled by 32767, so -1 and 1 map to -32767 and 32767.
        const long q = std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
        // The casts keep the two's-complement bit pattern, so negative samples are written as
        // their 16-bit form, low byte first.
        putLittleEndian(out, static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(q))),
                        2);
    }
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

// A block landing: a deep thump with a short dull knock of noise.
Samples makeThud() {
    // 0.38 s; each generator seeds its own noise, so its sound is fixed.
    Samples s = silence(0.38f);
    Rng rng(1001);
    Oscillator body;
    Biquad dull, knock;
    dull.lowPass(700.0f, 0.8f);
    knock.bandPass(260.0f, 2.5f);
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = timeOf(i);
        const float noise = rng.signedUnit();
        // Pitch drops from 127 Hz at the start towards 42 Hz with a 35 ms time constant; the
        // amplitude dies with 100 ms.
        const float thump = body.sine(42.0f + 85.0f * decay(t, 0.035f)) * decay(t, 0.10f);
        // One noise sample feeds both filters: a low-passed burst gone in about 18 ms and a 260 Hz
        // knock decaying over 40 ms.
        s[i] = thump + 0.9f * dull.process(noise) * decay(t, 0.018f) +
               1.4f * knock.process(noise) * decay(t, 0.04f);
    }
    finish(s, 0.001f, 0.04f);
    return s;
}

// The man's jump: a breathy "h" opening into a short vowel that rises in pitch.
Samples makeHup() {
    // Vowel frequencies move from uh to up; the sound is 0.26 s long.
    Samples s = silence(0.26f);
    Rng rng(1002);
    Oscillator glottis;
    Voice voice;
    Biquad breath;
    const Formants uh{640, 1190, 2390}, up{480, 1000, 2300};
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = timeOf(i);
        // A constant design, recomputed each sample without effect on the result.
        breath.bandPass(1400.0f, 1.2f);
        // The "h": a 10 ms attack, faded out between 20 and 70 ms.
        const float h = breath.process(rng.signedUnit()) * (1.0f - smoothstep(0.02f, 0.07f, t)) *
                        attack(t, 0.01f);
        // The vowel starts 35 ms in, overlapping the end of the "h".
        const float vt = t - 0.035f;
        float vowel = 0.0f;
        if (vt > 0.0f) {
            // Pitch rises an octave over 0.19 s, with 1% vibrato at 6 Hz.
            const float f0 =
                glide(170.0f, 340.0f, vt / 0.19f) * (1.0f + 0.01f * std::sin(kTwoPi * 6.0f * t));
            const float env =
                attack(vt, 0.02f) * (1.0f - smoothstep(0.15f, 0.205f, vt)); // shut by the "p"
            // Formants glide from uh to up over the vowel's first 0.2 s.
            vowel = voice.process(glottis.buzz(f0, 5000.0f, 1.1f), mix(uh, up, vt / 0.2f)) * env;
        }
        s[i] = 0.8f * h + vowel;
    }
    finish(s, 0.002f, 0.02f);
    return s;
}

// The flame: a roaring whoosh of noise over a low boom, with a few crackles.
Samples makeBoom() {
    // A whoosh, a hiss, a low boom and sparse pops.
    Samples s = silence(0.85f);
    Rng rng(1003);
    Oscillator low;
    Biquad roar, hiss, crackle;
    crackle.highPass(2500.0f, 0.7f);
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = timeOf(i);
        const float noise = rng.signedUnit();
        // The cutoff sweeps up from 300 to 3200 Hz in 0.12 s, then back down to 450 Hz over 0.7 s.
        roar.lowPass(t < 0.12f ? glide(300.0f, 3200.0f, t / 0.12f)
                               : glide(3200.0f, 450.0f, (t - 0.12f) / 0.7f),
                     1.6f);
        hiss.bandPass(glide(900.0f, 4000.0f, t / 0.5f), 1.0f);
        const float whoosh = roar.process(noise) * attack(t, 0.05f) * decay(t, 0.30f);
        const float air = hiss.process(noise) * attack(t, 0.1f) * decay(t, 0.2f);
        const float boom =
            low.sine(glide(75.0f, 34.0f, t / 0.5f)) * attack(t, 0.006f) * decay(t, 0.22f);
        // At the start each sample has a 0.0008 chance of a pop, about 35 a second, thinning as it
        // decays. A pop is one random impulse that the high-pass turns into a click. unit() is
        // drawn every sample, so the noise stream stays fixed.
        const float pop = rng.unit() < 0.0008f * decay(t, 0.3f) ? rng.signedUnit() : 0.0f;
        s[i] = 1.4f * whoosh + 0.8f * air + 0.9f * boom + 0.8f * crackle.process(pop);
    }
    finish(s, 0.003f, 0.08f);
    return s;
}

// The man's death: a gritty, falling "eeuuch" ending in a hissed "ch".
Samples makeEuch() {
    // Vowel and hiss are built in separate buffers so mixAtPeak can balance them however loud the
    // raw filters came out.
    Samples s = silence(0.78f), vowel = s, hiss = s;
    Rng rng(1004);
    Oscillator glottis, fry;
    Voice voice;
    Biquad wobble, ch, chBody;
    wobble.lowPass(30.0f, 0.7f);
    ch.highPass(2200.0f, 0.8f);
    chBody.bandPass(3600.0f, 2.0f);
    const Formants ee{420, 1900, 2600}, uu{380, 850, 2300};
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = timeOf(i);
        // Grit: a wandering pitch, a growl an octave down and a rough, croaky amplitude.
        const float jitter = wobble.process(rng.signedUnit()) * 3.0f;
        // Pitch falls from 290 to 105 Hz over 0.55 s, wandering by 6% of jitter.
        const float f0 = glide(290.0f, 105.0f, t / 0.55f) * (1.0f + 0.06f * jitter);
        // A second buzz an octave down gives the growl.
        const float source =
            glottis.buzz(f0, 5500.0f, 0.9f) + 0.6f * fry.buzz(f0 * 0.5f, 3000.0f, 1.0f);
        // A 38 Hz wobble plus jitter makes the amplitude croak.
        const float croak = 0.7f + 0.3f * std::sin(kTwoPi * 38.0f * t) + 0.5f * jitter;
        // The vowel fades between 0.42 and 0.58 s while the "ch" rises from 0.46 s.
        const float env = attack(t, 0.025f) * (1.0f - smoothstep(0.42f, 0.58f, t));
        vowel[i] =
            voice.process(source * croak, mix(ee, uu, smoothstep(0.03f, 0.35f, t)), 6.0f) * env;
        const float noise = rng.signedUnit();
        const float chEnv = smoothstep(0.46f, 0.53f, t) * (1.0f - smoothstep(0.60f, 0.76f, t));
        hiss[i] = (0.5f * ch.process(noise) + chBody.process(noise)) * chEnv;
    }
    // The vowel is set to peak 1 and the hiss to 0.45 of that; finish then normalises the sum.
    mixAtPeak(s, vowel, 1.0f);
    mixAtPeak(s, hiss, 0.45f);
    finish(s, 0.003f, 0.03f);
    return s;
}

// Level done: a bright arpeggio, each note a "wow" through a sweeping wah, the last one
// held with vibrato.
Samples makeWowow() {
    // 1.75 s holds all four notes plus the release of the last.
    Samples s = silence(1.75f);
    struct Note {
        float start, length, freq;
    };
    // Notes start 0.22 s apart and each of the first three lasts 0.30 s, overlapping the next by
    // 0.08 s. The last starts at 0.66 s and lasts 1.05 s, ending at 1.71 s, inside the buffer.
    const Note notes[] = {{0.00f, 0.30f, 392.00f},
                          {0.22f, 0.30f, 523.25f},
                          {0.44f, 0.30f, 659.26f},
                          {0.66f, 1.05f, 783.99f}};
    for (const Note& note : notes) {
        // Fresh oscillators and filter per note, so each note starts at phase 0 with a clean
        // filter state.
        Oscillator a, b, sub;
        Biquad wah;
        // The last note is picked out by its address in the array.
        const bool last = &note == &notes[3];
        const size_t first = static_cast<size_t>(note.start * kSampleRate);
        const size_t count = static_cast<size_t>(note.length * kSampleRate);
        // i counts from the note's own start, so t is time within the note. Writes stop at the
        // buffer's end.
        for (size_t i = 0; i < count && first + i < s.size(); ++i) {
            const float t = timeOf(i);
            // The "w-o-w": the filter opens, then closes again.
            const float wowLength = last ? 0.5f : note.length;
            // open goes 0, 1, 0 over wowLength; squared, it moves the cutoff from 250 to 3550 and
            // back to 250 Hz.
            const float open = std::sin(kPi * clamp01(t / wowLength));
            float cutoff = 250.0f + 3300.0f * open * open;
            float vibrato = 0.0f;
            if (last) {
                // The held note hands over smoothly to a wobbling wah and a vibrato.
                const float held = smoothstep(0.25f, 0.5f, t);
                vibrato = 0.012f * held * std::sin(kTwoPi * 6.5f * t);
                const float wobble =
                    900.0f + 1300.0f * (0.5f + 0.5f * std::sin(kTwoPi * 3.25f * t));
                cutoff = lerp(cutoff, wobble, held);
            }
            const float f = note.freq * (1.0f + vibrato);
            wah.lowPass(cutoff, 2.5f);
            // The second buzz is detuned by 0.4%, about 1.6 Hz at 392 Hz, so the two beat and
            // thicken the tone. A sine an octave down adds body.
            const float tone =
                a.buzz(f, 9000.0f) + b.buzz(f * 1.004f, 9000.0f) + 0.6f * sub.sine(f * 0.5f);
            // Each note releases from 55% of its length to its end.
            const float env =
                attack(t, 0.03f) * (1.0f - smoothstep(note.length * 0.55f, note.length, t));
            // Overlapping notes add.
            s[first + i] += wah.process(tone) * env;
        }
    }
    finish(s, 0.002f, 0.15f);
    return s;
}

// Menu click: a tiny tick.
Samples makeClick() {
    // 0.03 s, about 1300 samples.
    Samples s = silence(0.03f);
    Rng rng(1006);
    Oscillator high, mid;
    Biquad snap;
    snap.highPass(3000.0f, 0.7f);
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = timeOf(i);
        const float tick =
            high.sine(3400.0f) * decay(t, 0.0035f) + 0.6f * mid.sine(1700.0f) * decay(t, 0.006f);
        // A 1.5 ms burst of high-passed noise gives the snap.
        s[i] = tick + 0.7f * snap.process(rng.signedUnit()) * decay(t, 0.0015f);
    }
    // The fade-in is about 17 samples, so the tick's onset stays sharp.
    finish(s, 0.0004f, 0.01f);
    return s;
}

// A baddie squashed: a bubbling, wet squelch whose pitch sinks, after a soft splat.
Samples makeSquish() {
    // Squelch, splat and bubble are separate buffers, balanced by mixAtPeak.
    Samples s = silence(0.42f), squelch = s, splat = s, bubble = s;
    Rng rng(1007);
    Biquad wet, wet2, low;
    Oscillator splatTone, bubbleTone;
    low.lowPass(2500.0f, 0.7f);
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = timeOf(i);
        // The noise is low-passed once, then feeds both wet resonances.
        const float noise = low.process(rng.signedUnit());
        // The main resonance sinks from 1900 to 220 Hz over 0.34 s; a second follows at 1.7 times
        // its frequency.
        const float centre = glide(1900.0f, 220.0f, t / 0.34f);
        wet.bandPass(centre, 4.0f);
        wet2.bandPass(centre * 1.7f, 5.0f);
        // The amplitude wobbles at a rate falling from 34 to 14 Hz.
        const float gurgle = 0.7f + 0.3f * std::sin(kTwoPi * glide(34.0f, 14.0f, t / 0.4f) * t);
        squelch[i] = (wet.process(noise) + 0.6f * wet2.process(noise)) * gurgle * attack(t, 0.01f) *
                     (1.0f - smoothstep(0.08f, 0.38f, t));
        // A thump whose pitch drops from 190 to 60 Hz in 80 ms, decaying with 25 ms.
        splat[i] = splatTone.sine(glide(190.0f, 60.0f, t / 0.08f)) * decay(t, 0.025f);
        // A little bubble popping on the way: a quick upward chirp.
        const float bt = t - 0.2f;
        // Only between 0.2 and 0.25 s: a half-sine envelope over a chirp from 500 to 1300 Hz.
        if (bt > 0.0f && bt < 0.05f)
            bubble[i] =
                bubbleTone.sine(glide(500.0f, 1300.0f, bt / 0.05f)) * std::sin(kPi * bt / 0.05f);
    }
    // The squelch leads; the splat sits at 0.45 of it and the bubble at 0.2.
    mixAtPeak(s, squelch, 1.0f);
    mixAtPeak(s, splat, 0.45f);
    mixAtPeak(s, bubble, 0.2f);
    finish(s, 0.002f, 0.03f);
    return s;
}

// A baddie bumping or landing: a soft, short "puch".
Samples makePuch() {
    // 0.16 s; a pitch-dropping pop, a low-passed puff and a late hiss.
    Samples s = silence(0.16f);
    Rng rng(1008);
    Oscillator pop;
    Biquad soft, ch;
    soft.lowPass(1100.0f, 0.7f);
    ch.bandPass(3000.0f, 1.5f);
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = timeOf(i);
        const float noise = rng.signedUnit();
        const float body =
            pop.sine(glide(230.0f, 85.0f, t / 0.06f)) * attack(t, 0.002f) * decay(t, 0.03f);
        const float puff = soft.process(noise) * decay(t, 0.012f);
        // The hiss rises between 15 and 40 ms and fades between 50 and 130 ms, after the pop.
        const float hiss =
            ch.process(noise) * smoothstep(0.015f, 0.04f, t) * (1.0f - smoothstep(0.05f, 0.13f, t));
        s[i] = body + 0.9f * puff + 0.35f * hiss;
    }
    finish(s, 0.001f, 0.02f);
    return s;
}

} // namespace

// Any exception prints one line to stderr and returns 1. Files already written stay on disk.
int main(int argc, char** argv) {
    try {
        const std::filesystem::path root = argc > 1 ? argv[1] : ".";
        // The font directory is optional; this default path is used when it is missing.
        const std::filesystem::path fonts = argc > 2 ? argv[2] : "/usr/share/fonts/truetype/dejavu";
        const std::filesystem::path textures = root / "Textures", sounds = root / "Sounds";
        // Creates the output folders, parents included; folders that already exist are fine.
        std::filesystem::create_directories(textures);
        std::filesystem::create_directories(sounds);
        // Both fonts load before anything is drawn, so a missing font stops the run before any
        // file is written.
        const TrueTypeFont bold((fonts / "DejaVuSans-Bold.ttf").string());
        const TrueTypeFont regular((fonts / "DejaVuSans.ttf").string());

        // The side face is kept, because the tutorial draws its blocks with it.
        const Canvas side = makeBlockFace(BlockFace::Side);
        savePng(textures / "BlockTex.png", side, 4);
        savePng(textures / "BlockTexTop.png", makeBlockFace(BlockFace::Top), 4);
        savePng(textures / "BlockTexBot.png", makeBlockFace(BlockFace::Bottom), 4);

        const Canvas man = makeStickMan();
        // Sprites go through saveSpritePng, which fills the colour of transparent texels before
        // writing.
        saveSpritePng(textures / "StickMan.png", man);
        const Canvas flame = makeFlame();
        saveSpritePng(textures / "Flame.png", flame);
        // The game maps these two with t = 0 at the bottom, so they are stored upside down.
        const Canvas door = makeExitUpright();
        // The upright door is kept for the tutorial; only the file is flipped.
        saveSpritePng(textures / "Exit.png", door.flippedVertically());
        const Canvas baddie = makeBaddieUpright();
        saveSpritePng(textures / "Baddie.png", baddie.flippedVertically());

        // 3 channels: the clouds are opaque.
        savePng(textures / "Clouds.png", makeClouds(), 3);

        // Copies the sheet's second frame, rows 64 to 127, into its own canvas for the tutorial
        // scene.
        Canvas standing(64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) standing.at(x, y) = man.at(x, 64 + y);
        const TutorialArt art{side, standing, door, baddie, flame};
        savePng(textures / "Tut.png", makeTutorial(bold, regular, art), 3);

        // The font strip is written after every texture; if its checks throw, none of the sounds
        // are written.
        makeFontStrip(bold, textures / "Font.tga");

        // Each sound is built and written in turn; a silent result or a write failure throws.
        saveWav(sounds / "Thud.wav", makeThud());
        saveWav(sounds / "Hup.wav", makeHup());
        saveWav(sounds / "Boom.wav", makeBoom());
        saveWav(sounds / "Euch.wav", makeEuch());
        saveWav(sounds / "Wowow.wav", makeWowow());
        saveWav(sounds / "Click.wav", makeClick());
        saveWav(sounds / "Squish.wav", makeSquish());
        saveWav(sounds / "Puch.wav", makePuch());
    } catch (const std::exception& e) {
        std::cerr << "make_assets: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
