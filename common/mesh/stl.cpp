/*
 * Turns the bytes of an STL file into a Model and its findings. read() chooses between two paths:
 * Ascii, which works through the text word by word, and binary(), which checks fixed-size records
 * against the file's size. Both fill the same Model and Report, and the first error ends the path
 * that met it, while warnings let it go on. Text that fails as ASCII may be tried once more as
 * binary, from a fresh Model and Report. binaryFacet() decodes one record later, through the same
 * facetAt() that binary() uses, so both give equal facets.
 */
#include "stl.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace stl {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Folds the case of `w` alone, so `keyword` has to be given in lower case.
bool sameWord(std::string_view w, std::string_view keyword)
{
    if (w.size() != keyword.size()) {
        return false;
    }
    for (std::size_t i = 0; i < w.size(); ++i) {
        if ((w[i] >= 'A' && w[i] <= 'Z' ? w[i] - 'A' + 'a' : w[i]) != keyword[i]) {
            return false;
        }
    }
    return true;
}

// For messages: at most 40 bytes of the file's text, with control characters shown as '?' so that
// they cannot break up the printed line.
std::string quoted(std::string_view s)
{
    std::string out = "'";
    for (const char c : s.substr(0, 40)) {
        out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    }
    return out + (s.size() > 40 ? "...'" : "'");
}

// Built from the last byte down, so the result does not depend on the machine's byte order: 01 02
// 00 00 gives 0x0201, or 513. The cast keeps a byte of 0x80 or more from being sign-extended. Four
// bytes must be readable at p.
std::uint32_t le32(const char* p)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = v << 8 | static_cast<unsigned char>(p[i]);
    }
    return v;
}

// The k-th of a binary facet's twelve numbers: its normal's three, then
// its vertices'.
float number(const char* facet, int k)
{
    // The bits are copied rather than read through a float pointer, since a facet's 50 bytes leave
    // its numbers unaligned.
    const std::uint32_t bits = le32(facet + static_cast<std::ptrdiff_t>(4 * k));
    float v = 0;
    std::memcpy(&v, &bits, 4);
    return v;
}

// A binary facet as it is read: a stored normal that is not finite as 0 0 0.
Facet facetAt(const char* p)
{
    Facet f;
    // Numbers 0-2 are the normal; k = 7 goes to vertex[1][1], the second vertex's y.
    for (int k = 0; k < 12; ++k) {
        (k < 3 ? f.normal[k] : f.vertex[k / 3 - 1][k % 3]) = number(p, k);
    }
    // One bad component clears all three, as the ASCII reader does too.
    if (!std::isfinite(f.normal[0]) || !std::isfinite(f.normal[1]) || !std::isfinite(f.normal[2])) {
        f.normal = {0, 0, 0};
    }
    f.attribute =
        static_cast<std::uint16_t>(static_cast<unsigned char>(p[48]) | static_cast<unsigned char>(p[49]) << 8);
    f.coloured = (f.attribute & 0x8000) != 0;
    if (f.coloured) {
        for (int c = 0; c < 3; ++c) {
            // The shifts are 10, 5 and 0, for red, green and blue. Adding 15 before dividing by 31
            // rounds to the nearest: 16 gives 4095 / 31 = 132, and 31 gives 255.
            const unsigned five = f.attribute >> (10 - 5 * c) & 31u;
            f.rgb[c] = static_cast<std::uint8_t>((five * 255 + 15) / 31);
        }
    }
    return f;
}

using mesh::say;

// A parser with one method for each level of the grammar: run() takes solids, facets() a solid's
// facets, vertices() a facet's loop. They share pos_ and line_, which only move forward, so an
// object serves for one run. The text, model and report belong to the caller and must outlive it.
class Ascii {
public:
    Ascii(std::string_view s, Model* m, mesh::Report* report) : s_(s), m_(m), report_(report) {}

    bool run()
    {
        // Spans and facet counts are held in 32 bits, so every offset into the text has to fit.
        if (s_.size() >= 0xffffffffu) {
            return fail("an ASCII STL file of 4 GiB or more is not read", {});
        }
        // A UTF-8 byte order mark, as some Windows editors write one.
        if (s_.substr(0, 3) == "\xEF\xBB\xBF") {
            pos_ = 3;
        }
        std::string_view w;
        while (word(&w)) {
            if (!sameWord(w, "solid")) {
                return fail(m_->solids.empty() ? "an ASCII STL file begins with 'solid', not %"
                                               : "expected 'solid' or the end of the file, found %",
                            {quoted(w)});
            }
            Solid solid;
            solid.line = line_;
            solid.name = restOfLine();
            // Facets of all solids go into one list; a solid is the range from `first`, whose
            // length is known once facets() has returned.
            solid.first = static_cast<std::uint32_t>(m_->facets.size());
            if (!facets(solid)) {
                return false;
            }
            solid.count = static_cast<std::uint32_t>(m_->facets.size()) - solid.first;
            m_->solids.push_back(std::move(solid));
        }
        // No solid by here means that the text held nothing but spaces, perhaps after a byte order
        // mark.
        return !m_->solids.empty() || fail("the file has no 'solid'", {});
    }

private:
    std::string_view s_;
    Model* m_;
    mesh::Report* report_;
    std::size_t pos_ = 0;
    int line_ = 1;
    bool notFinite_ = false; // a number of the current facet's normal

    // Always returns false, so that a caller can report and give up in one expression: `return ok
    // || fail(...)`.
    bool fail(std::string_view form, std::initializer_list<mesh::Arg> args)
    {
        report_->fail(line_, say(form, args));
        return false;
    }

    // The next word, or false at the end of the file.
    bool word(std::string_view* w)
    {
        // Line endings are counted as they are skipped before a word, so line_ is then the line of
        // the word itself; the ending after it waits for the next call.
        while (pos_ < s_.size() && isSpace(s_[pos_])) {
            // A line ends in LF, CRLF or a CR alone (old Mac editors).
            line_ += s_[pos_] == '\n' || (s_[pos_] == '\r' && (pos_ + 1 == s_.size() || s_[pos_ + 1] != '\n'));
            ++pos_;
        }
        // pos_ is left just past the word, which is why callers find its start as pos_ - w.size().
        const std::size_t from = pos_;
        while (pos_ < s_.size() && !isSpace(s_[pos_])) {
            ++pos_;
        }
        *w = s_.substr(from, pos_ - from);
        return pos_ > from;
    }

    bool expect(const char* keyword, const std::string& context)
    {
        std::string_view w;
        if (!word(&w)) {
            return fail("%: the file ends where '%' was expected", {context, keyword});
        }
        return sameWord(w, keyword) || fail("%: expected '%', found %", {context, keyword, quoted(w)});
    }

    // What is left of the line, without the spaces around it.
    std::string restOfLine()
    {
        // Stops before the line ending, not after it, so that word() still counts that line.
        const std::size_t end = std::min(s_.find_first_of("\r\n", pos_), s_.size());
        std::string_view rest = s_.substr(pos_, end - pos_);
        pos_ = end;
        while (!rest.empty() && isSpace(rest.front())) {
            rest.remove_prefix(1);
        }
        while (!rest.empty() && isSpace(rest.back())) {
            rest.remove_suffix(1);
        }
        return std::string(rest);
    }

    // A number; when `normal`, one of a stored normal's, which is taken as
    // 0 when it is not finite (some exporters write NaN for a facet of no
    // area).
    bool number(const std::string& context, float* out, Span* span, bool normal = false)
    {
        std::string_view w;
        if (!word(&w)) {
            return fail("%: the file ends where a number was expected", {context});
        }
        span->begin = static_cast<std::uint32_t>(pos_ - w.size());
        span->end = static_cast<std::uint32_t>(pos_);
        // strtof needs a terminating zero, which a view into the text lacks. The copy is cut at
        // 400 characters to bound the work, and a longer word is refused below.
        const std::string copy(w.substr(0, 400));
        char* end = nullptr;
        // The text is the C locale's form of a number, which no program here changes.
        *out = std::strtof(copy.c_str(), &end);
        // The whole word must be used up: "1.5x" stops at the x and is refused. "nan" and "inf"
        // pass here, as strtof reads them, and are dealt with next; 1e39 comes back as infinity.
        if (w.size() > 400 || end != copy.c_str() + copy.size()) {
            return fail("%: % is not a number", {context, quoted(w)});
        }
        // Only this component is known to be bad yet, so a flag is left for facets(), which clears
        // the whole normal once its three numbers are read.
        if (!std::isfinite(*out) && normal) {
            report_->warn("normal not finite", line_,
                          say("%: % is not a finite number: the normal is taken as 0 0 0", {context, quoted(w)}));
            notFinite_ = true;
            return true;
        }
        return std::isfinite(*out) || fail(std::isnan(*out) ? "%: % is not a number (NaN)"
                                                            : "%: % is infinite, or beyond a 32-bit float's range",
                                           {context, quoted(w)});
    }

    // A solid's facets, up to its endsolid.
    bool facets(const Solid& solid)
    {
        std::string_view w;
        for (;;) {
            if (!word(&w)) {
                return fail("the file ends inside solid % (of line %): its 'endsolid' is missing",
                            {quoted(solid.name), solid.line});
            }
            // The name after endsolid is skipped without being compared with the solid's own.
            if (sameWord(w, "endsolid")) {
                restOfLine();
                return true;
            }
            if (!sameWord(w, "facet")) {
                return fail("expected 'facet' or 'endsolid', found %", {quoted(w)});
            }
            // The number runs on through the file's solids; it does not start again at each.
            const std::string context = say("facet %", {m_->facets.size() + 1});
            Facet f;
            Written at;
            at.line = line_;
            if (!expect("normal", context)) {
                return false;
            }
            notFinite_ = false;
            for (int k = 0; k < 3; ++k) {
                if (!number(context + " normal", &f.normal[k], &at.normal[k], true)) {
                    return false;
                }
            }
            if (notFinite_) {
                f.normal = {0, 0, 0};
            }
            // Order matters: each call takes the next words of the file, and || stops at the first
            // failure. vertices() takes the "endloop" itself, so "endfacet" comes next.
            if (!expect("outer", context) || !expect("loop", context) || !vertices(context, &f, &at) ||
                !expect("endfacet", context)) {
                return false;
            }
            // Added together, and only when the facet is complete, so that written[i] describes
            // facets[i].
            m_->facets.push_back(f);
            m_->written.push_back(at);
        }
    }

    // k is the number of vertices read so far. A loop may end only at 3, and a fourth vertex is
    // refused before it could be stored past the end of the arrays.
    bool vertices(const std::string& context, Facet* f, Written* at)
    {
        std::string_view w;
        for (int k = 0;; ++k) {
            if (!word(&w)) {
                return fail("%: the file ends inside its loop", {context});
            }
            if (sameWord(w, "endloop")) {
                return k == 3 || fail("% has % vertices: an STL facet is a triangle, of 3", {context, k});
            }
            if (!sameWord(w, "vertex")) {
                return fail("%: expected 'vertex' or 'endloop', found %", {context, quoted(w)});
            }
            if (k == 3) {
                return fail("% has a 4th vertex: an STL facet is a triangle, of 3", {context});
            }
            at->vertex[k].begin = static_cast<std::uint32_t>(pos_ - w.size());
            Span span;
            const std::string which = say("% vertex %", {context, k + 1});
            for (int c = 0; c < 3; ++c) {
                if (!number(which, &f->vertex[k][c], &span)) {
                    return false;
                }
            }
            // `span` is overwritten by each coordinate and now holds the third one's.
            at->vertex[k].end = span.end;
        }
    }
};

// Checks every facet even when keepFacets is false, because binaryFacet() later decodes from the
// bytes without checking. Returns false at the first vertex that is not finite.
bool binary(std::string_view s, Model* m, mesh::Report* report, bool keepFacets)
{
    m->binary = true;
    if (s.size() < 84) {
        report->fail(
            0, say("too short for a binary STL file: % bytes, where its header and facet count take 84", {s.size()}));
        return false;
    }
    // Held in 64 bits so that 50 times the largest count cannot overflow. The offset just past the
    // last facet is the size needed: 2 facets take 184 bytes. This is settled before the resize
    // below, so a false count cannot claim memory.
    const std::uint64_t count = le32(&s[80]);
    const std::uint64_t need = facetOffset(count);
    if (need > s.size()) {
        // A header may begin "solid" too; but so may an ASCII file with a
        // zero byte in it, which is read as binary.
        report->fail(0, say("the file gives its facet count as %, which take % bytes, but it has only % (%)",
                            {count, need, s.size(),
                             sameWord(s.substr(0, 5), "solid") ? "cut short? or an ASCII file with a zero byte in it?"
                                                               : "cut short?"}));
        return false;
    }
    if (count == 0) {
        report->fail(0, "the file has no facets");
        return false;
    }
    if (need < s.size()) {
        report->warn("trailing bytes", 0,
                     say("% bytes after the last of the file's % facets are left out", {s.size() - need, count}));
    }
    m->header = std::string(s.substr(0, 80));
    m->binaryFacets = static_cast<std::uint32_t>(count);
    if (keepFacets) {
        m->facets.resize(count);
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        const char* p = s.data() + facetOffset(i);
        // Here k / 3 counts vertices from 1, as the message does: k = 11 is vertex 3's z.
        for (int k = 3; k < 12; ++k) {
            const float v = number(p, k);
            if (!std::isfinite(v)) {
                report->fail(0,
                             say("facet %: vertex %'s % is %", {i + 1, k / 3, std::string_view("xyz").substr(k % 3, 1),
                                                                std::isnan(v) ? "NaN" : "infinite"}));
                return false;
            }
        }
        // Some exporters write NaN for the normal of a facet of no area.
        if (!std::isfinite(number(p, 0)) || !std::isfinite(number(p, 1)) || !std::isfinite(number(p, 2))) {
            report->warn("normal not finite", 0,
                         say("facet %: its stored normal is not finite: it is taken as 0 0 0", {i + 1}));
        }
        // facetAt() clears a normal that is not finite by itself; the check above only warns of
        // it.
        if (keepFacets) {
            m->facets[i] = facetAt(p);
        }
    }
    return true;
}

} // namespace

Model read(std::string_view bytes, bool keepBinaryFacets)
{
    Model m;
    mesh::Report report;
    if (bytes.empty()) {
        report.fail(0, "the file is empty");
    } else if (bytes.find('\0') != std::string_view::npos) {
        // Text has no zero bytes; a binary file's facet count has one
        // unless it is over 16 million.
        binary(bytes, &m, &report, keepBinaryFacets);
    } else {
        // Text is ASCII, unless it does not read as ASCII and has the size
        // a binary file's facet count gives it (its header may begin
        // "solid" too).
        Ascii(bytes, &m, &report).run();
        // The size must match exactly here, though binary() itself lets trailing bytes pass with a
        // warning; otherwise the ASCII errors stand. Model and report are started anew so that no
        // facets, solids or errors of the failed attempt remain.
        if (report.failed() && bytes.size() >= 84 && facetOffset(le32(&bytes[80])) == bytes.size()) {
            m = Model();
            report = mesh::Report();
            binary(bytes, &m, &report, keepBinaryFacets);
        }
    }
    // Catches ASCII solids that are all empty. binaryFacets is tested too, since a binary file
    // read without keeping its facets also leaves `facets` empty.
    if (!report.failed() && m.facets.empty() && m.binaryFacets == 0) {
        report.fail(0, "the file has no facets");
    }
    m.ok = !report.failed();
    m.diagnostics = report.take();
    return m;
}

// `i` must be below the binaryFacets that read() gave for these same bytes; it is not checked
// here.
Facet binaryFacet(std::string_view bytes, std::uint32_t i)
{
    return facetAt(bytes.data() + facetOffset(i));
}

} // namespace stl
