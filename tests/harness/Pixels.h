#pragma once

#include "harness/Image.h"
#include "harness/TestWindow.h"

#include <GL/gl.h>

static_assert(sizeof(Rgb) == 3, "Rgb must be packed like GL_RGB bytes");

// Reads what has been drawn into the back buffer of the current GL context.
class Pixels {
  public:
    // The back buffer as it is now. The library's text is not in it yet: text is batched and
    // drawn at the next set_active() or flip(). Use read_frame for a frame that has text.
    static Image read_back(int width, int height) {
        Image img(width, height);
        std::vector<Rgb> rows(std::size_t(width) * height);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
        // GL counts rows from the bottom.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                img.at(x, y) = rows[std::size_t(height - 1 - y) * width + x];
        return img;
    }

    // Flushes the library's batched drawing (set_active) and reads the whole window.
    static Image read_frame(TestWindow& w) {
        w.state().set_active();
        const TestWindow::Size s = w.size();
        return read_back(s.width, s.height);
    }
};
