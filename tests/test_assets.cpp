// Checks that the committed textures, font strip and sounds have the layouts the game
// relies on when it loads them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// A private copy, so that other test files may carry their own.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#ifndef ORLEPTO_SOURCE_DIR
// Without a definition from the build, asset paths resolve against the working directory.
#define ORLEPTO_SOURCE_DIR "."
#endif

namespace {

// Joins with a slash, so "Textures/Flame.png" becomes "<source dir>/Textures/Flame.png".
std::string assetPath(const std::string& relative) {
    return std::string(ORLEPTO_SOURCE_DIR) + "/" + relative;
}

// A file that cannot be opened gives an empty vector rather than an error; loadTarga and loadWave
// then refuse it because it is too short.
std::vector<unsigned char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "Textures/Flame.png" -> "Flame", for readable test names.
std::string stemOf(const std::string& file) {
    // When there is no slash, rfind gives npos and npos + 1 wraps to 0, so the stem starts at the
    // beginning. For "Textures/Flame.png", slash is 9 and the dot is at 14, giving a length of 5
    // and the stem "Flame".
    const size_t slash = file.rfind('/') + 1;
    return file.substr(slash, file.rfind('.') - slash);
}
// Serves as the name generator for both parameterised suites, so any case type used here needs a
// `file` member.
template <class Case> std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return stemOf(info.param.file);
}

// n & (n - 1) clears the lowest set bit, so the result is zero only when a single bit was set. For
// example, 64 & 63 = 0 but 96 & 95 = 64. The n > 0 test rules out zero and negative values.
bool isPowerOfTwo(int n) {
    return n > 0 && (n & (n - 1)) == 0;
}

// An image decoded to RGBA, remembering how many channels the file had.
struct Image {
    // fileChannels is the channel count stored in the file. rgba always holds 4 bytes per pixel,
    // because stbi_load is asked for 4 channels.
    int width = 0, height = 0, fileChannels = 0;
    std::vector<unsigned char> rgba;
    // There is no bounds check, so callers must keep 0 <= x < width and 0 <= y < height. The
    // size_t cast keeps y * width from overflowing int on large images.
    unsigned char alpha(int x, int y) const {
        return rgba[(static_cast<size_t>(y) * width + x) * 4 + 3];
    }
    const unsigned char* pixel(int x, int y) const {
        return &rgba[(static_cast<size_t>(y) * width + x) * 4];
    }
};

bool loadImage(const std::string& path, Image& image) {
    // The flip setting is global state in this copy of stb_image. Resetting it on every load keeps
    // row 0 as the file's top row, whatever an earlier call set.
    stbi_set_flip_vertically_on_load(0);
    unsigned char* data =
        stbi_load(path.c_str(), &image.width, &image.height, &image.fileChannels, 4);
    if (!data) return false;
    // Copied out before the buffer is freed. On failure the function returns before this point,
    // and stbi_failure_reason() explains why.
    image.rgba.assign(data, data + static_cast<size_t>(image.width) * image.height * 4);
    stbi_image_free(data);
    return true;
}

// Opaque requires every pixel to have alpha 255. TransparentCorners requires four fully clear
// corners and enough solid pixels.
enum class Backdrop { Opaque, TransparentCorners };

struct TextureCase {
    const char* file;
    int width, height;
    Backdrop backdrop;
};

// gtest prints a parameter with this overload in failure output, so a failing case shows its path
// instead of raw struct bytes.
void PrintTo(const TextureCase& c, std::ostream* os) {
    *os << c.file;
}

class TextureFile : public ::testing::TestWithParam<TextureCase> {};

TEST_P(TextureFile, DecodesAtItsPowerOfTwoSizeWithTheRightTransparency) {
    const TextureCase& c = GetParam();
    Image image;
    ASSERT_TRUE(loadImage(assetPath(c.file), image)) << stbi_failure_reason();
    EXPECT_TRUE(isPowerOfTwo(image.width) && isPowerOfTwo(image.height))
        << image.width << "x" << image.height;
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    if (c.backdrop == Backdrop::Opaque) {
        // ASSERT inside the loop stops at the first non-opaque pixel, instead of logging one
        // failure per pixel.
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                ASSERT_EQ(image.alpha(x, y), 255) << "at " << x << "," << y;
    } else {
        // Blended sprites: the picture must carry alpha and fade out before the quad's edges.
        ASSERT_EQ(image.fileChannels, 4);
        // These are the last column and row indices, i.e. the four corners.
        const int w = image.width - 1, h = image.height - 1;
        // Alpha values are unsigned, so the sum is 0 only if every corner is fully transparent.
        EXPECT_EQ(image.alpha(0, 0) + image.alpha(w, 0) + image.alpha(0, h) + image.alpha(w, h), 0);
        // Counts pixels with alpha over 200. Flame's 64x128 = 8192 pixels, divided by 20 in
        // integer arithmetic, gives 409, so at least 410 must be nearly opaque.
        int opaque = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) opaque += image.alpha(x, y) > 200;
        EXPECT_GT(opaque, image.width * image.height / 20) << "hardly anything visible";
    }
}

// The expected sizes per file; caseName turns each test name into the file stem, such as
// ".../Flame".
INSTANTIATE_TEST_SUITE_P(
    Textures, TextureFile,
    ::testing::Values(TextureCase{"Textures/BlockTex.png", 64, 64, Backdrop::Opaque},
                      TextureCase{"Textures/BlockTexTop.png", 64, 64, Backdrop::Opaque},
                      TextureCase{"Textures/BlockTexBot.png", 64, 64, Backdrop::Opaque},
                      TextureCase{"Textures/StickMan.png", 64, 256, Backdrop::TransparentCorners},
                      TextureCase{"Textures/Flame.png", 64, 128, Backdrop::TransparentCorners},
                      TextureCase{"Textures/Exit.png", 128, 128, Backdrop::TransparentCorners},
                      TextureCase{"Textures/Baddie.png", 64, 64, Backdrop::TransparentCorners},
                      TextureCase{"Textures/Clouds.png", 512, 512, Backdrop::Opaque},
                      TextureCase{"Textures/Tut.png", 1024, 1024, Backdrop::Opaque}),
    caseName<TextureCase>);

// Scans the half-open range [x0, x1). A pixel counts only when its alpha is strictly above
// `above`.
bool rowHasVisible(const Image& image, int y, int x0, int x1, unsigned char above) {
    for (int x = x0; x < x1; ++x)
        if (image.alpha(x, y) > above) return true;
    return false;
}

TEST(StickManSheet, FourStackedFramesStandOnTheirBottomRow) {
    Image image;
    ASSERT_TRUE(loadImage(assetPath("Textures/StickMan.png"), image));
    // The sheet must split evenly: 256 rows give four frames of 64 rows each.
    ASSERT_EQ(image.height % 4, 0);
    const int frame = image.height / 4;
    for (int f = 0; f < 4; ++f) {
        // Frame f covers rows top..top + frame - 1. With 64-row frames, the head check covers the
        // first 64 / 8 = 8 rows.
        const int top = f * frame;
        // Feet on the frame's last row, head within its top eighth: he fills the cell's height.
        EXPECT_TRUE(rowHasVisible(image, top + frame - 1, 0, image.width, 128))
            << "frame " << f << " floats";
        bool headNearTop = false;
        for (int y = top; y < top + frame / 8; ++y)
            headNearTop |= rowHasVisible(image, y, 0, image.width, 128);
        EXPECT_TRUE(headNearTop) << "frame " << f;
    }
}

// Mean absolute difference between two lines of pixels (rows or columns).
double lineDifference(const Image& image, bool columns, int a, int b) {
    // Comparing columns walks down the height; comparing rows walks across the width.
    const int length = columns ? image.height : image.width;
    double sum = 0.0;
    for (int i = 0; i < length; ++i) {
        const unsigned char* p = columns ? image.pixel(a, i) : image.pixel(i, a);
        const unsigned char* q = columns ? image.pixel(b, i) : image.pixel(i, b);
        // Only R, G and B are compared; alpha is ignored.
        for (int c = 0; c < 3; ++c) sum += std::abs(p[c] - q[c]);
    }
    // Averaged over pixels and the three channels, so the result lies between 0 and 255.
    return sum / (3.0 * length);
}

TEST(CloudsTexture, TileWithoutSeams) {
    Image image;
    ASSERT_TRUE(loadImage(assetPath("Textures/Clouds.png"), image));
    for (bool columns : {true, false}) {
        const int last = (columns ? image.width : image.height) - 1;
        const int middle = last / 2;
        // Across the wrap the sky must change no more than between two neighbouring lines inside.
        const double seam = lineDifference(image, columns, last, 0);
        const double inside = lineDifference(image, columns, middle, middle + 1);
        // The + 1.0 still tolerates a small step when the interior is perfectly flat and inside is
        // 0.
        EXPECT_LE(seam, inside * 2.0 + 1.0) << (columns ? "left/right" : "top/bottom");
    }
}

// The font strip as the game cuts it: a column belongs to a glyph when some pixel in it
// has alpha above 0.05; the row band is every row with such a pixel.
struct Targa {
    // Copied straight from the 18-byte header: type from byte 2, size from bytes 12–15, depth from
    // 16, descriptor from 17.
    int type = 0, width = 0, height = 0, bitsPerPixel = 0, descriptor = 0;
    std::vector<unsigned char> alpha; // rows top first
};

bool loadTarga(const std::string& path, Targa& tga) {
    const std::vector<unsigned char> bytes = readFile(path);
    // A file shorter than the fixed header is refused before any header byte is read.
    if (bytes.size() < 18) return false;
    // Reads a little-endian 16-bit value, low byte first.
    auto word = [&](size_t at) { return bytes[at] | (bytes[at + 1] << 8); };
    tga.type = bytes[2];
    tga.width = word(12);
    tga.height = word(14);
    tga.bitsPerPixel = bytes[16];
    tga.descriptor = bytes[17];
    // Pixel data starts after the header and the image ID field, whose length is stored in byte 0.
    const size_t start = 18 + bytes[0];
    const size_t pixels = static_cast<size_t>(tga.width) * tga.height;
    // Only uncompressed true-colour (type 2) at 32 bits per pixel is accepted. The size check
    // keeps every pixel read below inside the buffer.
    if (tga.type != 2 || tga.bitsPerPixel != 32 || bytes.size() < start + pixels * 4) return false;
    // Descriptor bit 5 marks rows stored top first. Otherwise file row y lands at height - 1 - y,
    // so alpha is always stored top row first.
    const bool topFirst = tga.descriptor & 0x20;
    tga.alpha.resize(pixels);
    for (int y = 0; y < tga.height; ++y) {
        const int row = topFirst ? y : tga.height - 1 - y;
        for (int x = 0; x < tga.width; ++x)
            tga.alpha[static_cast<size_t>(row) * tga.width + x] =
                bytes[start + (static_cast<size_t>(y) * tga.width + x) * 4 + 3];
    }
    return true;
}

constexpr unsigned char kVisibleAlpha = 12; // 0.05 of 255, rounded down: visible means above it

struct GlyphRun {
    int first, last; // columns, inclusive
};

// Columns are scanned left to right, and adjacent visible columns merge into one run. Visible
// columns 3–5, a clear column 6 and a visible column 7 give {3,5} and {7,7}. A strip with no
// visible pixels gives no runs.
std::vector<GlyphRun> glyphRuns(const Targa& tga) {
    std::vector<GlyphRun> runs;
    for (int x = 0; x < tga.width; ++x) {
        bool visible = false;
        for (int y = 0; y < tga.height && !visible; ++y)
            visible = tga.alpha[static_cast<size_t>(y) * tga.width + x] > kVisibleAlpha;
        if (!visible) continue;
        if (!runs.empty() && runs.back().last == x - 1)
            runs.back().last = x;
        else
            runs.push_back({x, x});
    }
    return runs;
}

TEST(FontStrip, StripCutsIntoTheFortyGlyphsTheGameExpects) {
    Targa tga;
    ASSERT_TRUE(loadTarga(assetPath("Textures/Font.tga"), tga))
        << "not an uncompressed 32-bit Targa";
    // The descriptor's low four bits give the alpha bits per pixel.
    EXPECT_EQ(tga.descriptor & 0x0f, 8) << "alpha bits";

    const std::vector<GlyphRun> runs = glyphRuns(tga);
    // The message lists the glyph order the 40 runs must match.
    ASSERT_EQ(runs.size(), 40u) << "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890.,:?";
    double widths = 0.0;
    for (size_t i = 0; i < runs.size(); ++i) {
        widths += runs[i].last - runs[i].first + 1;
        if (i == 0) continue;
        // At least two fully clear columns between neighbours.
        ASSERT_GE(runs[i].first - runs[i - 1].last - 1, 2) << "before glyph " << i;
        // Gap columns must have alpha exactly 0, which is stricter than the visibility threshold.
        for (int x = runs[i - 1].last + 1; x < runs[i].first; ++x)
            for (int y = 0; y < tga.height; ++y)
                ASSERT_EQ(tga.alpha[static_cast<size_t>(y) * tga.width + x], 0);
    }
    // The mean glyph width plus one column. For example, 40 runs totalling 800 columns give an
    // advance of 21.
    const double advance = widths / runs.size() + 1.0;
    EXPECT_GE(advance, 18.0);
    EXPECT_LE(advance, 30.0);

    // Every row must show, or the game's row band would stop short.
    for (int y = 0; y < tga.height; ++y) {
        bool visible = false;
        for (int x = 0; x < tga.width && !visible; ++x)
            visible = tga.alpha[static_cast<size_t>(y) * tga.width + x] > kVisibleAlpha;
        ASSERT_TRUE(visible) << "row " << y << " is empty";
    }
    EXPECT_GE(tga.height, 28);
    EXPECT_LE(tga.height, 56);
}

// A RIFF WAVE file's format and 16-bit samples.
struct Wave {
    // Filled from the fmt chunk; format 1 is PCM.
    int format = 0, channels = 0, rate = 0, bits = 0;
    // Samples are interleaved across channels.
    std::vector<int16_t> samples;
};

bool loadWave(const std::string& path, Wave& wave) {
    const std::vector<unsigned char> b = readFile(path);
    // The top byte is widened to uint32_t before the shift, so shifting into bit 31 never happens
    // on a signed int.
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                     (static_cast<uint32_t>(b[at + 3]) << 24));
    };
    auto u16 = [&](size_t at) { return b[at] | (b[at + 1] << 8); };
    // The 12-byte RIFF header is "RIFF", a size field that is not checked, and then "WAVE".
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
        return false;
    bool haveData = false;
    // Walks the chunks, each with a 4-byte id and a 4-byte size, until fewer than 8 bytes remain.
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id(b.begin() + at, b.begin() + at + 4);
        const size_t size = u32(at + 4), body = at + 8;
        // A chunk claiming more bytes than the file holds rejects the whole file.
        if (body + size > b.size()) return false;
        // Format tag, channels and rate sit at offsets 0, 2 and 4; bits per sample sits at 14.
        if (id == "fmt " && size >= 16) {
            wave.format = u16(body);
            wave.channels = u16(body + 2);
            wave.rate = static_cast<int>(u32(body + 4));
            wave.bits = u16(body + 14);
        } else if (id == "data") {
            // Always read as little-endian 16-bit values, whatever the fmt chunk says. An odd
            // trailing byte is dropped.
            for (size_t i = 0; i + 1 < size; i += 2)
                wave.samples.push_back(static_cast<int16_t>(u16(body + i)));
            haveData = true;
        }
        // Chunk bodies are padded to an even length, so a 7-byte chunk moves the cursor 8 bytes
        // past its body.
        at = body + size + (size & 1);
    }
    // Without a fmt chunk, format stays 0 and the file is refused, even if it has data.
    return haveData && wave.format != 0;
}

struct SoundCase {
    const char* file;
    double minSeconds, maxSeconds;
};

void PrintTo(const SoundCase& c, std::ostream* os) {
    *os << c.file;
}

class SoundFile : public ::testing::TestWithParam<SoundCase> {};

TEST_P(SoundFile, IsShortLoudUnclippedPcmThatStartsAndEndsQuietly) {
    const SoundCase& c = GetParam();
    Wave wave;
    ASSERT_TRUE(loadWave(assetPath(c.file), wave)) << "not a RIFF WAVE";
    EXPECT_EQ(wave.format, 1) << "PCM";
    EXPECT_EQ(wave.rate, 44100);
    EXPECT_EQ(wave.bits, 16);
    ASSERT_TRUE(wave.channels == 1 || wave.channels == 2);
    ASSERT_FALSE(wave.samples.empty());

    // The sample count is divided by channels, then by rate. For example, 22050 mono samples at
    // 44100 Hz last 0.5 s.
    const double seconds = static_cast<double>(wave.samples.size()) / wave.channels / wave.rate;
    EXPECT_GE(seconds, c.minSeconds);
    EXPECT_LE(seconds, c.maxSeconds);

    int peak = 0;
    // Taken as int so that -32768 becomes 32768 without overflowing int16_t.
    for (int16_t s : wave.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    // Any sample at full scale, of either sign, counts as clipped.
    EXPECT_LT(peak, 32767) << "clipped";
    // The peak must exceed 8192, a quarter of full scale.
    EXPECT_GT(peak, 32768 / 4) << "too quiet (peak below -12 dBFS)";
    // Faded in and out, so it never clicks on or off.
    EXPECT_LT(std::abs(wave.samples.front()), 328);
    EXPECT_LT(std::abs(wave.samples.back()), 328);
}

// Click may be as short as 5 ms; Wowow is allowed more than 2 s.
INSTANTIATE_TEST_SUITE_P(Sounds, SoundFile,
                         ::testing::Values(SoundCase{"Sounds/Thud.wav", 0.05, 1.0},
                                           SoundCase{"Sounds/Hup.wav", 0.05, 1.0},
                                           SoundCase{"Sounds/Boom.wav", 0.05, 1.0},
                                           SoundCase{"Sounds/Euch.wav", 0.05, 1.0},
                                           SoundCase{"Sounds/Wowow.wav", 0.3, 2.2},
                                           SoundCase{"Sounds/Click.wav", 0.005, 0.1},
                                           SoundCase{"Sounds/Squish.wav", 0.05, 1.0},
                                           SoundCase{"Sounds/Puch.wav", 0.03, 1.0}),
                         caseName<SoundCase>);

} // namespace
