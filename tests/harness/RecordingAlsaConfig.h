#pragma once

#include <cstdlib>
#include <string>

// An ALSA configuration (for ALSA_CONFIG_PATH) that records everything played into `fifo`, raw
// S16_LE stereo at 44.1 kHz, through ALSA's `file` plugin. The plugin plays on into the run's
// sound server when scripts/test.sh provides one, so the mixer is paced in real time and fills
// the pipe at 176,400 bytes a second; otherwise into ALSA's null device, where the mixer writes
// as fast as the pipe is read.
inline std::string recording_alsa_config(const std::string& fifo) {
    const char* server = std::getenv("ORLEPTO_PULSE_SERVER");
    const std::string device = server && *server
                                   ? "{ type pulse server \"" + std::string(server) + "\" }"
                                   : std::string("{ type null }");
    return "pcm.!default { type file slave.pcm " + device + " file \"" + fifo +
           "\" format \"raw\" }\nctl.!default " + device + "\n";
}
