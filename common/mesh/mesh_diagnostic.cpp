/*
 * Collects what a reader finds and words it for printing. say() builds a message from a form and
 * its arguments, Report keeps or counts the findings as they come, and take() hands them over,
 * after which format() can print each as a line.
 */
#include "mesh_diagnostic.h"

#include <cstring>
#include <utility>

namespace mesh {

std::string format(const std::string& name, const Diagnostic& d)
{
    return name + (d.line > 0 ? ":" + std::to_string(d.line) : std::string()) + ": " +
           (d.error ? "error: " : "warning: ") + d.text;
}

void Arg::put(std::string* out) const
{
    if (kind_ == Kind::Text) {
        out->append(text_);
        return;
    }
    if (kind_ == Kind::Negative) {
        *out += '-';
    }
    unsigned long long v = number_;
    // The largest 64-bit number, 18446744073709551615, has 20 digits. They come out last digit
    // first, so the loop below writes them backwards.
    char digits[20];
    int n = 0;
    // Runs at least once, so that 0 prints as "0".
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    while (n > 0) {
        *out += digits[--n];
    }
}

std::string say(std::string_view form, std::initializer_list<Arg> args)
{
    std::string out;
    const Arg* next = args.begin();
    for (const char c : form) {
        // Once the arguments run out, a '%' is written as it stands.
        if (c == '%' && next != args.end()) {
            (next++)->put(&out);
        } else {
            out += c;
        }
    }
    return out;
}

void Report::warn(const char* kind, int line, std::string text)
{
    std::size_t k = 0;
    // Compares the text, not the pointers. The pointer itself is stored, so the name must live
    // until take().
    while (k < kinds_.size() && std::strcmp(kinds_[k].name, kind) != 0) {
        ++k;
    }
    if (k == kinds_.size()) {
        kinds_.push_back({kind, 0});
    }
    // Counting goes on past the limit: of 8 warnings 5 are kept, and take() reports 3 more.
    if (++kinds_[k].count <= kept) {
        found_.push_back({line, false, std::move(text)});
    }
}

void Report::fail(int line, std::string text)
{
    if (!failed_) {
        failed_ = true;
        found_.insert(found_.begin(), {line, true, std::move(text)});
    }
}

std::vector<Diagnostic> Report::take()
{
    std::vector<Diagnostic> out = std::move(found_);
    for (const Kind& k : kinds_) {
        if (k.count > kept) {
            out.push_back(
                {0, false, std::to_string(k.count - kept) + " more warnings like the ones above (" + k.name + ")"});
        }
    }
    *this = Report();
    return out;
}

} // namespace mesh
