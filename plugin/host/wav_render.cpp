/*
 * Renders a sound file through one plug-in instance offline and writes the result as a WAV file at
 * the input's sample rate. Each block of up to blockFrames frames is read interleaved and split
 * into one buffer per fed input. The module's render routine processes the block, and the
 * instance's outputs are interleaved back into the same buffer and written. The output keeps the
 * input's sample subtype when WAV accepts it, and otherwise uses float. Any open, render or write
 * failure writes one line to out and returns false.
 */
#include "plugin/host/wav_render.h"

#include <sndfile.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace quadrel::plugin::host {
namespace {

// Deleter for the unique_ptr, so sf_close runs on every early return.
struct CloseFile {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SoundFile = std::unique_ptr<SNDFILE, CloseFile>;

// Integer samples are read as floats scaled by 1 / 2^(bits - 1); writing
// them back with the same factor keeps them exact (the library's own float
// writing scales by 2^(bits - 1) - 1). 0: the library's own conversion.
double integerFullScale(int format) {
    // Example: PCM_16 gives 32768, so an output sample of 0.5 is written as 16384.
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8: return 128.0;
        case SF_FORMAT_PCM_16: return 32768.0;
        case SF_FORMAT_PCM_24: return 8388608.0;
        case SF_FORMAT_PCM_32: return 2147483648.0;
        default: return 0.0;
    }
}

}  // namespace

bool renderWav(const LoadedModule& module, const RenderRoute& route, const std::string& inPath,
               const std::string& outPath, std::ostream& out, int blockFrames) {
    auto render = module.routine<TavoError (*)(TavoInstance*, TavoAudioChannel*, int32_t, TavoAudioChannel*,
                                               int32_t)>(TAVO_SEL_RENDER);
    if (!render) {
        out << "render: the module has no render routine\n";
        return false;
    }
    SF_INFO inInfo{};
    SoundFile in(sf_open(inPath.c_str(), SFM_READ, &inInfo));
    if (!in) {
        out << "render: cannot read " << inPath << ": " << sf_strerror(nullptr) << "\n";
        return false;
    }
    SF_INFO outInfo{};
    outInfo.samplerate = inInfo.samplerate;
    outInfo.channels = route.outputs;
    outInfo.format = SF_FORMAT_WAV | (inInfo.format & SF_FORMAT_SUBMASK);
    // A subtype that WAV cannot carry falls back to 32-bit float.
    if (!sf_format_check(&outInfo)) outInfo.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SoundFile file(sf_open(outPath.c_str(), SFM_WRITE, &outInfo));
    if (!file) {
        out << "render: cannot write " << outPath << ": " << sf_strerror(nullptr) << "\n";
        return false;
    }
    const double fullScale = integerFullScale(outInfo.format);
    if (fullScale > 0) {
        // With normalisation off, float writes are taken as raw integer values, which is why the
        // loop below multiplies by fullScale; clipping saturates out-of-range samples instead of
        // letting them wrap.
        sf_command(file.get(), SFC_SET_NORM_FLOAT, nullptr, SF_FALSE);
        sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    }

    const int fileChannels = inInfo.channels;
    // Extra file channels are ignored, and the instance gets only `feeds` inputs when the file has
    // fewer channels than it expects.
    const int feeds = std::min(fileChannels, route.inputs);
    const auto frames = static_cast<std::size_t>(blockFrames);
    // The buffer is shared by reads (fileChannels wide) and writes (route.outputs wide), so it is
    // sized for the wider of the two.
    std::vector<float> interleaved(frames * static_cast<std::size_t>(std::max(fileChannels, route.outputs)));
    std::vector<std::vector<float>> inBuffers(static_cast<std::size_t>(feeds), std::vector<float>(frames));
    std::vector<std::vector<float>> outBuffers(static_cast<std::size_t>(route.outputs), std::vector<float>(frames));
    std::vector<TavoAudioChannel> inputs(inBuffers.size()), outputs(outBuffers.size());
    sf_count_t written = 0;
    for (;;) {
        const sf_count_t got = sf_readf_float(in.get(), interleaved.data(), blockFrames);
        if (got <= 0) break;
        const auto n = static_cast<std::size_t>(got);
        for (std::size_t c = 0; c < inBuffers.size(); ++c) {
            for (std::size_t f = 0; f < n; ++f)
                inBuffers[c][f] = interleaved[f * static_cast<std::size_t>(fileChannels) + c];
            // Capacity is blockFrames and count is n, so a short last block (say 300 of 1024
            // frames) says how many frames are valid.
            inputs[c] = {inBuffers[c].data(), blockFrames, static_cast<int32_t>(n)};
        }
        for (std::size_t c = 0; c < outBuffers.size(); ++c) {
            std::fill(outBuffers[c].begin(), outBuffers[c].end(), 0.0f);
            // Each output starts zeroed with count 0 for every block, so frames the instance
            // leaves unwritten come out silent rather than repeating the last block.
            outputs[c] = {outBuffers[c].data(), blockFrames, 0};
        }
        const TavoError error = render(route.instance, inputs.data(), static_cast<int32_t>(inputs.size()),
                                       outputs.data(), static_cast<int32_t>(outputs.size()));
        if (error != 0) {
            out << "render: the instance refused a block: error " << error << "\n";
            return false;
        }
        // A block out is as long as the block in; what an output left
        // unwritten stays silent.
        const auto k = static_cast<std::size_t>(route.outputs);
        for (std::size_t f = 0; f < n; ++f)
            for (std::size_t c = 0; c < k; ++c) {
                const float s = outBuffers[c][f];
                // Frames are interleaved with stride k (the output count), not fileChannels.
                interleaved[f * k + c] = fullScale > 0 ? static_cast<float>(static_cast<double>(s) * fullScale) : s;
            }
        if (sf_writef_float(file.get(), interleaved.data(), got) != got) {
            out << "render: cannot write " << outPath << ": " << sf_strerror(file.get()) << "\n";
            return false;
        }
        written += got;
    }
    // A read error also ends the loop with got <= 0, so it is told apart from end of file here.
    if (sf_error(in.get()) != SF_ERR_NO_ERROR) {
        out << "render: cannot read " << inPath << ": " << sf_strerror(in.get()) << "\n";
        return false;
    }
    out << "rendered " << written << " frames, " << fileChannels << " in, " << route.outputs << " out, "
        << inInfo.samplerate << " Hz, to " << outPath << "\n";
    return true;
}

}  // namespace quadrel::plugin::host
