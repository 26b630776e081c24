#include "obj.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

namespace obj {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r';
}

} // namespace

void splitWords(std::string_view s, std::vector<std::string_view>* words)
{
    words->clear();
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isSpace(s[i])) {
            ++i;
        }
        if (i >= s.size() || s[i] == '#') {
            return;
        }
        std::size_t j = i;
        while (j < s.size() && !isSpace(s[j]) && s[j] != '#') {
            ++j;
        }
        words->push_back(s.substr(i, j - i));
        i = j;
    }
}

std::size_t Lines::nextOf(char c, std::size_t* cached)
{
    // memchr goes through a large file many times faster than a loop over
    // its bytes; each byte is looked at once for each of the two.
    if (*cached == std::string_view::npos || *cached < pos_) {
        const void* at = std::memchr(text_.data() + pos_, c, text_.size() - pos_);
        *cached = at ? static_cast<std::size_t>(static_cast<const char*>(at) - text_.data()) : text_.size();
    }
    return *cached;
}

bool Lines::next(Line* line)
{
    if (pos_ >= text_.size()) {
        return false;
    }
    const std::size_t lf = nextOf('\n', &lf_), cr = nextOf('\r', &cr_);
    line->begin = pos_;
    if (cr < lf) {
        line->contentEnd = cr;
        line->next = cr + 1 == lf ? lf + 1 : cr + 1;
    } else {
        line->contentEnd = lf;
        line->next = lf < text_.size() ? lf + 1 : lf;
    }
    line->ended = line->contentEnd < text_.size();
    pos_ = line->next;
    return true;
}

bool continues(std::string_view content, const Line& line)
{
    return line.ended && !content.empty() && content.back() == '\\' && content.find('#') == std::string_view::npos;
}

std::size_t textStart(std::string_view text)
{
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
}

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A number as OBJ writes one: decimal, with an optional sign, fraction and
// exponent (1, -2.5, .5, 3., 1e-3). Not C's other forms (0x1p4, inf, nan).
bool isDecimal(std::string_view w)
{
    std::size_t i = 0, digits = 0;
    i += i < w.size() && (w[i] == '+' || w[i] == '-') ? 1 : 0;
    for (; i < w.size() && isDigit(w[i]); ++i) {
        ++digits;
    }
    if (i < w.size() && w[i] == '.') {
        for (++i; i < w.size() && isDigit(w[i]); ++i) {
            ++digits;
        }
    }
    if (digits == 0) {
        return false;
    }
    if (i < w.size() && (w[i] == 'e' || w[i] == 'E')) {
        ++i;
        i += i < w.size() && (w[i] == '+' || w[i] == '-') ? 1 : 0;
        const std::size_t from = i;
        for (; i < w.size() && isDigit(w[i]); ++i) {
        }
        if (i == from) {
            return false;
        }
    }
    return i == w.size();
}

// A finite number written in full in decimal; nothing for anything else,
// numbers too large for a double included.
std::optional<double> number(std::string_view word)
{
    if (word.empty() || word.size() > 400 || !isDecimal(word)) {
        return std::nullopt;
    }
#if defined(__cpp_lib_to_chars)
    // Read in place, rounded as strtod rounds (both give the nearest
    // double); from_chars takes no '+'. Past a double's range either way
    // (too small included, which strtod reads as 0 or a subnormal), strtod
    // decides below.
    {
        const char* first = word.data() + (word[0] == '+' ? 1 : 0);
        double v = 0;
        const auto [end, failed] = std::from_chars(first, word.data() + word.size(), v);
        if (failed == std::errc() && end == word.data() + word.size()) {
            return v;
        }
    }
#endif
    const std::string copy(word);
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

std::string inQuotes(std::string_view word)
{
    std::string out = "'";
    for (const char c : word.substr(0, 40)) {
        out += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
    }
    return out + (word.size() > 40 ? "...'" : "'");
}

// Which references a face or line corner may give: v, v/vt, v//vn, v/vt/vn.
struct Reference {
    long long v = 0, vt = 0, vn = 0; // as written; 0: not given
    bool hasVt = false, hasVn = false;
};

enum class IndexProblem { None, NotWhole, Zero, TooLarge };

// A whole number in decimal with an optional sign (+ or -, not both).
IndexProblem parseIndex(std::string_view word, long long* out)
{
    const char* first = word.data();
    const char* last = word.data() + word.size();
    if (first != last && *first == '+') {
        ++first;
    }
    if (first == last || !(isDigit(*first) || (*first == '-' && first == word.data()))) {
        return IndexProblem::NotWhole;
    }
    const auto [ptr, ec] = std::from_chars(first, last, *out);
    if (ptr != last || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
        return IndexProblem::NotWhole;
    }
    if (ec == std::errc::result_out_of_range) {
        *out = *first == '-' ? LLONG_MIN : LLONG_MAX;
        return IndexProblem::TooLarge;
    }
    return *out == 0 ? IndexProblem::Zero : IndexProblem::None;
}

// An index as written, for a message: its digits and sign, cut short if long.
std::string indexText(std::string_view word)
{
    word = word.substr(!word.empty() && word[0] == '+' ? 1 : 0);
    return word.size() > 40 ? std::string(word.substr(0, 40)) + "..." : std::string(word);
}

// A material: defined in a library by newmtl NAME (then its Kd r g b), or
// named by usemtl, or both.
struct Material {
    const std::string* name = nullptr;
    Colour colour;
    bool hasColour = false;
    bool defined = false;
    int usedAt = 0; // the first usemtl line that names it; 0: none
};

} // namespace

void Findings::add(const std::string& kind, int line, bool error, std::string text, long keep)
{
    const auto [at, added] = index_.emplace(kind, kinds_.size());
    if (added) {
        kinds_.push_back({kind, 0, keep, error});
    }
    Kind& k = kinds_[at->second];
    ++k.count;
    errors_ += error ? 1 : 0;
    if (k.count <= k.keep) {
        kept_.push_back({line, error, std::move(text)});
    }
}

std::vector<Diagnostic> Findings::take()
{
    std::vector<Diagnostic> out = std::move(kept_);
    std::stable_sort(out.begin(), out.end(), [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
    for (const Kind& k : kinds_) {
        if (k.count > k.keep) {
            out.push_back({0, k.error,
                           std::to_string(k.count - k.keep) + " more " + (k.error ? "errors" : "warnings") +
                               " like the " + (k.keep == 1 ? "one" : "ones") + " above (" + k.name + ")"});
        }
    }
    kept_.clear();
    kinds_.clear();
    index_.clear();
    errors_ = 0;
    return out;
}

std::string format(const std::string& name, const Diagnostic& d)
{
    return name + (d.line > 0 ? ":" + std::to_string(d.line) : std::string()) + ": " +
           (d.error ? "error: " : "warning: ") + d.text;
}

Colour paletteColour(std::size_t n)
{
    // Okabe and Ito's eight colours, told apart with every common kind of
    // colour blindness, with a light grey for their black (the background).
    static constexpr Colour palette[] = {
        {0.90f, 0.62f, 0.00f}, // orange
        {0.34f, 0.71f, 0.91f}, // sky blue
        {0.00f, 0.62f, 0.45f}, // bluish green
        {0.94f, 0.89f, 0.26f}, // yellow
        {0.00f, 0.45f, 0.70f}, // blue
        {0.84f, 0.37f, 0.00f}, // vermilion
        {0.80f, 0.47f, 0.65f}, // reddish purple
        {0.75f, 0.75f, 0.75f}, // light grey
    };
    return palette[n % std::size(palette)];
}

namespace {

class Reader {
public:
    Reader(std::string_view text, const MaterialReader& readMaterials) : text_(text), readMaterials_(readMaterials) {}

    Model run()
    {
        // Lines are counted in an int, and indices and corners in 32 bits:
        // below 2 GiB every count fits.
        if (text_.size() >= tooLargeToRead) {
            findings_.add("too large", 0, true,
                          "the file holds 2147483647 bytes (2 GiB less one) or more: too large to read as a model");
            model_.diagnostics = findings_.take();
            return std::move(model_);
        }
        if (!isText()) {
            model_.diagnostics = findings_.take();
            return std::move(model_);
        }
        statements();
        checkForwardReferences();
        colourElements();
        if (model_.faces.empty() && !findings_.anyError()) {
            findings_.add("no face", 0, true, "no face (f) in the file: there is nothing to draw");
        }
        if (!findings_.anyError()) {
            checkFaceShapes();
        }
        model_.ok = !findings_.anyError();
        model_.diagnostics = findings_.take();
        return std::move(model_);
    }

private:
    std::string_view text_;
    const MaterialReader& readMaterials_;
    Model model_;
    Findings findings_;
    long vtCount_ = 0, vnCount_ = 0;
    // References to vertices written after them (an index past the count
    // so far): checked once the whole file is read.
    struct Forward {
        int line;
        char what; // 'v', 't' (vt) or 'n' (vn)
        long long index;
    };
    std::vector<Forward> forward_;
    // The materials, in the order first defined or named, and their
    // numbers by name; each element's material (-1: none).
    std::vector<Material> materials_;
    std::unordered_map<std::string, std::size_t> materialByName_;
    std::vector<int> elementMaterial_;
    int currentMaterial_ = -1;
    // The libraries named (by their names with "./" and doubled slashes
    // taken out), and whether each could be read (1) or not (0): each is
    // read once, however often it is named.
    std::unordered_map<std::string, std::size_t> librariesRead_;
    std::vector<std::string_view> words_;
    std::string joined_;
    std::set<std::string> unknownKinds_;
    std::vector<std::array<double, 3>> corners_;
    std::vector<std::uint32_t> ring_; // a face's corners, repeats in a row left out

    void error(const std::string& kind, int line, std::string text)
    {
        findings_.add(kind, line, true, std::move(text));
    }
    void warning(const std::string& kind, int line, std::string text)
    {
        findings_.add(kind, line, false, std::move(text),
                      kind == "unknown statement" ? findingsKept + 1 : findingsKept);
    }

    // Text: no NUL and no control byte but tab, line feed, carriage return,
    // form feed and vertical tab.
    bool isText()
    {
        int line = 1;
        char before = 0;
        for (const char ch : text_) {
            const auto c = static_cast<unsigned char>(ch);
            if (c == '\n' || c == '\r') {
                // As Lines counts them: LF, CRLF and a lone CR each end one.
                line += c == '\r' || before != '\r' ? 1 : 0;
            } else if ((c < 0x20 && c != '\t' && c != '\f' && c != '\v') || c == 0x7f) {
                char code[8];
                std::snprintf(code, sizeof code, "0x%02x", c);
                error("not text", line, std::string("this is not a text file: byte ") + code + " on this line");
                return false;
            }
            before = ch;
        }
        return true;
    }

    // Room for the vertices, elements and corners the lines promise, made
    // once: growing by copies would touch every page of a large model twice.
    void reserve()
    {
        std::size_t vertices = 0, elements = 0, corners = 0;
        Lines lines(text_, textStart(text_));
        for (Line l; lines.next(&l);) {
            const std::size_t end = l.contentEnd;
            std::size_t i = l.begin;
            while (i < end && isSpace(text_[i])) {
                ++i;
            }
            if (i + 1 < end && isSpace(text_[i + 1])) {
                if (text_[i] == 'v') {
                    ++vertices;
                } else if (text_[i] == 'f' || text_[i] == 'l') {
                    ++elements;
                    // A corner is at least a digit and a space.
                    corners += std::min<std::size_t>((end - i) / 2, 4);
                }
            }
        }
        model_.positions.reserve(vertices);
        model_.elements.reserve(elements);
        model_.faces.reserve(elements);
        elementMaterial_.reserve(elements);
        model_.corners.reserve(corners);
    }

    // Each statement, its `\` continuations joined to it with a space.
    void statements()
    {
        reserve();
        Lines lines(text_, textStart(text_));
        int line = 1;
        for (Line l; lines.next(&l);) {
            const std::size_t begin = l.begin;
            const int firstLine = line;
            joined_.clear();
            for (bool continued = false;; ++line) {
                const std::string_view content = text_.substr(l.begin, l.contentEnd - l.begin);
                const bool more = continues(content, l);
                if (!more && !continued) {
                    statement(content, firstLine, begin, l.contentEnd);
                    break;
                }
                joined_.append(more ? content.substr(0, content.size() - 1) : content);
                joined_ += ' ';
                continued = true;
                if (!more || !lines.next(&l)) {
                    statement(joined_, firstLine, begin, l.contentEnd);
                    break;
                }
            }
            ++line;
        }
    }

    void statement(std::string_view s, int line, std::size_t begin, std::size_t end)
    {
        splitWords(s, &words_);
        if (words_.empty()) {
            return;
        }
        const std::string_view keyword = words_[0];
        if (keyword == "v") {
            vertex(line);
        } else if (keyword == "vt") {
            ++vtCount_;
        } else if (keyword == "vn") {
            ++vnCount_;
        } else if (keyword == "f") {
            element(Kind::Face, line, begin, end);
        } else if (keyword == "l") {
            element(Kind::Polyline, line, begin, end);
        } else if (keyword == "o" || keyword == "g" || keyword == "s") {
            // Objects, groups and smoothing groups change nothing drawn.
        } else if (keyword == "usemtl") {
            useMaterial(line);
        } else if (keyword == "mtllib") {
            for (std::size_t i = 1; i < words_.size(); ++i) {
                library(std::string(words_[i]), line);
            }
        } else {
            // One warning for each kind of statement, for the first few
            // kinds; then one for all the others.
            std::string kind(keyword.substr(0, 40));
            if (unknownKinds_.count(kind) == 0 && unknownKinds_.size() >= findingsKept) {
                kind = "#others";
            }
            if (unknownKinds_.insert(kind).second) {
                warning("unknown statement", line,
                        kind == "#others" ? "unknown statement " + inQuotes(keyword) +
                                                " skipped, and any other "
                                                "unknown ones after it"
                                          : "unknown statement " + inQuotes(keyword) + " skipped");
            }
        }
    }

    void vertex(int line)
    {
        if (words_.size() < 4) {
            error("short vertex", line, "a vertex needs three coordinates (x y z)");
            model_.positions.push_back({});
            return;
        }
        double xyz[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            const std::optional<double> v = number(words_[static_cast<std::size_t>(i) + 1]);
            if (!v) {
                error("bad coordinate", line,
                      "coordinate " + inQuotes(words_[static_cast<std::size_t>(i) + 1]) +
                          " is not a finite decimal number");
            } else {
                xyz[i] = *v;
            }
        }
        model_.positions.push_back({xyz[0], xyz[1], xyz[2]});
        // A w or a vertex colour may follow; both are ignored. Anything
        // else is a mistake, perhaps two statements run together (by a CR
        // that some program took for no line ending at all).
        for (std::size_t i = 4; i < words_.size(); ++i) {
            if (!number(words_[i])) {
                error("vertex words", line,
                      inQuotes(words_[i]) +
                          " after the vertex's x y z is not a number: a vertex is x y z, then a w or a colour r g b");
                return;
            }
        }
        if (words_.size() != 4 && words_.size() != 5 && words_.size() != 7) {
            error("vertex words", line,
                  "a vertex is x y z, then a w or a colour r g b: this one has " + std::to_string(words_.size() - 1) +
                      " numbers");
        }
    }

    // One index of a corner, resolved to 0-based: relative ones against the
    // count so far, absolute ones checked against the final count later.
    bool resolve(std::string_view word, char what, long count, int line, std::uint32_t* out)
    {
        const char* name = what == 'v' ? "vertex" : what == 't' ? "texture coordinate" : "normal";
        long long index = 0;
        switch (parseIndex(word, &index)) {
        case IndexProblem::NotWhole:
            error("bad index", line, std::string(name) + " index " + inQuotes(word) + " is not a whole number");
            return false;
        case IndexProblem::Zero:
            error("index 0", line, std::string(name) + " index 0: indices count from 1 (or back from -1)");
            return false;
        case IndexProblem::TooLarge:
        case IndexProblem::None:
            break;
        }
        // Compared, never negated: the most negative index has no opposite.
        if (index < 0) {
            if (index < -static_cast<long long>(count)) {
                error("relative index before the first", line,
                      std::string(name) + " index " + indexText(word) + " is before the first " + name + " (" +
                          std::to_string(count) + " so far)");
                return false;
            }
            *out = static_cast<std::uint32_t>(count + index);
            return true;
        }
        if (index > 0xffffffffLL) {
            error("index out of range", line, std::string(name) + " index " + indexText(word) + " is out of range");
            return false;
        }
        if (index > count) {
            forward_.push_back({line, what, index});
        }
        *out = static_cast<std::uint32_t>(index - 1);
        return true;
    }

    void element(Kind kind, int line, std::size_t begin, std::size_t end)
    {
        const std::size_t n = words_.size() - 1;
        const char* what = kind == Kind::Face ? "face" : "line";
        const std::size_t least = kind == Kind::Face ? 3 : 2;
        if (n < least) {
            error(std::string(what) + " too short", line,
                  std::string("a ") + what + " needs at least " + std::to_string(least) + " corners; this one has " +
                      std::to_string(n));
            return;
        }
        const auto first = static_cast<std::uint32_t>(model_.corners.size());
        bool good = true;
        for (std::size_t i = 1; i <= n && good; ++i) {
            const std::string_view word = words_[i];
            // v, v/vt, v//vn or v/vt/vn.
            const std::size_t a = word.find('/');
            const std::size_t b = a == std::string_view::npos ? a : word.find('/', a + 1);
            if (b != std::string_view::npos && word.find('/', b + 1) != std::string_view::npos) {
                error("bad index", line, "corner " + inQuotes(word) + " is not v, v/vt, v//vn or v/vt/vn");
                good = false;
                break;
            }
            std::uint32_t v = 0, unused = 0;
            good = resolve(word.substr(0, a), 'v', static_cast<long>(model_.positions.size()), line, &v);
            if (good && a != std::string_view::npos) {
                const std::string_view vt = word.substr(a + 1, b == std::string_view::npos ? b : b - a - 1);
                if (!vt.empty() || b == std::string_view::npos) {
                    good = resolve(vt, 't', vtCount_, line, &unused);
                }
                if (good && b != std::string_view::npos) {
                    if (kind == Kind::Polyline) {
                        error("bad index", line, "a line's point " + inQuotes(word) + " is not v or v/vt");
                        good = false;
                    } else {
                        good = resolve(word.substr(b + 1), 'n', vnCount_, line, &unused);
                    }
                }
            }
            model_.corners.push_back(v);
        }
        if (!good) {
            model_.corners.resize(first);
            return;
        }
        Element e;
        e.kind = kind;
        e.first = first;
        e.count = static_cast<std::uint32_t>(n);
        e.line = line;
        e.begin = static_cast<std::uint32_t>(begin);
        e.end = static_cast<std::uint32_t>(end);
        if (kind == Kind::Face) {
            model_.faces.push_back(static_cast<std::uint32_t>(model_.elements.size()));
        }
        model_.elements.push_back(e);
        elementMaterial_.push_back(currentMaterial_);
    }

    void useMaterial(int line)
    {
        if (words_.size() < 2) {
            warning("usemtl without a name", line, "usemtl names no material: default colours from here on");
            currentMaterial_ = -1;
            return;
        }
        const std::size_t m = material(std::string(words_[1]));
        materials_[m].usedAt = materials_[m].usedAt > 0 ? materials_[m].usedAt : line;
        currentMaterial_ = static_cast<int>(m);
    }

    // The number of the material of that name, made when first named.
    std::size_t material(const std::string& name)
    {
        const auto [at, added] = materialByName_.emplace(name, materials_.size());
        if (added) {
            materials_.emplace_back();
            materials_.back().name = &at->first;
        }
        return at->second;
    }

    // A library's name as a key: the same file however it is spelt with
    // "./" and doubled slashes.
    static std::string libraryKey(const std::string& name)
    {
        std::string key;
        for (std::size_t i = 0; i <= name.size();) {
            std::size_t slash = name.find('/', i);
            slash = slash == std::string::npos ? name.size() : slash;
            const std::string_view part = std::string_view(name).substr(i, slash - i);
            if (!part.empty() && part != ".") {
                key.append(key.empty() && name[0] != '/' ? "" : "/").append(part);
            }
            i = slash + 1;
        }
        return key;
    }

    void library(const std::string& name, int line)
    {
        const std::string key = libraryKey(name);
        const auto [known, added] = librariesRead_.emplace(key, std::size_t{0});
        if (!added) {
            if (known->second == 0) {
                missingLibrary(name, line);
            }
            return; // its materials are known already
        }
        const std::optional<std::string> text = readMaterials_ ? readMaterials_(name) : std::nullopt;
        if (!text || text->size() >= static_cast<std::size_t>(INT_MAX)) {
            missingLibrary(name, line);
            return;
        }
        known->second = 1;
        std::size_t current = SIZE_MAX; // the material being defined, by number
        int mtlLine = 0;
        std::vector<std::string_view> words;
        Lines lines(*text, textStart(*text));
        for (Line l; lines.next(&l);) {
            ++mtlLine;
            splitWords(std::string_view(*text).substr(l.begin, l.contentEnd - l.begin), &words);
            if (words.size() >= 2 && words[0] == "newmtl") {
                current = material(std::string(words[1]));
                materials_[current].defined = true;
            } else if (!words.empty() && words[0] == "Kd" && current != SIZE_MAX) {
                std::optional<double> rgb[3];
                for (int i = 0; i < 3; ++i) {
                    rgb[i] = static_cast<std::size_t>(i) + 1 < words.size()
                                 ? number(words[static_cast<std::size_t>(i) + 1])
                                 : std::nullopt;
                }
                if (!rgb[0] || !rgb[1] || !rgb[2]) {
                    warning("bad Kd", line,
                            inQuotes(name) + " line " + std::to_string(mtlLine) + ": Kd is not three numbers (" +
                                inQuotes(*materials_[current].name) + " keeps the default colours)");
                    continue;
                }
                const auto level = [](double v) {
                    return static_cast<float>(std::clamp(v, 0.0, 1.0));
                };
                materials_[current].colour = {level(*rgb[0]), level(*rgb[1]), level(*rgb[2])};
                materials_[current].hasColour = true;
            }
        }
    }

    void missingLibrary(const std::string& name, int line)
    {
        warning("material library missing", line,
                "cannot read the material library " + inQuotes(name) + ": default colours are used");
    }

    void checkForwardReferences()
    {
        for (const Forward& f : forward_) {
            const long count = f.what == 'v'   ? static_cast<long>(model_.positions.size())
                               : f.what == 't' ? vtCount_
                                               : vnCount_;
            if (f.index > count) {
                const char* name = f.what == 'v' ? "vertex" : f.what == 't' ? "texture coordinate" : "normal";
                error("index out of range", f.line,
                      std::string(name) + " index " + std::to_string(f.index) + " is out of range: the file has " +
                          std::to_string(count) + " " + (f.what == 'v' ? "vertices" : std::string(name) + "s"));
            }
        }
    }

    void colourElements()
    {
        for (const Material& m : materials_) {
            if (m.usedAt > 0 && !m.defined) {
                warning("unknown material", m.usedAt, "unknown material " + inQuotes(*m.name) + ": default colours");
            }
        }
        std::size_t face = 0;
        for (std::size_t i = 0; i < model_.elements.size(); ++i) {
            Element& e = model_.elements[i];
            const int m = elementMaterial_[i];
            if (m >= 0 && materials_[static_cast<std::size_t>(m)].hasColour) {
                e.colour = materials_[static_cast<std::size_t>(m)].colour;
                e.hasMaterial = true;
            } else {
                e.colour = e.kind == Kind::Face ? paletteColour(face) : lineColour;
            }
            face += e.kind == Kind::Face ? 1 : 0;
        }
    }

    // Degenerate, non-planar and non-convex faces: drawn all the same. A
    // corner given again right after itself (or a last corner where the
    // first is) is left out of the face's shape: exporters pad polygons so,
    // and in the fan that draws the face it only adds a triangle of no area.
    // Whether the corners lie on one line: each on the line from the first
    // to the one farthest from it (all at one place count as on a line).
    bool onOneLine(const std::vector<std::uint32_t>& ring) const
    {
        const auto& p = model_.positions;
        const Vec3& o = p[ring[0]];
        const auto from = [&](std::uint32_t v) {
            return std::array<double, 3>{p[v].x - o.x, p[v].y - o.y, p[v].z - o.z};
        };
        std::array<double, 3> far{};
        double farthest = 0;
        for (const std::uint32_t v : ring) {
            const auto d = from(v);
            const double length = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            if (length > farthest) {
                farthest = length;
                far = d;
            }
        }
        for (const std::uint32_t v : ring) {
            const auto d = from(v);
            const double cross[3] = {d[1] * far[2] - d[2] * far[1], d[2] * far[0] - d[0] * far[2],
                                     d[0] * far[1] - d[1] * far[0]};
            if (std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]) > 1e-9 * farthest) {
                return false;
            }
        }
        return true;
    }

    void checkFaceShapes()
    {
        const auto& p = model_.positions;
        const auto same = [&](std::uint32_t a, std::uint32_t b) {
            return p[a].x == p[b].x && p[a].y == p[b].y && p[a].z == p[b].z;
        };
        model_.noArea.assign(model_.faces.size(), false);
        for (std::size_t k = 0; k < model_.faces.size(); ++k) {
            const Element& e = model_.elements[model_.faces[k]];
            const std::string face = "face " + std::to_string(k + 1);
            ring_.clear();
            for (std::uint32_t i = 0; i < e.count; ++i) {
                const std::uint32_t v = model_.corners[e.first + i];
                if (ring_.empty() || !same(ring_.back(), v)) {
                    ring_.push_back(v);
                }
            }
            while (ring_.size() > 1 && same(ring_.back(), ring_.front())) {
                ring_.pop_back();
            }
            const auto n = static_cast<std::uint32_t>(ring_.size());
            if (n < 3) {
                model_.noArea[k] = true;
                warning("degenerate face", e.line,
                        face + " has two corners at one place: it has no area, and joins none of its neighbours");
                continue;
            }
            // A corner met again further on (a triangle has no such corner left).
            bool passedTwice = false;
            if (n > 3) {
                corners_.clear();
                for (const std::uint32_t v : ring_) {
                    corners_.push_back({p[v].x, p[v].y, p[v].z});
                }
                std::sort(corners_.begin(), corners_.end());
                passedTwice = std::adjacent_find(corners_.begin(), corners_.end()) != corners_.end();
            }
            // Newell's normal: its length is twice the polygon's area. Worked
            // out from the first corner, so that a face far from the origin
            // keeps the precision of one near it.
            Vec3 nn;
            double size = 0;
            const Vec3& o = p[ring_[0]];
            for (std::uint32_t i = 0; i < n; ++i) {
                const Vec3& pa = p[ring_[i]];
                const Vec3& pb = p[ring_[(i + 1) % n]];
                const Vec3 a{pa.x - o.x, pa.y - o.y, pa.z - o.z};
                const Vec3 b{pb.x - o.x, pb.y - o.y, pb.z - o.z};
                nn.x += (a.y - b.y) * (a.z + b.z);
                nn.y += (a.z - b.z) * (a.x + b.x);
                nn.z += (a.x - b.x) * (a.y + b.y);
                size = std::max({size, std::abs(a.x - b.x), std::abs(a.y - b.y), std::abs(a.z - b.z)});
            }
            const double length = std::sqrt(nn.x * nn.x + nn.y * nn.y + nn.z * nn.z);
            if (!(length > 1e-12 * size * size)) {
                model_.noArea[k] = true;
                warning("degenerate face", e.line,
                        face +
                            (passedTwice        ? " comes back to a place it has passed: it has no area"
                             : onOneLine(ring_) ? "'s corners lie on one line: it has no area"
                                                : " crosses itself: its two halves face opposite ways, so it has no "
                                                  "side of its own (drawn as a fan, one half shows from each side)") +
                            ", and joins none of its neighbours");
                continue;
            }
            if (n < e.count) {
                warning("corner twice in a row", e.line,
                        face + " has a corner given twice in a row: it is read as a face of " + std::to_string(n) +
                            " corners");
            }
            if (passedTwice) {
                warning("corner passed twice", e.line,
                        face + " comes back to a corner it has passed: drawn as a fan from its first corner, it "
                               "joins none of its neighbours");
                continue;
            }
            if (n == 3) {
                continue;
            }
            // Flat enough: off its plane by less than a ten-thousandth of
            // its size, plus what writing its coordinates with six digits
            // may have moved them (an exporter's usual precision).
            const Vec3 u{nn.x / length, nn.y / length, nn.z / length};
            double magnitude = 0;
            for (std::uint32_t i = 0; i < n; ++i) {
                const Vec3& a = p[ring_[i]];
                magnitude = std::max({magnitude, std::abs(a.x), std::abs(a.y), std::abs(a.z)});
            }
            const double tolerance = 1e-4 * size + 2e-5 * magnitude;
            bool planar = true;
            for (std::uint32_t i = 1; i < n && planar; ++i) {
                const Vec3& a = p[ring_[i]];
                planar = std::abs((a.x - o.x) * u.x + (a.y - o.y) * u.y + (a.z - o.z) * u.z) <= tolerance;
            }
            if (!planar) {
                warning("non-planar face", e.line,
                        face + " is not flat: it is drawn as a fan of triangles from its first corner");
                continue;
            }
            bool convex = true;
            for (std::uint32_t i = 0; i < n && convex; ++i) {
                const Vec3& a = p[ring_[i]];
                const Vec3& b = p[ring_[(i + 1) % n]];
                const Vec3& d = p[ring_[(i + 2) % n]];
                const Vec3 ab{b.x - a.x, b.y - a.y, b.z - a.z};
                const Vec3 bd{d.x - b.x, d.y - b.y, d.z - b.z};
                const double turn = (ab.y * bd.z - ab.z * bd.y) * u.x + (ab.z * bd.x - ab.x * bd.z) * u.y +
                                    (ab.x * bd.y - ab.y * bd.x) * u.z;
                convex = turn >= -1e-12 * size * size;
            }
            if (!convex) {
                warning("non-convex face", e.line,
                        face + " is not convex: drawn as a fan from its first corner, it may cover too much or too "
                               "little");
            }
        }
    }
};

} // namespace

Model read(std::string_view text, const MaterialReader& readMaterials)
{
    return Reader(text, readMaterials).run();
}

} // namespace obj
