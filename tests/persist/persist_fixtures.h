// What the settings-file and store tests share: units over plain images
// (both the settings-file and the linking view of them), a temporary folder,
// and settings files built by hand, word by word, without the encoder.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "persist/files/settings_units.h"
#include "units/linked_units.h"
#include "units/parameter_image.h"

namespace quadrel::test {

// A folder of its own under the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                ("persist-test-" + std::to_string(random()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path() const { return path_.string(); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void putWord(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

inline std::uint32_t getWord(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(b.at(at + i)) << (8 * i);
    return v;
}

// Sums the whole words from offset 4 and stores the sum XOR the key at 0.
inline void sealByHand(std::vector<std::uint8_t>& file) {
    std::uint32_t sum = 0;
    for (std::size_t at = 4; at + 4 <= file.size(); at += 4) sum += getWord(file, at);
    putWord(file, 0, sum ^ 0x29A7FE19u);
}

struct HandFile {
    std::vector<units::ParameterImage> records;
    std::uint32_t countField = 0;   // the word at 256
    std::uint32_t recordOffset = 512;
    std::uint32_t version = 1;
    std::uint32_t marker = 1;       // the word at 252
};

// A settings file laid out by hand: header words at their offsets, the
// signature text, the records from offset 512, then the checksum.
inline std::vector<std::uint8_t> handBuilt(const HandFile& layout) {
    std::vector<std::uint8_t> f(512 + 256 * layout.records.size(), 0);
    putWord(f, 4, layout.version);
    putWord(f, 8, 512);
    const char signature[] = "Orvalink settings file";
    std::memcpy(f.data() + 12, signature, sizeof signature - 1);
    putWord(f, 148, layout.recordOffset);
    putWord(f, 152, static_cast<std::uint32_t>(256 * layout.records.size()));
    putWord(f, 252, layout.marker);
    putWord(f, 256, layout.countField);
    for (std::size_t r = 0; r < layout.records.size(); ++r)
        for (std::size_t w = 0; w < 64; ++w) putWord(f, 512 + 256 * r + 4 * w, layout.records[r][w]);
    sealByHand(f);
    return f;
}

// An image whose every word is different from every other image's.
inline units::ParameterImage patternImage(std::uint32_t seed) {
    units::ParameterImage image;
    for (std::size_t w = 0; w < units::kImageWords; ++w)
        image[w] = seed * 0x01000193u + static_cast<std::uint32_t>(w) * 0x9E3779B9u;
    for (int c = 0; c < units::kChannels; ++c) image.channelWord(c) &= ~(1u << 31);
    image[units::word::kUnitLink] = 0;
    return image;
}

struct PlainUnit {
    units::ParameterImage current;
    units::ParameterImage saved;
    bool edited = true;
    int dirtyEdits = 0;  // edits that set the dirty flag
    int redraws = 0;
    std::string name = "QUADREL 1   ";

    bool operator==(const PlainUnit&) const = default;
};

// Units over plain images, seen both by settings files and by linking.
class PlainUnits final : public persist::SettingsUnits, public units::LinkedUnits {
public:
    explicit PlainUnits(int count) {
        for (int i = 0; i < count; ++i) {
            PlainUnit u;
            u.current = patternImage(static_cast<std::uint32_t>(100 + i));
            u.saved = patternImage(static_cast<std::uint32_t>(200 + i));
            list.push_back(u);
        }
    }

    int unitCount() const override { return static_cast<int>(list.size()); }
    units::ParameterImage current(int unit) const override { return at(unit).current; }
    units::ParameterImage image(int unit) const override { return at(unit).current; }
    units::ParameterImage saved(int unit) const override { return at(unit).saved; }
    void edit(int unit, const std::function<void(units::ParameterImage&)>& change) override {
        change(at(unit).current);
        ++at(unit).dirtyEdits;
    }
    void amend(int unit, const std::function<void(units::ParameterImage&)>& change) override {
        change(at(unit).current);
    }
    void setSaved(int unit, const units::ParameterImage& image) override { at(unit).saved = image; }
    void markSaved(int unit) override {
        at(unit).saved = at(unit).current;
        at(unit).edited = false;
    }
    void clearEditedIndicator(int unit) override { at(unit).edited = false; }
    void redraw(int unit) override { ++at(unit).redraws; }
    std::string unitName(int unit) const override { return at(unit).name; }

    PlainUnit& at(int unit) { return list.at(static_cast<std::size_t>(unit)); }
    const PlainUnit& at(int unit) const { return list.at(static_cast<std::size_t>(unit)); }

    std::vector<PlainUnit> list;
};

}  // namespace quadrel::test
