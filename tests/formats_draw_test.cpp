// The box written as glTF and as STL, read back as a student's model, draws
// the box's frames: judged by the picture model of the box (frame_model.h)
// as the box's own frames are, under every flat setting, with both
// renderers. glTF in several forms (a .glb and a .gltf with its buffer in a
// data: URI; indices of each type and none; triangles, strips and fans;
// nested nodes whose transforms cancel); the box's mesh mirrored under a
// mirroring node, which draws the box under the other front face with the
// glTF rule and the plain box without it; binary STL with the faces'
// colours in its attribute words, each pixel within their 5-bit rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "formats.h"
#include "frame_check.h"
#include "frame_model.h"
#include "offscreen.h"
#include "samples.h"

namespace {

// The box from the model's own description of it: each face's corners,
// counter-clockwise seen from inside, in its colour; the rims.
struct Quad {
    std::array<model::Vec3, 4> corners;
    model::Rgb8 colour;
};

std::vector<Quad> boxQuads()
{
    std::vector<Quad> out;
    for (int f = 0; f < model::FaceCount; ++f) {
        const model::Vec3 n = model::faces[f].outward;
        const model::Vec3 u = n.x != 0 ? model::Vec3{0, 1, 0} : model::Vec3{1, 0, 0};
        const model::Vec3 w = {n.y * u.z - n.z * u.y, n.z * u.x - n.x * u.z, n.x * u.y - n.y * u.x}; // n x u
        // Seen from inside (looking along n), u then w turn clockwise: so
        // the corners c + u + w, c - u + w ... run counter-clockwise from
        // inside when taken the other way round.
        Quad q;
        const auto at = [&](double a, double b) {
            return model::Vec3{10 * (n.x + a * u.x + b * w.x), 10 * (n.y + a * u.y + b * w.y),
                               10 * (n.z + a * u.z + b * w.z)};
        };
        q.corners = {at(1, 1), at(1, -1), at(-1, -1), at(-1, 1)};
        q.colour = model::faces[f].colour;
        out.push_back(q);
    }
    return out;
}

void putU32(std::string* s, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k) {
        *s += static_cast<char>((v >> (8 * k)) & 0xFF);
    }
}
void putF32(std::string* s, float f)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    putU32(s, bits);
}

double linear(std::uint8_t srgb)
{
    const double c = srgb / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

enum class Mode { Triangles = 4, Strip = 5, Fan = 6 };

struct Form {
    const char* what;
    bool glb;
    int indexType; // 5121, 5123, 5125, or 0: none
    Mode mode;
    bool nested;        // under two nodes whose transforms cancel
    bool mirroredTwice; // the mesh mirrored in x, under a node that mirrors it back
};

// The box as glTF in one form: a primitive a face (its material the face's
// colour, linear) and one for each rim (a line loop, green).
std::string boxGltf(const Form& form)
{
    std::string bin, views, accessors, primitives, materials;
    int view = 0, materialCount = 0;
    const auto align = [&] {
        while (bin.size() % 4 != 0) {
            bin += '\0';
        }
    };
    const auto addAccessor = [&](const std::string& data, int componentType, int count, const char* type) {
        align();
        views += std::string(view == 0 ? "" : ",") + "{\"buffer\":0,\"byteOffset\":" + std::to_string(bin.size()) +
                 ",\"byteLength\":" + std::to_string(data.size()) + "}";
        accessors += std::string(view == 0 ? "" : ",") + "{\"bufferView\":" + std::to_string(view) +
                     ",\"componentType\":" + std::to_string(componentType) + ",\"count\":" + std::to_string(count) +
                     ",\"type\":\"" + type + "\"}";
        bin += data;
        return view++;
    };
    const double sign = form.mirroredTwice ? -1 : 1;
    const auto primitive = [&](const std::vector<model::Vec3>& points, const std::vector<int>& order, int mode,
                               model::Rgb8 colour) {
        const int material = materialCount++;
        materials += std::string(material == 0 ? "" : ",") + "{\"pbrMetallicRoughness\":{\"baseColorFactor\":[" +
                     std::to_string(linear(colour.r)) + "," + std::to_string(linear(colour.g)) + "," +
                     std::to_string(linear(colour.b)) + ",1]}}";
        std::string p;
        if (form.indexType == 0) { // the corners themselves, in order
            for (const int k : order) {
                putF32(&p, static_cast<float>(sign * points[static_cast<std::size_t>(k)].x));
                putF32(&p, static_cast<float>(points[static_cast<std::size_t>(k)].y));
                putF32(&p, static_cast<float>(points[static_cast<std::size_t>(k)].z));
            }
        } else {
            for (const model::Vec3& v : points) {
                putF32(&p, static_cast<float>(sign * v.x));
                putF32(&p, static_cast<float>(v.y));
                putF32(&p, static_cast<float>(v.z));
            }
        }
        const int count = static_cast<int>(form.indexType == 0 ? order.size() : points.size());
        const int positions = addAccessor(p, 5126, count, "VEC3");
        std::string text = "{\"attributes\":{\"POSITION\":" + std::to_string(positions) +
                           "},\"material\":" + std::to_string(material) + ",\"mode\":" + std::to_string(mode);
        if (form.indexType != 0) {
            std::string indices;
            for (const int k : order) {
                for (int b = 0; b < (form.indexType == 5121 ? 1 : form.indexType == 5123 ? 2 : 4); ++b) {
                    indices += static_cast<char>(b == 0 ? k : 0);
                }
            }
            text += ",\"indices\":" +
                    std::to_string(addAccessor(indices, form.indexType, static_cast<int>(order.size()), "SCALAR"));
        }
        primitives += std::string(primitives.empty() ? "" : ",") + text + "}";
    };
    for (const Quad& q : boxQuads()) {
        const std::vector<model::Vec3> points(q.corners.begin(), q.corners.end());
        switch (form.mode) {
        case Mode::Triangles:
            primitive(points, {0, 1, 2, 0, 2, 3}, 4, q.colour);
            break;
        case Mode::Strip:
            primitive(points, {0, 1, 3, 2}, 5, q.colour);
            break;
        case Mode::Fan:
            primitive(points, {0, 1, 2, 3}, 6, q.colour);
            break;
        }
    }
    for (const double y : {10.0, -10.0}) {
        primitive({{-10, y, -10}, {10, y, -10}, {10, y, 10}, {-10, y, 10}}, {0, 1, 2, 3}, 2, model::rimGreen);
    }
    align();
    const std::string nodes = form.nested          ? "[{\"children\":[1],\"translation\":[4,0,0],\"scale\":[2,2,2]},"
                                                     "{\"mesh\":0,\"scale\":[0.5,0.5,0.5],\"translation\":[-2,0,0]}]"
                              : form.mirroredTwice ? "[{\"mesh\":0,\"scale\":[-1,1,1]}]"
                                                   : "[{\"mesh\":0}]";
    const std::string uri =
        form.glb ? "" : ",\"uri\":\"data:application/octet-stream;base64," + gltf::base64(bin) + "\"";
    std::string json = "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":" + nodes +
                       ",\"meshes\":[{\"primitives\":[" + primitives + "]}],\"materials\":[" + materials +
                       "],\"buffers\":[{\"byteLength\":" + std::to_string(bin.size()) + uri + "}],\"bufferViews\":[" +
                       views + "],\"accessors\":[" + accessors + "]}";
    if (!form.glb) {
        return json;
    }
    return samples::glb(json, bin);
}

mesh::Mesh readModel(const std::string& bytes, const std::string& name)
{
    const formats::Model m = formats::read(bytes, name, {});
    EXPECT_TRUE(m.model.ok) << name << ": "
                            << (m.model.diagnostics.empty() ? std::string() : m.model.diagnostics.front().text);
    return formats::toMesh(m, formats::analyse(m), name);
}

} // namespace

TEST(FormatsDraw, TheBoxAsGltfDrawsTheBoxsFramesInEveryForm)
{
    const Form forms[] = {
        {"a .glb, unsigned byte indices", true, 5121, Mode::Triangles, false, false},
        {"a .gltf, short indices", false, 5123, Mode::Triangles, false, false},
        {"a .glb, int indices, strips", true, 5125, Mode::Strip, false, false},
        {"a .gltf, no indices, fans", false, 0, Mode::Fan, false, false},
        {"a .glb, nested nodes that cancel", true, 5123, Mode::Triangles, true, false},
    };
    const float angles[] = {30, 150, 222.5f, 300};
    long frames = 0;
    for (const Form& form : forms) {
        const mesh::Mesh m = readModel(boxGltf(form), form.glb ? "box.glb" : "box.gltf");
        for (const Renderer renderer : {Renderer::Fixed, Renderer::Shader}) {
            for (int i = 0; i < settingsCombinations; ++i) {
                const Settings settings = settingsCombination(i);
                if (settings.shading != Shading::Flat) {
                    continue;
                }
                const float angle = angles[static_cast<std::size_t>(i) % std::size(angles)];
                FrameParams frame{400, 400, angle, settings};
                frame.model = &m;
                const Comparison c =
                    compareFrame(model::predict(400, 400, angle, settings), renderFrame(frame, renderer));
                ++frames;
                ASSERT_TRUE(c.ok()) << form.what << ", " << settingName(renderer) << " renderer at " << angle
                                    << " deg, " << describeChanges(settings) << ": " << c.pixelsWrong << " of "
                                    << c.pixelsChecked << " pixels and " << c.samplesWrong << " of " << c.samplesChecked
                                    << " rim samples differ; first: " << c.firstProblem;
            }
        }
    }
    std::printf("the box as glTF: %ld frames judged\n", frames);
}

// The box's mesh mirrored in x, placed by a node that mirrors it back: in
// world space the box itself, its triangles as the box's run, but under a
// mirroring transform. With glTF's rule its front face is reversed: the box
// under the other front face. Ignoring the rule: the plain box.
TEST(FormatsDraw, TheBoxMirroredBackByANodeDrawsUnderTheOtherFrontFaceWithTheRule)
{
    const mesh::Mesh m = readModel(boxGltf({"mirrored twice", true, 5123, Mode::Triangles, false, true}), "box.glb");
    long frames = 0;
    for (const MirrorRule rule : {MirrorRule::Gltf, MirrorRule::Ignore}) {
        for (const Renderer renderer : {Renderer::Fixed, Renderer::Shader}) {
            for (int i = 0; i < settingsCombinations; ++i) {
                Settings settings = settingsCombination(i);
                if (settings.shading != Shading::Flat) {
                    continue;
                }
                settings.mirrorRule = rule;
                Settings expected = settings;
                expected.mirrorRule = MirrorRule::Gltf;
                if (rule == MirrorRule::Gltf) {
                    expected.frontFace = nextSetting(settings.frontFace);
                }
                const float angle = 37.5f + 45.0f * static_cast<float>(i % 8);
                FrameParams frame{400, 400, angle, settings};
                frame.model = &m;
                const Comparison c =
                    compareFrame(model::predict(400, 400, angle, expected), renderFrame(frame, renderer));
                ++frames;
                ASSERT_TRUE(c.ok()) << settingName(renderer) << " renderer at " << angle << " deg, "
                                    << describeChanges(settings) << ": " << c.pixelsWrong << " of " << c.pixelsChecked
                                    << " pixels differ; first: " << c.firstProblem;
            }
        }
    }
    std::printf("the box mirrored back: %ld frames judged\n", frames);
}

// Binary STL, the faces' colours in the attribute words (5 bits a
// channel): the faces drawn as the model says, each pixel within the 5-bit
// rounding of its face's colour. (STL has no lines: the box without rims,
// so only the faces are judged, away from the rims and edges.)
TEST(FormatsDraw, TheBoxAsBinaryStlDrawsTheBoxsFacesInItsFiveBitColours)
{
    std::string bytes(80, ' ');
    putU32(&bytes, 8);
    const auto five = [](std::uint8_t c) {
        return static_cast<unsigned>(std::lround(c * 31.0 / 255.0));
    };
    for (const Quad& q : boxQuads()) {
        for (const std::array<int, 3>& t : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
            for (int k = 0; k < 3; ++k) {
                putF32(&bytes, 0); // a zero normal: none given
            }
            for (const int k : t) {
                const model::Vec3& v = q.corners[static_cast<std::size_t>(k)];
                putF32(&bytes, static_cast<float>(v.x));
                putF32(&bytes, static_cast<float>(v.y));
                putF32(&bytes, static_cast<float>(v.z));
            }
            const unsigned word = 0x8000u | five(q.colour.r) << 10 | five(q.colour.g) << 5 | five(q.colour.b);
            bytes += static_cast<char>(word & 0xFF);
            bytes += static_cast<char>(word >> 8);
        }
    }
    const mesh::Mesh m = readModel(bytes, "box.stl");
    long pixels = 0;
    for (const Renderer renderer : {Renderer::Fixed, Renderer::Shader}) {
        for (const float angle : {30.0f, 150.0f, 222.5f, 300.0f}) {
            for (const Culling culling : {Culling::Back, Culling::Front}) {
                Settings s;
                s.culling = culling;
                FrameParams frame{400, 400, angle, s};
                frame.model = &m;
                const Image image = renderFrame(frame, renderer);
                const model::Prediction p = model::predict(400, 400, angle, s);
                for (int y = 0; y < 400; ++y) {
                    for (int x = 0; x < 400; ++x) {
                        const std::int8_t cls = p.at(x, y);
                        if (cls < 0) {
                            continue;
                        }
                        // Rims pass over the faces: judged only where the
                        // model has no rim sample near.
                        bool nearRim = false;
                        for (const model::RimSample& r : p.samples) {
                            nearRim = nearRim || (std::abs(r.x - x - 0.5) < 3 && std::abs(r.y - y - 0.5) < 3);
                        }
                        if (nearRim) {
                            continue;
                        }
                        const model::Rgb8 want = model::faces[cls].colour;
                        const std::uint8_t* got = image.at(x, y);
                        const auto near = [&](std::uint8_t w, std::uint8_t g) {
                            return std::abs(static_cast<int>(five(w)) * 255 / 31 - g) <= 1 ||
                                   std::abs(static_cast<int>(std::lround(five(w) * 255.0 / 31.0)) - g) <= 1;
                        };
                        ASSERT_TRUE(near(want.r, got[0]) && near(want.g, got[1]) && near(want.b, got[2]))
                            << settingName(renderer) << " at " << angle << " deg, culling " << settingName(culling)
                            << ": pixel (" << x << ", " << y << ") of the " << model::faces[cls].name << " face is ("
                            << int(got[0]) << ", " << int(got[1]) << ", " << int(got[2]) << ")";
                        ++pixels;
                    }
                }
            }
        }
    }
    EXPECT_GT(pixels, 100000);
}
