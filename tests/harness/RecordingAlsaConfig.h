#pragma once

#include <cstdlib>
#include <string>

// An ALSA configuration (for ALSA_CONFIG_PATH) that records everything played into `fifo`, raw
// S16_LE stereo at 44.1 kHz, through ALSA's `file` plugin. The plugin plays on into the run's
// sound server when scripts/test.sh provides one, so the mixer is paced in real time and fills
// the pipe at 176,400 bytes a second; otherwise into ALSA's null device, where the mixer writes
// as fast as the pipe is read.
//
// The server's device plays late instead of dropping (`handle_underrun false`, as in
// scripts/sound-server.sh): on a busy machine the mixer is late for the device, the pulse
// plugin would report an underrun, and the library would throw away the 1,024 frames it had
// mixed; the `file` plugin keeps only what the device took, so the recording would miss them.
inline std::string recording_alsa_config(const std::string& fifo) {
    const char* server = std::getenv("ORLEPTO_PULSE_SERVER");
    const bool paced = server && *server;
    const std::string pulse = paced ? "type pulse server \"" + std::string(server) + "\"" : "";
    const std::string pcm = paced ? "{ " + pulse + " handle_underrun false }" : "{ type null }";
    const std::string ctl = paced ? "{ " + pulse + " }" : "{ type null }";
    return "pcm.!default { type file slave.pcm " + pcm + " file \"" + fifo +
           "\" format \"raw\" }\nctl.!default " + ctl + "\n";
}
