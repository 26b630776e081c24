// quelvor-frames: writes frames of the demo as PNG files, drawn off screen by
// the demo's own reshapeView and drawScene, at any window size and angle.
//
//   quelvor-frames --size 800x400 --angle 90 --out frame.png
//   quelvor-frames --turn 30 --out turn.png          (turn-000.png, turn-001.png, ...)
//   quelvor-frames --angle 0 --angle 90 --sheet sheet.png
//   quelvor-frames --culling none --angle 30 --out outside.png
//   quelvor-frames --size 300x300 --turn 2 --gif turn.gif
//   quelvor-frames --turn 30 --describe              (what each frame shows, in words)
//   quelvor-frames --model docs/models/torus-turned.obj --culling none --angle 30 --out torus.png
//   quelvor-frames --angle 30 --why 200,150 [--json]  (every face and line at that pixel, and why)
//   quelvor-frames --angle 30 --depth-view --out depth.png  (the depth buffer as grey)
//
// Bad input gets one line on stderr and exit status 2, and nothing is written.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "box.h"
#include "describe.h"
#include "fixed_frame.h"
#include "formats.h"
#include "gif.h"
#include "glut_header.h"
#include "image.h"
#include "mesh.h"
#include "offscreen.h"
#include "options.h"
#include "pixel_account.h"
#include "pixel_words.h"
#include "settings.h"
#include "virtual_display.h"

namespace {

constexpr int labelHeight = 40;
constexpr int sheetColumns = 6;
// A sheet is built whole in memory before it is written: 3 bytes a pixel.
constexpr long long maxSheetPixels = 64LL * 1024 * 1024;

const char usage[] =
    "usage: quelvor-frames [--size WxH] (--angle DEG ... | --turn STEP) [--out FILE.png] [--sheet FILE.png]\n"
    "                      [--gif FILE.gif [--delay MS]] [--model FILE] [settings]\n"
    "  --angle DEG    spin angle in degrees, any finite number; may be given more than once\n"
    "  --turn STEP    every STEP degrees over one turn: 0, STEP, ... below 360\n"
    "  --out FILE     one frame: FILE; several: FILE-000.png, FILE-001.png, ...\n"
    "  --sheet FILE   all frames side by side, each labelled with its angle and the faces filled;\n"
    "                 at most 67108864 pixels (64 Mi, 192 MiB) in all, or it is refused\n"
    "  --gif FILE     all frames as one animated GIF that loops for ever; exact colours up to\n"
    "                 256, else the 256 most frequent kept and the rest drawn as the nearest\n"
    "  --delay MS     time per GIF frame, 20..655350 ms, rounded to 10 ms (default: a whole\n"
    "                 animation lasts 6 s, at least 20 ms a frame)\n"
    "  --describe     print one line per frame: the angle, drawn= and culled= with the faces\n"
    "                 (- for none), then what the frame shows in words; every PNG frame carries\n"
    "                 those words as its Description, a GIF its first frame's as a comment\n"
    "  --why X,Y      one frame's pixel at column X from the left, row Y from the top: every\n"
    "                 face and line that covers it in drawing order, culled or not, its depth\n"
    "                 and the depth test's verdict, and what the pixel shows; may be given\n"
    "                 more than once (one --angle at most, no --turn)\n"
    "  --json         --why's accounts as a JSON array, alone on the output\n"
    "  --depth-view   write the final depth buffer as grey in place of each picture:\n"
    "                 round(255 x depth), so the cleared buffer is white\n"
    "  --help, --version  print this help or the version, and exit\n"
    "options:\n";

struct Options : SharedOptions {
    std::string out;
    std::string sheet;
    std::string gif;
    int delayMs = 0; // 0: the default
    bool describe = false;
    bool turn = false;                         // --turn given
    std::vector<std::array<long long, 2>> why; // --why's pixels, as given
    bool json = false;
    bool depthView = false;
};

[[noreturn]] void refuse(const std::string& why)
{
    std::fprintf(stderr, "quelvor-frames: %s\n", why.c_str());
    std::exit(2);
}

// Frames side by side, at most sheetColumns to a row, each with its label
// band below it.
struct SheetLayout {
    long long columns, rows, cellWidth, cellHeight;
    long long pixels() const { return columns * cellWidth * rows * cellHeight; }
};

SheetLayout sheetLayout(std::size_t frames, int width, int height)
{
    const long long count = static_cast<long long>(frames);
    const long long columns = std::min<long long>(sheetColumns, count);
    return {columns, (count + columns - 1) / columns, width, height + labelHeight};
}

// The options only this tool takes; false when `flag` is none of them.
bool parseOwnOption(const std::string& flag, const std::string& value, Options* o)
{
    if (flag == "--turn") {
        double step = 0;
        if (!parseNumber(value, &step) || step < 0.25 || step > 360) {
            refuse("turn step '" + value + "' is not a number from 0.25 to 360");
        }
        for (int k = 0; k * step < 360; ++k) {
            o->angles.push_back(k * step);
        }
        o->turn = true;
    } else if (flag == "--why") {
        // Two whole numbers, a comma between them and nothing else.
        const std::size_t comma = value.find(',');
        std::array<long long, 2> at{};
        bool whole = comma != std::string::npos;
        for (int k = 0; k < 2 && whole; ++k) {
            const std::string part = k == 0 ? value.substr(0, comma) : value.substr(comma + 1);
            const std::size_t digits = part.find_first_not_of("0123456789", part[0] == '-' ? 1 : 0);
            whole = !part.empty() && part != "-" && digits == std::string::npos && part.size() <= 12;
            at[static_cast<std::size_t>(k)] = whole ? std::stoll(part) : 0;
        }
        if (!whole) {
            refuse("--why '" + value +
                   "' is not two whole numbers X,Y (the column from the left, the row from the top)");
        }
        o->why.push_back(at);
    } else if (flag == "--out") {
        o->out = value;
    } else if (flag == "--sheet") {
        o->sheet = value;
    } else if (flag == "--gif") {
        o->gif = value;
    } else if (flag == "--delay") {
        double ms = 0;
        if (!parseNumber(value, &ms) || ms != std::floor(ms) || ms < 20 || ms > 655350) {
            refuse("delay '" + value + "' is not a whole number of milliseconds from 20 to 655350");
        }
        o->delayMs = static_cast<int>(std::lround(ms / 10.0)) * 10;
    } else {
        return false;
    }
    return true;
}

// What the options ask for must make sense together: something to write,
// a delay only for a GIF, a sheet within the limit.
void checkTogether(Options* o)
{
    if (o->out.empty() && o->sheet.empty() && o->gif.empty() && !o->describe && o->why.empty()) {
        refuse("nothing to write: give --out, --sheet, --gif, --describe or --why (see --help)");
    }
    if (!o->why.empty() && (o->turn || o->angles.size() > 1)) {
        refuse(std::string("--why accounts for the pixels of one frame: give at most one --angle, and no --turn"));
    }
    for (const auto& [x, y] : o->why) {
        if (x < 0 || y < 0 || x >= o->width || y >= o->height) {
            refuse("--why " + std::to_string(x) + "," + std::to_string(y) +
                   " is outside the picture, whose columns run 0 to " + std::to_string(o->width - 1) +
                   " and rows 0 to " + std::to_string(o->height - 1));
        }
    }
    if (o->json && o->why.empty()) {
        refuse("--json is for --why");
    }
    if (o->json && o->describe) {
        refuse("--json is the output alone: not with --describe");
    }
    if (o->depthView && o->out.empty() && o->sheet.empty() && o->gif.empty()) {
        refuse("--depth-view writes a picture: give --out, --sheet or --gif");
    }
    if (o->delayMs != 0 && o->gif.empty()) {
        refuse("--delay is for --gif");
    }
    if (o->angles.empty()) {
        o->angles.push_back(0);
    }
    if (o->delayMs == 0) {
        o->delayMs = defaultGifDelay(o->angles.size());
    }
    if (!o->sheet.empty()) {
        const long long pixels = sheetLayout(o->angles.size(), o->width, o->height).pixels();
        if (pixels > maxSheetPixels) {
            refuse("a sheet of " + std::to_string(o->angles.size()) + " frames at " + std::to_string(o->width) + "x" +
                   std::to_string(o->height) + " would have " + std::to_string(pixels) +
                   " pixels, more than the limit of " + std::to_string(maxSheetPixels) +
                   ": use a smaller --size or fewer angles");
        }
    }
}

Options parse(int argc, char** argv)
{
    Options o;
    CommandLine args(argc, argv);
    while (args.next()) {
        const std::string flag = args.flag();
        if (args.isHelp()) {
            std::fputs(usage, stdout);
            std::fputs(sharedUsage, stdout);
            std::exit(0);
        }
        if (args.isVersion()) {
            std::printf("quelvor-frames %s\n", programVersion);
            std::exit(0);
        }
        if (flag == "--describe" || flag == "--json" || flag == "--depth-view") {
            (flag == "--describe" ? o.describe : flag == "--json" ? o.json : o.depthView) = true;
            continue;
        }
        std::string value, why;
        if (!args.value(&value)) {
            refuse(args.missingValue());
        }
        if (parseSharedOption(flag, value, &o, &why)) {
            if (!why.empty()) {
                refuse(why);
            }
        } else if (!parseOwnOption(flag, value, &o)) {
            refuse("unknown option '" + flag + "'");
        }
    }
    checkTogether(&o);
    return o;
}

// "turn.png" -> "turn-007.png"
std::string numbered(const std::string& path, std::size_t index)
{
    char number[32];
    std::snprintf(number, sizeof number, "-%03zu", index);
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return path + number;
    }
    return path.substr(0, dot) + number + path.substr(dot);
}

// Refuses a path whose folder is missing or read-only, or that names a
// folder or anything else that is not a plain file (a device, a pipe): a
// PNG is written beside the target and renamed over it, which would replace
// such a thing rather than write into it.
void checkWritable(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        refuse("cannot write " + path + ": it is a folder");
    }
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        refuse("cannot write " + path + ": it is not a plain file");
    }
    if (access(folder.c_str(), W_OK) != 0) {
        refuse("cannot write " + path + ": " + std::strerror(errno));
    }
}

// Smooth shading turns the right face into a ramp from green to magenta:
// r = b and r + g = 255. Its greenest end looks like the front face, so only
// the part at least an eighth of the way to magenta counts.
bool onRightFaceRamp(const std::uint8_t* p)
{
    return p[0] == p[2] && std::abs(p[0] + p[1] - 255) <= 2 && p[0] >= 32;
}

// A face counts as filled when its colour covers at least one 3x3 block:
// rims are one pixel wide and a face seen edge-on covers next to nothing.
std::string facesFilled(const Image& frame, bool smooth)
{
    struct Named {
        const char* name;
        const box::Rgb& colour;
    };
    const Named faces[] = {{"top", box::blue}, {"bottom", box::pink}, {"front", box::green}, {"right", box::magenta}};
    std::string list;
    for (const Named& f : faces) {
        // The colour as an 8-bit framebuffer holds it.
        const int r = static_cast<int>(std::lround(f.colour[0] * 255)),
                  g = static_cast<int>(std::lround(f.colour[1] * 255)),
                  b = static_cast<int>(std::lround(f.colour[2] * 255));
        const bool ramp = smooth && std::string(f.name) == "right";
        bool found = false;
        for (int y = 1; y + 1 < frame.height && !found; ++y) {
            for (int x = 1; x + 1 < frame.width && !found; ++x) {
                bool block = true;
                for (int dy = -1; dy <= 1 && block; ++dy) {
                    for (int dx = -1; dx <= 1 && block; ++dx) {
                        const std::uint8_t* p = frame.at(x + dx, y + dy);
                        block = ramp ? onRightFaceRamp(p) : p[0] == r && std::abs(p[1] - g) <= 1 && p[2] == b;
                    }
                }
                found = block;
            }
        }
        if (found) {
            list += (list.empty() ? "" : " + ") + std::string(f.name);
        }
    }
    return list.empty() ? "no face" : list;
}

// "30 deg", and the settings that differ from the demo's: "30 deg, depth usual".
std::string angleText(double angle, const Settings& settings)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g deg", angle);
    const std::string changes = describeChanges(settings);
    return changes.empty() ? std::string(text) : text + (", " + changes);
}

// Two lines of white text on black, drawn with GLUT's bitmap font.
Image label(int width, const std::string& first, const std::string& second)
{
    bindOffscreen(width, labelHeight);
    glViewport(0, 0, width, labelHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, labelHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(1, 1, 1);
    bitmapText(6, labelHeight - 16, first);
    bitmapText(6, labelHeight - 32, second);
    return readBack(width, labelHeight);
}

void paste(Image& sheet, const Image& part, int left, int top)
{
    for (int y = 0; y < part.height; ++y) {
        const int row = sheet.height - 1 - (top + (part.height - 1 - y));
        std::memcpy(sheet.at(left, row), part.at(0, y), static_cast<std::size_t>(part.width) * 3);
    }
}

// Each file written is named on the output (but for --json, whose output
// is the JSON alone).
bool quietPaths = false;

void save(const Image& image, const std::string& path, const std::string& description = "")
{
    std::string error;
    if (!writePng(image, path, &error, description)) {
        refuse(error);
    }
    if (!quietPaths) {
        std::printf("%s\n", path.c_str());
    }
}

// The picture written for a frame: what it shows, or its depth buffer.
Image drawn(const FrameParams& params, const FrameGeometry& geometry, const Options& o)
{
    if (!o.depthView) {
        return renderFrame(params, geometry, o.renderer);
    }
    drawFrame(params, geometry, o.renderer);
    return depthPicture(readDepth(params.width, params.height), params.width, params.height);
}

// Every file the options ask for, in the order they are written: the
// frames (numbered when there are several), the sheet, the GIF.
std::vector<std::string> outputPaths(const Options& o)
{
    std::vector<std::string> outputs;
    if (!o.out.empty()) {
        for (std::size_t i = 0; i < o.angles.size(); ++i) {
            outputs.push_back(o.angles.size() == 1 ? o.out : numbered(o.out, i));
        }
    }
    if (!o.sheet.empty()) {
        outputs.push_back(o.sheet);
    }
    if (!o.gif.empty()) {
        outputs.push_back(o.gif);
    }
    return outputs;
}

// Drawing needs an X server for the GL context: the one $DISPLAY names,
// with a connection held for as long as this lives (see holdDisplay), or a
// private one when there is no usable display, kept as long.
struct DrawingDisplay {
    std::shared_ptr<void> held;
    std::unique_ptr<VirtualDisplay> own;
};

DrawingDisplay displayForDrawing()
{
    DrawingDisplay d;
    d.held = holdDisplay();
    if (d.held) {
        return d;
    }
    std::string error;
    d.own = VirtualDisplay::start("640x480x24", &error);
    if (!d.own) {
        std::fprintf(stderr, "quelvor-frames: no display and %s\n", error.c_str());
        std::exit(1);
    }
    setenv("DISPLAY", d.own->name().c_str(), 1);
    return d;
}

} // namespace

int main(int argc, char** argv)
{
    Options o = parse(argc, argv);
    quietPaths = o.json;
    // A model of the student's own: its findings on stderr, and nothing
    // drawn when it is refused.
    mesh::Mesh model;
    if (!o.modelPath.empty()) {
        if (!formats::loadReporting(o.modelPath, &model)) {
            return 2;
        }
        o.model = &model;
    }
    const std::vector<std::string> outputs = outputPaths(o);
    for (const std::string& path : outputs) {
        checkWritable(path);
    }
    // Words alone need no drawing, and so no display.
    const DrawingDisplay display = outputs.empty() ? DrawingDisplay{} : displayForDrawing();

    // Frames are written as they are drawn, and a sheet is filled as they
    // come: at most one frame is held besides the sheet.
    // (parse has refused any sheet past the limit, so its sides fit an int.)
    Image sheet;
    const SheetLayout layout = sheetLayout(o.angles.size(), o.width, o.height);
    const int columns = static_cast<int>(layout.columns);
    const int cellHeight = static_cast<int>(layout.cellHeight);
    if (!o.sheet.empty()) {
        sheet = Image(columns * o.width, static_cast<int>(layout.rows) * cellHeight);
    }
    // A GIF's palette must be known before its first frame: a first pass
    // draws every frame only to count its colours.
    GifPalette palette;
    std::unique_ptr<GifWriter> gif;
    if (!o.gif.empty()) {
        for (const double angle : o.angles) {
            const FrameParams params = o.frameAt(reduceAngle(angle));
            palette.count(drawn(params, frameGeometry(params), o));
        }
        palette.finish();
        std::string error;
        const FrameParams first = o.frameAt(reduceAngle(o.angles.front()));
        gif = GifWriter::open(o.gif, o.width, o.height, palette, o.delayMs, true, &error,
                              describeFrame(first, frameGeometry(first)).sentences);
        if (!gif) {
            refuse(error);
        }
    }
    for (std::size_t i = 0; i < o.angles.size(); ++i) {
        const double angle = reduceAngle(o.angles[i]);
        // One geometry for what the frame shows and what its words say.
        const FrameParams params = o.frameAt(angle);
        const FrameGeometry geometry = frameGeometry(params);
        const FrameDescription words = describeFrame(params, geometry);
        if (o.describe) {
            std::printf("%.2f drawn=%s culled=%s %s\n", angle, FrameDescription::list(words.drawn).c_str(),
                        FrameDescription::list(words.culled).c_str(), words.sentences.c_str());
        }
        if (!o.why.empty()) {
            std::vector<pixel::Account> accounts;
            for (const auto& [x, y] : o.why) {
                accounts.push_back(pixel::account(geometry, static_cast<int>(x), static_cast<int>(y)));
            }
            if (o.json) {
                std::fputs(pixel::toJson(accounts).c_str(), stdout);
            } else {
                for (const pixel::Account& a : accounts) {
                    std::printf("%s\n", pixelWords(a, geometry).c_str());
                }
            }
        }
        if (o.out.empty() && o.sheet.empty() && !gif) {
            continue; // words alone: nothing to draw
        }
        const Image frame = drawn(params, geometry, o);
        if (!o.out.empty()) {
            save(frame, outputs[i], words.sentences);
        }
        std::string error;
        if (gif && !gif->add(frame, &error)) {
            refuse(error);
        }
        if (!o.sheet.empty()) {
            const int left = static_cast<int>(i % columns) * o.width;
            const int top = static_cast<int>(i / columns) * cellHeight;
            paste(sheet, frame, left, top);
            const bool smooth = o.settings.shading == Shading::Smooth;
            // A model's faces are counted; the box's are named from the frame
            // (by their colours: coloured by sides or in the depth view, from
            // the words instead).
            std::string second;
            if (o.model != nullptr) {
                second = std::to_string(words.drawn.size()) + " faces drawn";
            } else if (o.settings.colour == ColourBy::Sides || o.depthView) {
                for (const std::string& name : words.drawn) {
                    second += (second.empty() ? "drawn: " : " + ") + name;
                }
                second = second.empty() ? "no face drawn" : second;
            } else {
                second = facesFilled(frame, smooth);
            }
            paste(sheet, label(o.width, angleText(angle, o.settings), second), left, top + o.height);
        }
    }
    if (!o.sheet.empty()) {
        save(sheet, o.sheet);
    }
    if (gif) {
        std::string error;
        if (!gif->close(&error)) {
            refuse(error);
        }
        if (!quietPaths) {
            std::printf("%s\n", o.gif.c_str());
        }
    }
    releaseGlContext();
    return 0;
}
