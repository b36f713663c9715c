// tavo-pictures-gen FILE [--png DIR]: draws the Tavo editor's pictures and
// writes them as the plug-in's resource file FILE (libTavo.so.rsr), each
// picture a 24-bit bitmap file under its number. With --png it also writes
// every picture as a PNG file into DIR, for people to look at.
//
// The build runs it whenever the drawing code changes. The output depends
// only on the code (no clocks, no random seeds).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plugin/framework/resource_file_format.h"
#include "plugin/pictures/tavo_pictures.h"
#include "graphics/raster/bitmap_file.h"
#include "graphics/raster/png_writer.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const bool png = argc == 4 && std::string(argv[2]) == "--png";
    if (argc != 2 && !png) {
        std::fprintf(stderr, "usage: tavo-pictures-gen FILE [--png DIR]\n");
        return 2;
    }
    const auto pictures = quadrel::tavo_pictures::drawTavoPictures();
    std::vector<quadrel::plugin::framework::ResourceEntry> entries;
    for (const auto& [number, picture] : pictures) entries.push_back({number, quadrel::surface::encodeBmp24(picture)});
    const std::vector<std::uint8_t> file = quadrel::plugin::framework::encodeResourceFile(entries);

    const fs::path path = argv[1];
    const fs::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        if (!out.good()) {
            std::fprintf(stderr, "tavo-pictures-gen: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) {
        std::fprintf(stderr, "tavo-pictures-gen: cannot write %s\n", path.c_str());
        return 1;
    }
    if (png) {
        const fs::path dir = argv[3];
        fs::create_directories(dir, error);
        bool ok = true;
        for (const auto& [number, picture] : pictures)
            ok = quadrel::surface::writePng(picture, (dir / (std::to_string(number) + ".png")).string()) && ok;
        if (!ok) {
            std::fprintf(stderr, "tavo-pictures-gen: cannot write the PNG files\n");
            return 1;
        }
    }
    return 0;
}
