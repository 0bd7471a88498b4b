#pragma once

#include "harness/Image.h"
#include "harness/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>
#include <utility>

// A picture kept for a look at a failure. Nothing is written until it is streamed into a
// message, which GoogleTest does only when the assertion fails, so a green run writes nothing.
// The file is named after the running test and lies in this run's own folder, so neither
// suites running side by side nor tests of one run overwrite each other's pictures.
class Evidence {
  public:
    Evidence(Image picture, const std::string& name)
        : kept_(std::make_shared<Kept>(std::move(picture), running_test() + "-" + name + ".png")) {}

    // Written the first time it is streamed; copies share the picture and where it went, so it
    // is written once however often any of them is streamed.
    friend std::ostream& operator<<(std::ostream& os, const Evidence& e) {
        Kept& k = *e.kept_;
        if (k.path.empty()) {
            k.path = (folder() / k.file_name).string();
            k.saved = k.picture.save_png(k.path);
        }
        return os << (k.saved ? "screenshot: " : "screenshot not saved: ") << k.path;
    }

  private:
    struct Kept {
        Kept(Image p, std::string f) : picture(std::move(p)), file_name(std::move(f)) {}
        const Image picture;
        const std::string file_name;
        std::string path; // empty until written
        bool saved = false;
    };

    // "Suite.Test"; the '/' of parameterised names becomes '_', as a file name cannot hold it.
    static std::string running_test() {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name =
            info ? std::string(info->test_suite_name()) + "." + info->name() : "no-test";
        std::replace(name.begin(), name.end(), '/', '_');
        return name;
    }

    // The run's folder when scripts/test.sh names one, else one of this process's own, made
    // only once something is written.
    static std::filesystem::path folder() {
        const char* chosen = std::getenv("ORLEPTO_EVIDENCE_DIR");
        if (chosen && *chosen) {
            std::error_code ec; // a folder that cannot be made shows as "not saved"
            std::filesystem::create_directories(chosen, ec);
            const std::filesystem::path absolute = std::filesystem::absolute(chosen, ec);
            return ec ? std::filesystem::path(chosen) : absolute;
        }
        static const std::filesystem::path own = make_own_folder();
        return own;
    }

    static std::filesystem::path make_own_folder() {
        try {
            return make_temp_folder("orlepto-evidence");
        } catch (const std::runtime_error&) {
            // No folder: saving into it then says "not saved".
            return "/nonexistent/orlepto-evidence";
        }
    }

    std::shared_ptr<Kept> kept_;
};

inline Evidence keep(Image picture, const std::string& name) {
    return Evidence(std::move(picture), name);
}
