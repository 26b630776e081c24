// Reading a Wavefront OBJ model: its vertices, its faces (polygons of three
// or more corners) and its polylines, in file order, each face with its
// material's colour and the line it was written on.
//
// Every finding is tied to a line of the file, so that it can be printed
// as FILE:LINE: error: ... (or warning:), the form editors jump to. A file
// is refused (errors) when it cannot be drawn as written: an index that is
// 0, not a whole number or out of range, a relative index before the first
// vertex, a face of fewer than 3 corners, a coordinate that is not a finite
// decimal number, words after a vertex's x y z that are not its w or its
// colour, no face at all, bytes that are not text, or 2 GiB of them or
// more (every count then fits its type). What can still be drawn is
// accepted with a warning.
//
// Lines end with LF, CRLF or a lone CR (as old Mac programs wrote them);
// a UTF-8 byte order mark at the start is skipped.
//
// The reader keeps where each face's statement lies in the text, so that a
// face can be turned by rewriting its line and nothing else (winding.h).
// Time and memory grow in proportion to the file, whatever it holds.
#ifndef QUELVOR_OBJ_H
#define QUELVOR_OBJ_H

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace obj {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

struct Colour {
    float r = 0, g = 0, b = 0;
};

enum class Kind : std::uint8_t { Face, Polyline };

// A face or a polyline: its corners are `count` entries of Model::corners
// from `first`, each a 0-based index into Model::positions.
struct Element {
    Kind kind = Kind::Face;
    bool hasMaterial = false; // colour from a material's Kd
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    Colour colour;
    int line = 0; // the statement's first line, from 1
    // The statement's bytes in the text: from the start of its first line
    // up to (not including) the ending of its last line. (A text read as a
    // model is under 2 GiB.)
    std::uint32_t begin = 0, end = 0;
};

struct Diagnostic {
    int line = 0; // 0: the file as a whole
    bool error = false;
    std::string text;
};

// Of each kind of finding, only the first few are kept; the rest are
// counted in one last line of that kind, so that no file can flood a
// terminal or a page.
constexpr int findingsKept = 5;

struct Model {
    std::vector<Vec3> positions;
    std::vector<std::uint32_t> corners;
    std::vector<Element> elements;    // faces and polylines in file order
    std::vector<std::uint32_t> faces; // the faces' indices in `elements`
    // For each face, whether it has no area (its corners at fewer than
    // three places, on one line, or crossing so that its parts cancel): such
    // a face joins none of its neighbours.
    std::vector<bool> noArea;
    std::vector<Diagnostic> diagnostics; // in the order found, then the counts of the rest
    bool ok = false;                     // no error: the model can be drawn
};

// Reads a material library named in the file, by the name written after
// mtllib; nothing when it cannot be read.
using MaterialReader = std::function<std::optional<std::string>(const std::string& name)>;

// Reads `text`. Materials come from `readMaterials` (which may be empty:
// every material is then missing, with a warning, and default colours are
// used).
Model read(std::string_view text, const MaterialReader& readMaterials = {});

// A diagnostic as a line: "NAME:LINE: error: ..." ("NAME: error: ..." for
// the file as a whole).
std::string format(const std::string& name, const Diagnostic& d);

// Keeps the first few findings of each kind and counts the rest.
class Findings {
public:
    void add(const std::string& kind, int line, bool error, std::string text, long keep = findingsKept);
    // The findings kept, then a line for each kind with more than were kept.
    std::vector<Diagnostic> take();
    bool anyError() const { return errors_ > 0; }

private:
    struct Kind {
        std::string name;
        long count = 0;
        long keep = findingsKept;
        bool error = false;
    };
    std::vector<Kind> kinds_;
    std::unordered_map<std::string, std::size_t> index_;
    std::vector<Diagnostic> kept_;
    long errors_ = 0;
};

// The colour of face number `n` (from 0) of a model without materials: a
// fixed palette of clearly different colours, in turn.
Colour paletteColour(std::size_t n);

// Polylines without a material: green, like the box's rims.
constexpr Colour lineColour = {0.0f, 1.0f, 0.0f};

// The words of a statement (separated by spaces, tabs, form feeds,
// vertical tabs or carriage returns), up to a comment (#).
void splitWords(std::string_view statement, std::vector<std::string_view>* words);

// A line of a text: its content is the bytes [begin, contentEnd); its
// ending (LF, CRLF or a lone CR; none at the end of the text) runs up to
// `next`, where the next line starts.
struct Line {
    std::size_t begin = 0, contentEnd = 0, next = 0;
    bool ended = false; // it has an ending
};

// The lines of a text, one after another, in time in proportion to the
// text whichever endings it has.
class Lines {
public:
    explicit Lines(std::string_view text, std::size_t begin = 0) : text_(text), pos_(begin) {}
    // The next line; false past the last (a text that ends with an ending
    // has no empty line after it).
    bool next(Line* line);

private:
    std::string_view text_;
    std::size_t pos_;
    // The next LF and CR at or after pos_ (the text's size: none), once
    // looked for; npos: not looked for yet.
    std::size_t lf_ = std::string_view::npos, cr_ = std::string_view::npos;
    std::size_t nextOf(char c, std::size_t* cached);
};

// Whether a line (its content as given) continues its statement on the
// next: it ends in `\`, has an ending, and holds no comment (a `\` that ends
// a comment, a Windows path say, is part of it).
bool continues(std::string_view content, const Line& line);

// Where the text's first line starts: after a UTF-8 byte order mark, if
// there is one.
std::size_t textStart(std::string_view text);

// The bytes a model may have: lines are counted in an int (the last line's
// number one more than the line endings before it), and indices and
// corners in 32 bits, so the reader refuses 2 GiB less one byte or more.
constexpr std::size_t tooLargeToRead = static_cast<std::size_t>(INT_MAX);

// Reads a whole file into `text`, from anything that streams (a pipe or a
// device too); false with the reason in `error` (a folder is refused, and
// so is anything that holds `limit` bytes or more, found out before it is
// read where its size is known, or as soon as that much has been read from
// a stream that may never end).
bool readFile(const std::string& path, std::string* text, std::string* error, std::size_t limit = tooLargeToRead);

// A reader of material libraries beside the model at `objPath`: a name is
// looked up in the model's folder (or a folder below it); an absolute name,
// or one that climbs out with "..", is not read, nor is anything but a
// regular file (a folder, a pipe or a device).
MaterialReader materialsBeside(const std::string& objPath);

} // namespace obj

#endif
