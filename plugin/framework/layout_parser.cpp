/*
 * Parses one layout string with a Reader that moves a position through the text and keeps only the
 * first error and where it happened; each step returns false up the chain on failure. The string
 * is '!', a class name, '[', groups in parentheses holding either one code or attributes, then ']'
 * and nothing but blanks. createFromLayout adds the caller's frame and asks the factory for the
 * class.
 */
#include "plugin/framework/layout_parser.h"

#include <array>
#include <cctype>
#include <limits>

namespace quadrel::plugin::framework {

namespace {

// Attributes whose value is a back-quoted word.
constexpr std::array<std::string_view, 2> kWordValued{"TextFont", "TextAlignment"};

bool wordValued(std::string_view name) {
    for (const std::string_view w : kWordValued)
        if (w == name) return true;
    return false;
}

class Reader {
public:
    explicit Reader(std::string_view text) : s_(text) {}

    bool failed() const { return !error_.empty(); }
    std::size_t at() const { return pos_; }
    const std::string& error() const { return error_; }
    std::size_t errorAt() const { return errorAt_; }

    // Only the first reason and position are kept, so failures reported while unwinding do not
    // overwrite them; always false, so callers can return its result.
    bool fail(std::string reason) {
        if (error_.empty()) {
            error_ = std::move(reason);
            errorAt_ = pos_;
        }
        return false;
    }
    void blanks() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
    }
    bool atEnd() const { return pos_ >= s_.size(); }
    char peek() const { return atEnd() ? '\0' : s_[pos_]; }
    bool take(char c) {
        // The atEnd check keeps take('\0') from matching the '\0' that peek gives past the end.
        if (peek() != c || atEnd()) return false;
        ++pos_;
        return true;
    }
    bool expect(char c, const char* what) { return take(c) || fail(std::string("expected ") + what); }

    bool name(std::string& out) {
        const std::size_t start = pos_;
        while (!atEnd() && (std::isalnum(static_cast<unsigned char>(peek())) || peek() == '_')) ++pos_;
        if (pos_ == start) return fail("expected a class name");
        out.assign(s_.substr(start, pos_ - start));
        return true;
    }
    // 'abcd'
    bool code(FourCharCode& out) {
        if (!expect('\'', "'")) return false;
        // Four characters and the closing quote must remain before any is read, so the loop never
        // reads past the end.
        if (s_.size() - pos_ < 5) return fail("a four-character code is cut short");
        for (std::size_t i = 0; i < 4; ++i) {
            const char c = s_[pos_ + i];
            // A quote among the four, or any byte outside 0x20 to 0x7E, is refused.
            if (c == '\'' || static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
                return fail("a code has four printable characters");
        }
        out = fourCharCode(s_.substr(pos_, 4));
        pos_ += 4;
        return expect('\'', "' after four characters");
    }
    // `word`
    bool quotedWord(std::string& out) {
        if (!expect('`', "`")) return false;
        const std::size_t start = pos_;
        while (!atEnd() && peek() != '`') {
            if (static_cast<unsigned char>(peek()) < 0x20) return fail("a control character in a word");
            ++pos_;
        }
        // Running off the end before the closing back-quote fails, with the position at the end of
        // the text.
        if (atEnd()) return fail("a word is not closed");
        if (pos_ == start) return fail("an empty word");
        out.assign(s_.substr(start, pos_ - start));
        ++pos_;
        return true;
    }
    // -?digits, within the 32-bit range.
    bool number(std::string& out) {
        const std::size_t start = pos_;
        take('-');
        const std::size_t digits = pos_;
        long long value = 0;
        while (!atEnd() && std::isdigit(static_cast<unsigned char>(peek()))) {
            value = value * 10 + (peek() - '0');
            // Stops once the magnitude passes 2147483648, so value never overflows; '-2147483648'
            // passes, '2147483649' fails here.
            if (value > 2147483648LL) return fail("a number out of range");
            ++pos_;
        }
        // A lone '-' fails, with the position already past it.
        if (pos_ == digits) return fail("expected a number");
        const bool negative = s_[start] == '-';
        // '2147483648' without a minus passes the loop and fails here.
        if (!negative && value > std::numeric_limits<int>::max()) return fail("a number out of range");
        out.assign(s_.substr(start, pos_ - start));
        return true;
    }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
    std::string error_;
    std::size_t errorAt_ = 0;
};

bool attributes(Reader& r, ViewPlacement& placement) {
    while (true) {
        r.blanks();
        // The group ends at ')' or at the end of the text; the caller's expect(')') reports a
        // missing parenthesis.
        if (r.peek() == ')' || r.atEnd()) return true;
        std::string name;
        if (!r.quotedWord(name)) return false;
        std::string value;
        r.blanks();
        if (wordValued(name)) {
            if (r.peek() != '`') return r.fail("attribute " + name + " takes a word");
            if (!r.quotedWord(value)) return false;
        } else {
            // Numbers follow while the next character could begin one; an attribute with none
            // keeps an empty value.
            while (r.peek() == '-' || std::isdigit(static_cast<unsigned char>(r.peek()))) {
                std::string n;
                if (!r.number(n)) return false;
                if (!value.empty()) value += ' ';
                value += n;
                r.blanks();
            }
        }
        placement.attributes.emplace_back(std::move(name), std::move(value));
    }
}

}  // namespace

ParsedLayout parseLayout(std::string_view text) {
    ParsedLayout result;
    // Refused before any reading, with errorAt left at 0.
    if (text.size() > kMaxLayoutLength) {
        result.error = "longer than a layout string may be";
        return result;
    }
    Reader r(text);
    LayoutItem item;
    int codes = 0;
    auto parse = [&]() {
        r.blanks();
        if (!r.expect('!', "! before the class name") || !r.name(item.className)) return false;
        r.blanks();
        if (!r.expect('[', "[ after the class name")) return false;
        while (true) {
            r.blanks();
            if (r.take(']')) break;
            if (!r.expect('(', "( or ]")) return false;
            r.blanks();
            // A group beginning with a quote is a code; anything else, including an empty '()', is
            // read as attributes.
            if (r.peek() == '\'') {
                FourCharCode code = 0;
                if (!r.code(code)) return false;
                // The code is read before the count is checked, so a third code fails with the
                // position after it.
                if (codes == 2) return r.fail("more than two codes");
                (codes++ == 0 ? item.placement.id : item.placement.controlId) = code;
            } else if (!attributes(r, item.placement)) {
                return false;
            }
            r.blanks();
            if (!r.expect(')', ")")) return false;
        }
        // '!C[]' reaches this point and fails, as a view ID is required.
        if (codes == 0) return r.fail("no view ID");
        r.blanks();
        return r.atEnd() || r.fail("text after ]");
    };
    // The item is moved out only on success; a partly filled item is dropped.
    if (parse()) {
        result.item = std::move(item);
    } else {
        result.error = r.error();
        result.errorAt = r.errorAt();
    }
    return result;
}

std::unique_ptr<View> createFromLayout(const ViewFactory& factory, std::string_view text, surface::Rect frame) {
    ParsedLayout parsed = parseLayout(text);
    if (!parsed.item) return nullptr;
    parsed.item->placement.frame = frame;
    return factory.create(parsed.item->className, parsed.item->placement);
}

}  // namespace quadrel::plugin::framework
