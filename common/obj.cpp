/*
 * Parses OBJ text into a Model of positions, corners and coloured elements, with the errors and
 * warnings met on the way. read runs a Reader once: statements are split into words and handled in
 * file order, then indices that pointed ahead are checked, colours are given out, and face shapes
 * are looked at if nothing failed. A bad statement is reported and reading goes on, so one run can
 * name several errors, but a control byte that text does not hold stops it at once. Messages go
 * through Findings, which caps each kind; material libraries come through a callback, which
 * materialsBeside can supply.
 */
#include "obj.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <utility>

namespace obj {

namespace {

// Line feed is not in the set because the callers cut their text at it first. Carriage return is,
// so library lines ending in CR LF split like those ending in LF.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r';
}

} // namespace

// The words are views into s and last only as long as its characters do. A '#' ends the line even
// inside a word: "f 1 2 3#x" gives f, 1, 2 and 3.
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

namespace {

// A finite number written in full (strtod's forms, in the C locale);
// nothing for anything else, NaN and infinities included.
std::optional<double> number(std::string_view word)
{
    // strtod needs a terminating zero, which a view does not promise, so the word is copied below.
    // The cap bounds that copy: a word of more than 400 characters is refused even if it is a
    // number.
    if (word.empty() || word.size() > 400) {
        return std::nullopt;
    }
    const std::string copy(word);
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(copy.c_str(), &end);
    // strtod must have used the whole word: it reads 1.5 from "1.5x", which is refused here. A
    // value too large for a double, such as 1e999, comes back as infinity and is refused too.
    if (end != copy.c_str() + copy.size() || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

// For messages: at most 40 characters of the word are shown, with "..." where more followed, and
// control characters become '?'.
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

enum class IndexProblem { None, NotWhole, Zero, Shape };

// from_chars takes a minus sign but no plus sign, so a leading plus is stepped over. The whole
// word must be used: "3x" gives NotWhole, and so does a number too large for long long.
IndexProblem parseIndex(std::string_view word, long long* out)
{
    if (word.empty()) {
        return IndexProblem::NotWhole;
    }
    const char* first = word.data();
    const char* last = word.data() + word.size();
    if (*first == '+') {
        ++first;
    }
    const auto [ptr, ec] = std::from_chars(first, last, *out);
    if (ec != std::errc() || ptr != last) {
        return IndexProblem::NotWhole;
    }
    return *out == 0 ? IndexProblem::Zero : IndexProblem::None;
}

// Material libraries: newmtl NAME, then its Kd r g b.
struct Material {
    Colour colour;
    // Stays false for a material that newmtl names without a usable Kd: the name is then known and
    // gives no warning, but its elements get the default colours.
    bool hasColour = false;
};

} // namespace

// The first `keep` findings of a kind are stored with their text, and later ones are only counted.
// The cap and the error flag used for the closing line come from the first finding of the kind;
// later calls do not change them.
void Findings::add(const std::string& kind, int line, bool error, std::string text, long keep)
{
    const auto [at, added] = index_.emplace(kind, kinds_.size());
    if (added) {
        kinds_.push_back({kind, 0, keep, error});
    }
    Kind& k = kinds_[at->second];
    ++k.count;
    // Counted even when the text is dropped below, so the total does not depend on the cap.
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
    // The index wraps, so faces 0 and 8 are both orange.
    return palette[n % std::size(palette)];
}

namespace {

// Good for one run, which moves the model out. It keeps a view of the text and a reference to the
// callback, so both must outlive it; read makes sure of that by building and running it in one
// expression.
class Reader {
public:
    Reader(std::string_view text, const MaterialReader& readMaterials) : text_(text), readMaterials_(readMaterials) {}

    Model run()
    {
        if (!isText()) {
            model_.diagnostics = findings_.take();
            return std::move(model_);
        }
        statements();
        // Vertices and materials may be written after the statements that name them, so neither
        // this check nor the colouring can start before the last statement is read.
        checkForwardReferences();
        colourElements();
        // Only said when nothing else failed: a file whose faces were all refused has already been
        // told why.
        if (model_.faces.empty() && !findings_.anyError()) {
            findings_.add("no face", 0, true, "no face (f) in the file: there is nothing to draw");
        }
        // The shape checks index positions straight from the corners. After an index out of range
        // they would read past the end, so any error skips them.
        if (!findings_.anyError()) {
            checkFaceShapes();
        }
        // Has to come before take, which sets the error count back to zero.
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
        // As written, counting from 1, so it can be compared with a count directly.
        long long index;
    };
    std::vector<Forward> forward_;
    // Materials by name, and each element's material (-1: none).
    std::map<std::string, Material, std::less<>> materials_;
    // In the order of their first usemtl; currentMaterial_ and elementMaterial_ hold indices into
    // it. Names are kept, not colours, because the library that defines a material may be read
    // later.
    std::vector<std::string> materialNames_;
    std::vector<int> elementMaterial_;
    int currentMaterial_ = -1;
    // Views into text_ or joined_, valid until the next statement is split.
    std::vector<std::string_view> words_;
    std::string joined_;
    std::set<std::string> unknownKinds_;
    std::vector<std::array<double, 3>> corners_;

    void error(const std::string& kind, int line, std::string text)
    {
        findings_.add(kind, line, true, std::move(text));
    }
    void warning(const std::string& kind, int line, std::string text)
    {
        // Unknown statements get one place more: findingsKept kinds are named one by one, and one
        // last warning stands for all the others. Under the usual cap that last one would be
        // dropped and only counted.
        findings_.add(kind, line, false, std::move(text),
                      kind == "unknown statement" ? findingsKept + 1 : findingsKept);
    }

    // Text: no NUL and no control byte but tab, line feed, carriage return,
    // form feed and vertical tab.
    bool isText()
    {
        int line = 1;
        for (const char ch : text_) {
            // As a plain char, a byte from 0x80 up could be negative and fall below 0x20.
            // Unsigned, it passes, so names and comments in UTF-8 are accepted.
            const auto c = static_cast<unsigned char>(ch);
            if (c == '\n') {
                ++line;
            } else if ((c < 0x20 && c != '\t' && c != '\r' && c != '\f' && c != '\v') || c == 0x7f) {
                char code[8];
                std::snprintf(code, sizeof code, "0x%02x", c);
                error("not text", line, std::string("this is not a text file: byte ") + code + " on this line");
                return false;
            }
        }
        return true;
    }

    // Room for the vertices, elements and corners the lines promise, made
    // once: growing by copies would touch every page of a large model twice.
    void reserve()
    {
        std::size_t vertices = 0, elements = 0, corners = 0;
        for (std::size_t pos = 0; pos < text_.size();) {
            std::size_t end = text_.find('\n', pos);
            end = end == std::string_view::npos ? text_.size() : end;
            std::size_t i = pos;
            while (i < end && isSpace(text_[i])) {
                ++i;
            }
            // A space must follow the letter, which keeps vt and vn lines out of the vertex count.
            if (i + 1 < end && isSpace(text_[i + 1])) {
                if (text_[i] == 'v') {
                    ++vertices;
                } else if (text_[i] == 'f' || text_[i] == 'l') {
                    // "f 1 2 3" has 7 characters, so it counts 7 / 2 = 3 corners. The cap of 4
                    // keeps long corners such as 10/20/30 from claiming far too much room; for
                    // faces with more corners the vector may still have to grow.
                    ++elements;
                    // A corner is at least a digit and a space.
                    corners += std::min<std::size_t>((end - i) / 2, 4);
                }
            }
            pos = end + 1;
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
        std::size_t pos = 0;
        int line = 1;
        while (pos < text_.size()) {
            const std::size_t begin = pos;
            // Findings name the line a statement starts on, while line goes on counting through
            // its continuations.
            const int firstLine = line;
            joined_.clear();
            bool continued = false;
            for (;;) {
                std::size_t newline = text_.find('\n', pos);
                const std::size_t next = newline == std::string_view::npos ? text_.size() : newline + 1;
                std::size_t contentEnd = newline == std::string_view::npos ? text_.size() : newline;
                // The carriage return must go before the test for a continuation, or in a file
                // with CR LF endings the backslash would not be the last character.
                if (contentEnd > pos && text_[contentEnd - 1] == '\r') {
                    --contentEnd;
                }
                std::string_view content = text_.substr(pos, contentEnd - pos);
                const std::size_t end = contentEnd;
                pos = next;
                // A backslash at the very end of the text, with no line feed after it, continues
                // nothing and stays part of the content.
                const bool more = !content.empty() && content.back() == '\\' && newline != std::string_view::npos;
                if (more || continued) {
                    joined_.append(more ? content.substr(0, content.size() - 1) : content);
                    joined_ += ' ';
                    continued = true;
                }
                if (!more) {
                    // An ordinary line is parsed where it stands, and only continued ones are
                    // copied into joined_. In both cases begin and end are offsets into text_:
                    // they span all the statement's lines, without the last one's ending.
                    if (!continued) {
                        statement(content, firstLine, begin, end);
                    } else {
                        statement(joined_, firstLine, begin, end);
                    }
                    ++line;
                    break;
                }
                ++line;
            }
        }
    }

    void statement(std::string_view s, int line, std::size_t begin, std::size_t end)
    {
        splitWords(s, &words_);
        // Blank lines and lines with only a comment have no keyword to look at below.
        if (words_.empty()) {
            return;
        }
        const std::string_view keyword = words_[0];
        if (keyword == "v") {
            vertex(line);
        } else if (keyword == "vt") {
            // The coordinates themselves are not kept; the count is what vt indices are checked
            // against. The same goes for normals.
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
            // A kind already warned about keeps its own name and stays silent below. "#others"
            // cannot clash with a real keyword, because splitWords ends a word at '#'.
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
            // A vertex that cannot be read still takes its place, here as a default one and below
            // with 0 for each bad coordinate. Without it, every later vertex would move down by
            // one and correct faces would bring errors of their own.
            model_.positions.push_back({});
            return;
        }
        double xyz[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            const std::optional<double> v = number(words_[static_cast<std::size_t>(i) + 1]);
            if (!v) {
                error("bad coordinate", line,
                      "coordinate " + inQuotes(words_[static_cast<std::size_t>(i) + 1]) + " is not a finite number");
            } else {
                xyz[i] = *v;
            }
        }
        // A w or a vertex colour may follow; both are ignored.
        model_.positions.push_back({xyz[0], xyz[1], xyz[2]});
    }

    // One index of a corner, resolved to 0-based: relative ones against the
    // count so far, absolute ones checked against the final count later.
    bool resolve(std::string_view word, char what, long count, int line, std::uint32_t* out)
    {
        const char* name = what == 'v' ? "vertex" : what == 't' ? "texture coordinate" : "normal";
        long long index = 0;
        switch (parseIndex(word, &index)) {
        case IndexProblem::NotWhole:
        case IndexProblem::Shape:
            error("bad index", line, std::string(name) + " index " + inQuotes(word) + " is not a whole number");
            return false;
        case IndexProblem::Zero:
            error("index 0", line, std::string(name) + " index 0: indices count from 1 (or back from -1)");
            return false;
        case IndexProblem::None:
            break;
        }
        // With 5 vertices so far, -1 gives 5 - 1 = 4, the last one, and -5 gives 0, the first; -6
        // is refused. A relative index can therefore never point ahead.
        if (index < 0) {
            if (-index > count) {
                error("relative index before the first", line,
                      std::string(name) + " index " + std::to_string(index) + " is before the first " + name + " (" +
                          std::to_string(count) + " so far)");
                return false;
            }
            *out = static_cast<std::uint32_t>(count + index);
            return true;
        }
        // The largest index let through, 4294967295, is stored as 4294967294, which still fits 32
        // bits.
        if (index > 0xffffffffLL) {
            error("index out of range", line,
                  std::string(name) + " index " + std::to_string(index) + " is out of range");
            return false;
        }
        // Not an error yet: the vertex may follow further down. The corner is stored as it is, and
        // checkForwardReferences decides once the counts are final.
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
        // Corners are appended as they are read, and this is where the element's own begin. If one
        // of them is bad, the list is cut back to here, so no corners are left that belong to no
        // element.
        const auto first = static_cast<std::uint32_t>(model_.corners.size());
        bool good = true;
        for (std::size_t i = 1; i <= n && good; ++i) {
            const std::string_view word = words_[i];
            // v, v/vt, v//vn or v/vt/vn.
            const std::size_t a = word.find('/');
            // Without a first slash b is npos as well. For "1/2/3" a is 1 and b is 3; for "1//3"
            // they are 1 and 2, which leaves vt empty.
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
                // An empty vt is allowed only between two slashes. In "1/" nothing follows the
                // only slash, so the empty word goes to resolve and is reported as not a whole
                // number; "1/2/" fails the same way on its normal.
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
        e.begin = begin;
        e.end = end;
        if (kind == Kind::Face) {
            // faces holds indices into elements, so this has to be taken before the element itself
            // is added.
            model_.faces.push_back(static_cast<std::uint32_t>(model_.elements.size()));
        }
        model_.elements.push_back(e);
        // Kept in step with elements: entry i is the material of element i. A refused element
        // returns before either grows.
        elementMaterial_.push_back(currentMaterial_);
    }

    void useMaterial(int line)
    {
        if (words_.size() < 2) {
            warning("usemtl without a name", line, "usemtl names no material: default colours from here on");
            currentMaterial_ = -1;
            return;
        }
        const std::string name(words_[1]);
        auto found = std::find(materialNames_.begin(), materialNames_.end(), name);
        if (found == materialNames_.end()) {
            materialNames_.push_back(name);
            found = materialNames_.end() - 1;
        }
        currentMaterial_ = static_cast<int>(found - materialNames_.begin());
        // emplace leaves an existing entry alone, so the line stays that of the first use, and an
        // unknown material is reported once, there.
        usedAt_.emplace(name, line);
    }
    std::map<std::string, int> usedAt_; // each material's first usemtl line

    void library(const std::string& name, int line)
    {
        // An unset callback counts as a library that cannot be read. Either way it is a warning,
        // since the model can be drawn without its colours.
        const std::optional<std::string> text = readMaterials_ ? readMaterials_(name) : std::nullopt;
        if (!text) {
            warning("material library missing", line,
                    "cannot read the material library " + inQuotes(name) + ": default colours are used");
            return;
        }
        std::string current;
        std::size_t pos = 0;
        int mtlLine = 0;
        // A list of its own, not words_: statement is still going through words_ for the other
        // libraries on the same mtllib line.
        std::vector<std::string_view> words;
        while (pos < text->size()) {
            std::size_t newline = text->find('\n', pos);
            if (newline == std::string::npos) {
                newline = text->size();
            }
            ++mtlLine;
            splitWords(std::string_view(*text).substr(pos, newline - pos), &words);
            pos = newline + 1;
            if (words.size() >= 2 && words[0] == "newmtl") {
                current = std::string(words[1]);
                // Makes the entry even if no Kd follows, so that the name counts as known. A name
                // defined before keeps its colour until a new Kd replaces it.
                materials_[current];
            } else if (!words.empty() && words[0] == "Kd" && !current.empty()) {
                std::optional<double> rgb[3];
                for (int i = 0; i < 3; ++i) {
                    rgb[i] = static_cast<std::size_t>(i) + 1 < words.size()
                                 ? number(words[static_cast<std::size_t>(i) + 1])
                                 : std::nullopt;
                }
                // A missing number counts as a bad one. The warning is placed on the model's
                // mtllib line, and the line within the library goes into its text.
                if (!rgb[0] || !rgb[1] || !rgb[2]) {
                    warning("bad Kd", line,
                            inQuotes(name) + " line " + std::to_string(mtlLine) + ": Kd is not three numbers (" +
                                inQuotes(current) + " keeps the default colours)");
                    continue;
                }
                const auto level = [](double v) {
                    // Out-of-range levels are brought to the nearest end: 1.5 becomes 1 and -0.2
                    // becomes 0.
                    return static_cast<float>(std::clamp(v, 0.0, 1.0));
                };
                materials_[current] = {{level(*rgb[0]), level(*rgb[1]), level(*rgb[2])}, true};
            }
        }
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
        // usedAt_ runs in the order of names, not lines; take sorts the warnings by line
        // afterwards.
        for (const auto& [name, line] : usedAt_) {
            const auto m = materials_.find(name);
            if (m == materials_.end()) {
                warning("unknown material", line, "unknown material " + inQuotes(name) + ": default colours");
            }
        }
        std::size_t face = 0;
        for (std::size_t i = 0; i < model_.elements.size(); ++i) {
            Element& e = model_.elements[i];
            const int m = elementMaterial_[i];
            const Material* material = nullptr;
            if (m >= 0) {
                const auto found = materials_.find(materialNames_[static_cast<std::size_t>(m)]);
                if (found != materials_.end() && found->second.hasColour) {
                    material = &found->second;
                }
            }
            if (material) {
                e.colour = material->colour;
                e.hasMaterial = true;
            } else {
                e.colour = e.kind == Kind::Face ? paletteColour(face) : lineColour;
            }
            // Faces with a material advance the count too, and polylines do not. A face's default
            // colour thus depends only on its place among the faces, not on which of the others
            // have materials.
            face += e.kind == Kind::Face ? 1 : 0;
        }
    }

    // Degenerate, non-planar and non-convex faces: drawn all the same.
    void checkFaceShapes()
    {
        const auto& p = model_.positions;
        for (std::size_t k = 0; k < model_.faces.size(); ++k) {
            const Element& e = model_.elements[model_.faces[k]];
            const std::uint32_t* c = &model_.corners[e.first];
            const std::string face = "face " + std::to_string(k + 1);
            corners_.clear();
            for (std::uint32_t i = 0; i < e.count; ++i) {
                const Vec3& a = p[c[i]];
                corners_.push_back({a.x, a.y, a.z});
            }
            // Sorting puts equal positions side by side, so one pass finds a repeat anywhere in
            // the face, also between two different vertices written at the same place.
            std::sort(corners_.begin(), corners_.end());
            if (std::adjacent_find(corners_.begin(), corners_.end()) != corners_.end()) {
                warning("degenerate face", e.line, face + " has a corner given twice: it has no area");
                continue;
            }
            // Newell's normal: its length is twice the polygon's area.
            Vec3 n;
            // The longest extent of an edge along one axis. The tolerances below scale with it, so
            // a model gets the same verdicts in millimetres as in metres, apart from rounding.
            double size = 0;
            for (std::uint32_t i = 0; i < e.count; ++i) {
                const Vec3& a = p[c[i]];
                const Vec3& b = p[c[(i + 1) % e.count]];
                // Each edge adds one term. For the unit square (0,0), (1,0), (1,1), (0,1) at z =
                // 0, only the edge from (1,1) to (0,1) adds to n.z: (1 - 0) * (1 + 1) = 2, twice
                // the area of 1.
                n.x += (a.y - b.y) * (a.z + b.z);
                n.y += (a.z - b.z) * (a.x + b.x);
                n.z += (a.x - b.x) * (a.y + b.y);
                size = std::max({size, std::abs(a.x - b.x), std::abs(a.y - b.y), std::abs(a.z - b.z)});
            }
            const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            // Written as a negated test so that a NaN also ends up here. What passes has a length
            // above zero, which the division below needs.
            if (!(length > 1e-12 * size * size)) {
                warning("degenerate face", e.line, face + "'s corners lie on one line: it has no area");
                continue;
            }
            // Three corners that are not on one line are always flat and convex.
            if (e.count == 3) {
                continue;
            }
            // Flat enough: off its plane by less than a ten-thousandth of
            // its size, plus what writing its coordinates with six digits
            // may have moved them (an exporter's usual precision).
            const Vec3 u{n.x / length, n.y / length, n.z / length};
            const Vec3& o = p[c[0]];
            double magnitude = 0;
            for (std::uint32_t i = 0; i < e.count; ++i) {
                const Vec3& a = p[c[i]];
                magnitude = std::max({magnitude, std::abs(a.x), std::abs(a.y), std::abs(a.z)});
            }
            // A face of size 1 with coordinates up to 100 may be off by 0.0001 + 0.002 = 0.0021.
            const double tolerance = 1e-4 * size + 2e-5 * magnitude;
            bool planar = true;
            for (std::uint32_t i = 1; i < e.count && planar; ++i) {
                const Vec3& a = p[c[i]];
                planar = std::abs((a.x - o.x) * u.x + (a.y - o.y) * u.y + (a.z - o.z) * u.z) <= tolerance;
            }
            if (!planar) {
                warning("non-planar face", e.line,
                        face + " is not flat: it is drawn as a fan of triangles from its first corner");
                continue;
            }
            bool convex = true;
            for (std::uint32_t i = 0; i < e.count && convex; ++i) {
                const Vec3& a = p[c[i]];
                const Vec3& b = p[c[(i + 1) % e.count]];
                const Vec3& d = p[c[(i + 2) % e.count]];
                const Vec3 ab{b.x - a.x, b.y - a.y, b.z - a.z};
                const Vec3 bd{d.x - b.x, d.y - b.y, d.z - b.z};
                // The cross product of two edges in a row, measured along the face's normal:
                // positive where the outline turns the way the face runs, negative at a dent. In
                // (0,0), (2,0), (0.5,0.5), (0,2) the edges meeting at (0.5,0.5) give -1.5 * 1.5 -
                // 0.5 * -0.5 = -2, so that face is not convex.
                const double turn = (ab.y * bd.z - ab.z * bd.y) * u.x + (ab.z * bd.x - ab.x * bd.z) * u.y +
                                    (ab.x * bd.y - ab.y * bd.x) * u.z;
                // The small allowance lets through corners in the middle of a straight edge, whose
                // turn is zero but for rounding.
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

// The begin and end of each element are offsets into this text, so they hold only for the very
// same text.
Model read(std::string_view text, const MaterialReader& readMaterials)
{
    return Reader(text, readMaterials).run();
}

bool readFile(const std::string& path, std::string* text, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open it";
        return false;
    }
    // Read straight into the string: as much as the file's size says at
    // once, then whatever more there is (a file that grows, or a pipe).
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    text->clear();
    std::size_t chunk = size > 0 ? static_cast<std::size_t>(size) : 0;
    for (;;) {
        // At least 64 KiB are asked for at a time, so a small file is read whole in one go.
        chunk = std::max<std::size_t>(chunk, 1 << 16);
        const std::size_t had = text->size();
        text->resize(had + chunk);
        in.read(text->data() + had, static_cast<std::streamsize>(chunk));
        // Cut back to what really arrived; the characters resize added beyond that are not part of
        // the file.
        text->resize(had + static_cast<std::size_t>(in.gcount()));
        // A read that got exactly as much as it asked for does not yet know that the file is over.
        // peek looks one character ahead, which saves another round of growing.
        if (!in || in.peek() == std::char_traits<char>::eof()) {
            break;
        }
        // Asking for as much again as there is doubles the string each round, so the number of
        // rounds stays small for a long input.
        chunk = text->size();
    }
    // A short last read sets the fail state in the normal course of things, so only bad tells a
    // real reading error.
    if (in.bad()) {
        *error = "cannot read it";
        return false;
    }
    return true;
}

// The folder keeps its last slash, so a name can be appended as it is; a path without a slash
// gives an empty folder, and names are then relative to the working directory. The folder is
// copied into the callback, which may therefore outlive objPath. A refused name and an unreadable
// file both give nothing, which Reader reports as a missing library.
MaterialReader materialsBeside(const std::string& objPath)
{
    const std::size_t slash = objPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : objPath.substr(0, slash + 1);
    return [folder](const std::string& name) -> std::optional<std::string> {
        // Only below the model's folder: the name is the file's to choose.
        if (name.empty() || name[0] == '/' || name[0] == '\\' || name == ".." || name.rfind("../", 0) == 0 ||
            name.find("/../") != std::string::npos || name.find('\\') != std::string::npos ||
            (name.size() >= 3 && name.compare(name.size() - 3, 3, "/..") == 0)) {
            return std::nullopt;
        }
        std::string text, error;
        if (!readFile(folder + name, &text, &error)) {
            return std::nullopt;
        }
        return text;
    };
}

} // namespace obj
