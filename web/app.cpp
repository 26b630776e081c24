// The explorer in the browser: the explorer's own state (keys, clock,
// settings, hint texts) and the shader renderer, compiled to wasm and
// drawing into a WebGL 2 canvas. page.js calls these functions; it holds no
// state of the box's own.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "box_renderer.h"
#include "describe.h"
#include "explorer.h"
#include "mesh.h"
#include "model_report.h"
#include "pixel_account.h"
#include "pixel_words.h"
#include "samples.h"

namespace {

Explorer state;
std::unique_ptr<BoxRenderer> renderer;
bool outsidePanel = false;

// The geometry of the frame drawn (or described) last, which the words said
// of that frame read rather than work it out again; with the id of the
// model it was made of, since a model opened later may take the same place
// in memory. One is kept at a time: a large model's is large.
FrameGeometry drawn;
std::uint64_t drawnModel = 0;
bool anyDrawn = false;

// The geometry of frame f: the one kept, while nothing it depends on has
// changed since (the layers and the picked face do not move it), else made
// anew in its place.
const FrameGeometry& geometryOf(const FrameParams& f)
{
    const FrameParams& d = drawn.frame;
    if (anyDrawn && d.width == f.width && d.height == f.height && d.angle == f.angle && d.settings == f.settings &&
        d.viewYaw == f.viewYaw && d.viewPitch == f.viewPitch && d.model == f.model &&
        (f.model == nullptr || f.model->id == drawnModel)) {
        drawn.frame = f;
        return drawn;
    }
    drawn = FrameGeometry(); // the old one let go before the new is made
    drawn = frameGeometry(f);
    drawnModel = f.model != nullptr ? f.model->id : 0;
    anyDrawn = true;
    return drawn;
}

// The model opened last (a sample, or the student's own file) and what
// quelvor-winding would say of it; m goes between it and the box. A file
// refused leaves the model before it, and its report says why.
mesh::Mesh model;
modelreport::Report lastReport;
std::string reportJson;

// A model being opened, step by step (qv_read_model, qv_analyse_model,
// qv_finish_model), and the files chosen with it (an OBJ's material
// libraries, a .gltf's buffers), by name.
std::unique_ptr<modelreport::Opening> opening;
std::map<std::string, std::string> libraries;

// The file name at the end of a path as an OBJ file writes it ("a/b.mtl",
// "C:\\x\\b.mtl": "b.mtl").
std::string_view baseName(std::string_view path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// A file the model names (a material library, a buffer), among those
// chosen with it: a browser gives only the files' own names, so the name
// written after mtllib, or a buffer's uri, is matched by its last part,
// exactly if one is, else ignoring case (as on Windows, where such files are
// often made). A uri that climbs out with "..", or is absolute, is refused
// by the reader before it asks.
std::optional<std::string> chosenLibrary(const std::string& written)
{
    const std::string_view wanted = baseName(written);
    for (int exact = 1; exact >= 0; --exact) {
        for (const auto& [name, text] : libraries) {
            if (exact != 0 ? name == wanted : sameIgnoringCase(name, wanted)) {
                return text;
            }
        }
    }
    return std::nullopt;
}

// Calls f(setting) on the which-th setting (0 culling .. 4 projection).
template <typename F>
void withSetting(int which, F&& f)
{
    int i = 0;
    forEachSetting(state.settings, [&](const char* option, const char* label, auto& value) {
        if (i++ == which) {
            f(option, label, value);
        }
    });
}

// The sample models as the files a student would bring, made once: the
// OBJ ones (with the box's materials where they name them), then the STL
// one. The menu asks for each one's file name and what it shows.
struct PageSample {
    std::string file; // "torus.obj"
    std::string what;
    std::string bytes;
    std::string library; // the material library it names, or ""
};
const std::vector<PageSample>& allSamples()
{
    static const std::vector<PageSample> all = [] {
        std::vector<PageSample> out;
        for (const samples::Sample& s : samples::all()) {
            out.push_back({std::string(s.name) + ".obj", s.what, samples::toObj(s.mesh), s.mesh.library});
        }
        samples::FileSample stl = samples::normalsStl();
        out.push_back({stl.file, stl.what, std::move(stl.bytes), ""});
        return out;
    }();
    return all;
}

} // namespace

extern "C" {

// Makes a WebGL 2 context on the canvas (a CSS selector) and the renderer
// in it. 0 when the browser offers no WebGL 2.
EMSCRIPTEN_KEEPALIVE int qv_open(const char* canvas)
{
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = false;
    attributes.depth = true;
    // One sample a pixel, as the desktop draws: the frames are compared
    // pixel for pixel with the model.
    attributes.antialias = false;
    attributes.preserveDrawingBuffer = true;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(canvas, &attributes);
    if (context <= 0 || emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
        return 0;
    }
    renderer = std::make_unique<BoxRenderer>();
    return renderer->ok() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void qv_start(double angle, int paused, double nowMs)
{
    state.renderer = Renderer::Shader;
    state.start(angle, paused != 0, nowMs);
}

EMSCRIPTEN_KEEPALIVE void qv_set_rate(double rate, double nowMs)
{
    state.setRate(rate, nowMs);
}

// The settings, by number: how many there are, their option names,
// labels, values and names.
EMSCRIPTEN_KEEPALIVE int qv_setting_kinds()
{
    return settingKinds;
}

EMSCRIPTEN_KEEPALIVE const char* qv_setting_option(int which)
{
    const char* name = "";
    withSetting(which, [&](const char* option, const char*, auto&) { name = option; });
    return name;
}

EMSCRIPTEN_KEEPALIVE const char* qv_setting_label(int which)
{
    const char* name = "";
    withSetting(which, [&](const char*, const char* label, auto&) { name = label; });
    return name;
}

EMSCRIPTEN_KEEPALIVE int qv_setting_count(int which)
{
    int count = 0;
    withSetting(which,
                [&](const char*, const char*, auto& value) { count = settingCount<std::decay_t<decltype(value)>>(); });
    return count;
}

EMSCRIPTEN_KEEPALIVE const char* qv_setting_name(int which, int index)
{
    const char* name = "";
    withSetting(which, [&](const char*, const char*, auto& value) {
        using Setting = std::decay_t<decltype(value)>;
        if (index >= 0 && index < settingCount<Setting>()) {
            name = settingName(static_cast<Setting>(index));
        }
    });
    return name;
}

EMSCRIPTEN_KEEPALIVE int qv_setting(int which)
{
    int index = -1;
    withSetting(which, [&](const char*, const char*, auto& value) { index = static_cast<int>(value); });
    return index;
}

EMSCRIPTEN_KEEPALIVE void qv_set_setting(int which, int index)
{
    withSetting(which, [&](const char*, const char*, auto& value) {
        using Setting = std::decay_t<decltype(value)>;
        if (index >= 0 && index < settingCount<Setting>()) {
            value = static_cast<Setting>(index);
        }
    });
}

// The faces turned inside out, as FlipBits (top 1, bottom 2, front 4,
// right 8); parsing "top,right" gives those bits, or -1 for a bad list.
EMSCRIPTEN_KEEPALIVE unsigned qv_flip()
{
    return state.settings.flip;
}

EMSCRIPTEN_KEEPALIVE void qv_set_flip(unsigned flip)
{
    state.settings.flip = flip & 15u;
}

EMSCRIPTEN_KEEPALIVE int qv_parse_flip(const char* text)
{
    unsigned flip = 0;
    return parseFlip(text, &flip) ? static_cast<int>(flip) : -1;
}

EMSCRIPTEN_KEEPALIVE const char* qv_flip_names(unsigned flip)
{
    static std::string names;
    names = flipNames(flip);
    return names.c_str();
}

// The explorer's keys: characters as GLUT gives them, arrows 0..3 for
// Left, Right, Up, Down. 1 when the picture may have changed.
EMSCRIPTEN_KEEPALIVE int qv_key(int key, double nowMs)
{
    return state.key(static_cast<unsigned char>(key), nowMs) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int qv_arrow(int arrow, double nowMs)
{
    return state.arrow(static_cast<Arrow>(arrow), nowMs) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void qv_drag(int dx, int dy)
{
    state.drag(dx, dy);
}

// The view dragged to (or set from the address): degrees about the
// screen's vertical (any number, kept in (-360, 360) as a drag keeps it)
// and its horizontal (held to [-90, 90]).
EMSCRIPTEN_KEEPALIVE double qv_view_yaw()
{
    return state.viewYaw;
}

EMSCRIPTEN_KEEPALIVE double qv_view_pitch()
{
    return state.viewPitch;
}

EMSCRIPTEN_KEEPALIVE void qv_set_view(double yaw, double pitch)
{
    if (std::isfinite(yaw) && std::isfinite(pitch)) {
        state.viewYaw = std::fmod(yaw, 360.0);
        state.viewPitch = pitch < -90 ? -90 : (pitch > 90 ? 90 : pitch);
    }
}

// Brings the clock to nowMs and draws the frame into a drawing buffer of
// this size. Returns the milliseconds until the angle next changes, or -1
// while paused.
EMSCRIPTEN_KEEPALIVE double qv_draw(double nowMs, int width, int height)
{
    state.advance(nowMs);
    if (renderer) {
        FrameParams f = state.frame(width, height);
        f.outside = outsidePanel ? OutsideView::Panel : OutsideView::Inset;
        anyDrawn = false; // a new frame: its geometry made anew
        renderer->draw(f, geometryOf(f));
    }
    return state.msToNextStep(nowMs);
}

// The outside view: in the picture's corner, or (on a wide page) in a panel
// of its own, drawn alone into the canvas and copied there by page.js.
EMSCRIPTEN_KEEPALIVE void qv_set_outside_panel(int panel)
{
    outsidePanel = panel != 0;
}

EMSCRIPTEN_KEEPALIVE void qv_draw_outside(double nowMs, int width, int height)
{
    state.advance(nowMs);
    if (renderer) {
        FrameParams f = state.frame(width, height);
        f.layers = layerOutside;
        f.outside = OutsideView::Alone;
        renderer->draw(f, frameGeometry(f));
    }
}

// The sample models: how many, and each one's file name and what it shows.
EMSCRIPTEN_KEEPALIVE int qv_sample_count()
{
    return static_cast<int>(allSamples().size());
}

EMSCRIPTEN_KEEPALIVE const char* qv_sample_name(int which)
{
    static std::string name;
    const std::vector<PageSample>& all = allSamples();
    name = which >= 0 && which < static_cast<int>(all.size()) ? all[which].file : "";
    return name.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* qv_sample_what(int which)
{
    static std::string what;
    const std::vector<PageSample>& all = allSamples();
    what = which >= 0 && which < static_cast<int>(all.size()) ? all[which].what : "";
    return what.c_str();
}

// The files offered to the next model (its material libraries, its
// buffers): cleared, then each file chosen with it, by its name.
EMSCRIPTEN_KEEPALIVE void qv_clear_libraries()
{
    libraries.clear();
}

EMSCRIPTEN_KEEPALIVE void qv_add_library(const char* name, const char* bytes, int length)
{
    libraries[name] = std::string(bytes, static_cast<std::size_t>(length));
}

// Whether the heap can grow to hold `bytes` more: asked of the allocator
// before a large model is read, so that a model too large for this browser
// is refused in words instead of stopping the engine half way.
EMSCRIPTEN_KEEPALIVE int qv_reserve(double bytes)
{
    if (!(bytes >= 0) || bytes > 4.0e9) {
        return 0;
    }
    // (Through a volatile, or the compiler, which knows malloc and free,
    // drops the pair and calls every size a success.)
    static void* volatile block;
    block = std::malloc(static_cast<std::size_t>(bytes));
    const int got = block != nullptr ? 1 : 0;
    std::free(block);
    block = nullptr;
    return got;
}

// Opens a model's bytes (OBJ, glTF or STL) under its name, the files it
// names from those added, in three steps; the page shows its progress between them.
// qv_read_model: 1 when read (go on), 0 when refused (the report says why,
// and what was shown stays).
EMSCRIPTEN_KEEPALIVE int qv_read_model(const char* bytes, int length, const char* name)
{
    opening = std::make_unique<modelreport::Opening>();
    modelreport::read(opening.get(), std::string_view(bytes, static_cast<std::size_t>(length)), name, chosenLibrary);
    if (!opening->report.ok) {
        reportJson = modelreport::toJson(opening->report);
        opening.reset();
        return 0;
    }
    return 1;
}

EMSCRIPTEN_KEEPALIVE void qv_analyse_model()
{
    if (opening) {
        modelreport::analyse(opening.get());
    }
}

// The last step, from the same bytes: the model is drawn in the box's place,
// and its fixed file made to be downloaded as `fixedName` (a .gltf's
// buffers beside it are named after that).
EMSCRIPTEN_KEEPALIVE int qv_finish_model(const char* bytes, int length, const char* fixedName)
{
    if (!opening) {
        return 0;
    }
    mesh::Mesh opened;
    modelreport::finish(opening.get(), std::string_view(bytes, static_cast<std::size_t>(length)), &opened, fixedName);
    reportJson = modelreport::toJson(opening->report);
    model = std::move(opened);
    lastReport = std::move(opening->report);
    opening.reset();
    state.models = {&model};
    state.shownModel = 0;
    return 1;
}

// A model given up half way (a later one was chosen): what it read goes.
EMSCRIPTEN_KEEPALIVE void qv_abandon_model()
{
    opening.reset();
}

// Opens the which-th sample as a student's file would be opened, with the
// box's materials under the name it gives them.
EMSCRIPTEN_KEEPALIVE int qv_open_sample(int which)
{
    const std::vector<PageSample>& all = allSamples();
    if (which < 0 || which >= static_cast<int>(all.size())) {
        return 0;
    }
    const PageSample& sample = all[which];
    const std::string& text = sample.bytes;
    libraries.clear();
    if (!sample.library.empty()) {
        libraries[sample.library] = samples::boxMaterials();
    }
    const int length = static_cast<int>(text.size());
    if (qv_read_model(text.data(), length, sample.file.c_str()) == 0) {
        return 0;
    }
    qv_analyse_model();
    return qv_finish_model(text.data(), length, sample.file.c_str());
}

// The report of the last file opened, refused or not (modelreport::toJson).
EMSCRIPTEN_KEEPALIVE const char* qv_report()
{
    return reportJson.c_str();
}

// The model shown: its file name, or "" for the box; and the box again.
EMSCRIPTEN_KEEPALIVE const char* qv_model_name()
{
    const mesh::Mesh* m = state.model();
    return m != nullptr ? m->name.c_str() : "";
}

EMSCRIPTEN_KEEPALIVE void qv_show_box()
{
    state.shownModel = -1;
}

EMSCRIPTEN_KEEPALIVE void qv_show_model()
{
    if (!state.models.empty()) {
        state.shownModel = 0;
    }
}

// The model opened last with exactly the faces quelvor-winding would turn
// turned, every other byte as it was: what quelvor-winding --fix writes.
// File 0 is the model's; from 1, the files it reads beside it (a .gltf's
// buffers), by their names.
EMSCRIPTEN_KEEPALIVE int qv_fixed_files()
{
    return 1 + static_cast<int>(lastReport.fixedBeside.size());
}

EMSCRIPTEN_KEEPALIVE const char* qv_fixed_name(int which)
{
    return which >= 1 && which < qv_fixed_files() ? lastReport.fixedBeside[which - 1].first.c_str() : "";
}

EMSCRIPTEN_KEEPALIVE const char* qv_fixed_model(int which)
{
    return which >= 1 && which < qv_fixed_files() ? lastReport.fixedBeside[which - 1].second.data()
                                                  : lastReport.fixed.data();
}

EMSCRIPTEN_KEEPALIVE int qv_fixed_size(int which)
{
    return static_cast<int>(which >= 1 && which < qv_fixed_files() ? lastReport.fixedBeside[which - 1].second.size()
                                                                   : lastReport.fixed.size());
}

// Outlines the shown model's face read from this line of its file (0:
// none), with the wound-wrong layer.
EMSCRIPTEN_KEEPALIVE void qv_pick(int line)
{
    state.pickedLine = line;
}

EMSCRIPTEN_KEEPALIVE int qv_picked()
{
    return state.pickedLine;
}

// Every face in the colour of the side it shows (1), or its own (0).
EMSCRIPTEN_KEEPALIVE int qv_colour_sides()
{
    return state.settings.colour == ColourBy::Sides ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void qv_set_colour_sides(int sides)
{
    state.settings.colour = sides != 0 ? ColourBy::Sides : ColourBy::Faces;
}

// The box (or model) mirrored in x (1), or not (0); and the mirror rule:
// the front face reversed for a mirrored object (0, glTF's), or not (1).
EMSCRIPTEN_KEEPALIVE int qv_mirror()
{
    return state.settings.mirror == Mirror::X ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void qv_set_mirror(int mirrored)
{
    state.settings.mirror = mirrored != 0 ? Mirror::X : Mirror::None;
}

EMSCRIPTEN_KEEPALIVE int qv_mirror_rule()
{
    return state.settings.mirrorRule == MirrorRule::Ignore ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void qv_set_mirror_rule(int ignored)
{
    state.settings.mirrorRule = ignored != 0 ? MirrorRule::Ignore : MirrorRule::Gltf;
}

EMSCRIPTEN_KEEPALIVE double qv_angle()
{
    return state.angle();
}

EMSCRIPTEN_KEEPALIVE double qv_rate()
{
    return state.rate;
}

EMSCRIPTEN_KEEPALIVE int qv_paused()
{
    return state.paused ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int qv_overlay()
{
    return state.overlay ? 1 : 0;
}

// The layers that show why a face is culled, as LayerBits.
EMSCRIPTEN_KEEPALIVE unsigned qv_layers()
{
    return state.layers;
}

EMSCRIPTEN_KEEPALIVE void qv_set_layers(unsigned layers)
{
    state.layers = layers;
}

// Why the pixel at column x, row y (from the top left) of the frame drawn
// last shows what it shows (pixel_account.h): in words, a sentence a line
// (pixelSentences), or (json 1) as the JSON array of one that
// quelvor-frames --why --json prints. "" outside the frame.
EMSCRIPTEN_KEEPALIVE const char* qv_why(int x, int y, int json)
{
    static std::string out;
    // (The frame drawn last is the one on the screen; before any, a 400 x
    // 400 one.)
    const FrameGeometry& g = anyDrawn ? drawn : geometryOf(state.frame(400, 400));
    if (x < 0 || y < 0 || x >= g.frame.width || y >= g.frame.height) {
        out.clear();
        return out.c_str();
    }
    const pixel::Account a = pixel::account(g, x, y);
    if (json != 0) {
        out = pixel::toJson({a});
    } else {
        out.clear();
        for (const std::string& line : pixelSentences(a, g)) {
            out += (out.empty() ? "" : "\n") + line;
        }
    }
    return out.c_str();
}

// The depth buffer as grey in place of the picture (1), or the picture (0).
EMSCRIPTEN_KEEPALIVE int qv_depth_view()
{
    return state.depthView ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void qv_set_depth_view(int on)
{
    state.depthView = on != 0;
}

// What the frame shows, in words (describe.h).
EMSCRIPTEN_KEEPALIVE const char* qv_describe(int width, int height)
{
    static std::string words;
    const FrameParams f = state.frame(width, height);
    words = describeFrame(f, geometryOf(f)).sentences;
    return words.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* qv_hint()
{
    static std::string hint;
    // Of the frame drawn last, at its size (a 400 x 400 frame before any).
    hint =
        state.hint(geometryOf(anyDrawn ? state.frame(drawn.frame.width, drawn.frame.height) : state.frame(400, 400)));
    return hint.c_str();
}

} // extern "C"
