// The per-user settings store: small binary values kept one file per value
// in <root>/<maker>/<program>/RemoteUnits/, where <root> is the user's
// configuration folder ($XDG_CONFIG_HOME, default ~/.config). The maker and
// program names are set at start-up ("Quarnel", "Orvalink"); while either
// is unset every read and write fails.
//
// A write creates whatever folders of that path are missing (the root
// folder included, mode 0700 as the XDG rules ask) and replaces the value
// atomically: a crash or a failed write leaves the old value whole. Reads
// never create anything; a value that cannot be read counts as missing.
// Values are stored as they are given; what they mean is store_values'.
//
// UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quadrel::persist {

inline constexpr std::string_view kMakerName = "Quarnel";
inline constexpr std::string_view kProgramName = "Orvalink";
inline constexpr std::string_view kStoreFolderName = "RemoteUnits";

class SettingsStore {
public:
    // `root` holds the maker's folder: platform::configFolder() in the program, a
    // temporary folder in tests.
    explicit SettingsStore(std::string root) : root_(std::move(root)) {}

    // Each replaces the previous name. A name must be one path component
    // (not empty, no '/', not "." or ".."); anything else leaves it unset.
    void setMakerName(std::string_view name);
    void setProgramName(std::string_view name);

    // Reads value `name` into `buffer`. `capacity` (in) is the most the
    // caller takes, at most buffer.size(); (out) the stored size. A value
    // that is missing, cannot be read or is larger than the capacity gives
    // false and capacity 0.
    [[nodiscard]] bool read(std::string_view name, std::span<std::uint8_t> buffer,
                            std::size_t& capacity) const;
    // The same into a new buffer: the stored bytes, or nullopt.
    std::optional<std::vector<std::uint8_t>> read(std::string_view name,
                                                  std::size_t capacity) const;
    // Stores the bytes as value `name`; false when they could not be stored
    // (the old value, if any, is still there).
    [[nodiscard]] bool write(std::string_view name, std::span<const std::uint8_t> bytes);

    // The folder the values live in, or empty while a name is unset.
    std::string valueFolder() const;

private:
    std::string valuePath(std::string_view name) const;

    std::string root_;
    std::string maker_;
    std::string program_;
};

}  // namespace quadrel::persist
