/*
 * Decodes glTF 2.0, as JSON text or as a GLB container, into an Asset: buffers, accessor layouts,
 * decoded arrays, primitives, and the placed uses of meshes in one scene. One Reader handles one
 * file in a fixed order: container, JSON, version, extensions, buffers, views, accessors, meshes,
 * nodes; later stages index the lists that earlier ones filled, and the first failure ends the
 * run. Success is judged from the recorded findings, not from what the stages return. The free
 * functions at the end use the finished Asset to number triangles and segments and to lead an
 * element back to its bytes.
 */
#include "gltf.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include "json.h"

namespace gltf {

namespace {

// What decoding may allocate: this many bytes for each byte read (the file
// and its buffers), and a little more. The widest decoding (an 8-bit RGB
// colour to four floats) takes 5.3 bytes for each byte it reads; a file
// that asks for more repeats its own bytes (many accessors over one view),
// or asks for elements stored nowhere (zeros).
constexpr std::uint64_t decodedPerByte = 16;
// The fixed part of the allowance keeps tiny files readable. With 100 bytes read, the limit is 16
// * 100 + 1048576 = 1050176 bytes of decoded arrays.
constexpr std::uint64_t decodedSlack = 1u << 20;
// JSON holds integers exactly up to 2^53.
constexpr std::uint64_t largest = 9007199254740992ull;

// Builds the number from the highest byte down, so the result does not depend on the machine's
// byte order. `p` needs `bytes` readable bytes, and `bytes` is at most 4. The bytes 34 12 (hex)
// with `bytes` 2 give 0x12 first, then 0x1234.
std::uint32_t le(const char* p, unsigned bytes)
{
    std::uint32_t v = 0;
    for (unsigned i = bytes; i-- > 0;) {
        // The cast to unsigned char stops a byte of 0x80 or more from being sign-extended where
        // char is signed, which would set the bits above it.
        v = v << 8 | static_cast<unsigned char>(p[i]);
    }
    return v;
}

float f32(const char* p)
{
    const std::uint32_t bits = le(p, 4);
    float f = 0;
    // The bits are copied rather than read through a float pointer, so neither the alignment of
    // `p` nor the aliasing rules matter.
    std::memcpy(&f, &bits, 4);
    return f;
}

using mesh::say;

// Makes text from the file fit for a message: at most 60 bytes of it, with control characters
// shown as '?', so a line break in a name cannot split a report line. A text of 61 bytes shows its
// first 60 and then "...".
std::string quoted(std::string_view s)
{
    std::string out = "'";
    for (const char c : s.substr(0, 60)) {
        out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    }
    return out + (s.size() > 60 ? "...'" : "'");
}

// Compares without regard to case for the letters A to Z alone, independent of the locale. Other
// bytes have to match exactly.
bool sameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

int hexDigit(char c)
{
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

// %XX decoded (glTF 2.0, 2.8.3); false for a '%' without two hex digits.
bool percentDecoded(std::string_view s, std::string* out)
{
    out->clear();
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            *out += s[i];
            continue;
        }
        // Both digits must lie inside the text, so "%4" at the very end yields -1 and is refused
        // instead of reading past the end. "%2F" gives 2 * 16 + 15 = 47, a slash.
        const int hi = i + 2 < s.size() ? hexDigit(s[i + 1]) : -1;
        const int lo = i + 2 < s.size() ? hexDigit(s[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
            return false;
        }
        *out += static_cast<char>(hi * 16 + lo);
        // Steps over the two digits, so decoded output is not decoded again: "%2541" becomes
        // "%41", not "A".
        i += 2;
    }
    return true;
}

// Base64 (RFC 4648), padded or not; the first bad character's position, or
// -1 when all is well.
std::ptrdiff_t base64Decoded(std::string_view s, std::string* out)
{
    std::size_t len = s.size();
    std::size_t pad = 0;
    while (len > 0 && pad < 2 && s[len - 1] == '=') {
        --len;
        ++pad;
    }
    // Padded text must come in whole groups of four. A remainder of one digit holds 6 bits, too
    // few for a byte. Both cases return the text's full length, a position no character has, which
    // is how dataUri() tells a wrong length from a wrong character.
    if ((pad > 0 && s.size() % 4 != 0) || len % 4 == 1) {
        return static_cast<std::ptrdiff_t>(s.size());
    }
    out->clear();
    out->reserve(len / 4 * 3 + 2);
    std::uint32_t bits = 0;
    int have = 0;
    for (std::size_t i = 0; i < len; ++i) {
        const char c = s[i];
        const int v = c >= 'A' && c <= 'Z'   ? c - 'A'
                      : c >= 'a' && c <= 'z' ? c - 'a' + 26
                      : c >= '0' && c <= '9' ? c - '0' + 52
                      : c == '+'             ? 62
                      : c == '/'             ? 63
                                             : -1;
        if (v < 0) {
            return static_cast<std::ptrdiff_t>(i);
        }
        // Old bits are not cleared: they move up and out, and the 0xFF mask picks the byte wanted.
        // For "TQ==", T is 19 and Q is 16, so bits is 19 * 64 + 16 = 1232 with 12 bits held;
        // shifting right by 4 gives 77, 'M'. The 4 bits left over at the end are dropped without a
        // check.
        bits = bits << 6 | static_cast<std::uint32_t>(v);
        have += 6;
        if (have >= 8) {
            have -= 8;
            *out += static_cast<char>(bits >> have & 0xFF);
        }
    }
    return -1;
}

// glTF 2.0, 2.8.1: the clean-up recommended for every uri.
std::string cleanUri(std::string_view s)
{
    // Spaces and control characters are cut from both ends, while inside the text just tabs and
    // line breaks go. An inner space stays, since it may belong to a file's name.
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 0x20) {
        s.remove_prefix(1);
    }
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) {
        s.remove_suffix(1);
    }
    std::string out;
    for (const char c : s) {
        if (c != '\t' && c != '\n' && c != '\r') {
            out += c;
        }
    }
    return out;
}

using Matrix = std::array<double, 16>;
// Matrices are stored column by column, as glTF writes them: row r of column c is at c * 4 + r,
// and the translation is at 12, 13 and 14. The functions below and transform() rely on this order.
constexpr Matrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The matrix product a * b, which applies `b` to a point first and `a` after it. The order
// matters: nodes() passes the parents' transform as `a` and the node's own as `b`.
Matrix product(const Matrix& a, const Matrix& b)
{
    Matrix c{};
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) {
                sum += a[k * 4 + row] * b[col * 4 + k];
            }
            c[col * 4 + row] = sum;
        }
    }
    return c;
}

// The determinant of the upper left 3 by 3 part, so a translation has no effect on it. Its sign
// tells whether the transform mirrors: a scale of (-1, 1, 1) gives -1 * (1 * 1 - 0) = -1, while a
// scale of (-1, -1, 1) gives 1.
double determinant3(const Matrix& m)
{
    return m[0] * (m[5] * m[10] - m[6] * m[9]) - m[4] * (m[1] * m[10] - m[2] * m[9]) +
           m[8] * (m[1] * m[6] - m[2] * m[5]);
}

// glTF 2.0, 3.5.3: T * R * S.
Matrix fromTrs(const double t[3], const double q[4], const double s[3])
{
    // The quaternion comes in the order x, y, z, w, and the matrix below is a pure rotation when
    // its length is 1. For (0, 0, 1, 0) the diagonal becomes -1, -1, 1: a half turn about z.
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                            {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                            {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    Matrix m = identity;
    for (int col = 0; col < 3; ++col) {
        for (int row = 0; row < 3; ++row) {
            // Each scale factor multiplies a whole column, which is R * S: a point is scaled along
            // its own axes before it is turned. Scaling rows instead would give S * R, a different
            // shape when the scale is uneven.
            m[col * 4 + row] = r[row][col] * s[col];
        }
        m[12 + col] = t[col];
    }
    return m;
}

const char* modeName(Mode m)
{
    // Indexed by the mode's number, so the order must follow the values 0 to 6. primitive() has
    // limited the mode to that range before a name is asked for.
    static const char* const names[] = {"points",           "lines",         "a line loop", "a line strip", "triangles",
                                        "a triangle strip", "a triangle fan"};
    return names[static_cast<int>(m)];
}

// Reads one file and is then spent, because finish() moves the asset out. Stages return false once
// they have recorded a failure, and their callers pass that up without further work. The resolver
// is held by reference, and `json_` and `bin_` are views into the caller's bytes, so these must
// outlive the reading.
class Reader {
public:
    explicit Reader(const Resolver& resolve) : resolve_(resolve) {}

    Asset glb(std::string_view bytes)
    {
        a_.binary = true;
        // Set before the first finding, because fail() and warn() use it to decide whether a line
        // number belongs to the file or to the JSON chunk.
        glb_ = true;
        input_ = bytes.size();
        // The JSON view is set by container(), so contents() runs only after the chunks have been
        // found in order.
        if (container(bytes)) {
            contents();
        }
        return finish();
    }

    Asset gltf(std::string_view text)
    {
        input_ = text.size();
        json_ = text;
        contents();
        return finish();
    }

private:
    using Args = std::initializer_list<mesh::Arg>;
    // A buffer view after its checks: `offset` plus `length` stays within the declared length of
    // the buffer, which lets accessors be tested against the view alone.
    struct View {
        std::uint32_t buffer;
        std::uint64_t offset, length;
        std::uint32_t stride; // 0: none
    };
    const Resolver& resolve_;
    Asset a_;
    mesh::Report report_;
    bool glb_ = false;
    std::string_view json_, bin_;
    bool hasBin_ = false;
    json::Document doc_;
    std::vector<View> views_;
    // The two sides of the allocation allowance. `input_` starts as the file's size and grows by
    // the bytes of external and data: buffers; a BIN chunk adds nothing, being part of the file's
    // size already. `decoded_` is what room() has granted so far.
    std::uint64_t input_ = 0, decoded_ = 0;
    // For each accessor, its decoded array of each kind (-1: not decoded).
    std::vector<std::int32_t> positionsOf_, coloursOf_, indicesOf_;
    // Kept in step with the asset's index arrays. An index accessor shared by several primitives
    // is scanned for its maximum once, and that number is then compared with the vertex count of
    // each primitive that uses it.
    std::vector<std::uint32_t> indexMax_; // of each index array
    const json::Value* materials_ = nullptr;
    std::vector<Rgba> baseColours_; // of each material; red -1: not read yet
    // Accessors already among the current primitive's vertex accessors.
    std::vector<std::uint32_t> seen_;
    // Raised for each primitive, so an entry of `seen_` equal to it means "already listed for this
    // primitive". This empties the set without clearing an array as long as the accessor list for
    // each primitive.
    std::uint32_t stamp_ = 0;

    Asset finish()
    {
        // The verdict comes from the report and not from the stages' results, which contents()
        // drops. A stage that returned false without recording a failure would let a half-read
        // asset pass as good.
        a_.ok = !report_.failed();
        a_.diagnostics = report_.take();
        return std::move(a_);
    }

    // A finding at a line of the JSON text: the file's own line for a
    // .gltf; in a .glb, the JSON chunk's.
    bool fail(std::uint32_t line, std::string_view form, Args args)
    {
        const std::string text = say(form, args);
        if (glb_) {
            report_.fail(0, say("JSON chunk, line %: %", {line, text}));
        } else {
            report_.fail(static_cast<int>(line), text);
        }
        return false;
    }

    // Places its line as fail() does, but returns nothing: after a warning the reading goes on,
    // and the asset may still be good.
    void warn(const char* kind, std::uint32_t line, std::string_view form, Args args)
    {
        const std::string text = say(form, args);
        if (glb_) {
            report_.warn(kind, 0, say("JSON chunk, line %: %", {line, text}));
        } else {
            report_.warn(kind, static_cast<int>(line), text);
        }
    }

    // For faults in the container, which are found before there is any JSON to count lines in. The
    // position is a byte offset from the start of the file.
    bool failAt(std::uint64_t byte, std::string_view form, Args args)
    {
        report_.fail(0, say("byte %: %", {byte, say(form, args)}));
        return false;
    }

    // glTF 2.0, 4.4: the header, then the JSON chunk, then an optional BIN
    // chunk, then chunks of other types (skipped).
    bool container(std::string_view b)
    {
        // The whole header is known to be present before the version and the length are read from
        // bytes 4 to 11.
        if (b.size() < 12) {
            return failAt(0, "too short for a GLB: % bytes, where its header alone takes 12", {b.size()});
        }
        if (b.substr(0, 4) != "glTF") {
            return failAt(0, "not a GLB file: it does not begin with 'glTF'", {});
        }
        if (le(&b[4], 4) != 2) {
            return failAt(4, "GLB version %: only version 2 is read", {le(&b[4], 4)});
        }
        const std::uint64_t length = le(&b[8], 4);
        // The length must match exactly, so a file cut short and one with bytes added at its end
        // are both refused. From here on `length` can serve as the bound for the chunks.
        if (length != b.size()) {
            return failAt(8, "the header gives the file's length as % bytes, but it has %", {length, b.size()});
        }
        std::uint64_t at = 12;
        // `at` stays at a chunk's header and never passes `length`, so the subtractions from
        // `length` cannot wrap. A first chunk of 100 bytes has its header at 12 and its data at
        // 20, and the next header is at 12 + 8 + 100 = 120.
        for (int k = 0; at < length; ++k) {
            if (length - at < 8) {
                return failAt(at, "chunk %'s header is cut short: % bytes are left, and a chunk's header takes 8",
                              {k, length - at});
            }
            const std::uint64_t size = le(&b[at], 4);
            const std::uint32_t type = le(&b[at + 4], 4);
            const bool isJson = type == 0x4E4F534A, isBin = type == 0x004E4942;
            const std::string name = say(isJson  ? "chunk % (JSON)"
                                         : isBin ? "chunk % (BIN)"
                                                 : "chunk % (type %)",
                                         {k, type});
            if (size % 4 != 0) {
                return failAt(at, "% is % bytes long: a chunk's length is a multiple of 4", {name, size});
            }
            // At least 8 bytes are known to be left here, so the right side cannot fall below
            // zero.
            if (size > length - at - 8) {
                return failAt(at, "% is % bytes long, more than the % left in the file", {name, size, length - at - 8});
            }
            if (k == 0 && !isJson) {
                return failAt(at + 4, "the first chunk must be the JSON chunk; this is %", {name});
            }
            // The place counts and not just the order: a BIN chunk after a chunk of another type
            // is third and is refused. Chunks of other types are accepted from the second place on
            // and passed over.
            if (k > 0 && (isJson || (isBin && k > 1))) {
                return failAt(at + 4,
                              isJson ? "%: a GLB has one JSON chunk, the first"
                                     : "%: a BIN chunk must come second, straight after the JSON chunk",
                              {name});
            }
            if (k == 0) {
                json_ = b.substr(at + 8, size);
                a_.jsonOffset = at + 8;
                // Padded to its length with spaces; some writers pad with
                // zero bytes, which no JSON holds: read without them.
                std::size_t padding = 0;
                // Only the end of the view moves, so the JSON offset noted above stays right, and
                // so do positions counted from the start of the JSON text.
                while (padding < json_.size() && json_[json_.size() - 1 - padding] == '\0') {
                    ++padding;
                }
                if (padding > 0) {
                    json_.remove_suffix(padding);
                    report_.warn("JSON padded with zero bytes", 0,
                                 say(padding == 1 ? "byte %: the JSON chunk ends in a zero byte, where its padding "
                                                    "should be a space: read without it"
                                                  : "byte %: the JSON chunk ends in % zero bytes, where its padding "
                                                    "should be spaces: read without them",
                                     {at + 8 + json_.size(), padding}));
                }
            } else if (isBin) {
                // Still a view of the caller's bytes. buffers() makes the copy that the asset
                // owns, once a buffer turns out to use the chunk.
                bin_ = b.substr(at + 8, size);
                hasBin_ = true;
                a_.binOffset = at + 8;
            }
            at += 8 + size;
        }
        // `at` moves beyond 12 as soon as one chunk has been read. A file that is just its 12-byte
        // header does not enter the loop and is refused here.
        return at > 12 || failAt(12, "the file has no chunks: a GLB holds its JSON in the first", {});
    }

    // The chain of && at the end fixes the order of the stages and stops at the first that fails.
    // The order is needed because references are checked against the lists already built: views
    // against buffers, accessors against views, primitives against accessors, nodes against
    // meshes.
    void contents()
    {
        // The parsed document stays in a member because later stages keep pointers into it, such
        // as `materials_`.
        doc_ = json::parse(json_);
        if (!doc_.ok) {
            fail(doc_.errorLine, "not valid JSON (column %): %", {doc_.errorColumn, doc_.error});
            return;
        }
        const json::Value& root = doc_.root();
        if (root.type != json::Type::Object) {
            fail(root.line, "a glTF file's JSON is an object ({...})", {});
            return;
        }
        (void)(version(root) && required(root) && buffers(root) && bufferViews(root) && accessors(root) &&
               meshes(root) && nodes(root));
    }

    // The value as the text writes it, for a message.
    std::string shown(const json::Value& v) const
    {
        // quoted() is used for its limit on length and for its handling of control characters; the
        // quotes it adds are then taken off again. The text is the file's own, so 1e0 is reported
        // as 1e0 and not as 1.
        const std::string q = quoted(json_.substr(v.begin, v.end - v.begin));
        return q.substr(1, q.size() - 2);
    }

    // Gives the number as an unsigned whole one. `out` is meaningful only when the result is true:
    // for an exact negative number it is written before the sign is tested.
    static bool wholeNumber(const json::Value& v, std::uint64_t* out)
    {
        if (v.type != json::Type::Number) {
            return false;
        }
        if (v.exact) {
            *out = static_cast<std::uint64_t>(v.whole);
            return v.whole >= 0;
        }
        // glTF 2.0, 2.7: 1.0 and 1e0 are the integer 1 too.
        if (v.number >= 0 && v.number <= static_cast<double>(largest) && v.number == std::floor(v.number)) {
            *out = static_cast<std::uint64_t>(v.number);
            return true;
        }
        return false;
    }

    // Member `name` of `o`, a whole number from lo to hi; left as it was when
    // `o` has none (an error when it is required).
    bool whole(const json::Value& o, const char* name, const std::string& what, std::uint64_t lo, std::uint64_t hi,
               std::uint64_t* out, bool required = false)
    {
        // A missing optional member is no error and leaves `out` alone, so the value the caller
        // put there is the default, as with a primitive's mode of 4.
        const json::Value* v = doc_.find(o, name);
        if (v == nullptr) {
            return !required || fail(o.line, "% has no '%'", {what, name});
        }
        std::uint64_t x = 0;
        if (!wholeNumber(*v, &x) || x < lo || x > hi) {
            // An upper limit of `largest` stands for no limit worth naming, so the message then
            // gives just the lower one.
            return fail(
                v->line, "%: '%' must be a whole number %, not %",
                {what, name, hi == largest ? say("of at least %", {lo}) : say("from % to %", {lo, hi}), shown(*v)});
        }
        *out = x;
        return true;
    }

    // Member `name` of `o`, the number of one of `size` things (`thing`);
    // -1 when `o` has none.
    bool reference(const json::Value& o, const char* name, const std::string& what, std::size_t size, const char* thing,
                   std::int64_t* out, bool required = false)
    {
        *out = -1;
        const json::Value* v = doc_.find(o, name);
        if (v == nullptr) {
            return !required || fail(o.line, "% has no '%'", {what, name});
        }
        // Presence is settled here and the value itself in refersTo(), which attributes() also
        // calls directly, since its members' names are not known in advance.
        return refersTo(*v, what, name, size, thing, out);
    }

    // `v`, the value of `what`'s member `name`: the number of one of `size`
    // things.
    bool refersTo(const json::Value& v, const std::string& what, std::string_view name, std::size_t size,
                  const char* thing, std::int64_t* out)
    {
        std::uint64_t x = 0;
        if (!wholeNumber(v, &x)) {
            return fail(v.line, "%: '%' must be the number of %, not %", {what, name, thing, shown(v)});
        }
        // Numbers count from 0, so in a file with 3 buffers the number 3 is already refused, and
        // an empty list refuses every reference. In the message the two markers side by side join
        // the thing's name and its plural "s": "1 buffer", "3 buffers".
        if (x >= size) {
            return fail(v.line, "%: '%' is %, but the file has % %% (counted from 0)",
                        {what, name, x, size, thing, size == 1 ? "" : "s"});
        }
        *out = static_cast<std::int64_t>(x);
        return true;
    }

    // Member `name` of `o`: `count` numbers; left as they were when absent.
    bool numbers(const json::Value& o, const char* name, const std::string& what, std::uint32_t count, double* out)
    {
        const json::Value* v = doc_.find(o, name);
        if (v == nullptr) {
            return true;
        }
        // The length is compared first, so the loop does not ask for an element that is absent. It
        // stops at the first one that is not a number, and `out` may then be partly overwritten;
        // callers give up on a false result.
        bool good = v->type == json::Type::Array && v->size == count;
        for (std::uint32_t i = 0; good && i < count; ++i) {
            good = doc_.element(*v, i).type == json::Type::Number;
            out[i] = doc_.element(*v, i).number;
        }
        return good || fail(v->line, "%: '%' must be an array of % numbers", {what, name, count});
    }

    // An absent member gives true and a null pointer. The caller decides whether that is an error:
    // a missing asset version is one, a missing uri may not be.
    bool string(const json::Value& o, const char* name, const std::string& what, const json::Value** out)
    {
        *out = doc_.find(o, name);
        return *out == nullptr || (*out)->type == json::Type::String ||
               fail((*out)->line, "%: '%' must be a string, not %", {what, name, shown(**out)});
    }

    // The root's array `name` (nothing when absent), each element checked
    // to be an object.
    bool rootArray(const json::Value& root, const char* name, const char* thing, const json::Value** out)
    {
        *out = doc_.find(root, name);
        if (*out == nullptr) {
            return true;
        }
        if ((*out)->type != json::Type::Array) {
            return fail((*out)->line, "'%' must be an array", {name});
        }
        // Checking the elements here lets the stages look up members in them without testing the
        // type of each again.
        for (std::uint32_t i = 0; i < (*out)->size; ++i) {
            const json::Value& e = doc_.element(**out, i);
            if (e.type != json::Type::Object) {
                return fail(e.line, "% % must be an object ({...})", {thing, i});
            }
        }
        return true;
    }

    // Treats an absent array as an empty one, to match rootArray(), which leaves a null pointer
    // when the file has no such array.
    static std::uint32_t lengthOf(const json::Value* array) { return array == nullptr ? 0 : array->size; }

    // glTF 2.0, 3.2: MAJOR.MINOR, each 0 or up to nine digits without a
    // leading zero.
    static bool versionNumbers(std::string_view s, std::uint64_t* major, std::uint64_t* minor)
    {
        const std::size_t dot = s.find('.');
        const auto part = [](std::string_view p, std::uint64_t* out) {
            // Nine digits keep the sum far from overflow. The split is made at the first dot, so
            // in "2.0.1" the second part is "0.1", whose dot is no digit, and the whole is
            // refused; "02.0" fails for its leading zero.
            if (p.empty() || p.size() > 9 || (p.size() > 1 && p[0] == '0') ||
                p.find_first_not_of("0123456789") != std::string_view::npos) {
                return false;
            }
            *out = 0;
            for (const char c : p) {
                *out = *out * 10 + static_cast<std::uint64_t>(c - '0');
            }
            return true;
        };
        return dot != std::string_view::npos && part(s.substr(0, dot), major) && part(s.substr(dot + 1), minor);
    }

    bool version(const json::Value& root)
    {
        const json::Value* asset = doc_.find(root, "asset");
        if (asset == nullptr || asset->type != json::Type::Object) {
            return fail(asset != nullptr ? asset->line : root.line, "a glTF file needs an 'asset' object", {});
        }
        const json::Value* v = nullptr;
        const json::Value* least = nullptr;
        if (!string(*asset, "version", "asset", &v) || !string(*asset, "minVersion", "asset", &least)) {
            return false;
        }
        if (v == nullptr) {
            return fail(asset->line, "asset has no 'version'", {});
        }
        std::uint64_t major = 0, minor = 0;
        if (!versionNumbers(doc_.text(*v), &major, &minor)) {
            return fail(v->line, "asset: version % is not a version (such as \"2.0\")", {shown(*v)});
        }
        // A higher minor version passes here, while the minVersion below must be exactly 2.0. A
        // file of version 2.1 with minVersion 2.0 is read; with minVersion 2.1 it is refused.
        if (major != 2) {
            return fail(v->line, "glTF version %: only glTF 2 is read", {doc_.text(*v)});
        }
        if (least != nullptr && (!versionNumbers(doc_.text(*least), &major, &minor) || major != 2 || minor != 0)) {
            return fail(least->line, "asset: minVersion %: only glTF 2.0 is read", {shown(*least)});
        }
        return true;
    }

    // glTF 2.0, 3.12: a file that needs an extension cannot be read without it.
    bool required(const json::Value& root)
    {
        const json::Value* v = doc_.find(root, "extensionsRequired");
        if (v == nullptr || (v->type == json::Type::Array && v->size == 0)) {
            return true;
        }
        if (v->type != json::Type::Array) {
            return fail(v->line, "'extensionsRequired' must be an array", {});
        }
        // Reached only for a list that is not empty. Whatever it names, the file is refused; the
        // names are collected so that the message can show them all at once.
        std::string names;
        for (std::uint32_t i = 0; i < v->size; ++i) {
            names += say(i > 0 ? ", %" : "%", {shown(doc_.element(*v, i))});
        }
        return fail(v->line, "the file requires extensions that are not supported: %", {names});
    }

    // glTF 2.0, 3.6.1: from the BIN chunk, a data: URI or a file beside.
    bool buffers(const json::Value& root)
    {
        const json::Value* list = nullptr;
        if (!rootArray(root, "buffers", "buffer", &list)) {
            return false;
        }
        for (std::uint32_t i = 0; i < lengthOf(list); ++i) {
            const json::Value& o = doc_.element(*list, i);
            const std::string what = say("buffer %", {i});
            Buffer b;
            b.line = static_cast<int>(o.line);
            const json::Value* uri = nullptr;
            if (!whole(o, "byteLength", what, 1, largest, &b.length, true) || !string(o, "uri", what, &uri)) {
                return false;
            }
            if (uri == nullptr) {
                // Only the first buffer of a GLB can take its bytes from the BIN chunk. For a
                // later one, or in a .gltf, a missing uri leaves nothing to read.
                if (!glb_ || i != 0) {
                    return fail(o.line, "% has no 'uri': its bytes are nowhere", {what});
                }
                if (!hasBin_) {
                    return fail(o.line, "% has no 'uri', and the file has no BIN chunk to hold its bytes", {what});
                }
                b.source = Source::GlbBin;
                // Copied, so that buffers from all three sources own their bytes in the same way
                // and the asset does not depend on the input staying in memory.
                b.data = std::string(bin_);
            } else {
                // Where the uri's value stands in the JSON text, kept beside the decoded bytes so
                // that the place can be found again in the file as written.
                b.uriBegin = uri->begin;
                b.uriEnd = uri->end;
                const std::string clean = cleanUri(doc_.text(*uri));
                if (!(sameText(clean.substr(0, 5), "data:") ? dataUri(o, clean, what, &b)
                                                            : external(o, clean, what, &b))) {
                    return false;
                }
                // Counted before any accessor is decoded: the limit in room() depends on this sum,
                // which is final once the buffers are read.
                input_ += b.data.size();
            }
            // Data longer than the declared length is accepted, as with a BIN chunk padded to a
            // multiple of 4. Views are held to the declared length, so the surplus is out of their
            // reach.
            if (b.data.size() < b.length) {
                const std::string has =
                    b.source == Source::External
                        ? say("% has only %", {quoted(b.path), b.data.size()})
                        : say(b.source == Source::GlbBin ? "the BIN chunk holds only %" : "its data: URI holds only %",
                              {b.data.size()});
                return fail(o.line, "% is % bytes long, but %", {what, b.length, has});
            }
            // One entry for each element in the file's order, so a buffer's number in the JSON is
            // its index here.
            a_.buffers.push_back(std::move(b));
        }
        return true;
    }

    // glTF 2.0, 2.8.2 and 3.6.1.1 (RFC 2397): data:MEDIATYPE[;base64],DATA.
    bool dataUri(const json::Value& o, const std::string& uri, const std::string& what, Buffer* b)
    {
        b->source = Source::DataUri;
        const std::size_t comma = uri.find(',');
        if (comma == std::string::npos) {
            return fail(o.line, "%: its data: URI has no ',' before its data", {what});
        }
        // The 5 is the length of "data:". In "data:application/octet-stream;base64,AAAA" the comma
        // is at 36, so the head has 31 characters; without ";base64" the media type of 24 remains,
        // and the data begins at 37.
        std::string_view head = std::string_view(uri).substr(5, comma - 5);
        const bool inBase64 = head.size() >= 7 && sameText(head.substr(head.size() - 7), ";base64");
        if (inBase64) {
            head.remove_suffix(7);
        }
        // Parameters after the media type are ignored. With no ';' left, find() returns npos and
        // substr() takes the whole head.
        const std::string_view type = head.substr(0, head.find(';'));
        if (!sameText(type, "application/octet-stream") && !sameText(type, "application/gltf-buffer")) {
            return fail(o.line,
                        "%: its data: URI's media type is %; a buffer's is application/octet-stream or "
                        "application/gltf-buffer",
                        {what, type.empty() ? std::string("not given (text/plain)") : quoted(type)});
        }
        const std::string_view payload = std::string_view(uri).substr(comma + 1);
        if (!inBase64) {
            // The form uses '%' as the marker for an argument, so the percent sign that the reader
            // should see is passed as an argument itself.
            return percentDecoded(payload, &b->data) ||
                   fail(o.line, "%: its data: URI has a '%' not followed by two hex digits", {what, "%"});
        }
        const std::ptrdiff_t bad = base64Decoded(payload, &b->data);
        // Three outcomes of the decoder are told apart here: a position inside the data is a wrong
        // character, reported counting from 1; a position equal to the length is a wrong length,
        // reported below; and -1 is success.
        if (bad >= 0 && static_cast<std::size_t>(bad) < payload.size()) {
            return fail(o.line, "%: its data: URI is not base64 (% at character % of its data)",
                        {what, quoted(payload.substr(static_cast<std::size_t>(bad), 1)), bad + 1});
        }
        return bad < 0 || fail(o.line, "%: its data: URI is not base64 (its length does not fit: cut short?)", {what});
    }

    // glTF 2.0, 2.8.3: a relative path, percent-encoded. Nothing outside the
    // model's own folder is read, whatever is there.
    bool external(const json::Value& o, std::string uri, const std::string& what, Buffer* b)
    {
        b->source = Source::External;
        const std::string named = say("% %", {what, quoted(uri)});
        // Backslashes count as separators, so that a path written with them is judged by the same
        // tests. This is done again after decoding, because "%5C" turns into a backslash only
        // then.
        for (char& c : uri) {
            c = c == '\\' ? '/' : c;
        }
        // A colon before the first slash reads as a scheme or a drive. With no slash at all find()
        // gives npos, the largest value, so "a:b" is refused as well, while the colon in "dir/a:b"
        // passes.
        const std::size_t colon = uri.find(':');
        std::string decoded;
        // The tests run in order and the first that applies gives the reason. `decoded` is filled
        // by the third, so after an earlier refusal it is empty, and the later steps do nothing
        // because `why` is already set.
        const char* why =
            colon != std::string::npos && colon < uri.find('/') ? "only data: URIs and relative paths are read"
            : uri.find_first_of("?#") != std::string::npos ? "a uri with a query or a fragment ('?' or '#') is not read"
            : !percentDecoded(uri, &decoded)               ? "a '%' not followed by two hex digits"
                                                           : nullptr;
        for (char& c : decoded) {
            c = c == '\\' ? '/' : c;
        }
        if (why == nullptr && decoded.find('\0') != std::string::npos) {
            why = "the path has a zero byte";
        }
        if (why == nullptr && decoded[0] == '/') {
            why = "an absolute path is not read; a buffer's file is named relative to the model";
        }
        std::size_t from = 0;
        while (why == nullptr && from <= decoded.size()) {
            // For the last segment find() gives npos, and the minimum turns that into the end of
            // the text. `from` then becomes the size plus 1, which ends the loop.
            const std::size_t to = std::min(decoded.find('/', from), decoded.size());
            const std::string_view segment = std::string_view(decoded).substr(from, to - from);
            // Refused wherever it stands, even in "a/../b", which would stay inside the folder.
            // The test comes after decoding, so "%2E%2E" is caught too.
            if (segment == "..") {
                why = "a path that climbs out with '..' is not read";
            } else if (b->path.empty() && segment.find(':') != std::string_view::npos) {
                why = "only data: URIs and relative paths are read";
            } else if (!segment.empty() && segment != ".") {
                // The path is put together anew from the segments kept: empty ones and "." are
                // dropped, so "./a//b.bin" becomes "a/b.bin". The first segment kept is tested for
                // a colon above, which catches a drive written as "c%3A/x".
                b->path += say(b->path.empty() ? "%" : "/%", {segment});
            }
            from = to + 1;
        }
        if (why == nullptr && b->path.empty()) {
            why = "it names no file";
        }
        if (why != nullptr) {
            return fail(o.line, "%: %", {named, why});
        }
        // An empty resolver is allowed: files that need no external buffer are still read, and one
        // that does is refused just as if the buffer's file could not be read.
        std::optional<std::string> data = resolve_ ? resolve_(b->path) : std::nullopt;
        if (!data) {
            return fail(o.line, "%: cannot read %", {what, quoted(b->path)});
        }
        b->data = std::move(*data);
        return true;
    }

    // glTF 2.0, 3.6.2.
    bool bufferViews(const json::Value& root)
    {
        const json::Value* list = nullptr;
        if (!rootArray(root, "bufferViews", "buffer view", &list)) {
            return false;
        }
        for (std::uint32_t i = 0; i < lengthOf(list); ++i) {
            const json::Value& o = doc_.element(*list, i);
            const std::string what = say("buffer view %", {i});
            std::int64_t buffer = -1;
            std::uint64_t offset = 0, length = 0, stride = 0;
            if (!reference(o, "buffer", what, a_.buffers.size(), "buffer", &buffer, true) ||
                !whole(o, "byteOffset", what, 0, largest, &offset) ||
                !whole(o, "byteLength", what, 1, largest, &length, true) ||
                !whole(o, "byteStride", what, 4, 252, &stride)) {
                return false;
            }
            const std::uint64_t has = a_.buffers[static_cast<std::size_t>(buffer)].length;
            // The offset is tested first, so the subtraction in the second test cannot wrap. A
            // view that ends exactly at the buffer's end is accepted.
            if (offset > has || length > has - offset) {
                return fail(o.line, "% runs from byte % to %, beyond the end of buffer % (% bytes)",
                            {what, offset, offset + length, buffer, has});
            }
            if (stride % 4 != 0) {
                return fail(o.line, "%: byteStride % is not a multiple of 4", {what, stride});
            }
            if (stride > length) {
                return fail(o.line, "%: byteStride % is more than its byteLength (%)", {what, stride, length});
            }
            // A stride left at 0 means that the JSON gave none. Accessors then take the size of
            // their own element as the distance, and a sparse part requires that there be none.
            views_.push_back({static_cast<std::uint32_t>(buffer), offset, length, static_cast<std::uint32_t>(stride)});
        }
        return true;
    }

    // The size of one component in bytes, or 0 for a number that is no component type, which
    // accessors() takes as its sign to refuse.
    static std::uint8_t componentSize(std::uint64_t type)
    {
        return type == 5120 || type == 5121   ? 1
               : type == 5122 || type == 5123 ? 2
               : type == 5125 || type == 5126 ? 4
                                              : 0;
    }

    // `count` elements of `size` bytes, `stride` apart, from `offset` in a
    // buffer view: aligned to `align`, and within the view?
    bool fits(const json::Value& o, const std::string& what, const View& v, std::uint64_t offset, std::uint64_t count,
              std::uint64_t size, std::uint64_t stride, std::uint64_t align)
    {
        // Both offsets must be multiples of the component's size, so their sum is aligned as well.
        // The fit counted afterwards takes the last element at its own size and not at the stride:
        // 3 elements of 12 bytes, 16 apart, need 2 * 16 + 12 = 44 bytes, not 48. `count` must be
        // at least 1, as the callers' checks ensure, or `count - 1` would wrap.
        if (offset % align != 0 || v.offset % align != 0) {
            return fail(
                o.line, "%: its %byteOffset % is not a multiple of its component's size (% bytes)",
                {what, offset % align != 0 ? "" : "buffer view's ", offset % align != 0 ? offset : v.offset, align});
        }
        // Each element takes a byte of its own at least, so a count beyond
        // the view's length is refused before it is multiplied.
        if (count > v.length || offset > v.length || (count - 1) * stride + size > v.length - offset) {
            return fail(o.line, "%: % elements of % bytes%from byte % do not fit in its buffer view (% bytes)",
                        {what, count, size, count > 1 ? say(", % apart, ", {stride}) : " ", offset, v.length});
        }
        return true;
    }

    // glTF 2.0, 3.6.3.
    bool accessors(const json::Value& root)
    {
        const json::Value* list = nullptr;
        if (!rootArray(root, "accessors", "accessor", &list)) {
            return false;
        }
        for (std::uint32_t i = 0; i < lengthOf(list); ++i) {
            const json::Value& o = doc_.element(*list, i);
            const std::string what = say("accessor %", {i});
            Layout l;
            l.line = static_cast<int>(o.line);
            std::uint64_t type = 0;
            std::int64_t view = -1;
            std::uint64_t offset = 0;
            const json::Value* shape = nullptr;
            const json::Value* normalized = doc_.find(o, "normalized");
            if (!whole(o, "componentType", what, 0, largest, &type, true) ||
                !whole(o, "count", what, 1, largest, &l.count, true) || !string(o, "type", what, &shape) ||
                !reference(o, "bufferView", what, views_.size(), "buffer view", &view) ||
                !whole(o, "byteOffset", what, 0, largest, &offset)) {
                return false;
            }
            l.componentType = static_cast<std::uint16_t>(type);
            // The size is looked up from the full number and not from the 16 bits just stored, so
            // a value above 65535 that would shrink to a valid type is still refused.
            l.componentSize = componentSize(type);
            if (l.componentSize == 0) {
                return fail(doc_.find(o, "componentType")->line,
                            "%: componentType % is none of 5120, 5121, 5122, 5123, 5125, 5126", {what, type});
            }
            static const struct {
                const char* name;
                std::uint8_t components, columns;
            } shapes[] = {{"SCALAR", 1, 0}, {"VEC2", 2, 0}, {"VEC3", 3, 0}, {"VEC4", 4, 0},
                          {"MAT2", 4, 2},   {"MAT3", 9, 3}, {"MAT4", 16, 4}};
            std::size_t k = 0;
            // With no type given, the loop runs through to the end without a match, so a missing
            // type and an unknown one arrive at the same refusal.
            while (k < std::size(shapes) && (shape == nullptr || doc_.text(*shape) != shapes[k].name)) {
                ++k;
            }
            if (k == std::size(shapes)) {
                return fail(shape != nullptr ? shape->line : o.line,
                            "%: 'type' must be SCALAR, VEC2, VEC3, VEC4, MAT2, MAT3 or MAT4%",
                            {what, shape != nullptr ? say(", not %", {shown(*shape)}) : std::string()});
            }
            l.components = shapes[k].components;
            // A matrix's columns are rounded up to 4 bytes. A MAT3 of single bytes has columns of
            // 3 rounded to 4, so it takes 3 * 4 = 12 bytes and not 9; one of 2-byte components has
            // columns of 6 rounded to 8, and takes 24.
            l.matrix = shapes[k].columns > 0;
            // glTF 2.0, 3.6.3.4: a matrix's columns start on 4-byte boundaries.
            l.elementSize = l.matrix ? shapes[k].columns * ((l.componentSize * shapes[k].columns + 3u) / 4 * 4)
                                     : l.componentSize * l.components;
            if (normalized != nullptr) {
                if (normalized->type != json::Type::True && normalized->type != json::Type::False) {
                    return fail(normalized->line, "%: 'normalized' must be true or false", {what});
                }
                l.normalized = normalized->type == json::Type::True;
                if (l.normalized && (type == 5125 || type == 5126)) {
                    return fail(normalized->line, "%: a component of type % is never normalized", {what, type});
                }
            }
            if (view < 0 && doc_.find(o, "byteOffset") != nullptr) {
                return fail(o.line, "% has a byteOffset but no bufferView", {what});
            }
            // Without a view the accessor is stored nowhere and its elements are zeros, apart from
            // sparse replacements. Its count is then not bounded by bytes in the file, which
            // leaves room() to limit it when it is decoded.
            if (view >= 0) {
                const View& v = views_[static_cast<std::size_t>(view)];
                // A stride smaller than the element would make neighbours overlap. With no stride
                // the elements follow each other directly.
                if (v.stride != 0 && v.stride < l.elementSize) {
                    return fail(o.line, "%: its buffer view's byteStride (%) is less than an element's size (% bytes)",
                                {what, v.stride, l.elementSize});
                }
                l.stored = true;
                l.buffer = v.buffer;
                l.stride = v.stride != 0 ? v.stride : l.elementSize;
                // Stored from the start of the buffer, so later code needs no view. fits() is
                // given the offset within the view, because it tests against the view's length.
                l.offset = v.offset + offset;
                if (!fits(o, what, v, offset, l.count, l.elementSize, l.stride, l.componentSize)) {
                    return false;
                }
            }
            const json::Value* sparse = doc_.find(o, "sparse");
            if (sparse != nullptr && !readSparse(*sparse, what, &l)) {
                return false;
            }
            a_.accessors.push_back(l);
        }
        // Sized once the number of accessors is known. The -1 entries mean "not decoded yet", and
        // a decoded array is shared by all primitives that name the accessor in that role.
        positionsOf_.assign(a_.accessors.size(), -1);
        coloursOf_.assign(a_.accessors.size(), -1);
        indicesOf_.assign(a_.accessors.size(), -1);
        return true;
    }

    // glTF 2.0, 3.6.3.6.
    bool readSparse(const json::Value& s, const std::string& accessor, Layout* l)
    {
        const std::string what = say("%: sparse", {accessor});
        const std::string inIndices = say("% indices", {what}), inValues = say("% values", {what});
        const json::Value* indices = doc_.find(s, "indices");
        const json::Value* values = doc_.find(s, "values");
        if (s.type != json::Type::Object || indices == nullptr || values == nullptr ||
            indices->type != json::Type::Object || values->type != json::Type::Object) {
            return fail(s.line, "% must be an object with 'count', 'indices' and 'values' objects", {what});
        }
        std::int64_t iv = -1, vv = -1;
        std::uint64_t type = 0, ioffset = 0, voffset = 0;
        // The sparse count cannot exceed the accessor's count, since its indices have to be
        // different from each other and below that count.
        if (!whole(s, "count", what, 1, l->count, &l->sparse, true) ||
            !reference(*indices, "bufferView", inIndices, views_.size(), "buffer view", &iv, true) ||
            !whole(*indices, "byteOffset", inIndices, 0, largest, &ioffset) ||
            !whole(*indices, "componentType", inIndices, 0, largest, &type, true) ||
            !reference(*values, "bufferView", inValues, views_.size(), "buffer view", &vv, true) ||
            !whole(*values, "byteOffset", inValues, 0, largest, &voffset)) {
            return false;
        }
        if (type != 5121 && type != 5123 && type != 5125) {
            return fail(indices->line, "%: componentType % is none of 5121, 5123, 5125", {inIndices, type});
        }
        const View& i = views_[static_cast<std::size_t>(iv)];
        const View& v = views_[static_cast<std::size_t>(vv)];
        // Replacements and their indices are read one directly after the other, in each() and in
        // locate(), so a view with a stride of its own cannot be used for them.
        if (i.stride != 0 || v.stride != 0) {
            return fail(i.stride != 0 ? indices->line : values->line, "%: its buffer view has a byteStride",
                        {i.stride != 0 ? inIndices : inValues});
        }
        l->indexSize = componentSize(type);
        // Indices are aligned to their own size, and values to the size of the accessor's
        // component. The element size is passed as the stride too, meaning no gaps.
        if (!fits(*indices, inIndices, i, ioffset, l->sparse, l->indexSize, l->indexSize, l->indexSize) ||
            !fits(*values, inValues, v, voffset, l->sparse, l->elementSize, l->elementSize, l->componentSize)) {
            return false;
        }
        l->indexBuffer = i.buffer;
        l->indexOffset = i.offset + ioffset;
        l->valueBuffer = v.buffer;
        l->valueOffset = v.offset + voffset;
        const char* p = a_.buffers[l->indexBuffer].data.data() + l->indexOffset;
        std::uint64_t last = 0;
        for (std::uint64_t j = 0; j < l->sparse; ++j) {
            const std::uint64_t e = le(p + j * l->indexSize, l->indexSize);
            if (e >= l->count) {
                return fail(indices->line, "% index % is %, beyond the accessor's % elements", {what, j, e, l->count});
            }
            // Strictly increasing order is what the binary search in locate() depends on, and it
            // rules out two replacements for one element. The first index is exempt, because
            // `last` starts at 0 and 0 is a valid index.
            if (j > 0 && e <= last) {
                return fail(indices->line, "% index % is %: the indices must increase", {what, j, e});
            }
            last = e;
        }
        return true;
    }

    // Each element's bytes (a sparse one's replacement): f(i, bytes).
    template <typename F>
    void each(const Layout& l, F&& f) const
    {
        // The largest element is a MAT4 of 4-byte components, 4 columns of 16 bytes, so 64 zeros
        // stand in for one of any shape.
        static const char zeros[64] = {};
        const char* base = l.stored ? a_.buffers[l.buffer].data.data() + l.offset : nullptr;
        for (std::uint64_t i = 0; i < l.count; ++i) {
            f(i, base != nullptr ? base + i * l.stride : zeros);
        }
        const char* index = l.sparse > 0 ? a_.buffers[l.indexBuffer].data.data() + l.indexOffset : nullptr;
        const char* value = l.sparse > 0 ? a_.buffers[l.valueBuffer].data.data() + l.valueOffset : nullptr;
        // The replacements come after the full pass, so `f` is called a second time for a replaced
        // element and the later call must win. `f` therefore has to assign its result and not add
        // to it.
        for (std::uint64_t j = 0; j < l.sparse; ++j) {
            f(le(index + j * l.indexSize, l.indexSize), value + j * l.elementSize);
        }
    }

    // Room for `count` decoded elements of `size` bytes, within what the
    // input justifies.
    bool room(std::uint32_t accessor, std::uint64_t count, std::uint64_t size)
    {
        // `decoded_` grows only after this test, so it stays within the limit and the subtraction
        // cannot wrap. With 1000 bytes read the limit is 16000 + 1048576 = 1064576 bytes, enough
        // for 66536 colours of 16 bytes. Callers ask before they allocate, so a huge count costs
        // nothing.
        const std::uint64_t limit = decodedPerByte * input_ + decodedSlack;
        if (count > 0xffffffffu || count * size > limit - decoded_) {
            return fail(static_cast<std::uint32_t>(a_.accessors[accessor].line),
                        "accessor %: its % elements would take more memory than a file of this size justifies (% "
                        "bytes for all that is decoded)",
                        {accessor, count, limit});
        }
        decoded_ += count * size;
        return true;
    }

    // glTF 2.0, 3.6.3.2: a component as a number, normalized integers
    // converted to 0..1 (or -1..1).
    static float component(const char* p, const Layout& l)
    {
        switch (l.componentType) {
        case 5120: {
            // A signed byte reaches from -128 to 127 but is divided by 127, so -128 is first
            // raised to -127. Both then give exactly -1, and no result falls below it. The 16-bit
            // case does the same with 32767.
            const auto c = static_cast<std::int8_t>(*p);
            return l.normalized ? std::max(c, std::int8_t{-127}) / 127.0f : c;
        }
        case 5121:
            return static_cast<float>(static_cast<unsigned char>(*p)) / (l.normalized ? 255.0f : 1.0f);
        case 5122: {
            const auto c = static_cast<std::int16_t>(le(p, 2));
            return l.normalized ? std::max(c, std::int16_t{-32767}) / 32767.0f : c;
        }
        case 5123:
            return static_cast<float>(le(p, 2)) / (l.normalized ? 65535.0f : 1.0f);
        case 5125:
            return static_cast<float>(le(p, 4));
        default:
            return f32(p);
        }
    }

    static std::string typeName(const Layout& l)
    {
        // Indexed by the number of components, at most 4 for a shape that is no matrix. Matrices
        // have up to 16 and are named without the table.
        static const char* const names[] = {"", "SCALAR", "VEC2", "VEC3", "VEC4"};
        return say("% of %%",
                   {l.matrix ? "MAT" : names[l.components], l.componentType, l.normalized ? " normalized" : ""});
    }

    static std::string where(const Primitive& p) { return say("mesh % primitive %", {p.mesh, p.number}); }

    // An accessor of a primitive's that is not of the kind it must be.
    bool wrongKind(const Primitive& p, const char* role, std::uint32_t accessor, const char* kinds)
    {
        // The role "its indices" is recognised by its first letter and takes "are"; attribute
        // names such as POSITION take "is".
        return fail(static_cast<std::uint32_t>(p.line), "%: % (accessor %) % %; %",
                    {where(p), role, accessor, role[0] == 'i' ? "are" : "is", typeName(a_.accessors[accessor]), kinds});
    }

    bool decodePositions(const Primitive& p, std::uint32_t accessor, std::int32_t* out)
    {
        const Layout& l = a_.accessors[accessor];
        // The first primitive that uses the accessor decodes it, and the others share the array.
        // The checks inside need not be repeated, because they depend on the accessor alone and
        // not on the primitive.
        if (positionsOf_[accessor] < 0) {
            if (l.matrix || l.components != 3 || l.componentType != 5126) {
                return wrongKind(p, "POSITION", accessor, "positions are VEC3 of 5126 (floats)");
            }
            if (!room(accessor, l.count, sizeof(Float3))) {
                return false;
            }
            std::vector<Float3> v(l.count);
            each(l, [&](std::uint64_t i, const char* b) { v[i] = {f32(b), f32(b + 4), f32(b + 8)}; });
            // Runs after the sparse replacements are in, so it judges the values that will be
            // used: a NaN in a stored element that is replaced does no harm.
            for (std::uint64_t i = 0; i < v.size(); ++i) {
                for (int c = 0; c < 3; ++c) {
                    if (!std::isfinite(v[i][c])) {
                        return fail(static_cast<std::uint32_t>(l.line),
                                    "accessor % (POSITION): element %'s % is %: positions are finite numbers",
                                    {accessor, i, std::string_view("xyz").substr(c, 1),
                                     std::isnan(v[i][c]) ? "NaN" : "infinite"});
                    }
                }
            }
            // The index is taken before the array is added, when the size is still the place the
            // new array will get.
            positionsOf_[accessor] = static_cast<std::int32_t>(a_.positionArrays.size());
            a_.positionArrays.push_back(std::move(v));
        }
        *out = positionsOf_[accessor];
        return true;
    }

    // glTF 2.0, 3.7.2.2 and 3.7.2.4: RGB or RGBA, of floats or normalized
    // unsigned bytes or shorts, linear; RGB's alpha is 1.
    bool decodeColours(const Primitive& p, std::uint32_t accessor, std::int32_t* out)
    {
        const Layout& l = a_.accessors[accessor];
        if (coloursOf_[accessor] < 0) {
            const bool floats = l.componentType == 5126;
            const bool unorm = (l.componentType == 5121 || l.componentType == 5123) && l.normalized;
            if (l.matrix || l.components < 3 || l.components > 4 || (!floats && !unorm)) {
                return wrongKind(p, "COLOR_0", accessor,
                                 "colours are VEC3 or VEC4 of 5126 (floats), or of 5121 or 5123 normalized");
            }
            if (!room(accessor, l.count, sizeof(Rgba))) {
                return false;
            }
            std::vector<Rgba> v(l.count);
            each(l, [&](std::uint64_t i, const char* b) {
                // Alpha starts at 1 and is overwritten only when the accessor has a fourth
                // component.
                Rgba c{0, 0, 0, 1};
                for (unsigned k = 0; k < l.components; ++k) {
                    c[k] = component(b + static_cast<std::size_t>(k) * l.componentSize, l);
                }
                v[i] = c;
            });
            bool outside = false;
            for (std::uint64_t i = 0; i < v.size(); ++i) {
                for (float& c : v[i]) {
                    // NaN has to be caught on its own: comparisons with it are false, so it would
                    // pass the range test unnoticed and come through the clamp unchanged. An
                    // infinite component is clamped like other values out of range.
                    if (std::isnan(c)) {
                        return fail(static_cast<std::uint32_t>(l.line),
                                    "accessor % (COLOR_0): element % has a component that is NaN", {accessor, i});
                    }
                    // Noted before the clamp hides it. The warning follows after the loop, once
                    // for the accessor, however many elements are outside.
                    outside = outside || c < 0 || c > 1;
                    c = std::min(std::max(c, 0.0f), 1.0f);
                }
            }
            if (outside) {
                warn("colour outside 0..1", static_cast<std::uint32_t>(l.line),
                     "accessor % (COLOR_0) has components outside 0..1: they are clamped", {accessor});
            }
            coloursOf_[accessor] = static_cast<std::int32_t>(a_.colourArrays.size());
            a_.colourArrays.push_back(std::move(v));
        }
        *out = coloursOf_[accessor];
        return true;
    }

    // glTF 2.0, 3.7.2.3: SCALAR unsigned bytes, shorts or ints, each less
    // than the vertex count.
    bool decodeIndices(const Primitive& p, std::uint32_t accessor, std::int32_t* out)
    {
        const Layout& l = a_.accessors[accessor];
        if (indicesOf_[accessor] < 0) {
            if (l.components != 1 || l.matrix || l.normalized ||
                (l.componentType != 5121 && l.componentType != 5123 && l.componentType != 5125)) {
                return wrongKind(p, "its indices", accessor, "indices are SCALAR of 5121, 5123 or 5125");
            }
            if (!room(accessor, l.count, 4)) {
                return false;
            }
            std::vector<std::uint32_t> v(l.count);
            each(l, [&](std::uint64_t i, const char* b) { v[i] = le(b, l.componentSize); });
            std::uint32_t most = 0;
            for (const std::uint32_t i : v) {
                most = std::max(most, i);
            }
            indicesOf_[accessor] = static_cast<std::int32_t>(a_.indexArrays.size());
            a_.indexArrays.push_back(std::move(v));
            indexMax_.push_back(most);
        }
        *out = indicesOf_[accessor];
        // From here on the checks are made for every primitive, even when the array was decoded
        // before, because vertex counts differ: a largest index of 80 suits a primitive of 100
        // vertices and is refused for one of 50.
        const std::vector<std::uint32_t>& v = a_.indexArrays[static_cast<std::size_t>(*out)];
        const std::uint32_t most = indexMax_[static_cast<std::size_t>(*out)];
        if (most >= p.vertices) {
            // Looks for the first index out of range, to name it in the message. The loop needs no
            // bound: the maximum is in the array and is known to be too large.
            std::size_t slot = 0;
            while (v[slot] < p.vertices) {
                ++slot;
            }
            return fail(static_cast<std::uint32_t>(p.line),
                        "%: index % (slot % of accessor %) is beyond its % vertices",
                        {where(p), v[slot], slot, accessor, p.vertices});
        }
        // glTF 2.0, 3.7.2.3: the largest value of the type restarts a strip
        // in some renderers.
        if (most == (l.componentType == 5125 ? 0xffffffffu : (1u << (8 * l.componentSize)) - 1)) {
            // Reached for 255, 65535 or 4294967295, by the size of the index type. The index is
            // within the vertex count at this point, so it is kept and used as an ordinary vertex.
            warn("restart index", static_cast<std::uint32_t>(p.line),
                 "%: index % is the largest of its type, which some renderers take to restart a strip",
                 {where(p), most});
        }
        return true;
    }

    // glTF 2.0, 3.9.2: pbrMetallicRoughness.baseColorFactor, 1 1 1 1 by default.
    bool material(const json::Value& o, Primitive* p)
    {
        std::int64_t m = -1;
        if (!reference(o, "material", where(*p), lengthOf(materials_), "material", &m)) {
            return false;
        }
        // Stays -1 for a primitive without a material, which then keeps the base colour it was
        // created with.
        p->material = static_cast<std::int32_t>(m);
        if (m < 0) {
            return true;
        }
        // Each material read once, however many primitives use it.
        Rgba& colour = baseColours_[static_cast<std::size_t>(m)];
        // A red of -1 can mark an unread material because colours are clamped to 0..1 before they
        // are stored. `colour` refers to the shared entry, so what is filled in here serves the
        // later primitives too.
        if (colour[0] < 0) {
            colour = {1, 1, 1, 1};
            const json::Value* pbr =
                doc_.find(doc_.element(*materials_, static_cast<std::uint32_t>(m)), "pbrMetallicRoughness");
            const std::string what = say("material % pbrMetallicRoughness", {m});
            double f[4] = {1, 1, 1, 1};
            if (pbr != nullptr && pbr->type != json::Type::Object) {
                return fail(pbr->line, "% must be an object", {what});
            }
            if (pbr != nullptr && !numbers(*pbr, "baseColorFactor", what, 4, f)) {
                return false;
            }
            bool outside = false;
            for (int k = 0; k < 4; ++k) {
                outside = outside || !(f[k] >= 0 && f[k] <= 1);
                colour[k] = static_cast<float>(std::min(std::max(f[k], 0.0), 1.0));
            }
            // The defaults are within range, so `outside` can be true only if the factor was
            // present. That is why `pbr` and the member looked up from it can be used here without
            // a test for null.
            if (outside) {
                warn("colour outside 0..1", doc_.find(*pbr, "baseColorFactor")->line,
                     "%: baseColorFactor has components outside 0..1: they are clamped", {what});
            }
        }
        p->baseColour = colour;
        return true;
    }

    // glTF 2.0, 3.7.2.
    bool meshes(const json::Value& root)
    {
        const json::Value* list = nullptr;
        if (!rootArray(root, "meshes", "mesh", &list) || !rootArray(root, "materials", "material", &materials_)) {
            return false;
        }
        // Zero means not seen: primitive() raises the stamp before its attributes are read, so the
        // first stamp in use is 1.
        seen_.assign(a_.accessors.size(), 0);
        baseColours_.assign(lengthOf(materials_), Rgba{-1, 0, 0, 0});
        for (std::uint32_t m = 0; m < lengthOf(list); ++m) {
            const json::Value& o = doc_.element(*list, m);
            const json::Value* prims = doc_.find(o, "primitives");
            if (prims == nullptr || prims->type != json::Type::Array || prims->size == 0) {
                return fail(prims != nullptr ? prims->line : o.line,
                            "mesh % needs 'primitives': an array of at least one", {m});
            }
            // Recorded before the mesh's own primitives are added, so the current size is the
            // index of its first one. A mesh's primitives stand in one run: if mesh 0 has 2, mesh
            // 1 begins at 2.
            a_.meshes.push_back(
                {static_cast<std::uint32_t>(a_.primitives.size()), prims->size, static_cast<int>(o.line)});
            for (std::uint32_t k = 0; k < prims->size; ++k) {
                const json::Value& po = doc_.element(*prims, k);
                Primitive p;
                p.mesh = m;
                p.number = k;
                p.line = static_cast<int>(po.line);
                if (po.type != json::Type::Object) {
                    return fail(po.line, "% must be an object ({...})", {where(p)});
                }
                if (!primitive(po, &p)) {
                    return false;
                }
                a_.primitives.push_back(std::move(p));
            }
        }
        return true;
    }

    // The accessors of an object of attributes (a primitive's, or a morph
    // target's), each added once to the primitive's vertex accessors.
    bool attributes(const json::Value& o, const std::string& what, Primitive* p, std::int64_t* position,
                    std::int64_t* colour)
    {
        if (o.type != json::Type::Object) {
            return fail(o.line, "% must be an object ({...})", {what});
        }
        for (std::uint32_t i = 0; i < o.size; ++i) {
            const std::string_view name = doc_.text(doc_.key(o, i));
            const json::Value& v = doc_.member(o, i);
            std::int64_t a = -1;
            if (!refersTo(v, what, name, a_.accessors.size(), "accessor", &a)) {
                return false;
            }
            const std::uint64_t count = a_.accessors[static_cast<std::size_t>(a)].count;
            // The first accessor sets the vertex count and the others have to match it. Morph
            // targets add to the same list, so their attributes are held to the same count.
            if (!p->vertexAccessors.empty() && count != p->vertices) {
                return fail(v.line, "%: % (accessor %) has % elements where its other attributes have %",
                            {where(*p), name, a, count, p->vertices});
            }
            if (count > 0xffffffffu) {
                return fail(v.line, "%: more than 4294967295 vertices", {where(*p)});
            }
            p->vertices = static_cast<std::uint32_t>(count);
            // An accessor named by two attributes, or again by a morph target, is listed once for
            // the primitive.
            if (seen_[static_cast<std::size_t>(a)] != stamp_) {
                seen_[static_cast<std::size_t>(a)] = stamp_;
                p->vertexAccessors.push_back(static_cast<std::uint32_t>(a));
            }
            // Morph targets are passed null pointers here, so their POSITION is checked and listed
            // but does not replace the primitive's own.
            if (name == "POSITION" && position != nullptr) {
                *position = a;
            }
            if (name == "COLOR_0" && colour != nullptr) {
                *colour = a;
            }
        }
        return true;
    }

    bool primitive(const json::Value& o, Primitive* p)
    {
        const std::string what = where(*p);
        const json::Value* attrs = doc_.find(o, "attributes");
        const json::Value* targets = doc_.find(o, "targets");
        std::uint64_t mode = 4;
        std::int64_t position = -1, colour = -1, index = -1;
        if (attrs == nullptr || attrs->type != json::Type::Object || attrs->size == 0) {
            return fail(attrs != nullptr ? attrs->line : o.line, "% needs 'attributes': an object of at least one",
                        {what});
        }
        // Starts a new set of seen accessors. It must come before the attributes and not between
        // them and the targets, which share the set.
        ++stamp_;
        if (!whole(o, "mode", what, 0, 6, &mode) ||
            !attributes(*attrs, say("% attributes", {what}), p, &position, &colour) ||
            !reference(o, "indices", what, a_.accessors.size(), "accessor", &index) || !material(o, p)) {
            return false;
        }
        if (targets != nullptr) {
            if (targets->type != json::Type::Array) {
                return fail(targets->line, "%: 'targets' must be an array", {what});
            }
            for (std::uint32_t t = 0; t < targets->size; ++t) {
                if (!attributes(doc_.element(*targets, t), say("% target %", {what, t}), p, nullptr, nullptr)) {
                    return false;
                }
            }
            if (targets->size > 0) {
                warn("morph targets", targets->line, "% has morph targets: drawn without them", {what});
            }
        }
        // The cast is covered by the range of 0 to 6 required above.
        p->mode = static_cast<Mode>(mode);
        p->positionAccessor = static_cast<std::int32_t>(position);
        p->colourAccessor = static_cast<std::int32_t>(colour);
        // A primitive without positions is kept, so that the numbering of the primitives matches
        // the file. Its colours and indices are still checked, and triangles() returns an empty
        // list for it.
        if (position < 0) {
            warn("no positions", o.line, "% has no POSITION: it is not drawn", {what});
        } else if (!decodePositions(*p, static_cast<std::uint32_t>(position), &p->positions)) {
            return false;
        }
        if (colour >= 0 && !decodeColours(*p, static_cast<std::uint32_t>(colour), &p->colours)) {
            return false;
        }
        // A slot is a place in the order of drawing: a vertex number when there are no indices,
        // otherwise a position in the index array. 4 vertices with 6 indices make 6 slots, hence 2
        // triangles in mode 4.
        p->slots = p->vertices;
        if (index >= 0) {
            p->indexAccessor = static_cast<std::int32_t>(index);
            if (!decodeIndices(*p, static_cast<std::uint32_t>(index), &p->indices)) {
                return false;
            }
            p->slots = static_cast<std::uint32_t>(a_.indexArrays[static_cast<std::size_t>(p->indices)].size());
        }
        if (position >= 0) {
            topology(*p);
        }
        return true;
    }

    // glTF 2.0, 3.7.2.3: what each mode needs; what a mode cannot join is
    // left out, as a renderer leaves it.
    void topology(const Primitive& p)
    {
        const std::uint32_t s = p.slots;
        const auto line = static_cast<std::uint32_t>(p.line);
        const char* left = nullptr;
        // Gives warnings only. The leftovers named here are the slots that triangleCount() and
        // segmentCount() do not reach: 7 slots in mode 4 give 7 / 3 = 2 triangles, and the last
        // slot is left out.
        switch (p.mode) {
        case Mode::Points:
            warn("points", line, "% is points (mode 0): points are not drawn", {where(p)});
            break;
        case Mode::Lines:
            left = s % 2 != 0 ? "the last one is left out" : nullptr;
            break;
        case Mode::LineLoop:
        case Mode::LineStrip:
            left = s < 2 ? "a line needs 2" : nullptr;
            break;
        case Mode::Triangles:
            left = s % 3 == 1 ? "the last one is left out" : s % 3 == 2 ? "the last two are left out" : nullptr;
            break;
        default:
            left = s < 3 ? "a triangle needs 3" : nullptr;
        }
        if (left != nullptr) {
            warn("leftover", line, "% (%, % %): %",
                 {where(p), modeName(p.mode), s, p.indices >= 0 ? "indices" : "vertices", left});
        }
    }

    // glTF 2.0, 3.5: the node hierarchy, and the uses of meshes in the scene
    // shown.
    bool nodes(const json::Value& root)
    {
        const json::Value* list = nullptr;
        const json::Value* scenes = nullptr;
        if (!rootArray(root, "nodes", "node", &list) || !rootArray(root, "scenes", "scene", &scenes)) {
            return false;
        }
        const std::uint32_t count = lengthOf(list);
        std::vector<std::int64_t> parent(count, -1), mesh(count, -1);
        std::vector<Matrix> local(count, identity);
        // children() writes to the parents of other nodes, those before this one and those after,
        // so which nodes are roots is known only when the whole loop is done.
        for (std::uint32_t i = 0; i < count; ++i) {
            const json::Value& o = doc_.element(*list, i);
            const std::string what = say("node %", {i});
            if (!reference(o, "mesh", what, a_.meshes.size(), "mesh", &mesh[i]) || !transform(o, what, &local[i]) ||
                !children(o, what, i, &parent)) {
                return false;
            }
            if (doc_.find(o, "skin") != nullptr && mesh[i] >= 0) {
                warn("skin", o.line, "% is skinned: drawn with its own transform, not its joints'", {what});
            }
        }
        // With at most one parent each, a node that no root leads to is
        // in a cycle, or below one.
        std::vector<bool> reached(count, false);
        std::vector<std::uint32_t> stack;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (parent[i] < 0) {
                stack.push_back(i);
            }
        }
        // An explicit stack keeps a deep hierarchy from using up the call stack. The walk ends,
        // because a node is pushed only by its one parent and a cycle cannot be entered from a
        // root.
        while (!stack.empty()) {
            const std::uint32_t i = stack.back();
            stack.pop_back();
            reached[i] = true;
            childrenOf(doc_.element(*list, i), &stack);
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            if (!reached[i]) {
                // An unreached node has an unreached parent, so the climb does not meet -1, and
                // after `count` steps it must be inside the cycle. With 3 nodes, where 0 is a
                // child of 1 and nodes 1 and 2 are each other's parents, starting from 0 goes 1,
                // 2, 1 and reports node 1, not the innocent node 0.
                std::uint32_t in = i;
                for (std::uint32_t k = 0; k < count; ++k) {
                    in = static_cast<std::uint32_t>(parent[in]);
                }
                return fail(doc_.element(*list, in).line, "node % is its own ancestor: its children lead back to it",
                            {in});
            }
        }
        // glTF 2.0, 3.5.1: the scene named by 'scene', else the first; with
        // no scene at all, every root node.
        std::int64_t scene = -1;
        if (!reference(root, "scene", "the file", lengthOf(scenes), "scene", &scene)) {
            return false;
        }
        if (scene < 0 && lengthOf(scenes) > 0) {
            scene = 0;
        }
        a_.scene = static_cast<std::int32_t>(scene);
        std::vector<std::pair<std::uint32_t, Matrix>> todo;
        if (scene < 0) {
            // Pushed from the last to the first, because the list is worked off from its back: the
            // lowest numbered root is then taken first.
            for (std::uint32_t i = count; i-- > 0;) {
                if (parent[i] < 0) {
                    todo.emplace_back(i, identity);
                }
            }
        } else if (!sceneRoots(doc_.element(*scenes, static_cast<std::uint32_t>(scene)),
                               static_cast<std::uint32_t>(scene), parent, &todo)) {
            return false;
        }
        while (!todo.empty()) {
            // Taken by value, since pop_back() destroys the entry that a reference would point
            // into.
            const auto [i, above] = todo.back();
            todo.pop_back();
            const Matrix global = product(above, local[i]);
            // Finite numbers can overflow when multiplied: a scale of 1e200 under another of 1e200
            // gives an infinite product. Refusing it here keeps infinities and NaN out of the
            // matrix of a use.
            for (const double x : global) {
                if (!std::isfinite(x)) {
                    return fail(doc_.element(*list, i).line,
                                "node %: its transform, with its parents', is beyond what numbers can hold", {i});
                }
            }
            // A mesh used by several nodes gets a use for each of them, with its own matrix and
            // determinant. The uses come in depth-first order, a node before its children.
            if (mesh[i] >= 0) {
                Use u;
                u.node = i;
                u.mesh = static_cast<std::uint32_t>(mesh[i]);
                u.matrix = global;
                u.determinant = determinant3(global);
                a_.uses.push_back(u);
            }
            stack.clear();
            childrenOf(doc_.element(*list, i), &stack);
            // The children are pushed in reverse, so the first one listed is the next to be taken,
            // followed by what lies below it.
            for (std::size_t k = stack.size(); k-- > 0;) {
                todo.emplace_back(stack[k], global);
            }
        }
        return true;
    }

    // The roots a scene lists, last first (to be taken from the back).
    bool sceneRoots(const json::Value& o, std::uint32_t number, const std::vector<std::int64_t>& parent,
                    std::vector<std::pair<std::uint32_t, Matrix>>* out)
    {
        const std::string what = say("scene %", {number});
        const json::Value* list = doc_.find(o, "nodes");
        // A scene without a list of nodes is valid and shows nothing.
        if (list == nullptr) {
            return true;
        }
        if (list->type != json::Type::Array) {
            return fail(list->line, "%: 'nodes' must be an array", {what});
        }
        std::vector<bool> listed(parent.size(), false);
        for (std::uint32_t k = list->size; k-- > 0;) {
            std::uint64_t i = 0;
            const json::Value& v = doc_.element(*list, k);
            if (!wholeNumber(v, &i) || i >= parent.size()) {
                return fail(v.line, "%: % is not a node of this file (it has %, counted from 0)",
                            {what, shown(v), parent.size()});
            }
            if (listed[i]) {
                return fail(v.line, "% lists node % twice", {what, i});
            }
            // A child listed as a root would be drawn without its parents' transform, and a second
            // time if its parent is in the scene too.
            if (parent[i] >= 0) {
                return fail(v.line, "% lists node %, a child of node %: a scene lists root nodes only",
                            {what, i, parent[i]});
            }
            listed[i] = true;
            out->emplace_back(static_cast<std::uint32_t>(i), identity);
        }
        return true;
    }

    // A node's children: each a node, with no other parent.
    bool children(const json::Value& o, const std::string& what, std::uint32_t self, std::vector<std::int64_t>* parent)
    {
        const json::Value* list = doc_.find(o, "children");
        if (list == nullptr) {
            return true;
        }
        if (list->type != json::Type::Array) {
            return fail(list->line, "%: 'children' must be an array", {what});
        }
        for (std::uint32_t k = 0; k < list->size; ++k) {
            const json::Value& v = doc_.element(*list, k);
            std::uint64_t c = 0;
            if (!wholeNumber(v, &c) || c >= parent->size()) {
                return fail(v.line, "%: child % is not a node of this file (it has %, counted from 0)",
                            {what, shown(v), parent->size()});
            }
            std::int64_t& p = (*parent)[c];
            // Tested before the entry is written: a node that is its own parent would be a cycle
            // of one, and here the message can name the very line.
            if (c == self) {
                return fail(v.line, "% is its own child", {what});
            }
            // Also catches a child listed twice by the same node, and the message then names that
            // node twice. The single parent that this ensures is what makes the walks in nodes()
            // end.
            if (p >= 0) {
                return fail(v.line, "node % is a child of node % and of node %: a node has one parent at most",
                            {c, p, self});
            }
            p = self;
        }
        return true;
    }

    // Children as checked by children().
    void childrenOf(const json::Value& o, std::vector<std::uint32_t>* out) const
    {
        // Adds to `out` without emptying it first. The search for cycles relies on that to keep
        // the nodes still waiting, while the walk over the scene clears its list beforehand.
        const json::Value* list = doc_.find(o, "children");
        for (std::uint32_t k = 0; list != nullptr && k < list->size; ++k) {
            out->push_back(static_cast<std::uint32_t>(doc_.element(*list, k).number));
        }
    }

    // glTF 2.0, 3.5.3: `matrix`, or translation, rotation and scale.
    bool transform(const json::Value& o, const std::string& what, Matrix* out)
    {
        const json::Value* matrix = doc_.find(o, "matrix");
        if (matrix != nullptr) {
            if (doc_.find(o, "translation") != nullptr || doc_.find(o, "rotation") != nullptr ||
                doc_.find(o, "scale") != nullptr) {
                return fail(matrix->line, "% has both a matrix and translation, rotation or scale", {what});
            }
            if (!numbers(o, "matrix", what, 16, out->data())) {
                return false;
            }
            const Matrix& m = *out;
            // Places 3, 7, 11 and 15 are the last row in column order. A matrix written row by row
            // with a translation has it there and is refused. With this row fixed, products of
            // node matrices keep it too, so the 3 by 3 determinant is enough to judge mirroring.
            return (m[3] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1) ||
                   fail(matrix->line,
                        "%: its matrix's last row is not 0 0 0 1 (a glTF node's matrix is written column by column, "
                        "and never projects)",
                        {what});
        }
        // The defaults are no translation, no rotation and a scale of 1, so a node that gives none
        // of the three gets the identity.
        double t[3] = {0, 0, 0}, r[4] = {0, 0, 0, 1}, s[3] = {1, 1, 1};
        if (!numbers(o, "translation", what, 3, t) || !numbers(o, "rotation", what, 4, r) ||
            !numbers(o, "scale", what, 3, s)) {
            return false;
        }
        *out = fromTrs(t, r, s);
        return true;
    }
};

} // namespace

Asset readGlb(std::string_view bytes, const Resolver& resolve)
{
    // The reader lives just for this expression. The asset that comes out owns copies of the
    // buffers' bytes.
    return Reader(resolve).glb(bytes);
}

Asset readGltf(std::string_view text, const Resolver& resolve)
{
    return Reader(resolve).gltf(text);
}

Asset read(std::string_view bytes, std::string_view name, const Resolver& resolve)
{
    const std::size_t dot = name.rfind('.');
    const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot);
    // The extension decides first, and the leading bytes are consulted only when it is neither of
    // the two. A file named .gltf is thus read as text even if it begins with "glTF", and a name
    // without an extension is a GLB when its bytes say so.
    const bool glb = sameText(ext, ".glb") || (!sameText(ext, ".gltf") && bytes.substr(0, 4) == "glTF");
    return glb ? readGlb(bytes, resolve) : readGltf(bytes, resolve);
}

Location locate(const Asset& asset, const Layout& l, std::uint64_t element)
{
    // Replacements are looked up first, because a replaced element's stored bytes are not the ones
    // in use. The search finds the first index not below `element`: for indices 2, 5, 9 and
    // element 5 it tries 5, then 2, and ends at position 1; for element 4 it ends there too, but 5
    // is not 4, so the stored bytes are meant.
    if (l.sparse > 0) {
        const char* index = asset.buffers[l.indexBuffer].data.data() + l.indexOffset;
        std::uint64_t lo = 0, hi = l.sparse;
        while (lo < hi) {
            const std::uint64_t mid = lo + (hi - lo) / 2;
            if (le(index + mid * l.indexSize, l.indexSize) < element) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        if (lo < l.sparse && le(index + lo * l.indexSize, l.indexSize) == element) {
            return {true, l.valueBuffer, l.valueOffset + lo * l.elementSize};
        }
    }
    // The element is a zero that exists nowhere in the buffers, so there are no bytes to point to
    // and the empty Location is returned.
    if (!l.stored) {
        return {};
    }
    return {true, l.buffer, l.offset + element * l.stride};
}

std::uint32_t vertexAt(const Asset& asset, const Primitive& p, std::uint32_t slot)
{
    // `slot` must be below the primitive's slot count. Without indices the slot is itself the
    // number of the vertex.
    return p.indices >= 0 ? asset.indexArrays[static_cast<std::size_t>(p.indices)][slot] : slot;
}

// glTF 2.0, 3.7.2.3.
std::uint32_t triangleCount(Mode mode, std::uint32_t n)
{
    // The test for 3 slots guards the unsigned subtraction: with 1 slot, n - 2 would wrap to
    // 4294967295 triangles.
    return mode == Mode::Triangles                                                ? n / 3
           : (mode == Mode::TriangleStrip || mode == Mode::TriangleFan) && n >= 3 ? n - 2
                                                                                  : 0;
}

std::array<std::uint32_t, 3> triangleSlots(Mode mode, std::uint32_t t)
{
    if (mode == Mode::TriangleStrip) {
        // In a strip each odd triangle swaps its last two corners, so that all of them face the
        // same way. Triangle 0 is 0, 1, 2; triangle 1 is 1, 3, 2 and not 1, 2, 3; triangle 2 is 2,
        // 3, 4.
        return {t, t + 1 + t % 2, t + 2 - t % 2};
    }
    if (mode == Mode::TriangleFan) {
        // The shared corner, slot 0, comes last. Triangle 0 is 1, 2, 0 and triangle 1 is 2, 3, 0,
        // which goes round in the same direction as 0, 1, 2 and 0, 2, 3.
        return {t + 1, t + 2, 0};
    }
    return {3 * t, 3 * t + 1, 3 * t + 2};
}

std::uint32_t segmentCount(Mode mode, std::uint32_t n)
{
    if (n < 2) {
        return 0;
    }
    // From 5 slots, separate lines make 2 segments and leave one slot over, a strip makes 4, and a
    // loop makes 5 with the one that closes it. Modes that draw no lines give 0.
    return mode == Mode::Lines ? n / 2 : mode == Mode::LineStrip ? n - 1 : mode == Mode::LineLoop ? n : 0;
}

std::array<std::uint32_t, 2> segmentSlots(Mode mode, std::uint32_t n, std::uint32_t s)
{
    if (mode == Mode::Lines) {
        return {2 * s, 2 * s + 1};
    }
    // The last segment of a loop goes back to slot 0: with 4 slots, segment 3 is 3, 0. A strip
    // stops one segment earlier, so the wrap does not occur for it.
    return {s, s + 1 == n ? 0 : s + 1};
}

std::vector<Triangle> triangles(const Asset& asset, const Primitive& p)
{
    std::vector<Triangle> out;
    // Without decoded positions there is nothing to place, so the list is empty whatever the mode.
    if (p.positions < 0) {
        return out;
    }
    const std::uint32_t count = triangleCount(p.mode, p.slots);
    out.reserve(count);
    for (std::uint32_t t = 0; t < count; ++t) {
        Triangle tri;
        tri.number = t;
        tri.slot = triangleSlots(p.mode, t);
        // Both forms of a corner are kept: the slot, which is its place in the drawing order, and
        // the vertex it leads to. Triangles that repeat a vertex are not dropped, so a triangle's
        // number is also its place in the list.
        for (int k = 0; k < 3; ++k) {
            tri.vertex[k] = vertexAt(asset, p, tri.slot[k]);
        }
        out.push_back(tri);
    }
    return out;
}

std::string base64(std::string_view bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            // Missing bytes of the last group count as zero, so the 24 bits are in the same places
            // for a short group as for a full one.
            v = v << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            // n bytes give n + 1 digits, and '=' fills the group up to four. The single byte 'M'
            // is 77, held as 77 * 65536; its digits are 19 and 16, so the result is "TQ==", which
            // base64Decoded() turns back into 'M'.
            out += k <= n ? digits[(v >> (18 - 6 * k)) & 63] : '=';
        }
    }
    return out;
}

} // namespace gltf
