/*
 * Loads the skin set into a map keyed by picture number and looks pictures up in it later. By
 * default the loader decodes the embedded bitmaps and trace lines go to standard error.
 */
#include "surface/skin/skin_images.h"

#include <cstdio>

#include "graphics/raster/bitmap_file.h"
#include "surface/skin/embedded_images.h"
#include "surface/skin/image_ids.h"

namespace quadrel::surface {

std::optional<Surface> loadBitmap(int number) {
    const std::span<const std::uint8_t> file = embedded::bitmapFile(number);
    if (file.empty()) return std::nullopt;
    return decodeBmp(file);
}

void traceToStderr(const std::string& line) { std::fputs(line.c_str(), stderr); }

void SkinImages::load(const ImageLoader& loader, const TraceSink& trace) {
    // Clearing first means a reload drops any picture that no longer loads; it also invalidates
    // every pointer image returned earlier.
    images_.clear();
    for (const image::ImageInfo& info : image::skinSet()) {
        // With no loader, every picture of the set is traced as failed.
        std::optional<Surface> picture = loader ? loader(info.number) : std::nullopt;
        if (picture && !picture->empty()) {
            images_.insert_or_assign(info.number, std::move(*picture));
        } else if (trace) {
            trace(std::string("LoadBitmap() failed for IDB_") + info.name + "\n");
        }
    }
}

const Surface* SkinImages::image(int number) const {
    const auto it = images_.find(number);
    return it == images_.end() ? nullptr : &it->second;
}

}  // namespace quadrel::surface
