/*
 * Loads and saves a simulated unit's parameter block, unit information and flash image as three
 * files in the unit's own sub-folder. load either finds no folder and powers up a fresh unit with
 * everything marked dirty, or reads each file in turn. For any file that fails it keeps the fresh
 * value, marks just that piece dirty, and then power-cycles so that firmware and catalogue come
 * from the loaded flash. save writes only what a DirtyState holds: the small files are replaced
 * whole, and flash is replaced whole when every sector is present, otherwise patched sector by
 * sector. Failures come back as warning strings, never as errors.
 */
#include "sim/state_store.h"

#include <filesystem>
#include <system_error>

#include "platform/byte_io.h"
#include "platform/durable_file.h"

namespace quadrel::sim {

namespace {

constexpr const char* kParametersFile = "parameters.bin";
constexpr const char* kUnitInfoFile = "unitinfo.bin";
constexpr const char* kFlashFile = "flash.bin";

template <std::size_t N>
bool decodeWords(const std::vector<std::uint8_t>& bytes, std::array<std::uint32_t, N>& out) {
    // The size must be exactly 4 * N bytes, for example 56 bytes for the 14 unit-information
    // words; any other size is rejected before decoding.
    if (bytes.size() != 4 * N) return false;
    platform::ByteReader r(bytes);
    for (auto& w : out) w = r.u32le();
    return !r.failed();
}

template <std::size_t N>
std::vector<std::uint8_t> encodeWords(const std::array<std::uint32_t, N>& words) {
    // Words go out little-endian in index order, the layout decodeWords reads back.
    std::vector<std::uint8_t> bytes(4 * N);
    platform::ByteWriter w(bytes);
    for (std::uint32_t v : words) w.u32le(v);
    return bytes;
}

}  // namespace

std::string StateStore::unitFolder(Ipv4Address address) const {
    // The unit's sub-folder is its address in text form, under the store's folder.
    return (std::filesystem::path(folder_) / address.toString()).string();
}

std::vector<std::string> StateStore::load(SimUnit& unit) const {
    std::vector<std::string> warnings;
    const std::filesystem::path dir = unitFolder(unit.address());
    std::error_code ec;
    // An error from is_directory, reported through ec, is handled like a missing folder.
    if (!std::filesystem::is_directory(dir, ec)) {
        // A first run: everything fresh, and all of it to be written out.
        unit.markDirty(true, true, true);
        // The power cycle comes after marking, so the fresh flash is checked and its catalogue
        // read.
        unit.powerCycle();
        return warnings;
    }
    auto problem = [&](const char* file, const char* what) {
        warnings.push_back((dir / file).string() + ": " + what + "; using a fresh unit's value");
    };
    std::vector<std::uint8_t> bytes;
    // Loading marks nothing dirty; what could not be loaded is written out
    // fresh at the next save.
    (void)unit.takeDirtyState();

    ParameterWords parameters{};
    // The && skips decoding when the read fails; on either failure the unit keeps its own values
    // untouched.
    const bool parametersOk = platform::readWholeFile((dir / kParametersFile).string(), bytes) &&
                              decodeWords(bytes, parameters);
    if (parametersOk)
        unit.loadParameters(parameters);
    else
        problem(kParametersFile, "missing, unreadable or of the wrong size");

    UnitInfoWords info{};
    const bool infoOk = platform::readWholeFile((dir / kUnitInfoFile).string(), bytes) &&
                        decodeWords(bytes, info);
    if (infoOk)
        unit.loadUnitInfo(info);
    else
        problem(kUnitInfoFile, "missing, unreadable or of the wrong size");

    const bool flashOk = platform::readWholeFile((dir / kFlashFile).string(), bytes) &&
                         bytes.size() == FlashMemory::kSize;
    if (flashOk) {
        FlashMemory& flash = unit.flash();
        // Sector s is taken from the consecutive slice starting at s * kSectorSize; sector 2, for
        // example, starts at byte 2 * kSectorSize.
        for (std::size_t s = 0; s < FlashMemory::kSectorCount; ++s)
            flash.loadSector(s, std::span<const std::uint8_t, FlashMemory::kSectorSize>(
                                    bytes.data() + s * FlashMemory::kSectorSize,
                                    FlashMemory::kSectorSize));
    } else {
        problem(kFlashFile, "missing, unreadable or of the wrong size");
    }
    // Only the pieces that failed to load are marked, so the next save rewrites them from the
    // fresh values and leaves the good files alone.
    unit.markDirty(!parametersOk, !infoOk, !flashOk);
    // Power-cycling last makes the firmware check and the catalogue use the flash just loaded.
    unit.powerCycle();
    return warnings;
}

std::vector<std::string> StateStore::save(Ipv4Address address, const DirtyState& state) const {
    std::vector<std::string> warnings;
    // With nothing changed, not even the folder is created.
    if (state.empty()) return warnings;
    const std::filesystem::path dir = unitFolder(address);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // create_directories also succeeds when the folder already exists; only a real error stops the
    // save, before any file is touched.
    if (ec) {
        warnings.push_back("cannot create " + dir.string() + ": " + ec.message());
        return warnings;
    }
    // Each piece is written on its own: one failing still leaves the others written, and it adds
    // one warning.
    if (state.parameters &&
        !platform::writeFileAtomically((dir / kParametersFile).string(), encodeWords(*state.parameters)))
        warnings.push_back("cannot write " + (dir / kParametersFile).string());
    if (state.unitInfo &&
        !platform::writeFileAtomically((dir / kUnitInfoFile).string(), encodeWords(*state.unitInfo)))
        warnings.push_back("cannot write " + (dir / kUnitInfoFile).string());
    if (state.sectors.size() == FlashMemory::kSectorCount) {
        // The whole image: replace the file, whatever it held before.
        std::vector<std::uint8_t> image;
        image.reserve(FlashMemory::kSize);
        // The sectors are joined in the order the list holds them, and the file is replaced
        // atomically.
        for (const auto& [sector, bytes] : state.sectors) image.insert(image.end(), bytes.begin(), bytes.end());
        if (!platform::writeFileAtomically((dir / kFlashFile).string(), image))
            warnings.push_back("cannot write " + (dir / kFlashFile).string());
    } else if (!state.sectors.empty()) {
        std::vector<platform::FileRegion> regions;
        for (const auto& [sector, bytes] : state.sectors)
            regions.push_back(platform::FileRegion{sector * std::uint64_t{FlashMemory::kSectorSize}, bytes});
        if (!platform::writeFileRegions((dir / kFlashFile).string(), regions))
            warnings.push_back("cannot write " + (dir / kFlashFile).string());
    }
    return warnings;
}

}  // namespace quadrel::sim
