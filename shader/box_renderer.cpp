// The box with shaders. Each fixed-function call of the demo has its
// counterpart here; the comments name it.
#include "box_renderer.h"

#include <array>
#include <cstddef>
#include <vector>

#include "box.h"
#include "gl_api.h"
#include "layers.h"
#include "mesh.h"
#include "view.h"

namespace {

struct Vertex {
    float position[3];
    float colour[3]; // glColor3f per vertex becomes a vertex attribute
};

// The corners of a table, each with the colour current when it is issued.
template <std::size_t N>
std::array<Vertex, N> issued(const box::Point (&points)[N], const box::Rgb& c)
{
    std::array<Vertex, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        out[i] = {{points[i][0], points[i][1], points[i][2]}, {c[0], c[1], c[2]}};
    }
    return out;
}

// GL_QUADS and GL_QUAD_STRIP are gone: a quad becomes two triangles. Under
// flat shading GL colours a quad by its provoking vertex and a triangle by
// its last vertex, so the quad is turned until the provoking corner comes
// last, and both triangles end on it. Taking the corners in their cyclic
// order keeps the winding, and so what culling does.
void addQuad(std::vector<Vertex>* out, const std::array<Vertex, 4>& corners, int provoking)
{
    Vertex q[4];
    for (int k = 0; k < 4; ++k) {
        q[k] = corners[static_cast<std::size_t>((provoking + 1 + k) % 4)];
    }
    out->insert(out->end(), {q[0], q[1], q[3], q[1], q[2], q[3]});
}

// The demo's draw order: top, bottom, front, right, then the two rims. The
// faces are stored once for each set of flipped faces (FlipBits, 0 to 15),
// the rims once after them.
constexpr int faceVertices = 4 * 6;
constexpr int flipSets = 16;
constexpr int rimVertices = 4;

// The four faces with the faces in `flip` turned inside out.
void addFaces(std::vector<Vertex>* v, unsigned flip)
{
    using namespace box;
    if ((flip & (flipFront | flipRight)) == 0) {
        // GL_QUADS: each quad's corners in issue order, its last the
        // provoking one; a flipped one issued as (c, b, a, d).
        for (unsigned f = 0; f < 2; ++f) {
            std::array<Vertex, 4> corners = issued(f == 0 ? topFace : bottomFace, f == 0 ? blue : pink);
            if ((flip & (1u << f)) != 0) {
                corners = {corners[2], corners[1], corners[0], corners[3]};
            }
            addQuad(v, corners, 3);
        }
        // GL_QUAD_STRIP: strip vertices 1..6 with the colour current at each
        // (the first four green, the last two magenta). Quad i is formed from
        // strip vertices 2i-1, 2i, 2i+2, 2i+1 and takes its flat colour from
        // 2i+2 (4 and 6), the third corner in that order. The right face keeps
        // its two green corners, so smooth shading still blends green into
        // magenta across it.
        const std::array<Vertex, 4> first = issued(frontPair, green);
        const std::array<Vertex, 2> last = issued(rightPair, magenta);
        const Vertex s[6] = {first[0], first[1], first[2], first[3], last[0], last[1]};
        const std::array<Vertex, 4> front = {s[0], s[1], s[3], s[2]};
        const std::array<Vertex, 4> right = {s[2], s[3], s[5], s[4]};
        addQuad(v, front, 2);
        addQuad(v, right, 2);
        return;
    }
    // A strip cannot hold a reversed quad: all four faces as quads of their
    // own, each corner in the colour it was issued in, the last corner the
    // provoking one.
    for (unsigned f = 0; f < 4; ++f) {
        const FaceQuad& q = faceQuads[f];
        std::array<Vertex, 4> corners{};
        for (int i = 0; i < 4; ++i) {
            const auto k = static_cast<std::size_t>((flip & (1u << f)) != 0 ? flippedCorner(i) : i);
            const float* p = q.corners[k];
            const float* c = q.cornerColours[k];
            corners[static_cast<std::size_t>(i)] = {{p[0], p[1], p[2]}, {c[0], c[1], c[2]}};
        }
        addQuad(v, corners, 3);
    }
}

std::vector<Vertex> boxVertices()
{
    std::vector<Vertex> v;
    for (unsigned flip = 0; flip < flipSets; ++flip) {
        addFaces(&v, flip);
    }
    // GL_LINE_LOOP exists in both APIs: the rims, drawn after the faces.
    for (const auto& rim : {issued(box::topRim, box::green), issued(box::bottomRim, box::green)}) {
        v.insert(v.end(), rim.begin(), rim.end());
    }
    return v;
}

// One source for both APIs; only the version line differs (gl_api.h).
// glShadeModel is gone: the interpolation qualifier, `flat` or `smooth`,
// says per output whether a colour is taken from the provoking vertex or
// interpolated.
const char vertexBody[] = "layout(location = 0) in vec3 position;\n"
                          "layout(location = 1) in vec3 colour;\n"
                          "uniform mat4 matrix; // projection * view * tilt * spin\n"
                          "SHADING out vec3 vColour;\n"
                          "void main()\n"
                          "{\n"
                          "    vColour = colour;\n"
                          "    gl_Position = matrix * vec4(position, 1.0);\n"
                          "}\n";
// With `sides` set, a triangle takes the colour of the side it shows, as
// GL tells the fragment: gl_FrontFacing follows glFrontFace, as culling does.
// With `depthView` set, every fragment is its window depth as grey: what
// passes the depth test last at a pixel is what the depth buffer keeps.
// The renderer draws the depth view itself for the web page: WebGL cannot
// read the depth buffer back (its readPixels takes colour formats only).
// The programs with a desktop GL context read the buffer back instead
// (fixed/depth_buffer.h), and do not ask it for the grey.
const char fragmentBody[] = "SHADING in vec3 vColour;\n"
                            "uniform bool sides;\n"
                            "uniform bool depthView;\n"
                            "uniform vec3 frontSide;\n"
                            "uniform vec3 backSide;\n"
                            "out vec4 fragColour;\n"
                            "void main()\n"
                            "{\n"
                            "    fragColour = vec4(sides ? (gl_FrontFacing ? frontSide : backSide) : vColour, 1.0);\n"
                            "    if (depthView) fragColour = vec4(vec3(gl_FragCoord.z), 1.0);\n"
                            "}\n";

GLuint compile(GLenum type, const char* shading, const char* body, std::string* error)
{
    const std::string source = std::string(QUELVOR_GLSL_VERSION) + "#define SHADING " + shading + "\n" + body;
    const char* text = source.c_str();
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint done = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &done);
    if (!done) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        *error = std::string("a shader did not compile: ") + log;
    }
    return shader;
}

GLuint link(const char* shading, std::string* error)
{
    const GLuint vs = compile(GL_VERTEX_SHADER, shading, vertexBody, error);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, shading, fragmentBody, error);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint done = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &done);
    if (!done && error->empty()) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        *error = std::string("the shaders did not link: ") + log;
    }
    return program;
}

// The bound vertex array reads Vertex records from the bound buffer:
// attribute 0 the position, 1 the colour.
void describeVertices()
{
    // GL takes an offset into the bound buffer in the place of a pointer.
    glVertexAttribPointer(
        0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
        reinterpret_cast<const void*>(offsetof(Vertex, position))); // NOLINT(performance-no-int-to-ptr)
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, colour))); // NOLINT(performance-no-int-to-ptr)
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
}

} // namespace

BoxRenderer::BoxRenderer()
{
    flatProgram_ = link("flat", &error_);
    smoothProgram_ = link("smooth", &error_);

    // Immediate mode is gone: the vertices go into a buffer once.
    const std::vector<Vertex> vertices = boxVertices();
    glGenVertexArrays(1, &vertexArray_);
    glBindVertexArray(vertexArray_);
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STATIC_DRAW);
    describeVertices();

    // The layers: the same attributes, in a buffer filled every frame.
    glGenVertexArrays(1, &layerArray_);
    glBindVertexArray(layerArray_);
    glGenBuffers(1, &layerBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, layerBuffer_);
    describeVertices();
    glBindVertexArray(0);
}

BoxRenderer::~BoxRenderer()
{
    glDeleteProgram(flatProgram_);
    glDeleteProgram(smoothProgram_);
    glDeleteBuffers(1, &buffer_);
    glDeleteVertexArrays(1, &vertexArray_);
    glDeleteBuffers(1, &layerBuffer_);
    glDeleteVertexArrays(1, &layerArray_);
    if (modelArray_ != 0) {
        glDeleteBuffers(1, &modelBuffer_);
        glDeleteVertexArrays(1, &modelArray_);
    }
}

namespace {

// The state draw changes, as it was: a context shared with fixed-function
// drawing (the explorer's window) gets it back unchanged.
struct SavedState {
    GLboolean cull = glIsEnabled(GL_CULL_FACE);
    GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
    GLint cullFace = 0, frontFace = 0;
    GLfloat clear[4] = {};
    SavedState()
    {
        glGetIntegerv(GL_CULL_FACE_MODE, &cullFace);
        glGetIntegerv(GL_FRONT_FACE, &frontFace);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    }
    ~SavedState()
    {
        (cull ? glEnable : glDisable)(GL_CULL_FACE);
        (depth ? glEnable : glDisable)(GL_DEPTH_TEST);
        glCullFace(static_cast<GLenum>(cullFace));
        glFrontFace(static_cast<GLenum>(frontFace));
        glClearColor(clear[0], clear[1], clear[2], clear[3]);
    }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;
};

} // namespace

void BoxRenderer::draw(const FrameParams& f, const FrameGeometry& geometry) const
{
    const SavedState saved;
    const OrthoView view = orthoView(f.width, f.height);
    glViewport(0, 0, view.width, view.height);
    // The depth view starts from the cleared buffer's white; with the depth
    // test off nothing writes depth, and it stays white.
    const float clearLevel = f.depthView ? 1.0f : 0.0f;
    glClearColor(clearLevel, clearLevel, clearLevel, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (f.depthView && f.settings.depth == DepthOrder::Off) {
        return;
    }

    // Culling, winding and the depth test are the same calls as in the
    // fixed pipeline; the depth test keeps its default less-than.
    if (f.settings.culling == Culling::None) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(f.settings.culling == Culling::Back ? GL_BACK : GL_FRONT);
    }
    // (A mirrored object's faces run the other way round on the screen;
    // under the glTF rule the front face turns with them.)
    glFrontFace(ccwShowsFront(f.settings, f.settings.mirror != Mirror::None) ? GL_CCW : GL_CW);
    if (f.settings.depth == DepthOrder::Off) {
        glDisable(GL_DEPTH_TEST);
    } else {
        glEnable(GL_DEPTH_TEST);
    }

    // The layers, of the box or of a model, come from layerShapes.
    const bool layers = f.layers != 0 && !f.depthView;
    if (f.outside == OutsideView::Alone) {
        if (layers) {
            drawLayers(f, geometry); // the outside view in place of the box
        }
        return;
    }
    const GLuint program = f.settings.shading == Shading::Flat ? flatProgram_ : smoothProgram_;
    glUseProgram(program);
    // glOrtho and glRotatef are gone: the same matrices, multiplied in
    // C++ (the frame's geometry has them) and handed to the shader.
    const Mat4& matrix = geometry.matrix;
    glUniformMatrix4fv(glGetUniformLocation(program, "matrix"), 1, GL_FALSE, matrix.data());
    glUniform3fv(glGetUniformLocation(program, "frontSide"), 1, frontSideColour);
    glUniform3fv(glGetUniformLocation(program, "backSide"), 1, backSideColour);
    const GLint depthView = glGetUniformLocation(program, "depthView");
    glUniform1i(depthView, f.depthView ? 1 : 0);
    // The faces by their sides when asked; the rims and polylines never.
    const GLint sides = glGetUniformLocation(program, "sides");
    const GLint facesBySides = f.settings.colour == ColourBy::Sides ? 1 : 0;
    if (f.model != nullptr) {
        drawModel(*f.model, f.settings, sides, facesBySides);
    } else {
        glBindVertexArray(vertexArray_);
        glUniform1i(sides, facesBySides);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(f.settings.flip % flipSets) * faceVertices, faceVertices);
        glUniform1i(sides, 0);
        glDrawArrays(GL_LINE_LOOP, flipSets * faceVertices, rimVertices);
        glDrawArrays(GL_LINE_LOOP, flipSets * faceVertices + rimVertices, rimVertices);
    }
    glUniform1i(sides, 0); // the layers draw with the flat program too
    glUniform1i(depthView, 0);
    glBindVertexArray(0);
    glUseProgram(0);
    if (layers) {
        drawLayers(f, geometry);
    }
}

// A model's elements in the order written: a polygon (a, b, c, d, ...) as
// the fan GL_TRIANGLE_FAN would make, (a, b, c), (a, c, d), ..., each
// triangle ending on its own last corner as the fan's do; a polyline as its
// segments. Consecutive elements of one kind are drawn in one call.
void BoxRenderer::drawModel(const mesh::Mesh& m, const Settings& settings, int sides, int facesBySides) const
{
    if (modelArray_ == 0) {
        glGenVertexArrays(1, &modelArray_);
        glBindVertexArray(modelArray_);
        glGenBuffers(1, &modelBuffer_);
        glBindBuffer(GL_ARRAY_BUFFER, modelBuffer_);
        describeVertices();
    }
    glBindVertexArray(modelArray_);
    if (modelId_ != m.id) {
        std::vector<Vertex> vertices;
        modelRuns_.clear();
        const auto vertex = [&m](std::uint32_t i) {
            const mesh::Point& p = m.points[m.corners[i]];
            const mesh::Rgb& c = m.cornerColours[i];
            return Vertex{{p[0], p[1], p[2]}, {c[0], c[1], c[2]}};
        };
        for (const mesh::Element& e : m.elements) {
            const GLenum mode = e.polyline ? GL_LINES : GL_TRIANGLES;
            if (modelRuns_.empty() || modelRuns_.back().mode != mode || modelRuns_.back().mirrored != e.mirrored) {
                modelRuns_.push_back({mode, static_cast<int>(vertices.size()), 0, e.mirrored});
            }
            const std::uint32_t end = e.first + e.count;
            if (e.polyline) {
                for (std::uint32_t i = e.first + 1; i < end; ++i) {
                    vertices.insert(vertices.end(), {vertex(i - 1), vertex(i)});
                }
            } else {
                for (std::uint32_t i = e.first + 1; i + 1 < end; ++i) {
                    vertices.insert(vertices.end(), {vertex(e.first), vertex(i), vertex(i + 1)});
                }
            }
            modelRuns_.back().count = static_cast<int>(vertices.size()) - modelRuns_.back().first;
        }
        glBindBuffer(GL_ARRAY_BUFFER, modelBuffer_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                     GL_STATIC_DRAW);
        modelId_ = m.id;
    }
    const bool mirror = settings.mirror != Mirror::None;
    for (const Run& r : modelRuns_) {
        glFrontFace(ccwShowsFront(settings, r.mirrored != mirror) ? GL_CCW : GL_CW);
        glUniform1i(sides, r.mode == GL_TRIANGLES ? facesBySides : 0);
        glDrawArrays(r.mode, r.first, r.count);
    }
}

void BoxRenderer::drawLayers(const FrameParams& f, const FrameGeometry& geometry) const
{
    const LayerShapes shapes = layerShapes(f, geometry);
    std::vector<Vertex> vertices;
    for (const LayerShapes::Triangle& t : shapes.triangles) {
        for (int i = 0; i < 3; ++i) {
            vertices.push_back({{t.x[i], t.y[i], 0}, {t.rgb[0], t.rgb[1], t.rgb[2]}});
        }
    }
    const auto lineStart = static_cast<GLint>(vertices.size());
    for (const LayerShapes::Line& l : shapes.lines) {
        vertices.push_back({{l.x0, l.y0, 0}, {l.rgb[0], l.rgb[1], l.rgb[2]}});
        vertices.push_back({{l.x1, l.y1, 0}, {l.rgb[0], l.rgb[1], l.rgb[2]}});
    }
    // Window pixels, as glOrtho(0, width, 0, height, -1, 1) would give.
    OrthoView pixels = orthoView(f.width, f.height);
    pixels.left = 0;
    pixels.right = pixels.width;
    pixels.bottom = 0;
    pixels.top = pixels.height;
    pixels.nearPlane = -1;
    pixels.farPlane = 1;
    const Mat4 matrix = orthoMatrix(pixels);

    const SavedState saved;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glUseProgram(flatProgram_);
    glUniformMatrix4fv(glGetUniformLocation(flatProgram_, "matrix"), 1, GL_FALSE, matrix.data());
    glBindVertexArray(layerArray_);
    glBindBuffer(GL_ARRAY_BUFFER, layerBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_DYNAMIC_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, lineStart);
    glDrawArrays(GL_LINES, lineStart, static_cast<GLsizei>(vertices.size()) - lineStart);
    glBindVertexArray(0);
    glUseProgram(0);
}
