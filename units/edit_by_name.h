// Edits by name, as the command-line tools take them, applied through the
// same edit rules the application uses:
//   CHANNEL gain DB | input mic|line|digi [SOURCE] | harmonics N |
//           phantom|phase|highpass|hiz|saver on|off | model NAME|flat |
//           name TEXT | reset                       (CHANNEL is 1-4)
//   unit    clock internal|word|adat|aes|ethernet|word75 |
//           rate 44.1|48|88.2|96|176.4|192 | text TEXT
#pragma once

#include <span>
#include <string>
#include <vector>

#include "link/commands.h"
#include "units/parameter_image.h"

namespace quadrel::units {

struct EditResult {
    bool ok = false;
    bool changed = false;  // the image changed (false also when already so)
    std::string message;   // why it was refused, or what was done
};

// `args` is TARGET SETTING VALUE... as typed; `catalogue` names the models.
// Numbers are whole decimal texts (a gain may carry a leading '+').
EditResult applyEdit(ParameterImage& image, const std::vector<std::string>& args,
                     std::span<const link::ModelEntry> catalogue);

// The edit grammar, for --help.
extern const char* const kEditHelp;

}  // namespace quadrel::units
