// textnumber against the C library's strtod and strtof (glibc's, which
// round correctly): the same end and the same bits, on every kind of text a
// number is written in, and on the numbers hardest to round: halfway
// between two doubles or floats, written out in full, a digit either side,
// and at the edges of the formats.
#include <gtest/gtest.h>

#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "text_number.h"

namespace {

std::uint64_t bitsOf(double v)
{
    std::uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

std::uint32_t bitsOf(float v)
{
    std::uint32_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Both read `text` as the C library does; the first difference, or "".
std::string difference(const std::string& text)
{
    char* theirs = nullptr;
    char* ours = nullptr;
    const double d = std::strtod(text.c_str(), &theirs);
    const double e = textnumber::toDouble(text.c_str(), &ours);
    if (ours != theirs || (std::isnan(d) ? !std::isnan(e) : bitsOf(d) != bitsOf(e))) {
        char line[160];
        std::snprintf(line, sizeof line, "double: %a (end %td) where strtod gives %a (end %td)", e, ours - text.c_str(),
                      d, theirs - text.c_str());
        return text.substr(0, 120) + ": " + line;
    }
    const float f = std::strtof(text.c_str(), &theirs);
    const float g = textnumber::toFloat(text.c_str(), &ours);
    if (ours != theirs || (std::isnan(f) ? !std::isnan(g) : bitsOf(f) != bitsOf(g))) {
        char line[160];
        std::snprintf(line, sizeof line, "float: %a (end %td) where strtof gives %a (end %td)", static_cast<double>(g),
                      ours - text.c_str(), static_cast<double>(f), theirs - text.c_str());
        return text.substr(0, 120) + ": " + line;
    }
    return "";
}

// Checks every text, and fails with the first few differences.
void expectSame(const std::vector<std::string>& texts)
{
    int failures = 0;
    for (const std::string& t : texts) {
        const std::string d = difference(t);
        if (!d.empty()) {
            ADD_FAILURE() << d;
            if (++failures == 10) {
                return;
            }
        }
    }
}

// The exact decimal expansion of a number (every double and every long
// double here is a finite decimal; 1150 digits after the point hold all of
// them), without the zeros that end its digits.
std::string exactly(long double v)
{
    std::vector<char> text(1300);
    std::snprintf(text.data(), text.size(), "%.1150Le", v);
    const std::string s = text.data();
    const std::size_t e = s.find('e');
    std::size_t last = e;
    while (s[last - 1] == '0') {
        --last;
    }
    return s.substr(0, s[last - 1] == '.' ? last - 1 : last) + s.substr(e);
}

// The text with its last digit before the exponent one up or down (a
// number just above or below it), or a digit 1 added far beyond.
std::vector<std::string> around(const std::string& s)
{
    const std::size_t e = s.find('e');
    const std::string head = s.substr(0, e), tail = e == std::string::npos ? "" : s.substr(e);
    const std::string base = head.find('.') == std::string::npos ? head + "." : head;
    std::vector<std::string> out = {s, base + "000000001" + tail, base + std::string(900, '0') + "1" + tail};
    std::string down = base;
    std::size_t i = down.size();
    while (i-- > 0 && (down[i] == '0' || down[i] == '.')) {
    }
    if (i < down.size() && down[i] >= '1' && down[i] <= '9') {
        --down[i];
        out.push_back(down + "999999" + tail);
    }
    return out;
}

TEST(TextNumber, TheSameTextTakenAsTheCLibraryTakes)
{
    expectSame({"",
                "-",
                "+",
                ".",
                "-.",
                "e5",
                "1e",
                "1e+",
                "1e-",
                "1e+5x",
                "1E5",
                "1.",
                ".5",
                "-.5e-3",
                "1.2.3",
                "..1",
                "00012",
                "-0",
                "+0",
                "-0.0e10",
                "1_000",
                "  12",
                "\t\n\v\f\r-3",
                "0x",
                "0X",
                "0x.",
                "0xg",
                "0x.8",
                "0x1p",
                "0x1p-",
                "0x1p+3",
                "0X1P3",
                "-0x1.8p1",
                "0x.000001",
                "0x0p9999",
                "0x1p-1075",
                "0x1p-1074",
                "0x1p1024",
                "0x1.fp",
                "inf",
                "-INF",
                "Infinity",
                "INFINITYx",
                "infinit",
                "infi",
                "in",
                "nan",
                "-NaN",
                "nan()",
                "nan(abc_1)",
                "nan(",
                "nan(a b)",
                "nan(9",
                "nanx",
                "n",
                "1e99999999999999999999",
                "1e-99999999999999999999",
                "0e99999999",
                "0.0000e-999999",
                "123456789012345678901234567890",
                "4e-320",
                "2.2250738585072011e-308",
                "1.7976931348623158e308",
                "1.7976931348623159e308",
                "3.4028235e38",
                "3.40282357e38",
                "1.4e-45",
                "7e-46",
                "7.1e-46"});
}

TEST(TextNumber, RandomNumbersRoundAsTheCLibraryRoundsThem)
{
    std::mt19937_64 random(20261218);
    std::vector<std::string> texts;
    for (int n = 0; n < 200000; ++n) {
        const int count = 1 + static_cast<int>(random() % (n % 4 == 0 ? 40 : 20));
        std::string s = random() % 2 ? "-" : "";
        const int point = static_cast<int>(random() % static_cast<unsigned>(count + 2)) - 1;
        for (int i = 0; i < count; ++i) {
            s += i == point ? "." : "";
            s += static_cast<char>('0' + random() % 10);
        }
        if (random() % 4 != 0) {
            const int span = n % 3 == 0 ? 700 : n % 3 == 1 ? 90 : 30;
            s += "e" + std::to_string(static_cast<int>(random() % static_cast<unsigned>(2 * span + 1)) - span);
        }
        texts.push_back(s);
    }
    expectSame(texts);
}

TEST(TextNumber, HexadecimalNumbersAsTheCLibraryReadsThem)
{
    std::mt19937_64 random(1853);
    std::vector<std::string> texts;
    const char* digits = "0123456789abcdefABCDEF";
    for (int n = 0; n < 50000; ++n) {
        const int count = 1 + static_cast<int>(random() % 24);
        std::string s = (random() % 2 ? "-0x" : "0X");
        const int point = static_cast<int>(random() % static_cast<unsigned>(count + 2)) - 1;
        for (int i = 0; i < count; ++i) {
            s += i == point ? "." : "";
            s += digits[random() % 22];
        }
        if (random() % 3 != 0) {
            s += "p" + std::to_string(static_cast<int>(random() % 2400) - 1200);
        }
        texts.push_back(s);
    }
    expectSame(texts);
}

TEST(TextNumber, NumbersHalfwayBetweenTwoAndJustBesideRoundAsTheCLibraryRoundsThem)
{
    std::mt19937_64 random(77);
    std::vector<std::string> texts;
    for (int n = 0; n < 6000; ++n) {
        // Random bits: any double, subnormals and the largest ones too.
        double v = 0;
        std::uint64_t b = random() & 0x7fefffffffffffffull;
        std::memcpy(&v, &b, sizeof v);
        const double next = std::nextafter(v, HUGE_VAL);
        // Halfway, exactly: in long double (64 bits of precision) the
        // mean of two neighbouring doubles is exact.
        const long double mid = (static_cast<long double>(v) + static_cast<long double>(next)) / 2;
        for (const long double x : {static_cast<long double>(v), mid}) {
            for (const std::string& t : around(exactly(x))) {
                texts.push_back(t);
            }
        }
        // The same for floats, whose halfway points a double holds.
        float f = 0;
        std::uint32_t fb = static_cast<std::uint32_t>(random()) & 0x7f7fffffu;
        std::memcpy(&f, &fb, sizeof f);
        const double fmid = (static_cast<double>(f) + static_cast<double>(std::nextafter(f, HUGE_VALF))) / 2;
        for (const std::string& t : around(exactly(fmid))) {
            texts.push_back(t);
        }
    }
    // The edges: the largest, where an infinity begins, the least normal and
    // subnormal and half of it, for both.
    for (const long double edge :
         {static_cast<long double>(DBL_MAX), static_cast<long double>(DBL_MAX) + std::ldexp(1.0L, 970),
          static_cast<long double>(DBL_MIN), std::ldexp(1.0L, -1074), std::ldexp(1.0L, -1075), std::ldexp(3.0L, -1076),
          static_cast<long double>(FLT_MAX), static_cast<long double>(FLT_MAX) + std::ldexp(1.0L, 103),
          static_cast<long double>(FLT_MIN), std::ldexp(1.0L, -149), std::ldexp(1.0L, -150), std::ldexp(3.0L, -151)}) {
        for (const std::string& t : around(exactly(edge))) {
            texts.push_back(t);
        }
    }
    expectSame(texts);
}

TEST(TextNumber, ManyDigitsBeyondThoseKept)
{
    std::vector<std::string> texts;
    for (const char* lead :
         {"1", "0.", "9.",
          "2."
          "470328229206232720882843964341106861825299013071623822127928412503377536351043759326499181808179961898982823"
          "477228588654633283551779698981993873980053909390631503565951557022639229085839244910518443593180284993653615"
          "250031937045767824921936562366986365848075700158576926990370631192827955855133292783433840935197801553124659"
          "726357957462276646527282722005637400648549997709659947045402082816622623785739345073633900796776193057750674"
          "017632467360096895134053553745851666113422376667860416215968046191446729184030053005753084904876539171138659"
          "164623952491262365388187963623937328042389101867234849766823508986338858792562830275599565752445550725518931"
          "3690836254779186948667994968324049705821028513185451396213837722826145437693412532098591327667236328125e-"
          "324",
          "1.797693134862315807937289714053034150799341327710341e308"}) {
        for (const char* rest : {"", "0", "5", "50000000000000000000", "49999999999999999999"}) {
            for (const int pad : {10, 790, 799, 800, 801, 1500}) {
                const std::string number = lead;
                const std::size_t e = number.find('e');
                const std::string tail = e == std::string::npos ? "" : number.substr(e);
                std::string s = number.substr(0, e);
                s.append(static_cast<std::size_t>(pad), '0').append(rest);
                texts.push_back(s + tail);
                texts.push_back(s.append("1").append(tail));
            }
        }
    }
    expectSame(texts);
}

} // namespace
