// The README and the topic pages in docs/: every relative link and picture
// points at a file that is there, and every topic page can be reached from
// the README.
#include <gtest/gtest.h>

#include "test_paths.h"
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> pages()
{
    std::vector<fs::path> out = {fs::path(testpaths::sourceDir) / "README.md"};
    for (const auto& entry : fs::directory_iterator(fs::path(testpaths::sourceDir) / "docs")) {
        if (entry.path().extension() == ".md") {
            out.push_back(entry.path());
        }
    }
    return out;
}

// The targets of [text](target) and ![alt](target) that lead to a file of
// this project: not a web address, not an anchor on the same page.
std::vector<std::string> localTargets(const fs::path& page)
{
    std::ifstream in(page);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    std::vector<std::string> out;
    static const std::regex link(R"(\]\(([^)\s]+)\))");
    for (auto m = std::sregex_iterator(s.begin(), s.end(), link); m != std::sregex_iterator(); ++m) {
        const std::string target = (*m)[1];
        if (target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0 || target.rfind("mailto:", 0) == 0 ||
            target[0] == '#') {
            continue;
        }
        out.push_back(target.substr(0, target.find('#')));
    }
    return out;
}

TEST(DocsTest, EveryRelativeLinkAndPictureResolves)
{
    long checked = 0;
    for (const fs::path& page : pages()) {
        for (const std::string& target : localTargets(page)) {
            const fs::path file = page.parent_path() / target;
            EXPECT_TRUE(fs::exists(file)) << page.filename() << " links to " << target << ", which is not there";
            ++checked;
        }
    }
    EXPECT_GT(checked, 40) << "next to no links found: is the pattern still right?";
}

TEST(DocsTest, TheReadmeLeadsToEveryTopicPageAndStaysShort)
{
    const fs::path readme = fs::path(testpaths::sourceDir) / "README.md";
    std::set<std::string> linked;
    for (const std::string& target : localTargets(readme)) {
        linked.insert(fs::path(target).lexically_normal().string());
    }
    for (const fs::path& page : pages()) {
        if (page != readme) {
            EXPECT_TRUE(linked.count("docs/" + page.filename().string())) << page.filename() << " is not linked";
        }
    }
    std::ifstream in(readme);
    long lines = 0;
    for (std::string line; std::getline(in, line);) {
        ++lines;
    }
    EXPECT_LE(lines, 150) << "the front door has grown past a minute's read";
}

} // namespace
