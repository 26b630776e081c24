// quelvor-sample-models: writes the sample models into a folder (the
// project keeps them in docs/models/, and its tests check them against
// this program's output).
//
//   quelvor-sample-models docs/models
#include <cstdio>
#include <fstream>
#include <string>

#include "samples.h"

int main(int argc, char** argv)
{
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs("usage: quelvor-sample-models FOLDER\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out << text;
        if (!out.flush()) {
            std::fprintf(stderr, "quelvor-sample-models: cannot write %s/%s\n", folder.c_str(), name.c_str());
            std::exit(2);
        }
        std::printf("%s/%s\n", folder.c_str(), name.c_str());
    };
    for (const samples::Sample& s : samples::all()) {
        write(std::string(s.name) + ".obj", samples::toObj(s.mesh));
    }
    write("box.mtl", samples::boxMaterials());
    for (const samples::FileSample& s : samples::otherFormats()) {
        write(s.file, s.bytes);
    }
    return 0;
}
