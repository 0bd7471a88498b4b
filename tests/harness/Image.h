#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;

    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
    // The largest difference of one channel.
    int distance(const Rgb& o) const {
        return std::max({std::abs(r - o.r), std::abs(g - o.g), std::abs(b - o.b)});
    }
    bool near(const Rgb& o, int tolerance) const { return distance(o) <= tolerance; }
    // Neutral: its channels differ by at most the tolerance.
    bool is_grey(int tolerance) const {
        return std::max({r, g, b}) - std::min({r, g, b}) <= tolerance;
    }
    friend std::ostream& operator<<(std::ostream& os, const Rgb& c) {
        return os << "rgb(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
    }
};

// A rectangle of pixels, x0/y0 inclusive and x1/y1 exclusive, top-left origin.
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int pixels = 0; // pixels of the blob inside it, when it came from Image::blobs

    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
    bool empty() const { return width() <= 0 || height() <= 0; }
    bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
    friend std::ostream& operator<<(std::ostream& os, const Box& b) {
        return os << "[x " << b.x0 << ".." << b.x1 << ", y " << b.y0 << ".." << b.y1 << ", "
                  << b.pixels << " px]";
    }
};

// An RGB picture with its origin at the top-left, as a person sees the window.
class Image {
  public:
    using Pred = std::function<bool(const Rgb&)>;

    Image() = default;
    Image(int width, int height) : w_(width), h_(height), px_(std::size_t(width) * height) {}

    int width() const { return w_; }
    int height() const { return h_; }
    bool empty() const { return px_.empty(); }
    Box bounds() const { return {0, 0, w_, h_, 0}; }

    const Rgb& at(int x, int y) const { return px_[std::size_t(y) * w_ + x]; }
    Rgb& at(int x, int y) { return px_[std::size_t(y) * w_ + x]; }

    // How many pixels in the rectangle (default: everywhere) match.
    int count(const Pred& match, Box area) const {
        area = clip(area);
        int n = 0;
        for (int y = area.y0; y < area.y1; ++y)
            for (int x = area.x0; x < area.x1; ++x) n += match(at(x, y)) ? 1 : 0;
        return n;
    }
    int count(const Pred& match) const { return count(match, bounds()); }
    int count(Rgb colour, int tolerance, Box area) const {
        return count([&](const Rgb& c) { return c.near(colour, tolerance); }, area);
    }
    int count(Rgb colour, int tolerance = 0) const { return count(colour, tolerance, bounds()); }

    // The smallest box around every matching pixel; empty if none matches.
    Box bounding_box(const Pred& match, Box area) const {
        area = clip(area);
        Box b{area.x1, area.y1, area.x0, area.y0, 0};
        for (int y = area.y0; y < area.y1; ++y)
            for (int x = area.x0; x < area.x1; ++x)
                if (match(at(x, y))) {
                    b.x0 = std::min(b.x0, x);
                    b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x + 1);
                    b.y1 = std::max(b.y1, y + 1);
                    ++b.pixels;
                }
        return b.pixels ? b : Box{};
    }
    Box bounding_box(const Pred& match) const { return bounding_box(match, bounds()); }

    // Connected groups (8-neighbourhood) of matching pixels, largest first.
    std::vector<Box> blobs(const Pred& match, Box area) const;
    std::vector<Box> blobs(const Pred& match) const { return blobs(match, bounds()); }
    // Blobs of everything that is not the background colour.
    std::vector<Box> blobs_not(Rgb background, int tolerance = 0) const {
        return blobs([=](const Rgb& c) { return !c.near(background, tolerance); });
    }

    // The most frequent colour in the rectangle.
    Rgb dominant(Box area) const;

    // For looking at a failure: writes a PNG, returns false if it could not.
    bool save_png(const std::string& path) const;
    // Reads a PNG (or another format stb_image knows); empty if it cannot.
    static Image load(const std::string& path);

  private:
    Box clip(Box b) const {
        return {std::max(b.x0, 0), std::max(b.y0, 0), std::min(b.x1, w_), std::min(b.y1, h_), 0};
    }

    int w_ = 0, h_ = 0;
    std::vector<Rgb> px_;
};
