// Fuzzes the two readers of the plug-in's editor: any input is parsed as a
// layout string and read as a resource file. A string that parses names a
// view ID and only attributes whose numbers read back; a resource file that
// decodes holds only pictures inside itself, and each decodes or is absent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "plugin/framework/layout_parser.h"
#include "plugin/framework/resource_file.h"
#include "plugin/framework/resource_file_format.h"

namespace {

using namespace quadrel::plugin::framework;

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ParsedLayout parsed = parseLayout(text);
    if (parsed.item) {
        check(parsed.item->placement.id != 0);
        check(!parsed.item->className.empty());
        for (const auto& [name, value] : parsed.item->placement.attributes) {
            check(!name.empty());
            (void)parsed.item->placement.numbers(name);
        }
    } else {
        check(!parsed.error.empty());
        check(parsed.errorAt <= size);
    }

    const std::span<const std::uint8_t> bytes(data, size);
    if (const auto pictures = decodeResourceFile(bytes)) {
        for (const auto& [number, picture] : *pictures) {
            check(number >= 0);
            check(picture.data() >= bytes.data() && picture.data() + picture.size() <= bytes.data() + bytes.size());
        }
        PictureResourceFile file;
        file.openBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        for (const auto& entry : *pictures) (void)file.picture(entry.first);
    }
    return 0;
}
