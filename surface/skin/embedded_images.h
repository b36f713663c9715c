// The bitmap files built into the program. The skin generator draws every
// picture at build time and writes a source file that carries the files in
// the library's read-only data (see generator/main.cpp); this is how they are
// found.
#pragma once

#include <cstdint>
#include <span>

namespace quadrel::surface::embedded {

// The whole bitmap file of picture `number`; empty when there is none.
// The bytes live as long as the program. Any thread.
std::span<const std::uint8_t> bitmapFile(int number);

}  // namespace quadrel::surface::embedded
