// Bounds-checked reading and writing of byte layouts, little-endian (the unit
// protocol, flash blocks, settings and bitmap files) or big-endian (PNG).
// Frames, blocks and files are encoded and decoded through these, never by
// casting structures over buffers. A reader or writer that runs past its end
// stops, remembers the failure, and reads zeros from then on.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quadrel::platform {

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes, std::size_t offset = 0)
        : bytes_(bytes), pos_(offset), failed_(offset > bytes.size()) {}

    std::uint8_t u8() { return static_cast<std::uint8_t>(take(1)); }
    std::uint16_t u16le() { return static_cast<std::uint16_t>(take(2)); }
    std::uint32_t u24le() { return static_cast<std::uint32_t>(take(3)); }
    std::uint32_t u32le() { return static_cast<std::uint32_t>(take(4)); }
    std::uint16_t u16be() { return static_cast<std::uint16_t>(take(2, true)); }
    std::uint32_t u32be() { return static_cast<std::uint32_t>(take(4, true)); }
    // Copies out.size() bytes; on overrun copies nothing and fails.
    bool bytes(std::span<std::uint8_t> out) {
        if (!has(out.size())) return fail();
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_), out.size(), out.begin());
        pos_ += out.size();
        return true;
    }
    bool skip(std::size_t n) {
        if (!has(n)) return fail();
        pos_ += n;
        return true;
    }

    bool has(std::size_t n) const { return !failed_ && n <= bytes_.size() - pos_; }
    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return failed_ ? 0 : bytes_.size() - pos_; }
    bool failed() const { return failed_; }

private:
    std::uint64_t take(std::size_t n, bool bigEndian = false) {
        if (!has(n)) {
            fail();
            return 0;
        }
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v |= static_cast<std::uint64_t>(bytes_[pos_ + i]) << (8 * (bigEndian ? n - 1 - i : i));
        pos_ += n;
        return v;
    }
    bool fail() {
        failed_ = true;
        return false;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_;
    bool failed_;
};

class ByteWriter {
public:
    explicit ByteWriter(std::span<std::uint8_t> bytes) : bytes_(bytes) {}

    void u8(std::uint32_t v) { put(v, 1); }
    void u16le(std::uint32_t v) { put(v, 2); }
    void u24le(std::uint32_t v) { put(v, 3); }
    void u32le(std::uint32_t v) { put(v, 4); }
    void u16be(std::uint32_t v) { put(v, 2, true); }
    void u32be(std::uint32_t v) { put(v, 4, true); }
    void bytes(std::span<const std::uint8_t> in) {
        if (!has(in.size())) {
            failed_ = true;
            return;
        }
        std::copy(in.begin(), in.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(pos_));
        pos_ += in.size();
    }

    bool has(std::size_t n) const { return !failed_ && n <= bytes_.size() - pos_; }
    std::size_t position() const { return pos_; }
    bool failed() const { return failed_; }
    std::span<std::uint8_t> written() const { return bytes_.first(pos_); }

private:
    void put(std::uint64_t v, std::size_t n, bool bigEndian = false) {
        if (!has(n)) {
            failed_ = true;
            return;
        }
        for (std::size_t i = 0; i < n; ++i)
            bytes_[pos_ + i] = static_cast<std::uint8_t>(v >> (8 * (bigEndian ? n - 1 - i : i)));
        pos_ += n;
    }

    std::span<std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

// Little-endian word access into a byte span known to be long enough.
inline std::uint32_t loadLe32(std::span<const std::uint8_t> b, std::size_t at) {
    return ByteReader(b, at).u32le();
}
inline void storeLe32(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
    if (at > b.size()) return;
    ByteWriter(b.subspan(at)).u32le(v);
}

}  // namespace quadrel::platform
