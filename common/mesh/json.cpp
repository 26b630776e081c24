/*
 * Parses JSON text in one pass into a flat Document: a vector of values that refer to one another
 * by index, one string holding the decoded text of names and strings, and a list of children in
 * which a container's own lie side by side. Parser::run hands the work to document(), which keeps
 * its own stack of open containers instead of recursing, and calls scalar(), string(), number()
 * and memberName() as it advances pos_. Finished children wait in scratch_ until close() moves
 * them to the Document. The first failure records its place, and false is passed back up to run().
 * Document::find then looks members up by name in the result.
 */
#include "json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace json {

// Gives null both for a value that is not an object and for a name that is absent, so lookups can
// follow one another with a single check. The search is linear and runs from the last member back:
// in {"a":1,"a":2} the name a finds 2.
const Value* Document::find(const Value& object, std::string_view name) const
{
    if (object.type != Type::Object) {
        return nullptr;
    }
    // The test comes before the decrement, so i runs from size - 1 down to 0 without wrapping, and
    // an empty object never enters the body.
    for (std::uint32_t i = object.size; i-- > 0;) {
        if (text(key(object, i)) == name) {
            return &member(object, i);
        }
    }
    return nullptr;
}

namespace {

// Good for one run: the Document is moved out at the end. The parser holds only a view of the
// text, so the caller's bytes must stay alive meanwhile.
class Parser {
public:
    Parser(std::string_view text, unsigned maxDepth) : s_(text), maxDepth_(maxDepth) {}

    Document run()
    {
        // Offsets, indices and sizes are stored in 32 bits. A value takes at least one byte of
        // text and decoding never lengthens a string, so this one check on the text's size lets
        // the casts below go without their own.
        if (s_.size() >= 0xffffffffu) {
            fail("the text is larger than 4 GiB");
        } else {
            // A UTF-8 byte order mark is skipped. lineStart_ moves with pos_, or columns on the
            // first line would come out one too high.
            if (s_.substr(0, 3) == "\xEF\xBB\xBF") {
                pos_ = lineStart_ = 3;
            }
            doc_.ok = document();
        }
        return std::move(doc_);
    }

private:
    // Refers to the container by index, since doc_.values may move its elements when it grows.
    struct Open {
        std::uint32_t value;
        std::size_t scratch; // where its children begin in scratch_
    };
    static constexpr std::size_t maxNumber = 800;
    std::string_view s_;
    unsigned maxDepth_;
    std::size_t pos_ = 0;
    std::uint32_t line_ = 1;
    std::size_t lineStart_ = 0;
    std::vector<Open> open_;
    // Used as a stack shared by all nesting levels. In [1,{"a":2}], just before the } it holds 1,
    // a, 2; closing the object takes the last two off, and the object itself is then pushed after
    // the 1.
    std::vector<std::uint32_t> scratch_; // the children of the open containers, in order
    Document doc_;

    // Keeps the first error and ignores later ones. The place reported is wherever pos_ stands, so
    // some callers move pos_ before calling. Returning false lets them write return fail(...).
    bool fail(const std::string& why)
    {
        if (doc_.error.empty()) {
            std::uint32_t column = 1;
            for (std::size_t i = lineStart_; i < pos_ && i < s_.size(); ++i) {
                // Columns count characters, not bytes: UTF-8 continuation bytes (10xxxxxx) add
                // nothing, so a two-byte letter advances the column by one.
                column += (static_cast<unsigned char>(s_[i]) & 0xC0) != 0x80;
            }
            doc_.errorLine = line_;
            doc_.errorColumn = column;
            doc_.error = why;
        }
        return false;
    }

    std::string found()
    {
        if (pos_ >= s_.size()) {
            return "the end of the text";
        }
        const unsigned char c = static_cast<unsigned char>(s_[pos_]);
        // Bytes outside visible ASCII are shown in hex, which keeps messages printable even when
        // the input is not.
        if (c >= 0x21 && c < 0x7f) {
            return std::string("'") + static_cast<char>(c) + "'";
        }
        static const char hex[] = "0123456789ABCDEF";
        return std::string("byte 0x") + hex[c >> 4] + hex[c & 15];
    }

    void skipSpace()
    {
        while (pos_ < s_.size()) {
            const char c = s_[pos_];
            // Lines are counted here and nowhere else. That suffices because string() refuses a
            // raw line break. A CR LF pair counts once, by its LF.
            if (c == '\n') {
                ++line_;
                lineStart_ = pos_ + 1;
            } else if (c != ' ' && c != '\t' && c != '\r') {
                return;
            }
            ++pos_;
        }
    }

    // The end is provisional until the caller has read the value. The push may reallocate, so a
    // Value reference must not be held across a call; hence the index returned.
    std::uint32_t add(Type type)
    {
        Value v;
        v.type = type;
        v.line = line_;
        v.begin = v.end = static_cast<std::uint32_t>(pos_);
        doc_.values.push_back(v);
        return static_cast<std::uint32_t>(doc_.values.size() - 1);
    }

    bool document()
    {
        skipSpace();
        // The outer loop begins a value, the inner one ends values. Nesting costs entries in
        // open_, not call stack.
        for (;;) {
            // A value begins here.
            std::uint32_t done = 0;
            if (pos_ < s_.size() && (s_[pos_] == '{' || s_[pos_] == '[')) {
                // Checked before the container is opened: with a limit of 2, [[1]] passes and
                // [[[1]]] fails at its third bracket.
                if (open_.size() >= maxDepth_) {
                    return fail("arrays and objects nested more than " + std::to_string(maxDepth_) + " deep");
                }
                const bool object = s_[pos_] == '{';
                open_.push_back({add(object ? Type::Object : Type::Array), scratch_.size()});
                ++pos_;
                skipSpace();
                // An empty container is closed here, before an element is asked for.
                if (pos_ < s_.size() && s_[pos_] == (object ? '}' : ']')) {
                    done = close();
                } else {
                    // An element, or a member's name and then its value, begins.
                    if (object && !memberName()) {
                        return false;
                    }
                    continue;
                }
            } else if (!scalar(&done)) {
                return false;
            }
            // A value ended: the text's, or one inside the open containers.
            for (;;) {
                if (open_.empty()) {
                    skipSpace();
                    return pos_ == s_.size() || fail("text after the JSON value: " + found());
                }
                // memberName() has already pushed an object's name, so names and values alternate
                // in scratch_.
                scratch_.push_back(done);
                skipSpace();
                const bool object = doc_.values[open_.back().value].type == Type::Object;
                if (pos_ < s_.size() && s_[pos_] == ',') {
                    // After a comma another element or name is required, so the trailing comma in
                    // [1,] or {"a":1,} is refused at the closing bracket.
                    ++pos_;
                    skipSpace();
                    if (object && !memberName()) {
                        return false;
                    }
                    break;
                }
                if (pos_ < s_.size() && s_[pos_] == (object ? '}' : ']')) {
                    // A closed container is itself a finished value, so the inner loop goes round
                    // again to hand it to its parent; this is how ]] unwinds.
                    done = close();
                    continue;
                }
                return fail(std::string(object ? "expected ',' or '}' after an object's member, found "
                                               : "expected ',' or ']' after an array's element, found ") +
                            found());
            }
        }
    }

    // The innermost open container ends at pos_.
    std::uint32_t close()
    {
        const Open o = open_.back();
        open_.pop_back();
        Value& v = doc_.values[o.value];
        // What lies above the mark taken at opening belongs to this container, as inner ones have
        // already removed theirs. For an object it is pairs, so {"a":1,"b":2} has n = 4 and size
        // 2.
        const std::size_t n = scratch_.size() - o.scratch;
        v.first = static_cast<std::uint32_t>(doc_.children.size());
        v.size = static_cast<std::uint32_t>(v.type == Type::Object ? n / 2 : n);
        doc_.children.insert(doc_.children.end(), scratch_.begin() + static_cast<std::ptrdiff_t>(o.scratch),
                             scratch_.end());
        scratch_.resize(o.scratch);
        // Steps over the bracket, so end is one past it.
        v.end = static_cast<std::uint32_t>(++pos_);
        return o.value;
    }

    // A member's name and its colon; its value follows.
    bool memberName()
    {
        if (pos_ >= s_.size() || s_[pos_] != '"') {
            return fail("expected a member's name (a string) in an object, found " + found());
        }
        std::uint32_t key = 0;
        if (!string(&key)) {
            return false;
        }
        scratch_.push_back(key);
        skipSpace();
        if (pos_ >= s_.size() || s_[pos_] != ':') {
            return fail("expected ':' after a member's name, found " + found());
        }
        ++pos_;
        skipSpace();
        return true;
    }

    bool scalar(std::uint32_t* out)
    {
        if (pos_ >= s_.size()) {
            return fail("expected a value, found the end of the text");
        }
        const char c = s_[pos_];
        if (c == '"') {
            return string(out);
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            return number(out);
        }
        static const struct {
            std::string_view word;
            Type type;
        } literals[] = {{"true", Type::True}, {"false", Type::False}, {"null", Type::Null}};
        for (const auto& l : literals) {
            // substr clips at the end of the text, so a cut-off "tru" simply does not match. What
            // follows the word is not looked at here: in "truex" the x is refused by document().
            if (s_.substr(pos_, l.word.size()) == l.word) {
                *out = add(l.type);
                pos_ += l.word.size();
                doc_.values[*out].end = static_cast<std::uint32_t>(pos_);
                return true;
            }
        }
        return fail("expected a value, found " + found());
    }

    bool digits()
    {
        const std::size_t from = pos_;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') {
            ++pos_;
        }
        return pos_ > from;
    }

    bool number(std::uint32_t* out)
    {
        *out = add(Type::Number);
        const std::size_t from = pos_;
        bool integral = true;
        // The grammar is checked by hand because strtod also takes forms JSON forbids, such as
        // hexadecimal, "inf" and a leading plus.
        if (s_[pos_] == '-') {
            ++pos_;
        }
        if (pos_ < s_.size() && s_[pos_] == '0') {
            ++pos_;
            if (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') {
                return fail("a number may not begin with 0 followed by more digits");
            }
        } else if (!digits()) {
            return fail("expected a digit in a number, found " + found());
        }
        if (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            integral = false;
            if (!digits()) {
                return fail("expected a digit after a number's decimal point, found " + found());
            }
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            integral = false;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) {
                ++pos_;
            }
            if (!digits()) {
                return fail("expected a digit in a number's exponent, found " + found());
            }
        }
        // Longer numbers gain nothing in a double, and would make strtod slow.
        if (pos_ - from > maxNumber) {
            // Goes back so that the error points at the number's first character, not past its
            // end.
            pos_ = from;
            return fail("a number written with more than " + std::to_string(maxNumber) + " characters");
        }
        // strtod needs a terminating NUL, which a view into the text does not give.
        const std::string written(s_.substr(from, pos_ - from));
        Value& v = doc_.values[*out];
        v.end = static_cast<std::uint32_t>(pos_);
        v.integral = integral;
        // The text is the C locale's form of a number, which no program here changes.
        v.number = std::strtod(written.c_str(), nullptr);
        // Overflow such as 1e999 arrives as infinity and is refused; underflow yields zero or a
        // tiny value and passes.
        if (!std::isfinite(v.number)) {
            pos_ = from;
            return fail("the number " + written.substr(0, 40) + " is too large");
        }
        if (integral) {
            // A whole number that does not fit leaves exact false, with the nearest double still
            // in number. Forms like 1.0 or 1e3 are not tried, whatever their value.
            const auto [end, ec] = std::from_chars(written.data(), written.data() + written.size(), v.whole);
            v.exact = ec == std::errc() && end == written.data() + written.size();
        }
        return true;
    }

    // Appends a code point as UTF-8. U+00E9 takes the second branch: 0xC0 | 3 and 0x80 | 0x29 give
    // C3 A9. Surrogates must not reach it; string() sees to that.
    static void put(std::string& out, std::uint32_t code)
    {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | code >> 18);
            out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // Four hex digits after "\u"; -1 when they are not.
    int hex4(std::size_t at) const
    {
        if (at + 4 > s_.size()) {
            return -1;
        }
        int v = 0;
        for (std::size_t i = at; i < at + 4; ++i) {
            const char c = s_[i];
            const int d = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
            if (d < 0) {
                return -1;
            }
            v = v * 16 + d;
        }
        return v;
    }

    // The length of the well-formed UTF-8 sequence at pos_ (not ASCII), or 0.
    std::size_t utf8() const
    {
        // Reads as 0 past the end of the text. No continuation range contains 0, so a truncated
        // sequence fails without separate bounds checks.
        const auto at = [this](std::size_t i) {
            return pos_ + i < s_.size() ? static_cast<unsigned char>(s_[pos_ + i]) : 0u;
        };
        const unsigned c = at(0);
        const auto cont = [&](std::size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) {
            return at(i) >= lo && at(i) <= hi;
        };
        if (c >= 0xC2 && c <= 0xDF) {
            return cont(1) ? 2 : 0;
        }
        if (c >= 0xE0 && c <= 0xEF) {
            // No overlong forms, no surrogates.
            const bool second = c == 0xE0 ? cont(1, 0xA0) : c == 0xED ? cont(1, 0x80, 0x9F) : cont(1);
            return second && cont(2) ? 3 : 0;
        }
        if (c >= 0xF0 && c <= 0xF4) {
            // After F0 a second byte below 90 would be overlong; after F4 one above 8F would pass
            // U+10FFFF.
            const bool second = c == 0xF0 ? cont(1, 0x90) : c == 0xF4 ? cont(1, 0x80, 0x8F) : cont(1);
            return second && cont(2) && cont(3) ? 4 : 0;
        }
        return 0;
    }

    bool string(std::uint32_t* out)
    {
        *out = add(Type::String);
        const std::size_t first = doc_.strings.size();
        ++pos_;
        for (;;) {
            if (pos_ >= s_.size()) {
                return fail("the text ends inside a string");
            }
            const unsigned char c = static_cast<unsigned char>(s_[pos_]);
            if (c == '"') {
                break;
            }
            if (c < 0x20) {
                return fail("a control character (" + found() + ") inside a string: write it escaped");
            }
            if (c >= 0x80) {
                const std::size_t n = utf8();
                if (n == 0) {
                    return fail("not UTF-8: " + found() + " inside a string");
                }
                doc_.strings.append(s_.substr(pos_, n));
                pos_ += n;
                continue;
            }
            if (c != '\\') {
                doc_.strings += static_cast<char>(c);
                ++pos_;
                continue;
            }
            const char e = pos_ + 1 < s_.size() ? s_[pos_ + 1] : '\0';
            // The two tables run in parallel: the position of e in the first picks the character
            // in the second. At the end of the text e is NUL, which stops the search unmatched and
            // leads to the error below.
            static const char from[] = "\"\\/bfnrt", to[] = "\"\\/\b\f\n\r\t";
            std::size_t k = 0;
            while (from[k] != '\0' && from[k] != e) {
                ++k;
            }
            if (from[k] != '\0') {
                doc_.strings += to[k];
                pos_ += 2;
                continue;
            }
            if (e != 'u') {
                // Moves onto the character after the backslash, so that found() and the column
                // refer to it.
                ++pos_;
                return fail("an unknown escape in a string: \\" + found().substr(0, 40));
            }
            int code = hex4(pos_ + 2);
            if (code < 0) {
                return fail("\\u must be followed by four hex digits");
            }
            if (code >= 0xDC00 && code <= 0xDFFF) {
                return fail("a lone low surrogate \\u" + std::string(s_.substr(pos_ + 2, 4)) + " in a string");
            }
            if (code >= 0xD800 && code <= 0xDBFF) {
                // hex4 succeeded on the first four digits, so pos_ + 6 is within the text or at
                // its end, and substr cannot throw. A missing second half gives -1, which the
                // range test refuses.
                const int low = s_.substr(pos_ + 6, 2) == "\\u" ? hex4(pos_ + 8) : -1;
                if (low < 0xDC00 || low > 0xDFFF) {
                    return fail("a high surrogate \\u" + std::string(s_.substr(pos_ + 2, 4)) +
                                " in a string is not followed by a low one");
                }
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                pos_ += 6;
            }
            put(doc_.strings, static_cast<std::uint32_t>(code));
            pos_ += 6;
        }
        ++pos_;
        Value& v = doc_.values[*out];
        v.end = static_cast<std::uint32_t>(pos_);
        v.first = static_cast<std::uint32_t>(first);
        v.size = static_cast<std::uint32_t>(doc_.strings.size() - first);
        return true;
    }
};

} // namespace

Document parse(std::string_view text, unsigned maxDepth)
{
    return Parser(text, maxDepth).run();
}

} // namespace json
