/*
 * Implements Image's pixel searches and file conversion. blobs flood-fills matching pixels into
 * bounding boxes, dominant counts colours in a histogram, and save_png and load move pixels
 * between the packed Rgb vector and stb's three-byte-per-pixel buffers.
 */
#include "harness/Image.h"

#include <map>

// Private copies, so that a test file may include its own stb implementation beside ours.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

std::vector<Box> Image::blobs(const Pred& match, Box area) const {
    // Clipping keeps every scanned index inside px_; it also resets pixels to 0.
    area = clip(area);
    std::vector<Box> found;
    // Covers the whole image with px_'s indexing, so each pixel joins at most one blob.
    std::vector<char> seen(px_.size(), 0);
    std::vector<std::pair<int, int>> stack;
    for (int y = area.y0; y < area.y1; ++y)
        for (int x = area.x0; x < area.x1; ++x) {
            const std::size_t i = std::size_t(y) * w_ + x;
            if (seen[i] || !match(px_[i])) continue;
            // Marking on push rather than on pop puts each pixel on the stack at most once.
            seen[i] = 1;
            Box b{x, y, x + 1, y + 1, 0};
            stack.assign(1, {x, y});
            while (!stack.empty()) {
                const auto [cx, cy] = stack.back();
                stack.pop_back();
                ++b.pixels;
                b.x0 = std::min(b.x0, cx);
                b.y0 = std::min(b.y0, cy);
                b.x1 = std::max(b.x1, cx + 1);
                b.y1 = std::max(b.y1, cy + 1);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = cx + dx, ny = cy + dy;
                        // Neighbours outside the clipped area are skipped, so a blob crossing the
                        // area's edge is cut there.
                        if (!area.contains(nx, ny)) continue;
                        const std::size_t j = std::size_t(ny) * w_ + nx;
                        if (seen[j] || !match(px_[j])) continue;
                        seen[j] = 1;
                        stack.push_back({nx, ny});
                    }
            }
            found.push_back(b);
        }
    // Stable, so blobs of equal size stay in scan order of their first pixel.
    std::stable_sort(found.begin(), found.end(),
                     [](const Box& a, const Box& b) { return a.pixels > b.pixels; });
    return found;
}

Rgb Image::dominant(Box area) const {
    area = clip(area);
    std::map<std::uint32_t, int> hist;
    for (int y = area.y0; y < area.y1; ++y)
        for (int x = area.x0; x < area.x1; ++x) {
            const Rgb& c = at(x, y);
            // Packs the colour into a 24-bit key, e.g. rgb(1,2,3) becomes 0x010203.
            ++hist[(std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b];
        }
    std::uint32_t best = 0;
    int best_n = -1;
    for (const auto& [key, n] : hist)
        if (n > best_n) best = key, best_n = n;
    return Rgb{std::uint8_t(best >> 16), std::uint8_t(best >> 8), std::uint8_t(best)};
}

bool Image::save_png(const std::string& path) const {
    if (empty()) return false;
    // Hands px_ over as raw bytes, three per pixel and w_ * 3 per row.
    return stbi_write_png(path.c_str(), w_, h_, 3, px_.data(), w_ * 3) != 0;
}

Image Image::load(const std::string& path) {
    int w = 0, h = 0, n = 0;
    // The final 3 makes stb convert to RGB whatever channels the file holds.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 3);
    if (!data) return Image();
    Image img(w, h);
    for (int i = 0; i < w * h; ++i)
        img.px_[std::size_t(i)] = Rgb{data[3 * i], data[3 * i + 1], data[3 * i + 2]};
    stbi_image_free(data);
    return img;
}
