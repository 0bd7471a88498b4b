/*
 * Checks an image or sound file before the library loads it. The whole file is read into memory
 * and passed to a checker chosen by format, which returns an empty string or the reason the file
 * is bad; a reason becomes a CL_Error naming the file. PNG files are fully decoded through libpng,
 * whose errors come back by longjmp into the decoding state. Targa and WAV files are checked by
 * walking their headers, packets or chunks against the byte count. A file that cannot be opened
 * passes without complaint.
 */
#include "playfield/asset_file.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

[[noreturn]] void reject(const std::string& file, const std::string& reason) {
    throw CL_Error("Could not load " + file + ": " + reason);
}

bool ends_with(const std::string& text, const std::string& tail) {
    // The size test comes first so that the subtraction below cannot wrap. The match is
    // case-sensitive.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The whole file, or false when it can't be opened (the library reports that itself).
bool read_file(const std::string& file, std::vector<unsigned char>& bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Little-endian, for example bytes 0x34 0x12 give 0x1234; the caller must make sure both bytes
// exist.
unsigned little16(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8);
}

std::uint32_t little32(const std::vector<unsigned char>& b, std::size_t at) {
    return static_cast<std::uint32_t>(little16(b, at)) |
           (static_cast<std::uint32_t>(little16(b, at + 2)) << 16);
}

// libpng reports errors by longjmp. Everything the decoding touches lives in this object,
// made before the jump target, so nothing with a destructor is jumped over.
struct PngReading {
    // Points at the caller's buffer, which must outlive the decoding.
    const std::vector<unsigned char>* bytes;
    std::size_t at = 0;
    std::vector<unsigned char> row;
    std::string error;
    std::jmp_buf jump;
};

void png_failed(png_structp png, png_const_charp message) {
    auto* reading = static_cast<PngReading*>(png_get_error_ptr(png));
    reading->error = message;
    std::longjmp(reading->jump, 1);
}

void png_warned(png_structp, png_const_charp) {}

void png_read_bytes(png_structp png, png_bytep out, png_size_t length) {
    auto* reading = static_cast<PngReading*>(png_get_io_ptr(png));
    // Comparing the bytes left with length, rather than at + length with the size, cannot
    // overflow. png_error does not return: it ends in png_failed's longjmp.
    if (reading->bytes->size() - reading->at < length) png_error(png, "the file ends too soon");
    std::copy_n(reading->bytes->data() + reading->at, length, out);
    reading->at += length;
}

// Decodes the whole image, so a broken body under a valid header is caught too.
std::string png_problem(const std::vector<unsigned char>& bytes) {
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return "not a PNG image";
    PngReading reading;
    reading.bytes = &bytes;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, png_failed, png_warned);
    // If the read struct could not be made, info stays null, so either failure reports "out of
    // memory".
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return "out of memory";
    }
    // A nonzero return means png_failed jumped back here, after png and info were made, so both
    // are freed.
    if (setjmp(reading.jump)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return reading.error;
    }
    png_set_read_fn(png, &reading, png_read_bytes);
    png_read_info(png, info);
    reading.row.resize(png_get_rowbytes(png, info));
    // An interlaced image is read once per pass, and each pass reads every row.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y)
            png_read_row(png, reading.row.data(), nullptr);
    // Reads the chunks after the pixels, so a file cut off after its image data is caught too.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return "";
}

// The library checks a Targa's type but not that its pixels are all there.
std::string targa_problem(const std::vector<unsigned char>& bytes) {
    constexpr std::size_t header = 18;
    if (bytes.size() < header) return "not a Targa image";
    const std::size_t id_length = bytes[0];
    const unsigned colour_map_type = bytes[1], image_type = bytes[2];
    const std::size_t map_length = little16(bytes, 5), map_bits = bytes[7];
    const std::size_t width = little16(bytes, 12), height = little16(bytes, 14);
    // Bits are rounded up to whole bytes, so 24 gives 3 and 15 gives 2.
    const std::size_t pixel_bytes = (bytes[16] + 7) / 8;
    const bool uncompressed = image_type >= 1 && image_type <= 3;
    const bool run_length = image_type >= 9 && image_type <= 11;
    if (colour_map_type > 1 || !(uncompressed || run_length) || pixel_bytes == 0)
        return "not a supported Targa image";
    // Skips the ID field and the colour map, for example 256 entries of 24 bits take 768 bytes.
    std::size_t at = header + id_length + (colour_map_type ? map_length * ((map_bits + 7) / 8) : 0);
    const std::size_t pixels = width * height;
    if (uncompressed)
        return bytes.size() < at + pixels * pixel_bytes ? "the file ends too soon" : "";
    for (std::size_t done = 0; done < pixels;) {
        if (at >= bytes.size()) return "the file ends too soon";
        const unsigned packet = bytes[at++];
        // With the high bit set, a packet is one pixel repeated: 0x83 repeats one pixel 4 times,
        // taking 3 bytes at 24 bits. Otherwise 0x03 is followed by 4 raw pixels, 12 bytes.
        const std::size_t count = (packet & 0x7f) + 1;
        at += (packet & 0x80) ? pixel_bytes : count * pixel_bytes;
        done += count;
    }
    // The last packet's pixels may run past the end even though its header byte was there.
    return at > bytes.size() ? "the file ends too soon" : "";
}

// The library checks the RIFF header but reads a data chunk cut short without noticing.
std::string wave_problem(const std::vector<unsigned char>& bytes) {
    auto tag_at = [&](std::size_t at, const char* tag) {
        return std::equal(tag, tag + 4, bytes.begin() + static_cast<std::ptrdiff_t>(at));
    };
    if (bytes.size() < 12 || !tag_at(0, "RIFF") || !tag_at(8, "WAVE")) return "not a WAV sound";
    bool have_format = false;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::size_t body = at + 8, size = little32(bytes, at + 4);
        // Compared with the bytes left after the chunk header, so a huge 32-bit size cannot
        // overflow.
        if (size > bytes.size() - body) return "the file ends too soon";
        if (tag_at(at, "fmt ")) {
            // The check reads the first 16 bytes of the format chunk: the channel count and the
            // bits per sample must not be zero.
            if (size < 16 || little16(bytes, body + 2) == 0 || little16(bytes, body + 14) == 0)
                return "a broken format chunk";
            have_format = true;
        }
        if (tag_at(at, "data")) return have_format ? "" : "sound data before its format";
        // Chunks are padded to an even size, so a size of 5 puts the next chunk at body + 6.
        at = body + size + (size & 1);
    }
    return "no sound data";
}

} // namespace

void check_image_file(const std::string& file) {
    std::vector<unsigned char> bytes;
    if (!read_file(file, bytes)) return;
    // Any name not ending in ".tga" is checked as a PNG.
    const std::string problem = ends_with(file, ".tga") ? targa_problem(bytes) : png_problem(bytes);
    if (!problem.empty()) reject(file, problem);
}

void check_sound_file(const std::string& file) {
    std::vector<unsigned char> bytes;
    if (!read_file(file, bytes)) return;
    const std::string problem = wave_problem(bytes);
    if (!problem.empty()) reject(file, problem);
}
