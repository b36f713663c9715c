/*
 * Builds the per-channel models popup from the model catalogue and the channel's parameter image,
 * and maps a chosen command back to a catalogue entry to set the model. Each model command is
 * kFirstModelCommand plus the entry's index in offered(). buildModelsMenu, chooseModel and
 * requestEmulationJob must therefore be given the same catalogue for the indices to match. Names
 * are stored with the short ohms marker and shown with the long one, converted by showOhms and
 * writeBackOhms. The emulations menu lists the four emulation jobs, and requestEmulationJob posts
 * the chosen one, confirming a removal with the user first.
 */
#include "maintenance/model_menu.h"

#include <algorithm>
#include <cstdio>

#include "units/edits.h"
#include "units/link_labels.h"
#include "units/messages.h"

namespace quadrel::maintenance {

namespace {

constexpr std::string_view kShortOhms = "|o";
constexpr std::string_view kLongOhms = " Ohms";

// Copies the text between matches and the replacement in turn, then the tail after the last match;
// with no match the text comes back unchanged.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t at = 0;
    for (std::size_t hit; (hit = text.find(from, at)) != std::string_view::npos;
         at = hit + from.size()) {
        out.append(text.substr(at, hit - at));
        out.append(to);
    }
    out.append(text.substr(at));
    return out;
}

std::string paddedName(std::string name) {
    // Pads with blanks up to kModelNameLength, or cuts a longer name down to it, so both sides
    // compare at one length.
    name.resize(kModelNameLength, ' ');
    return name;
}

// The entries the menus may offer: up to 191, ending at the first id 0.
std::span<const link::ModelEntry> offered(std::span<const link::ModelEntry> catalogue) {
    // The limit applies before the scan; a zero id ends the list early, so no entry after it is
    // offered.
    std::size_t n = std::min(catalogue.size(), kMaxCatalogueEntries);
    for (std::size_t k = 0; k < n; ++k)
        if (catalogue[k].id == 0) n = k;
    return catalogue.first(n);
}

bool isLineInput(const units::ParameterImage& image, int channel) {
    // A line-input channel gets no model list; buildModelsMenu shows a notice instead.
    return units::channel_word::input(image.channelWord(channel)) == units::Input::Line;
}

const link::ModelEntry* entryOfCommand(int command, std::span<const link::ModelEntry> catalogue) {
    const auto list = offered(catalogue);
    // Commands are offsets into the offered list; any command outside that range gives nullptr.
    const int k = command - kFirstModelCommand;
    if (k < 0 || static_cast<std::size_t>(k) >= list.size()) return nullptr;
    return &list[static_cast<std::size_t>(k)];
}

}  // namespace

std::string showOhms(std::string_view text) { return replaceAll(text, kShortOhms, kLongOhms); }
std::string writeBackOhms(std::string_view text) { return replaceAll(text, kLongOhms, kShortOhms); }

std::vector<units::MenuItem> buildModelsMenu(const units::ParameterImage& image, int channel,
                                             std::span<const link::ModelEntry> catalogue) {
    const std::string current = image.modelName(channel);
    std::vector<units::MenuItem> items;
    units::MenuItem flat;
    flat.text = kFlatModelText;
    flat.command = kFlatModelCommand;
    // An empty model name counts as flat, so the flat entry is checked then.
    flat.checked = current.empty();
    items.push_back(flat);

    if (isLineInput(image, channel)) {
        units::MenuItem notice;
        notice.text = kLineInputNoticeText;
        notice.command = kLineInputNoticeCommand;
        items.push_back(notice);
        // For a line input, only the flat entry and the notice are returned.
        return items;
    }
    const int rate = static_cast<int>(image.sampleRateIndex());
    const auto list = offered(catalogue);
    for (std::size_t k = 0; k < list.size(); ++k) {
        const link::ModelEntry& entry = list[k];
        // Entries that are not available at the image's sample rate are skipped, but k still
        // advances, so a command always names the entry's index in the full offered list.
        if (!entry.availableAt(rate)) continue;
        const std::string_view description = entry.description;
        // Leading blanks of the description are dropped; an all-blank description gives npos,
        // which is clamped to size, so substr yields an empty string.
        const std::size_t first = std::min(description.find_first_not_of(' '), description.size());
        units::MenuItem item;
        item.text = showOhms(entry.name) + ": " + showOhms(description.substr(first));
        // The cut to kModelItemTextLength comes after the ohms expansion, so the long marker
        // counts toward the limit.
        if (item.text.size() > kModelItemTextLength) item.text.resize(kModelItemTextLength);
        item.command = kFirstModelCommand + static_cast<int>(k);
        // The slot holds the name blank-padded; units may send it either way.
        item.checked = !current.empty() &&
                       paddedName(writeBackOhms(entry.name)) == paddedName(current);
        items.push_back(std::move(item));
    }
    return items;
}

bool chooseModel(units::ParameterImage& image, int channel, int command,
                 std::span<const link::ModelEntry> catalogue) {
    // A channel outside 0 to kChannels - 1 is rejected before the image is touched.
    if (channel < 0 || channel >= units::kChannels) return false;
    if (command == kFlatModelCommand) {
        (void)units::setModel(image, channel, {}, 0);
        return true;
    }
    const link::ModelEntry* entry = entryOfCommand(command, catalogue);
    if (entry == nullptr) return false;
    (void)units::setModel(image, channel, writeBackOhms(entry->name), entry->id);
    return true;
}

void announceModelChange(units::MessageQueue& queue, int globalChannel, int bus) {
    queue.post(units::msg::kChannelChanged, units::event::kModel, globalChannel);
    // An absolute bus also gets a link-change message carrying the bus.
    if (units::isAbsoluteBus(bus)) queue.post(units::msg::kAbsoluteLinkChange, globalChannel, bus);
}

std::vector<units::MenuItem> emulationsMenuItems() {
    const struct {
        const char* text;
        EmulationsCommand command;
    } items[] = {
        {"Load Single Emulation...", EmulationsCommand::LoadSingle},
        {"Remove Single Emulation...", EmulationsCommand::RemoveSingle},
        {"Restore All Emulations From Backup...", EmulationsCommand::RestoreAll},
        {"Backup All Emulations To Disk...", EmulationsCommand::BackupAll},
    };
    std::vector<units::MenuItem> out;
    for (const auto& i : items) {
        units::MenuItem item;
        item.text = i.text;
        // The commands are the EmulationsCommand values, which requestEmulationJob casts back.
        item.command = static_cast<int>(i.command);
        out.push_back(std::move(item));
    }
    return out;
}

EmulationRequest requestEmulationJob(int command, int unitIndex,
                                     const units::ParameterImage& image,
                                     std::span<const link::ModelEntry> catalogue,
                                     units::Shell& shell, units::MessageQueue& queue) {
    std::uint32_t message = 0;
    EmulationRequest request;
    // An unknown command leaves message at 0 and returns a request with requested false.
    switch (static_cast<EmulationsCommand>(command)) {
    case EmulationsCommand::LoadSingle: message = units::msg::kLoadSingleEmulation; break;
    case EmulationsCommand::RestoreAll: message = units::msg::kRestoreAllEmulations; break;
    case EmulationsCommand::BackupAll: message = units::msg::kBackupAllEmulations; break;
    case EmulationsCommand::RemoveSingle: {
        // The removal picker is built from channel 0's settings. Choosing flat or the line-input
        // notice gives no entry, so nothing is requested.
        const int chosen = shell.popupMenu(buildModelsMenu(image, 0, catalogue));
        const link::ModelEntry* entry = entryOfCommand(chosen, catalogue);
        if (entry == nullptr) return request;
        char text[128];
        // snprintf truncates a long name to fit the 128-byte buffer.
        std::snprintf(text, sizeof text, "Are you sure you want to delete the %s model?",
                      entry->name.c_str());
        const units::Answer answer = shell.ask(units::MessageBox{
            text, kModelDeleteCaption, units::Icon::Question, units::Buttons::OkCancel, false,
            units::Owner::UnitWindow});
        if (answer != units::Answer::Ok) return request;
        // The name to remove is cut to kModelNameLength characters.
        request.modelToRemove = entry->name.substr(0, kModelNameLength);
        message = units::msg::kRemoveSingleEmulation;
        break;
    }
    }
    if (message == 0) return request;
    // Only the unit index is posted, with 0 as the other argument; the job runs where the message
    // is handled.
    queue.post(message, unitIndex, 0);
    request.requested = true;
    return request;
}

}  // namespace quadrel::maintenance
