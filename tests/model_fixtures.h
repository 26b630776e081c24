// The small models in tests/models/, each a file as some program writes
// it that the reader once got wrong. Read with plain streams, so that they
// can be read where a table of cases is made, before any test runs.
#ifndef QUELVOR_MODEL_FIXTURES_H
#define QUELVOR_MODEL_FIXTURES_H

#include <fstream>
#include <sstream>
#include <string>

#include "test_paths.h"

inline std::string modelFixture(const std::string& name)
{
    std::ifstream in(std::string(testpaths::sourceDir) + "/tests/models/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

#endif
