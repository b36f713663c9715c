// SkinImages: the skin set loaded once at start-up (and freed at shut-down),
// looked up by number. A picture that cannot be loaded leaves a trace line
// "LoadBitmap() failed for IDB_<name>" and is simply absent: the controls
// that need it are not set up and draw nothing.
//
// Loaded on the UI thread, then only read (the loading spinner's thread
// reads its strip too).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "graphics/raster/surface.h"

namespace quadrel::surface {

// Loads a picture by number; nullopt when the program has none.
using ImageLoader = std::function<std::optional<Surface>(int number)>;
// Where trace lines go (the program: standard error).
using TraceSink = std::function<void(const std::string& line)>;

// The pictures built into the program (decoded from their embedded bitmap
// files); nullopt for a number that is not one of them or does not decode.
std::optional<Surface> loadBitmap(int number);
// Writes to standard error.
void traceToStderr(const std::string& line);

class SkinImages {
public:
    SkinImages() = default;
    // Loads every picture of the skin set with `loader`.
    void load(const ImageLoader& loader = loadBitmap, const TraceSink& trace = traceToStderr);
    // nullptr when the picture is absent.
    const Surface* image(int number) const;
    // Whether copies may leave a key colour out; without it every copy is
    // opaque. Always true for our own raster; tests turn it off.
    bool keyedCopy() const { return keyedCopy_; }
    void setKeyedCopy(bool on) { keyedCopy_ = on; }

private:
    std::map<int, Surface> images_;
    bool keyedCopy_ = true;
};

}  // namespace quadrel::surface
