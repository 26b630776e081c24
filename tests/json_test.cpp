// The JSON reader under glTF: every kind of value with where it was
// written, numbers and strings as RFC 8259 has them, and every refusal
// named by its line and column.
#include <gtest/gtest.h>

#include <string>

#include "json.h"

namespace {

// Feeds literal JSON texts to json::parse and checks the Document that comes back. For accepted
// texts the tests first assert ok, so a refusal stops the test and prints the parser's error, then
// walk from root() through find, element and key to the values. Refused texts are checked by
// message, line and column. Most of them are rows of one table, each run as its own test.
TEST(Json, EveryValueKeepsItsLineAndBytes)
{
    const std::string text =
        "{\"a\": [1, -2.5e1, true],\r\n  \"b\": {\"c\": null},\n\n  \"d\": \"x\\u00e9\\ud83d\\ude00\"}";
    const json::Document d = json::parse(text);
    ASSERT_TRUE(d.ok) << d.error;
    const json::Value& root = d.root();
    ASSERT_EQ(root.type, json::Type::Object);
    EXPECT_EQ(root.size, 3u);
    const json::Value* a = d.find(root, "a");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->type, json::Type::Array);
    ASSERT_EQ(a->size, 3u);
    // begin and end are byte offsets into the source, with end one past the closing bracket, so
    // end - begin is the length of the value as written.
    EXPECT_EQ(text.substr(a->begin, a->end - a->begin), "[1, -2.5e1, true]");
    EXPECT_EQ(d.element(*a, 0).number, 1.0);
    EXPECT_TRUE(d.element(*a, 0).integral);
    EXPECT_EQ(d.element(*a, 1).number, -25.0);
    EXPECT_FALSE(d.element(*a, 1).integral);
    EXPECT_EQ(d.element(*a, 2).type, json::Type::True);
    const json::Value* b = d.find(root, "b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->line, 2u);
    EXPECT_EQ(d.find(*b, "c")->type, json::Type::Null);
    EXPECT_EQ(d.text(d.key(*b, 0)), "c");
    const json::Value* s = d.find(root, "d");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->line, 4u);
    // U+00E9 in two bytes, U+1F600 (a surrogate pair) in four.
    EXPECT_EQ(d.text(*s), "x\xC3\xA9\xF0\x9F\x98\x80");
    // The span covers the string as written, with its quotes and escapes, while text() gives the
    // decoded characters.
    EXPECT_EQ(text.substr(s->begin, s->end - s->begin), "\"x\\u00e9\\ud83d\\ude00\"");
    EXPECT_EQ(d.find(root, "e"), nullptr);
}

TEST(Json, NumbersAreExactWhereTheyCanBe)
{
    // The checks below go by position in this array, so a new number belongs at the end, and the
    // size of 9 must follow it.
    const json::Document d = json::parse("[9007199254740993, -9223372036854775808, 9223372036854775808, 1.0, 1e2, "
                                         "0, -0, 1e-400, 0.1]");
    ASSERT_TRUE(d.ok) << d.error;
    const json::Value& a = d.root();
    // Beyond a double's 53 bits, the integer is still exact.
    EXPECT_TRUE(a.size == 9 && d.element(a, 0).exact);
    // This is 2^53 + 1, which a double would round to 9007199254740992, so a reader that went
    // through a double would fail here.
    EXPECT_EQ(d.element(a, 0).whole, 9007199254740993);
    EXPECT_TRUE(d.element(a, 1).exact);
    EXPECT_EQ(d.element(a, 1).whole, INT64_MIN);
    // Written as an integer, but beyond 64 bits: only the double.
    EXPECT_TRUE(d.element(a, 2).integral);
    EXPECT_FALSE(d.element(a, 2).exact);
    // 2^63 is one more than INT64_MAX, but as a power of two it has an exact double, so comparing
    // with == is sound.
    EXPECT_EQ(d.element(a, 2).number, 9223372036854775808.0);
    EXPECT_FALSE(d.element(a, 3).integral);
    EXPECT_EQ(d.element(a, 3).number, 1.0);
    EXPECT_EQ(d.element(a, 4).number, 100.0);
    EXPECT_TRUE(d.element(a, 6).exact);
    EXPECT_EQ(d.element(a, 6).whole, 0);
    // A number too small for a double is accepted as zero, unlike one too large, which the table
    // below expects to be refused.
    EXPECT_EQ(d.element(a, 7).number, 0.0);
    EXPECT_EQ(d.element(a, 8).number, 0.1);
}

TEST(Json, AMemberGivenTwiceIsTheLastOneAndAByteOrderMarkIsSkipped)
{
    // The third name is an escaped "k", so find must compare names after unescaping to reach 3.
    // The size of 3 shows that repeated members are still counted separately.
    const json::Document d = json::parse("\xEF\xBB\xBF{\"k\": 1, \"k\": 2, \"\\u006b\": 3}");
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.find(d.root(), "k")->number, 3.0);
    EXPECT_EQ(d.root().size, 3u);
}

TEST(Json, EscapesAreUnescaped)
{
    // In a raw literal the backslashes reach the parser untouched, so it is the parser that
    // decodes them and not the compiler.
    const json::Document d = json::parse(R"(["\"\\\/\b\f\n\r\t", "\u0000z"])");
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.text(d.element(d.root(), 0)), "\"\\/\b\f\n\r\t");
    // The length is given because a string built from the bare literal would end at its leading
    // zero byte.
    EXPECT_EQ(d.text(d.element(d.root(), 1)), std::string("\0z", 2));
}

TEST(Json, DepthIsLimited)
{
    const std::string deep = std::string(64, '[') + std::string(64, ']');
    EXPECT_TRUE(json::parse(deep).ok);
    const json::Document d = json::parse("[" + deep + "]");
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.error, "arrays and objects nested more than 64 deep");
    // The outer bracket makes 65 levels, and the fault is placed at the 65th '[', the first one
    // past the limit.
    EXPECT_EQ(d.errorColumn, 65u);
}

// One refused text and the fault expected for it. what becomes the end of the test's name, so it
// must be unique and hold only letters, digits and underscores.
struct Bad {
    // cppcheck-suppress unusedStructMember
    const char* what;
    // cppcheck-suppress unusedStructMember
    std::string text;
    // cppcheck-suppress unusedStructMember
    unsigned line, column;
    // cppcheck-suppress unusedStructMember
    const char* error;
};

class JsonRefusal : public ::testing::TestWithParam<Bad> {};

TEST_P(JsonRefusal, NamesItsLineAndColumn)
{
    const json::Document d = json::parse(GetParam().text);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.error, GetParam().error);
    EXPECT_EQ(d.errorLine, GetParam().line);
    EXPECT_EQ(d.errorColumn, GetParam().column);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JsonRefusal,
    ::testing::Values(Bad{"empty", "", 1, 1, "expected a value, found the end of the text"},
                      Bad{"trailing_comma", "[1,\n 2,]", 2, 4, "expected a value, found ']'"},
                      Bad{"trailing_comma_in_object", "{\"a\": 1,}", 1, 9,
                          "expected a member's name (a string) in an object, found '}'"},
                      Bad{"missing_colon", "{\"a\" 1}", 1, 6, "expected ':' after a member's name, found '1'"},
                      Bad{"missing_comma", "[1 2]", 1, 4, "expected ',' or ']' after an array's element, found '2'"},
                      Bad{"unclosed", "{\"a\": [1]", 1, 10,
                          "expected ',' or '}' after an object's member, found the end of the text"},
                      Bad{"leading_zero", "[01]", 1, 3, "a number may not begin with 0 followed by more digits"},
                      Bad{"bare_point", "[1.]", 1, 4, "expected a digit after a number's decimal point, found ']'"},
                      Bad{"plus", "[+1]", 1, 2, "expected a value, found '+'"},
                      Bad{"too_large", "[1e999]", 1, 2, "the number 1e999 is too large"},
                      Bad{"too_long", "[1." + std::string(900, '1') + "]", 1, 2,
                          "a number written with more than 800 characters"},
                      Bad{"nan", "[NaN]", 1, 2, "expected a value, found 'N'"},
                      Bad{"comment", "[1] // one", 1, 5, "text after the JSON value: '/'"},
                      Bad{"single_quotes", "['a']", 1, 2, "expected a value, found '''"},
                      Bad{"control_character", "[\"a\tb\"]", 1, 4,
                          "a control character (byte 0x09) inside a string: write it escaped"},
                      Bad{"unknown_escape", "[\"\\x\"]", 1, 4, "an unknown escape in a string: \\'x'"},
                      Bad{"short_unicode_escape", "[\"\\u12\"]", 1, 3, "\\u must be followed by four hex digits"},
                      Bad{"lone_high_surrogate", "[\"\\ud800x\"]", 1, 3,
                          "a high surrogate \\ud800 in a string is not followed by a low one"},
                      Bad{"lone_low_surrogate", "[\"\\udc00\"]", 1, 3, "a lone low surrogate \\udc00 in a string"},
                      Bad{"not_utf8", "[\"\xC3(\"]", 1, 3, "not UTF-8: byte 0xC3 inside a string"},
                      Bad{"overlong_utf8", "[\"\xC0\xAF\"]", 1, 3, "not UTF-8: byte 0xC0 inside a string"},
                      Bad{"utf8_surrogate", "[\"\xED\xA0\x80\"]", 1, 3, "not UTF-8: byte 0xED inside a string"},
                      Bad{"unterminated_string", "[\"abc", 1, 6, "the text ends inside a string"},
                      // Columns count characters: the é before the fault is one.
                      Bad{"column_in_characters", "[\"\xC3\xA9\", x]", 1, 7, "expected a value, found 'x'"}),
    [](const ::testing::TestParamInfo<Bad>& info) { return std::string(info.param.what); });

} // namespace
