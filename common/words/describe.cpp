// A frame in words, from the layers' own verdicts.
#include "describe.h"

#include <array>
#include <cmath>
#include <cstddef>

#include "layers.h"
#include "mesh.h"
#include "settings.h"
#include "view.h"

namespace {

// "the top face", "the top and right faces", "the top, front and right faces".
std::string faces(const std::vector<std::string>& names)
{
    return "the " + listInWords(names) + (names.size() == 1 ? " face" : " faces");
}

// Names in the list of those with `side` true or false.
std::vector<std::string> with(const std::vector<std::string>& names, const std::vector<bool>& side, bool wanted)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (side[i] == wanted) {
            out.push_back(names[i]);
        }
    }
    return out;
}

// "the inner sides of the top and right faces"
std::string sidesOf(const std::vector<std::string>& names, bool inner)
{
    return std::string(inner ? "the inner " : "the outer ") + (names.size() == 1 ? "side of " : "sides of ") +
           faces(names);
}

// The open sides of the box: the planes x = -10 (left) and z = -10 (back),
// with their inward normals. One is on the far side of the box while the
// eye is on its inner side, as a drawn face's inner side would be.
bool openSideAtTheBack(const FrameParams& frame, const FrameGeometry& geometry, const std::array<float, 3>& inward)
{
    const Mat4& m = geometry.modelView;
    const auto eyeSpace = [&](const std::array<float, 3>& v, float w) {
        return std::array<double, 3>{m[0] * v[0] + m[4] * v[1] + m[8] * v[2] + m[12] * w,
                                     m[1] * v[0] + m[5] * v[1] + m[9] * v[2] + m[13] * w,
                                     m[2] * v[0] + m[6] * v[1] + m[10] * v[2] + m[14] * w};
    };
    const auto n = eyeSpace(inward, 0);
    if (frame.settings.projection == Projection::Ortho) {
        return n[2] > 0; // the viewer looks along -z from far away
    }
    // The eye at the origin of eye space, the side's centre 10 units out.
    const auto c = eyeSpace({-10 * inward[0], -10 * inward[1], -10 * inward[2]}, 1);
    return -(n[0] * c[0] + n[1] * c[1] + n[2] * c[2]) > 0;
}

std::string capitalised(std::string text)
{
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    }
    return text;
}

// What a mirror does to the sides shown, for a box or model mirrored by the
// setting (a model's own mirrored parts are counted with the model's faces).
std::string mirrorSentence(const Settings& s)
{
    if (s.mirror == Mirror::None) {
        return "";
    }
    return s.mirrorRule == MirrorRule::Gltf
               ? " Mirrored: its faces run the other way round on the screen, so the front face is reversed for it,"
                 " as glTF asks: the same sides show as unmirrored."
               : " Mirrored: its faces run the other way round on the screen, so with the rule ignored culling keeps"
                 " the sides it removed unmirrored.";
}

} // namespace

std::string FrameDescription::list(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& n : names) {
        text += (text.empty() ? "" : ",") + n;
    }
    return text.empty() ? "-" : text;
}

namespace {

// "1 face", "12 faces"
std::string count(std::size_t n, const char* what)
{
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// A model: its faces by number in the lists, and counted in the words.
FrameDescription describeModel(const FrameParams& frame, const FrameGeometry& mf)
{
    FrameDescription d;
    for (std::size_t i = 0; i < mf.faces.size(); ++i) {
        if (!mf.faces[i].edgeOn) {
            (mf.faces[i].culled ? d.culled : d.drawn).push_back(std::to_string(i + 1));
        }
    }
    // A long file name is shortened, so that the words stay short.
    const std::string& name = frame.model->name;
    const std::string shown = name.size() <= 40 ? name : name.substr(0, 37) + "...";
    d.sentences = "The model " + shown + ", " + count(mf.faces.size(), "face") + ": " + std::to_string(mf.drawn) +
                  " drawn, " + std::to_string(mf.frontsDrawn) + " of them showing their " + "front side and " +
                  std::to_string(mf.backsDrawn) + " their back side. ";
    switch (frame.settings.culling) {
    case Culling::None:
        d.sentences += "Culling is off.";
        break;
    case Culling::Back:
        d.sentences += std::to_string(mf.culled) + " culled, as their back side faces the viewer.";
        break;
    case Culling::Front:
        d.sentences += std::to_string(mf.culled) + " culled, as their front side faces the viewer.";
        break;
    }
    if (mf.edgeOn > 0) {
        d.sentences +=
            " " + capitalised(count(mf.edgeOn, "face")) + (mf.edgeOn == 1 ? " is" : " are") + " seen edge-on.";
    }
    d.sentences += mirrorSentence(frame.settings);
    // Faces placed by a mirroring transform of their own (a glTF node).
    std::size_t mirroredFaces = 0;
    for (const mesh::Element& e : frame.model->elements) {
        mirroredFaces += !e.polyline && e.mirrored ? 1 : 0;
    }
    if (mirroredFaces > 0) {
        d.sentences +=
            " " + capitalised(count(mirroredFaces, "face")) + (mirroredFaces == 1 ? " is" : " are") +
            (frame.settings.mirrorRule == MirrorRule::Gltf
                 ? " under a mirroring node: their front face is reversed while they are drawn, as glTF asks."
                 : " under a mirroring node, the rule ignored: culling keeps their other sides.");
    }
    // The faces quelvor-winding would turn, and how many culling removes:
    // those wound against their neighbours, then those of closed parts
    // wound inward as a whole, which agree with every neighbour.
    const mesh::Mesh& m = *frame.model;
    if (m.woundWrong == 0 || m.turn.size() != mf.faces.size() || m.inward.size() != m.turn.size()) {
        return d;
    }
    std::size_t against = 0, againstCulled = 0, inward = 0, inwardCulled = 0;
    for (std::size_t i = 0; i < mf.faces.size(); ++i) {
        if (m.turn[i]) {
            ++(m.inward[i] ? inward : against);
            (m.inward[i] ? inwardCulled : againstCulled) += mf.faces[i].culled ? 1 : 0;
        }
    }
    if (against > 0) {
        d.sentences += against == 1 ? std::string(" 1 face is wound against its neighbours") +
                                          (againstCulled == 1 ? ", and culled now." : "; it is not culled now.")
                                    : " " + count(against, "face") + " are wound against their neighbours, " +
                                          std::to_string(againstCulled) + " of them culled now.";
    }
    if (inward > 0) {
        const std::string all = "all " + std::to_string(inward);
        d.sentences += inward == mf.faces.size()
                           ? " The model is closed and wound inward as a whole: " + all + " faces are to be turned, "
                           : " " + count(m.inwardParts, "part") + " of it (" + count(inward, "face") + ")" +
                                 (m.inwardParts == 1 ? " is" : " are") + " closed and wound inward as a whole: " + all +
                                 " are to be turned, ";
        d.sentences += std::to_string(inwardCulled) + " of them culled now.";
    }
    return d;
}

} // namespace

FrameDescription describeFrame(const FrameParams& frame, const FrameGeometry& geometry)
{
    if (frame.model != nullptr) {
        return describeModel(frame, geometry);
    }
    const LayerShapes shapes = layerShapes(frame, geometry);
    FrameDescription d;
    const bool mirrored = frame.settings.mirror != Mirror::None;
    std::vector<bool> drawnInner, culledInner;
    std::vector<std::string> edgeOn;
    for (unsigned f = 0; f < 4; ++f) {
        const LayerShapes::Face& face = shapes.faces[f];
        // The inner side faces the viewer while the corners, as the demo
        // lists them, run counter-clockwise on the screen.
        // A flip or a mirror turns them the other way.
        const bool inner = ((face.screenArea > 0) != ((frame.settings.flip & (1u << f)) != 0)) != mirrored;
        if (face.edgeOn) {
            edgeOn.emplace_back(filledFaceNames[f]);
        } else if (face.culled) {
            d.culled.emplace_back(filledFaceNames[f]);
            culledInner.push_back(inner);
        } else {
            d.drawn.emplace_back(filledFaceNames[f]);
            drawnInner.push_back(inner);
        }
    }

    std::string text = "Drawn: ";
    const std::vector<std::string> drawnIn = with(d.drawn, drawnInner, true);
    const std::vector<std::string> drawnOut = with(d.drawn, drawnInner, false);
    if (d.drawn.empty()) {
        text += "no face.";
    } else {
        text += drawnIn.empty() ? "" : sidesOf(drawnIn, true);
        text += drawnIn.empty() || drawnOut.empty() ? "" : " and ";
        text += drawnOut.empty() ? "" : sidesOf(drawnOut, false);
        text += ".";
    }

    if (frame.settings.culling == Culling::None) {
        text += " Nothing is culled: culling is off.";
    } else if (!d.culled.empty()) {
        const std::string removed = frame.settings.culling == Culling::Back ? "back" : "front";
        text += d.culled.size() == 1 ? " Culled, as it shows you its " + removed + " side: "
                                     : " Culled, as they show you their " + removed + " sides: ";
        const std::vector<std::string> culledIn = with(d.culled, culledInner, true);
        const std::vector<std::string> culledOut = with(d.culled, culledInner, false);
        text += culledIn.empty() ? "" : sidesOf(culledIn, true);
        text += culledIn.empty() || culledOut.empty() ? "" : " and ";
        text += culledOut.empty() ? "" : sidesOf(culledOut, false);
        text += ".";
    }
    if (!edgeOn.empty()) {
        text += " Seen edge-on: " + faces(edgeOn) + ".";
    }
    text += mirrorSentence(frame.settings);

    // The open sides on the far side of the box.
    std::vector<std::string> open;
    if (openSideAtTheBack(frame, geometry, {0, 0, 1})) {
        open.emplace_back("back");
    }
    if (openSideAtTheBack(frame, geometry, {1, 0, 0})) {
        open.emplace_back("left");
    }
    // (The inner sides are the front sides under a ccw front face, and
    // under a mirror only with the front face reversed for it.)
    const bool innerIsFront = ccwShowsFront(frame.settings, mirrored) != mirrored;
    const bool onlyInnerSides = frame.settings.culling == Culling::Back && innerIsFront && frame.settings.flip == 0;
    if (open.empty()) {
        text += " Neither open side is on the far side of the box.";
    } else {
        const std::string name = open.size() > 1     ? "the open back and left side"
                                 : open[0] == "back" ? "the open back"
                                                     : "the open left side";
        text += onlyInnerSides
                    ? " Through " + name + " you see the background."
                    : " " + capitalised(name) + (open.size() > 1 ? " are" : " is") + " on the far side of the box.";
    }

    if ((frame.layers & layerViewTest) != 0) {
        const std::string mistakes = viewTestMistakes(frame, geometry);
        text +=
            mistakes.empty() ? " The view-direction test agrees with OpenGL here." : " " + capitalised(mistakes) + ".";
    }
    if ((frame.layers & layerHidden) != 0) {
        std::array<bool, 4> rimsBehind{}, covering{}, covered{};
        for (const LayerShapes::HiddenRim& h : shapes.hiddenRims) {
            rimsBehind[static_cast<std::size_t>(h.by)] = true;
        }
        for (const LayerShapes::HiddenFace& h : shapes.hiddenFaces) {
            covering[static_cast<std::size_t>(h.by)] = true;
            covered[static_cast<std::size_t>(h.face)] = true;
        }
        std::vector<std::string> winners, coverers, coveredNames;
        for (unsigned f = 0; f < 4; ++f) {
            if (rimsBehind[f]) {
                winners.emplace_back(filledFaceNames[f]);
            }
            if (covering[f]) {
                coverers.emplace_back(filledFaceNames[f]);
            }
            if (covered[f]) {
                coveredNames.emplace_back(filledFaceNames[f]);
            }
        }
        const bool off = frame.settings.depth == DepthOrder::Off;
        if (winners.empty() && coverers.empty()) {
            text += " Nothing is hidden: no rim or face lost.";
        }
        if (!winners.empty()) {
            text += " Dotted: rims that lost the depth test to " + faces(winners) + ".";
        }
        if (!coverers.empty()) {
            text += " Dotted outlines: parts of " + faces(coveredNames) + (off ? " drawn over by " : " hidden by ") +
                    faces(coverers) + ".";
        }
    }
    // Every clause above is short (a test keeps the longest well below the
    // cap); past it, whole sentences are left out from the end.
    while (text.size() > maxDescription && text.rfind(". ") != std::string::npos) {
        text.resize(text.rfind(". ") + 1);
    }
    d.sentences = text;
    return d;
}
