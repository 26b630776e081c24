// What a model file's reader found, tied to where it found it, so that each
// finding prints as FILE:LINE: error: ... (or warning:), the form editors
// jump to. A binary file has no lines: its findings say in their text where
// they are (a chunk, a byte, a facet).
//
// The readers here stop at the first error: what follows a broken part of a
// file is rarely worth reporting. Warnings (what can still be drawn) are kept
// up to a few of each kind and the rest counted, so that no file can flood a
// terminal or a page.
#ifndef QUELVOR_MESH_DIAGNOSTIC_H
#define QUELVOR_MESH_DIAGNOSTIC_H

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace mesh {

struct Diagnostic {
    int line = 0; // from 1; 0: the file as a whole
    bool error = false;
    std::string text;
};

// "NAME:LINE: error: ..." ("NAME: error: ..." without a line).
std::string format(const std::string& name, const Diagnostic& d);

// A message's words: `form` with each '%' replaced by the next argument, a
// piece of text or a whole number. (One call a message, where joining
// strings with + repeats its code at every message.)
class Arg {
public:
    // Implicit, so that a message's arguments are written as they are.
    // cppcheck-suppress noExplicitConstructor
    Arg(std::string_view s) : text_(s) {}
    // cppcheck-suppress noExplicitConstructor
    Arg(const char* s) : text_(s) {}
    // cppcheck-suppress noExplicitConstructor
    Arg(const std::string& s) : text_(s) {}
    template <typename Whole, typename = std::enable_if_t<std::is_integral_v<Whole>>>
    // cppcheck-suppress noExplicitConstructor
    Arg(Whole v)
        : number_(v < 0 ? 0 - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v)),
          kind_(v < 0 ? Kind::Negative : Kind::Number)
    {
    }
    // Appends the argument to `out`.
    void put(std::string* out) const;

private:
    enum class Kind : unsigned char { Text, Number, Negative };
    std::string_view text_;
    unsigned long long number_ = 0; // a number's magnitude
    Kind kind_ = Kind::Text;
};
std::string say(std::string_view form, std::initializer_list<Arg> args);

// The findings of one reading.
class Report {
public:
    // Warnings of one kind (any short name) beyond the first few are counted.
    void warn(const char* kind, int line, std::string text);
    // The error that ends the reading; only the first is kept.
    void fail(int line, std::string text);
    bool failed() const { return failed_; }
    // The error first, then the warnings in the order found, then a line for
    // each kind of warning with more than were kept.
    std::vector<Diagnostic> take();

    static constexpr long kept = 5;

private:
    struct Kind {
        const char* name;
        long count;
    };
    std::vector<Kind> kinds_;
    std::vector<Diagnostic> found_;
    bool failed_ = false;
};

} // namespace mesh

#endif
