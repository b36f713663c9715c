// The plug-in's resources: its pictures, looked up by number in the module's
// resource file. The module opens the file at its first open and closes it
// at its last close; views read pictures while an editor is open.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "graphics/raster/surface.h"

namespace quadrel::plugin::framework {

class ResourceFile {
public:
    virtual ~ResourceFile() = default;
    // False when the file cannot be opened; the module works on without it.
    virtual bool open(const std::string& path) = 0;
    virtual void close() = 0;
    // Picture `number`, or nullopt when the file has none (or it is closed).
    virtual std::optional<surface::Surface> picture(int /*number*/) const { return std::nullopt; }
};

// A resource file read whole at open (resource_file_format.h), its pictures
// decoded from their bitmap files on request. A file that is not one of ours
// opens (the module works on) but has no pictures.
class PictureResourceFile final : public ResourceFile {
public:
    bool open(const std::string& path) override;
    void close() override;
    std::optional<surface::Surface> picture(int number) const override;
    // Opens from bytes in memory (tests, adapters that carry the file).
    void openBytes(std::vector<std::uint8_t> bytes);

private:
    std::vector<std::uint8_t> bytes_;
    std::map<int, std::span<const std::uint8_t>> pictures_;
};

}  // namespace quadrel::plugin::framework
