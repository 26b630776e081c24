// A strict JSON reader (RFC 8259) that remembers where every value was
// written: its line and its bytes in the text, so that a finding about a
// value can name its line and a fixer can rewrite exactly its bytes.
//
// Strict: UTF-8 only (a byte order mark at the start is skipped), no
// comments, no trailing commas, no leading zeros, no lone surrogates, no
// control characters in strings, nothing after the value but whitespace;
// containers nested at most `maxDepth` deep, numbers written in at most 800
// characters (more gain nothing in a double). It never throws, does not
// recurse, and its memory grows in proportion to the text.
#ifndef QUELVOR_JSON_H
#define QUELVOR_JSON_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace json {

enum class Type : std::uint8_t { Null, False, True, Number, String, Array, Object };

struct Value {
    Type type = Type::Null;
    bool integral = false;   // a number written without a fraction or an exponent
    bool exact = false;      // ... and within 64-bit signed range: `whole` is its value
    std::uint32_t line = 0;  // of its first byte, from 1
    std::uint32_t begin = 0; // its bytes in the text, [begin, end): a string's quotes included
    std::uint32_t end = 0;
    std::uint32_t size = 0;  // an array's elements, an object's members, a string's bytes (unescaped)
    std::uint32_t first = 0; // where its elements, members or text are kept (Document's business)
    double number = 0;
    std::int64_t whole = 0;
};

struct Document {
    std::vector<Value> values; // in the order written: values[0] is the whole text's value
    std::vector<std::uint32_t> children;
    std::string strings; // every string's text, unescaped
    // When the text is not JSON: where and why (line and column from 1; a
    // column counts characters, not bytes).
    bool ok = false;
    std::uint32_t errorLine = 0, errorColumn = 0;
    std::string error;

    const Value& root() const { return values[0]; }
    std::string_view text(const Value& string) const
    {
        return std::string_view(strings).substr(string.first, string.size);
    }
    const Value& element(const Value& array, std::uint32_t i) const { return values[children[array.first + i]]; }
    // An object's member i: its name (a string value) and its value.
    const Value& key(const Value& object, std::uint32_t i) const { return values[children[object.first + 2 * i]]; }
    const Value& member(const Value& object, std::uint32_t i) const
    {
        return values[children[object.first + 2 * i + 1]];
    }
    // The value of the member named `name` (the last one, if it is given more
    // than once); nothing when there is none or `object` is not an object.
    const Value* find(const Value& object, std::string_view name) const;
};

Document parse(std::string_view text, unsigned maxDepth = 64);

} // namespace json

#endif
