// Emulation files of both kinds from arbitrary bytes: the reader must refuse
// or load without reading past the input, and what it loads must hold
// together: only whole valid blocks, packed, one list entry each, and a
// backup written from them must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "maintenance/emulation_block.h"
#include "maintenance/emulation_file_reader.h"
#include "maintenance/emulation_file_writer.h"

namespace {

using namespace quadrel::maintenance;

void require(bool condition) {
    if (!condition) std::abort();
}

void checkBackupLoad(const EmulationReadResult& result) {
    const EmulationFileContent& content = result.content;
    const bool kept = result.error == EmulationReadError::None ||
                      result.error == EmulationReadError::ChecksumMismatch;
    if (!kept) {
        require(content.payload.empty() && content.list.empty() && content.blockCount == 0);
        return;
    }
    require(content.blockCount <= kMaxEmulationBlocks);
    require(content.list.size() == content.blockCount);
    require(content.payload.size() == content.blockCount * kEmulationBlockSize);
    require(content.emulationName.empty());
    for (std::size_t b = 0; b < content.blockCount; ++b) {
        const auto block =
            std::span(content.payload).subspan(b * kEmulationBlockSize, kEmulationBlockSize);
        require(isValidEmulationBlock(block));
        require(emulationListEntry(block) == content.list[b]);
        require(content.list[b].name.size() <= kEmulationNameLength);
    }

    // What was kept, written as a backup, reads back whole and unchanged.
    if (content.blockCount == 0) return;
    const auto file = encodeEmulationBackup(content.payload);
    const EmulationReadResult again = decodeEmulationFile(file, EmulationFileKind::Backup);
    require(again.loaded());
    require(again.content.payload == content.payload);
    require(again.content.list == content.list);
}

// The single kind loads the same blocks; only the name is added.
void checkSingleLoad(const EmulationReadResult& single, const EmulationReadResult& backup) {
    require(single.error == backup.error);
    require(single.content.payload == backup.content.payload);
    require(single.content.list == backup.content.list);
    std::string name;
    if (!single.content.list.empty()) {
        name = single.content.list.back().name;
        name.erase(name.find_last_not_of(' ') + 1);  // npos + 1 == 0: all blanks
    }
    require(single.content.emulationName == name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const EmulationReadResult backup = decodeEmulationFile(input, EmulationFileKind::Backup);
    checkBackupLoad(backup);
    checkSingleLoad(decodeEmulationFile(input, EmulationFileKind::Single), backup);
    return 0;
}
