// quelvor-model-check: the independent model from the command line, for
// tests that drive other programs (the web page in a browser):
//
//   quelvor-model-check --size 400x400 --angle 30 [settings] [--layers LIST] [--outside-view inset|panel] frame.png
//
// Compares the PNG with the model's prediction for that size, angle and
// settings; with --layers, outside the pixels those layers report. Prints one line of figures; exits 0 when they match,
// 1 when they differ (the line says where first), 2 on bad input.
//
//   quelvor-model-check --size 400x400 --angle 30 [settings] [--layers LIST] --model FILE.obj frame.png
//
// The same for a student's model in the box's place, by the polygon model
// (mesh_model.h).
//
//   quelvor-model-check --size 400x400 --angle 30 --layers LIST --against other.png frame.png
//
// Compares two pictures of the same frame from two browsers instead: every
// pixel must be the same but where a rasteriser may rightly differ, on the
// model's edge band, within 1.5 pixels of a layer's line and within a pixel
// of a filled shape's edge off the pixel grid. The number boxes, whose edges
// lie on whole pixels, count whole.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "formats.h"
#include "frame_check.h"
#include "frame_model.h"
#include "image.h"
#include "layers.h"
#include "mesh.h"
#include "mesh_model.h"
#include "of_frame.h"
#include "options.h"

namespace {

double distanceToLine(double x, double y, const LayerShapes::Line& l)
{
    const double dx = l.x1 - l.x0, dy = l.y1 - l.y0;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((x - l.x0) * dx + (y - l.y0) * dy) / length2 : 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    const double ex = l.x0 + t * dx - x, ey = l.y0 + t * dy - y;
    return std::sqrt(ex * ex + ey * ey);
}

int compareEngines(const model::Prediction& expected, const LayerShapes& shapes, const Image& frame,
                   const std::string& otherPath)
{
    Image other;
    std::string error;
    if (!readPng(otherPath, &other, &error) || other.width != frame.width || other.height != frame.height) {
        std::fprintf(stderr, "quelvor-model-check: %s\n",
                     error.empty() ? "the two pictures differ in size" : error.c_str());
        return 2;
    }
    long compared = 0, differing = 0;
    std::string first;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            if (expected.at(x, y) == model::edgeBand) {
                continue;
            }
            bool onLine = false;
            for (const LayerShapes::Line& l : shapes.lines) {
                onLine = onLine || distanceToLine(x + 0.5, y + 0.5, l) < 1.5;
            }
            // A filled shape's edge off the pixel grid (an arrow's head) is
            // rasterised as a line's is; one on whole pixels (a number's
            // box) must cover the same pixels everywhere.
            for (const LayerShapes::Triangle& t : shapes.triangles) {
                for (int k = 0; k < 3 && !onLine; ++k) {
                    const LayerShapes::Line edge = {t.x[k], t.y[k], t.x[(k + 1) % 3], t.y[(k + 1) % 3], {0, 0, 0}};
                    const bool onGrid = edge.x0 == std::floor(edge.x0) && edge.y0 == std::floor(edge.y0) &&
                                        edge.x1 == std::floor(edge.x1) && edge.y1 == std::floor(edge.y1);
                    onLine = !onGrid && distanceToLine(x + 0.5, y + 0.5, edge) < 1.0;
                }
            }
            if (onLine) {
                continue;
            }
            ++compared;
            const std::uint8_t* a = frame.at(x, y);
            const std::uint8_t* b = other.at(x, y);
            if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) {
                if (differing++ == 0) {
                    char text[160];
                    std::snprintf(text, sizeof text, "pixel (%d, %d): (%d, %d, %d) here, (%d, %d, %d) in %s", x, y,
                                  a[0], a[1], a[2], b[0], b[1], b[2], otherPath.c_str());
                    first = text;
                }
            }
        }
    }
    std::printf("%s: %ld of %ld pixels away from edges and lines differ%s%s\n", differing == 0 ? "same" : "differ",
                differing, compared, differing == 0 ? "" : "; first: ", first.c_str());
    return differing == 0 ? 0 : 1;
}

// A student's model (--model FILE.obj): the polygon model's prediction,
// outside the pixels the layers report (worked out from the file as the
// program reads it, as for the box).
int checkModel(SharedOptions& options, double angle, bool panel, const Image& frame)
{
    std::string text, error;
    mesh::Mesh program;
    if (!obj::readFile(options.modelPath, &text, &error) || !formats::loadReporting(options.modelPath, &program)) {
        std::fprintf(stderr, "quelvor-model-check: cannot read %s%s\n", options.modelPath.c_str(),
                     error.empty() ? "" : (": " + error).c_str());
        return 2;
    }
    meshmodel::Picture expected =
        meshmodel::predict(meshmodel::readObj(text), options.width, options.height, angle, options.settings);
    options.model = &program;
    FrameParams frameParams = options.frameAt(angle);
    frameParams.outside = panel ? OutsideView::Panel : OutsideView::Inset;
    if (options.layers != 0) {
        const std::vector<bool> mask = shapesOf(frameParams).mask(options.width, options.height);
        for (std::size_t i = 0; i < mask.size(); ++i) {
            expected.judged[i] = expected.judged[i] && !mask[i];
        }
    }
    const meshmodel::Verdict v = meshmodel::compare(expected, frame);
    std::printf("%s: %ld of %ld pixels differ%s%s\n", v.ok() ? "match" : "differ", v.wrong, v.checked,
                v.ok() ? "" : "; first: ", v.first.c_str());
    return v.ok() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    SharedOptions options;
    std::string png;
    bool panel = false;
    std::string against;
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
        if (flag == "--against") {
            against = value;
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
    if (!options.modelPath.empty()) {
        return checkModel(options, angle, panel, frame);
    }
    const model::Prediction expected = model::predict(options.width, options.height, angle, options.settings);
    FrameParams frameParams = options.frameAt(angle);
    frameParams.outside = panel ? OutsideView::Panel : OutsideView::Inset;
    const std::vector<bool> mask =
        options.layers != 0 ? shapesOf(frameParams).mask(options.width, options.height) : std::vector<bool>();
    if (!against.empty()) {
        return compareEngines(expected, shapesOf(frameParams), frame, against);
    }
    const Comparison c = compareFrame(expected, frame, mask);
    std::printf("%s: %ld of %ld pixels and %ld of %ld rim samples differ%s%s\n", c.ok() ? "match" : "differ",
                c.pixelsWrong, c.pixelsChecked, c.samplesWrong, c.samplesChecked,
                c.ok() ? "" : "; first: ", c.firstProblem.c_str());
    return c.ok() ? 0 : 1;
}
