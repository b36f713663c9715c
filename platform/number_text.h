// Numbers as users type them on command lines and control channels: decimal,
// or hexadecimal with a 0x prefix; the whole text must be the number, so
// "12abc", " 12", "" and a value outside T's range are all refused. For
// floating-point T only decimal text counts ("0.5", "-3", "2e3"): no
// hexadecimal, "inf" or "nan", and no leading "+" (as for integers).
#pragma once

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <version>

#if !defined(__cpp_lib_to_chars)
#include <cerrno>
#include <cstdlib>
#include <string>
#endif

namespace quadrel::platform {

template <class T>
std::optional<T> parseNumber(std::string_view text) {
    if constexpr (std::is_floating_point_v<T>) {
        auto digit = [](char c) { return c >= '0' && c <= '9'; };
        if (text.empty() || !(digit(text[0]) || text[0] == '-' || text[0] == '.')) return std::nullopt;
        for (char c : text)
            if (!digit(c) && c != '.' && c != 'e' && c != 'E' && c != '-' && c != '+') return std::nullopt;
#if defined(__cpp_lib_to_chars)
        double value = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
#else
        // No floating-point from_chars in this standard library.
        const std::string copy(text);
        char* end = nullptr;
        errno = 0;
        const double value = std::strtod(copy.c_str(), &end);
        if (errno == ERANGE || end != copy.c_str() + copy.size()) return std::nullopt;
#endif
        if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(std::numeric_limits<T>::max()))
            return std::nullopt;
        return static_cast<T>(value);
    } else {
        int base = 10;
        if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            text.remove_prefix(2);
            base = 16;
        }
        T value{};
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
        if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
        return value;
    }
}

}  // namespace quadrel::platform
