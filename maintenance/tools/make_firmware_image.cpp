// make_firmware_image: writes a unit firmware image as a data file. The build
// runs it to produce the image that the program embeds (the version of
// maintenance/firmware_image.h); given a version it writes that one instead,
// e.g. an older release to try the update with.
//
//   make_firmware_image OUTPUT [MAJOR.MINOR.BUILD]
#include <cstdio>
#include <string>

#include "maintenance/firmware_image.h"
#include "protocol/firmware_image_format.h"
#include "platform/durable_file.h"
#include "platform/number_text.h"

namespace {

bool parseVersion(const std::string& text, quadrel::maintenance::FirmwareImageVersion& out) {
    const std::size_t a = text.find('.');
    const std::size_t b = a == std::string::npos ? a : text.find('.', a + 1);
    if (b == std::string::npos) return false;
    const auto major = quadrel::platform::parseNumber<std::uint8_t>(std::string_view(text).substr(0, a));
    const auto minor =
        quadrel::platform::parseNumber<std::uint8_t>(std::string_view(text).substr(a + 1, b - a - 1));
    const auto build = quadrel::platform::parseNumber<std::uint8_t>(std::string_view(text).substr(b + 1));
    if (!major || !minor || !build) return false;
    out = {*major, *minor, *build};
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quadrel::maintenance;
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make_firmware_image OUTPUT [MAJOR.MINOR.BUILD]\n");
        return 2;
    }
    FirmwareImageVersion v{kFirmwareVersion.major, kFirmwareVersion.minor, kFirmwareVersion.build};
    if (argc == 3 && !parseVersion(argv[2], v)) {
        std::fprintf(stderr, "make_firmware_image: not a version MAJOR.MINOR.BUILD: %s\n", argv[2]);
        return 2;
    }
    const auto image = makeFirmwareImage(v.major, v.minor, v.build);
    if (!quadrel::platform::writeFileAtomically(argv[1], image)) {
        std::fprintf(stderr, "make_firmware_image: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
