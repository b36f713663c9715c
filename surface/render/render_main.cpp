// quadrel-render: draws a unit panel to a PNG file without any window, from
// settings given on the command line or from a live (simulated) unit.
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/raster/png_writer.h"
#include "surface/render/render_arguments.h"
#include "surface/render/render_scene.h"

int main(int argc, char** argv) {
    using quadrel::surface::kRenderUsage;
    // --version is recognised only when it is the sole argument.
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::printf("quadrel-render %s\n", QUADREL_VERSION);
        return 0;
    }
    // With no arguments the usage goes to stderr with exit status 2; an explicit --help sends it
    // to stdout with status 0.
    if (argc < 2 || std::string(argv[1]) == "--help") {
        std::fputs(kRenderUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    // The parser expects the arguments after the program name, with OUT.png first.
    const auto parsed = quadrel::surface::parseRenderArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "quadrel-render: %s\n%s", parsed.error.c_str(), kRenderUsage);
        return 2;
    }

    quadrel::surface::SkinImages skin;
    skin.load();
    const quadrel::surface::RenderResult result = quadrel::surface::renderPanel(skin, parsed.request);
    // A failed render exits with 1, and so does a PNG that cannot be written; refused arguments
    // exit with 2.
    if (!result.ok) {
        std::fprintf(stderr, "quadrel-render: %s\n", result.error.c_str());
        return 1;
    }
    if (!quadrel::surface::writePng(result.image, parsed.out)) {
        std::fprintf(stderr, "quadrel-render: cannot write %s\n", parsed.out.c_str());
        return 1;
    }
    return 0;
}
