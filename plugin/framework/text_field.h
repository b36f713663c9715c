// The editor's own text field: opened over a box with a text, edited with
// typed characters, Backspace, Return (commit) and Escape (cancel), and
// drawn on the editor's surface with a caret at the end of the text.
#pragma once

#include <cstdint>
#include <string>

#include "plugin/framework/editor_context.h"

namespace quadrel::plugin::framework {

// Keys the editor takes besides printable ASCII characters.
enum Key : std::uint32_t { kKeyBackspace = 8, kKeyReturn = 13, kKeyEscape = 27 };

class TextField {
public:
    static constexpr std::size_t kMaxLength = 63;

    explicit TextField(TextEntryRequest request);

    enum class Outcome { Editing, Commit, Cancel, Ignored };
    Outcome key(std::uint32_t key);
    const std::string& text() const { return text_; }
    const surface::Rect& box() const { return request_.box; }
    const TextEntryRequest& request() const { return request_; }

    void draw(surface::Surface& target) const;

private:
    TextEntryRequest request_;
    std::string text_;
};

}  // namespace quadrel::plugin::framework
