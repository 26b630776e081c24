// quelvor-model-check: the independent model from the command line, for
// tests that drive other programs (the web page in a browser):
//
//   quelvor-model-check --size 400x400 --angle 30 [settings] [--layers LIST] [--outside-view inset|panel] frame.png
//
// Compares the PNG with the model's prediction for that size, angle and
// settings; with --layers, outside the pixels those layers report. Prints one line of figures; exits 0 when they match,
// 1 when they differ (the line says where first), 2 on bad input.
#include <cstdio>
#include <string>

#include "frame_check.h"
#include "frame_model.h"
#include "image.h"
#include "layers.h"
#include "options.h"

int main(int argc, char** argv)
{
    SharedOptions options;
    std::string png;
    bool panel = false;
    CommandLine args(argc, argv);
    while (args.next()) {
        const std::string flag = args.flag();
        if (flag.rfind("--", 0) != 0) {
            png = flag;
            continue;
        }
        std::string value, why;
        if (!args.value(&value)) {
            std::fprintf(stderr, "quelvor-model-check: %s\n", args.missingValue().c_str());
            return 2;
        }
        if (flag == "--outside-view") { // where the page put the outside view: inset or panel
            panel = value == "panel";
            continue;
        }
        if (!parseSharedOption(flag, value, &options, &why) || !why.empty()) {
            std::fprintf(stderr, "quelvor-model-check: %s\n",
                         why.empty() ? ("unknown option " + flag).c_str() : why.c_str());
            return 2;
        }
    }
    Image frame;
    std::string error;
    if (png.empty() || !readPng(png, &frame, &error)) {
        std::fprintf(stderr, "quelvor-model-check: %s\n", png.empty() ? "no PNG given" : error.c_str());
        return 2;
    }
    const double angle = options.angles.empty() ? 0.0 : reduceAngle(options.angles.back());
    const model::Prediction expected = model::predict(options.width, options.height, angle, options.settings);
    FrameParams frameParams = options.frameAt(angle);
    frameParams.outside = panel ? OutsideView::Panel : OutsideView::Inset;
    const std::vector<bool> mask =
        options.layers != 0 ? layerShapes(frameParams).mask(options.width, options.height) : std::vector<bool>();
    const Comparison c = compareFrame(expected, frame, mask);
    std::printf("%s: %ld of %ld pixels and %ld of %ld rim samples differ%s%s\n", c.ok() ? "match" : "differ",
                c.pixelsWrong, c.pixelsChecked, c.samplesWrong, c.samplesChecked,
                c.ok() ? "" : "; first: ", c.firstProblem.c_str());
    return c.ok() ? 0 : 1;
}
