// Fuzzes the settings-file decoders (project, unit and channel files) and
// the link bytes: any input is decoded as every kind, and once more with its
// checksum made right so the record handling behind it is reached. Accepted
// records are loaded into units over plain images through the linking
// logic. Nothing may crash, read outside the input or break the decoders'
// promises.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "persist/files/settings_file_format.h"
#include "persist/files/settings_records.h"
#include "persist/files/settings_units.h"
#include "platform/byte_io.h"
#include "units/link_byte.h"
#include "units/linking.h"
#include "units/message_queue.h"
#include "units/shell.h"

namespace {

using quadrel::units::ParameterImage;

// Two units held in memory that serve as both the settings loader's target and the linking logic's
// units: edit and amend both change the current image directly, and markSaved copies current into
// saved.
class Units final : public quadrel::persist::SettingsUnits, public quadrel::units::LinkedUnits {
public:
    int unitCount() const override { return 2; }
    ParameterImage current(int u) const override { return current_.at(static_cast<std::size_t>(u)); }
    ParameterImage image(int u) const override { return current(u); }
    ParameterImage saved(int u) const override { return saved_.at(static_cast<std::size_t>(u)); }
    void edit(int u, const std::function<void(ParameterImage&)>& f) override {
        f(current_.at(static_cast<std::size_t>(u)));
    }
    void amend(int u, const std::function<void(ParameterImage&)>& f) override { edit(u, f); }
    void setSaved(int u, const ParameterImage& i) override { saved_.at(static_cast<std::size_t>(u)) = i; }
    void markSaved(int u) override { setSaved(u, current(u)); }
    void clearEditedIndicator(int) override {}
    void redraw(int) override {}
    std::string unitName(int) const override { return "FUZZ"; }

private:
    std::array<ParameterImage, 2> current_{ParameterImage::defaultImage(),
                                           ParameterImage::defaultImage()};
    // saved_ starts as value-initialized images, not defaultImage(), so saved and current differ
    // until setSaved or markSaved.
    std::array<ParameterImage, 2> saved_{};
};

// Gives the same answer to every question, chosen from the input; the other calls do nothing, the
// menu returns 0 and the file choice is empty.
class Shell final : public quadrel::units::Shell {
public:
    explicit Shell(bool yes) : yes_(yes) {}
    quadrel::units::Answer ask(const quadrel::units::MessageBox&) override {
        return yes_ ? quadrel::units::Answer::Yes : quadrel::units::Answer::No;
    }
    void showWaitWindow(const std::string&) override {}
    void hideWaitWindow() override {}
    void setWaitCursor(bool) override {}
    int popupMenu(const std::vector<quadrel::units::MenuItem>&) override { return 0; }
    quadrel::units::FileChoice chooseFile(const quadrel::units::FileDialog&) override { return {}; }

private:
    bool yes_;
};

void check(bool condition) {
    if (!condition) std::abort();
}

// Fresh units, queue and linking on each call, so the raw pass and the sealed pass share no state.
void decodeEveryKind(std::span<const std::uint8_t> bytes, bool yes) {
    using namespace quadrel::persist;
    Units units;
    quadrel::units::MessageQueue queue;
    quadrel::units::Linking linking(units, queue);
    Shell shell(yes);

    if (const auto records = decodeProjectFile(bytes)) {
        // An accepted project file is at least one header long and has no more records than whole
        // record-sized pieces of the input; only the first two records are applied, one per unit.
        check(bytes.size() >= kFileHeaderSize);
        check(records->size() <= bytes.size() / kRecordSize);
        for (std::size_t i = 0; i < records->size() && i < 2; ++i)
            applyProjectRecord((*records)[i], static_cast<int>(i), units, linking, shell);
    }
    if (const auto record = decodeSingleRecordFile(bytes)) {
        check(bytes.size() == kSingleRecordFileSize);
        applyUnitRecord(*record, 0, units, linking, shell);
        // The same record is applied as a unit record to unit 0 and as a channel record to unit 1,
        // with the channel taken from bytes[513] & 3; the channel record applies exactly when
        // scopeChannel of its first word is below 4.
        const bool applied = applyChannelRecord(*record, 1, bytes[513] & 3, units, linking, shell);
        check(applied == (scopeChannel((*record)[0]) < 4));
    }
    for (int k = 0; k < 8; ++k) {
        // Whatever was applied, each of the first 8 link entries keeps its bus between 0 and 16.
        const int bus = linking.busOf(k);
        check(bus >= 0 && bus <= 16);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quadrel::persist;
    const std::span<const std::uint8_t> bytes(data, size);
    // The low bit of the last byte picks the shell's answer; an empty input answers No.
    const bool yes = size > 0 && (data[size - 1] & 1) != 0;
    decodeEveryKind(bytes, yes);

    // The same bytes with a checksum that matches.
    if (size >= 4) {
        std::vector<std::uint8_t> sealed(bytes.begin(), bytes.end());
        // Overwrites bytes 0-3 with the little-endian container checksum, so the decoders get past
        // the checksum and reach the record handling.
        quadrel::platform::storeLe32(sealed, 0, containerChecksum(sealed));
        decodeEveryKind(sealed, yes);
    }

    // Link bytes: every byte decodes; buses survive encoding.
    for (std::size_t i = 0; i < size && i < 64; ++i) {
        // Each of the first 64 bytes must decode into 0 to 0xFF + 8, and any code from 0 to 16
        // must survive encoding and decoding again.
        const int code = quadrel::units::decodeLinkByte(data[i]);
        check(code >= 0 && code <= 0xFF + 8);
        if (code <= 16)
            check(quadrel::units::decodeLinkByte(quadrel::units::encodeLinkByte(code)) == code);
    }
    return 0;
}
