// Reading the command-line values the programs share: numbers, angles,
// sizes, the drawing settings and the renderer.
#ifndef QUELVOR_OPTIONS_H
#define QUELVOR_OPTIONS_H

#include <string>
#include <vector>

#include "frame_params.h"
#include "settings.h"

// A whole finite number and nothing else ("90", "-1e3"); false otherwise.
bool parseNumber(const std::string& text, double* value);

// Any finite angle in degrees reduced to [0, 360), exactly: fmod is exact in
// double precision, so 1e39 and 1e39 - 360k draw the same frame.
double reduceAngle(double degrees);

// "WxH" with each side from 1 to maxSide.
bool parseSize(const std::string& text, int maxSide, int* width, int* height);

// The option names of the settings (and --flip), and the one-line refusal for a bad value:
//   "--culling 'sideways' is not one of back|front|none"
// Returns true when `flag` names a setting (then *why is "" or the refusal).
bool parseSettingOption(const std::string& flag, const std::string& value, Settings* settings, std::string* why);

// "normals,winding,outside,view-test,hidden" (any of them, in any order) or "none", as
// LayerBits; false for anything else.
bool parseLayers(const std::string& text, unsigned* layers);

// The options that quelvor-frames and quelvor-explore both take.
struct SharedOptions {
    static constexpr int maxSide = 8192;
    int width = 400;
    int height = 400;
    std::vector<double> angles; // as given, in order
    Settings settings;
    Renderer renderer = Renderer::Fixed;
    unsigned layers = 0;               // LayerBits
    std::string modelPath;             // --model: "" for the demo's box
    const mesh::Mesh* model = nullptr; // read from modelPath by the program

    // The frame these options ask for at one angle (degrees, as drawn).
    FrameParams frameAt(double angle) const
    {
        return FrameParams{width, height, static_cast<float>(angle), settings, 0, 0, layers, OutsideView::Inset, model};
    }
};

// Takes --size, --angle, --renderer, --layers, --model and the settings. Returns false when
// `flag` is none of them; else true, with *why "" or the one-line refusal.
bool parseSharedOption(const std::string& flag, const std::string& value, SharedOptions* options, std::string* why);

// The lines of --help for the shared options.
extern const char sharedUsage[];

// What --version prints after the program's name: "1.0.0".
extern const char programVersion[];

// Walks a command line of "--flag value" pairs and bare switches.
class CommandLine {
public:
    CommandLine(int argc, char** argv) : argc_(argc), argv_(argv) {}
    // Moves to the next argument; false after the last.
    bool next() { return ++index_ < argc_; }
    std::string flag() const { return argv_[index_]; }
    bool isHelp() const { return flag() == "--help" || flag() == "-h"; }
    bool isVersion() const { return flag() == "--version"; }
    // Takes the value after the flag; false (and nothing taken) when there
    // is none.
    bool value(std::string* out)
    {
        if (index_ + 1 >= argc_) {
            return false;
        }
        *out = argv_[++index_];
        return true;
    }
    // The refusal for a flag without its value: "--out needs a value", or
    // for a word that is no flag at all, "unknown argument 'word'".
    std::string missingValue() const
    {
        return flag().rfind("--", 0) == 0 ? flag() + " needs a value" : "unknown argument '" + flag() + "'";
    }

private:
    int argc_;
    char** argv_;
    int index_ = 0;
};

#endif
