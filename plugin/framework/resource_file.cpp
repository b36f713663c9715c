/*
 * Keeps the raw bytes of a resource file and the picture index decoded from them; pictures are
 * decoded from their bitmap bytes only when asked for.
 */
#include "plugin/framework/resource_file.h"

#include <fstream>
#include <iterator>

#include "plugin/framework/resource_file_format.h"
#include "graphics/raster/bitmap_file.h"

namespace quadrel::plugin::framework {

bool PictureResourceFile::open(const std::string& path) {
    close();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // The whole file is read into memory, and any readable file counts as opened, even when its
    // bytes are then refused as a resource file.
    openBytes(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    return true;
}

void PictureResourceFile::openBytes(std::vector<std::uint8_t> bytes) {
    // The spans in pictures_ point into bytes_, so bytes_ must be stored before decoding, and
    // close clears the index before the bytes it views.
    bytes_ = std::move(bytes);
    auto decoded = decodeResourceFile(bytes_);
    // A refused file leaves an empty index, so every picture request gives nullopt.
    pictures_ = decoded ? std::move(*decoded) : std::map<int, std::span<const std::uint8_t>>{};
}

void PictureResourceFile::close() {
    pictures_.clear();
    bytes_.clear();
}

std::optional<surface::Surface> PictureResourceFile::picture(int number) const {
    const auto it = pictures_.find(number);
    if (it == pictures_.end()) return std::nullopt;
    // Decoded again on each call; nothing is cached.
    return surface::decodeBmp(it->second);
}

}  // namespace quadrel::plugin::framework
