// The sample models, made here rather than drawn by hand: the box, a closed
// cube, the same cube split into triangles the wrong way, a torus with a
// few faces turned, and a Moebius strip. Each written as OBJ text, to be
// read back like any student's model.
#ifndef QUELVOR_SAMPLES_H
#define QUELVOR_SAMPLES_H

#include <array>
#include <string>
#include <vector>

namespace samples {

struct Mesh {
    std::string comment; // the file's first lines, after "# "
    std::vector<std::array<double, 3>> vertices;
    std::vector<std::vector<int>> faces;   // corners, from 1
    std::vector<std::string> faceMaterial; // empty, or one name per face
    std::vector<std::vector<int>> lines;   // polylines, corners from 1
    std::string lineMaterial;
    std::string library; // mtllib, if any
};

// The open box of the demo, from its own tables: its four filled faces with
// their inner sides in front, coloured by materials of the box's colours,
// and its two rims as closed polylines.
Mesh box();
// The box's materials (box.mtl).
std::string boxMaterials();
// A closed cube of edge 2, its six quads wound with their front sides out.
Mesh cube();
// Each quad (a, b, c, d) split as (a, b, c) and (a, d, c): every second
// triangle turned.
Mesh splitWrong(const Mesh& quads);
// A closed torus of `around` by `across` quads, front sides out.
Mesh torus(int around, int across);
// The faces numbered (from 1) turned, as (v(n-1), ..., v1, vn).
Mesh turned(Mesh mesh, const std::vector<int>& faces);
// A Moebius strip of `segments` quads, each as two triangles: one-sided.
Mesh moebius(int segments);

// The OBJ text of a mesh.
std::string toObj(const Mesh& mesh);

struct Sample {
    const char* name; // file name without .obj
    const char* what;
    Mesh mesh;
};
// Every sample, in the order the menus list them.
std::vector<Sample> all();

// Samples in the other formats, as the files a student would bring.
struct FileSample {
    const char* file; // its name, with its extension
    const char* what;
    std::string bytes;
};
// A glTF scene of two cubes, one mesh used twice: plainly, and under a node
// that mirrors it. Each face its own colour (COLOR_0), in a data: URI.
std::string mirroredGltf(const Mesh& closed);
// ASCII STL, each face a fan of facets; each facet's stored normal the one
// its face was meant to have (wound as `meant`), negated for the facets
// numbered (from 1) in `flippedNormals`.
std::string toStl(const Mesh& mesh, const Mesh& meant, const std::vector<int>& flippedNormals);
// A .glb holding `json` and `bin`, each padded to four bytes as the
// container asks (the JSON with spaces, the buffer with zeros).
std::string glb(std::string json, std::string bin);
// torus-normals.stl: a torus, five faces wound wrong with their stored
// normals right, two other normals inverted.
FileSample normalsStl();
// cubes-mirrored.gltf and torus-normals.stl.
std::vector<FileSample> otherFormats();

} // namespace samples

#endif
