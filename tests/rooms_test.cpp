// The rooms of common/ see each other only as the build lets them: each
// includes the others' headers by name alone, so that a header of a room it
// does not link is not found, and none of them names OpenGL, GLUT or X11.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "test_paths.h"

namespace {

namespace fs = std::filesystem;

TEST(RoomsTest, IncludeOtherRoomsByNameAloneAndNoWindowSystem)
{
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(testpaths::sourceDir) / "common")) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp") {
            continue;
        }
        ++files;
        std::ifstream in(entry.path());
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            if (line.rfind("#include", 0) != 0) {
                continue;
            }
            const std::string where = entry.path().string() + ":" + std::to_string(number) + ": " + line;
            const std::size_t quote = line.find('"');
            if (quote != std::string::npos) {
                // A path would reach past the rooms the build gives it.
                EXPECT_EQ(line.find_first_of("/\\", quote), std::string::npos) << where;
            }
            for (const char* banned : {"<GL/", "<GLES", "<X11/", "glut", "<EGL/"}) {
                EXPECT_EQ(line.find(banned), std::string::npos) << where;
            }
        }
    }
    EXPECT_GT(files, 30); // the rooms were found at all
}

} // namespace
