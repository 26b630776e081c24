#include "text_number.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace textnumber {

namespace {

// A binary format: its bits of precision and the exponent of its least
// subnormal's bit; a decimal number of order (digits before the point, as
// 0.DDD x 10^order) at least `infinite` is beyond the largest, at most
// `zero` below half the least.
struct Format {
    int precision;
    int leastBit;
    int infinite;
    int zero;
};
constexpr Format binary64 = {53, -1074, 310, -324};
constexpr Format binary32 = {24, -149, 40, -46};

// A decimal number's digits kept, at most this many; past them a nonzero
// digit counts as one more 1. (A number halfway between two doubles takes
// at most 767 significant digits, so the rounding is the same.)
constexpr std::size_t keptDigits = 800;
// Exponents beyond this give the same infinities and zeros.
constexpr long long largestExponent = 100000000;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the text at p begins with `word` (lower case), in any case.
bool begins(const char* p, const char* word)
{
    for (; *word != '\0'; ++p, ++word) {
        if (lower(*p) != *word) {
            return false;
        }
    }
    return true;
}

int hexDigit(char c)
{
    const char l = lower(c);
    return isDigit(c) ? c - '0' : l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
}

// An exponent's digits after its letter at p, with a sign: where they end
// (nothing when there is no digit, and the letter is not part of the
// number), and their value added to *exponent.
const char* exponentAt(const char* p, long long* exponent)
{
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') {
        ++p;
    }
    if (!isDigit(*p)) {
        return nullptr;
    }
    long long x = 0;
    for (; isDigit(*p); ++p) {
        x = x < largestExponent ? x * 10 + (*p - '0') : x;
    }
    *exponent += negative ? -x : x;
    return p;
}

// A whole number of any size: 32-bit words, least significant first, with
// no zero word at the top.
using Big = std::vector<std::uint32_t>;

void multiplyAdd(Big* a, std::uint32_t times, std::uint32_t plus)
{
    std::uint64_t carry = plus;
    for (std::uint32_t& w : *a) {
        const std::uint64_t t = std::uint64_t{w} * times + carry;
        w = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    if (carry != 0) {
        a->push_back(static_cast<std::uint32_t>(carry));
    }
}

// a times 5^k.
void timesFive(Big* a, long long k)
{
    for (; k >= 13; k -= 13) {
        multiplyAdd(a, 1220703125u, 0); // 5^13
    }
    std::uint32_t rest = 1;
    for (; k > 0; --k) {
        rest *= 5;
    }
    multiplyAdd(a, rest, 0);
}

int bitLength(const Big& a)
{
    if (a.empty()) {
        return 0;
    }
    int high = 32;
    while ((a.back() >> (high - 1)) == 0) {
        --high;
    }
    return static_cast<int>(32 * (a.size() - 1)) + high;
}

bool bitAt(const Big& a, int i)
{
    return (a[static_cast<std::size_t>(i) / 32] >> (i % 32) & 1u) != 0;
}

void shiftLeft(Big* a, int n)
{
    if (a->empty() || n == 0) {
        return;
    }
    const std::size_t words = static_cast<std::size_t>(n) / 32;
    const int bits = n % 32;
    Big out(words, 0);
    std::uint32_t carry = 0;
    for (const std::uint32_t w : *a) {
        out.push_back(bits == 0 ? w : (w << bits | carry));
        carry = bits == 0 ? 0 : w >> (32 - bits);
    }
    if (carry != 0) {
        out.push_back(carry);
    }
    *a = std::move(out);
}

void halve(Big* a)
{
    for (std::size_t i = 0; i < a->size(); ++i) {
        (*a)[i] = (*a)[i] >> 1 | (i + 1 < a->size() ? (*a)[i + 1] << 31 : 0u);
    }
    if (!a->empty() && a->back() == 0) {
        a->pop_back();
    }
}

int compare(const Big& a, const Big& b)
{
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    for (std::size_t i = a.size(); i-- > 0;) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    return 0;
}

// a - b, where a >= b.
void subtract(Big* a, const Big& b)
{
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < a->size(); ++i) {
        const std::uint64_t take = (i < b.size() ? b[i] : 0u) + borrow;
        borrow = (*a)[i] < take ? 1 : 0;
        (*a)[i] = static_cast<std::uint32_t>((std::uint64_t{(*a)[i]} + (borrow << 32)) - take);
    }
    while (!a->empty() && a->back() == 0) {
        a->pop_back();
    }
}

// The top 64 bits of a (all of it, when it has fewer), how far they lie
// from its lowest bit, and whether any bit below them is set.
std::uint64_t top(const Big& a, int* shift, bool* sticky)
{
    const int length = bitLength(a);
    *shift = length > 64 ? length - 64 : 0;
    std::uint64_t m = 0;
    for (int i = length - 1; i >= *shift; --i) {
        m = m << 1 | (bitAt(a, i) ? 1u : 0u);
    }
    *sticky = false;
    for (int i = 0; i < *shift && !*sticky; ++i) {
        *sticky = bitAt(a, i);
    }
    return m;
}

// a / b, where the quotient is less than 2^64; *sticky when there is a
// remainder.
std::uint64_t quotient(Big a, Big b, bool* sticky)
{
    shiftLeft(&b, 63);
    std::uint64_t q = 0;
    for (int i = 63; i >= 0; --i) {
        if (compare(a, b) >= 0) {
            subtract(&a, b);
            q |= std::uint64_t{1} << i;
        }
        halve(&b);
    }
    *sticky = !a.empty();
    return q;
}

// The number nearest (m + a little, when sticky) x 2^e2 in the format
// (ties to even), as a double that holds it exactly (an infinity beyond
// the format's largest).
double nearest(std::uint64_t m, long long e2, bool sticky, const Format& f)
{
    if (m == 0) {
        return 0;
    }
    int length = 64;
    while ((m >> (length - 1)) == 0) {
        --length;
    }
    long long drop = length - f.precision;
    if (e2 + drop < f.leastBit) {
        drop = f.leastBit - e2; // a subnormal: fewer bits
    }
    if (drop > 64) {
        return 0; // below half the least subnormal
    }
    std::uint64_t kept = 0;
    if (drop <= 0) {
        kept = m << -drop;
    } else {
        kept = drop == 64 ? 0 : m >> drop;
        const std::uint64_t rest = drop == 64 ? m : m & ((std::uint64_t{1} << drop) - 1);
        const std::uint64_t half = std::uint64_t{1} << (drop - 1);
        kept += rest > half || (rest == half && (sticky || (kept & 1) != 0)) ? 1 : 0;
    }
    const long long exponent = e2 + drop;
    if (exponent > 2000) {
        return std::numeric_limits<double>::infinity();
    }
    const double v = std::ldexp(static_cast<double>(kept), static_cast<int>(exponent));
    const double largest = f.precision == 24 ? std::numeric_limits<float>::max() : std::numeric_limits<double>::max();
    return v > largest ? std::numeric_limits<double>::infinity() : v;
}

// A decimal number's digits (the first nonzero one first, none for zero)
// times 10^exponent, in the format.
double decimal(const std::string& digits, long long exponent, const Format& f)
{
    if (digits.empty()) {
        return 0;
    }
    const long long order = static_cast<long long>(digits.size()) + exponent;
    if (order >= f.infinite) {
        return std::numeric_limits<double>::infinity();
    }
    if (order <= f.zero) {
        return 0;
    }
    // Exact: both numbers held exactly, and one operation rounds once.
    static const double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (digits.size() <= (f.precision == 24 ? 7u : 15u) && exponent >= (f.precision == 24 ? -10 : -22) &&
        exponent <= (f.precision == 24 ? 10 : 22)) {
        std::uint64_t w = 0;
        for (const char c : digits) {
            w = w * 10 + static_cast<std::uint64_t>(c - '0');
        }
        const auto whole = static_cast<double>(w);
        const auto p = static_cast<std::size_t>(exponent < 0 ? -exponent : exponent);
        if (f.precision == 24) {
            const auto x = static_cast<float>(whole), q = static_cast<float>(powers[p]);
            return exponent < 0 ? x / q : x * q;
        }
        return exponent < 0 ? whole / powers[p] : whole * powers[p];
    }
    Big d;
    for (std::size_t i = 0; i < digits.size(); i += 9) {
        std::uint32_t chunk = 0, scale = 1;
        for (std::size_t k = i; k < i + 9 && k < digits.size(); ++k) {
            chunk = chunk * 10 + static_cast<std::uint32_t>(digits[k] - '0');
            scale *= 10;
        }
        multiplyAdd(&d, scale, chunk);
    }
    bool sticky = false;
    if (exponent >= 0) {
        timesFive(&d, exponent);
        int shift = 0;
        const std::uint64_t m = top(d, &shift, &sticky);
        return nearest(m, exponent + shift, sticky, f);
    }
    // d / (5^k 2^k), k = -exponent: a quotient of 63 or 64 bits.
    Big five = {1};
    timesFive(&five, -exponent);
    const int s = bitLength(five) - bitLength(d) + 63;
    if (s > 0) {
        shiftLeft(&d, s);
    } else {
        shiftLeft(&five, -s);
    }
    const std::uint64_t q = quotient(std::move(d), std::move(five), &sticky);
    return nearest(q, exponent - s, sticky, f);
}

double read(const char* text, char** end, const Format& f)
{
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) {
        ++p;
    }
    const double sign = *p == '-' ? -1 : 1;
    if (*p == '+' || *p == '-') {
        ++p;
    }
    const auto done = [end](const char* at, double v) {
        if (end != nullptr) {
            *end = const_cast<char*>(at);
        }
        return v;
    };
    if (begins(p, "inf")) {
        return done(p + (begins(p + 3, "inity") ? 8 : 3), sign * std::numeric_limits<double>::infinity());
    }
    if (begins(p, "nan")) {
        const char* q = p + 3;
        if (*q == '(') {
            const char* r = q + 1;
            while (isDigit(*r) || (lower(*r) >= 'a' && lower(*r) <= 'z') || *r == '_') {
                ++r;
            }
            q = *r == ')' ? r + 1 : q;
        }
        return done(q, std::copysign(std::numeric_limits<double>::quiet_NaN(), sign));
    }
    if (p[0] == '0' && lower(p[1]) == 'x') {
        // Hexadecimal: its first 16 significant digits, exactly.
        const char* q = p + 2;
        std::uint64_t m = 0;
        long long e2 = 0;
        bool point = false, any = false, sticky = false;
        int used = 0;
        for (;; ++q) {
            if (*q == '.' && !point) {
                point = true;
                continue;
            }
            const int v = hexDigit(*q);
            if (v < 0) {
                break;
            }
            any = true;
            if (used < 16 && (m != 0 || v != 0)) {
                m = m << 4 | static_cast<std::uint64_t>(v);
                ++used;
                e2 -= point ? 4 : 0;
            } else if (m == 0) {
                e2 -= point ? 4 : 0; // a leading zero
            } else {
                sticky = sticky || v != 0;
                e2 += point ? 0 : 4;
            }
        }
        if (!any) {
            return done(p + 1, sign * 0.0); // "0" and what is not a number
        }
        if (lower(*q) == 'p') {
            const char* after = exponentAt(q + 1, &e2);
            q = after != nullptr ? after : q;
        }
        e2 = e2 > largestExponent ? largestExponent : e2 < -largestExponent ? -largestExponent : e2;
        return done(q, sign * nearest(m, e2, sticky, f));
    }
    std::string digits;
    long long exponent = 0;
    bool point = false, any = false, sticky = false;
    const char* q = p;
    for (;; ++q) {
        if (*q == '.' && !point) {
            point = true;
            continue;
        }
        if (!isDigit(*q)) {
            break;
        }
        any = true;
        if (digits.empty() && *q == '0') {
            exponent -= point ? 1 : 0; // a leading zero
        } else if (digits.size() < keptDigits) {
            digits += *q;
            exponent -= point ? 1 : 0;
        } else {
            sticky = sticky || *q != '0';
            exponent += point ? 0 : 1;
        }
    }
    if (!any) {
        return done(text, 0); // not a number
    }
    if (lower(*q) == 'e') {
        const char* after = exponentAt(q + 1, &exponent);
        q = after != nullptr ? after : q;
    }
    if (sticky) {
        digits += '1';
        --exponent;
    }
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    return done(q, sign * decimal(digits, exponent, f));
}

} // namespace

double toDouble(const char* text, char** end)
{
    return read(text, end, binary64);
}

float toFloat(const char* text, char** end)
{
    return static_cast<float>(read(text, end, binary32));
}

} // namespace textnumber
