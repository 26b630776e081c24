// quelvor-snapshot: runs the demo (or another of the programs) on a private X
// server for a while and saves a PNG of its window, for machines without a
// screen. Arguments after -- go to the program; --title names its window.
//
//   quelvor-snapshot --demo build/quelvor --seconds 3 --out window.png
//   quelvor-snapshot --demo build/explore/quelvor-explore --title "Quelvor explorer" --seconds 1
//                    --out explorer.png -- --paused --angle 30
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "image.h"
#include "process.h"
#include "virtual_display.h"
#include "x_client.h"

namespace {

int fail(const std::string& why)
{
    std::fprintf(stderr, "quelvor-snapshot: %s\n", why.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::string demoPath;
    std::string out;
    std::string title = "Quadrilateri";
    double seconds = 3;
    std::vector<std::string> programArgs;
    int i = 1;
    for (; i + 1 < argc && std::string(argv[i]) != "--"; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--demo") {
            demoPath = argv[i + 1];
        } else if (flag == "--out") {
            out = argv[i + 1];
        } else if (flag == "--seconds") {
            seconds = std::atof(argv[i + 1]);
        } else if (flag == "--title") {
            title = argv[i + 1];
        } else {
            return fail("unknown option " + flag);
        }
    }
    const bool rest = i < argc && std::string(argv[i]) == "--";
    for (int k = i + 1; rest && k < argc; ++k) {
        programArgs.emplace_back(argv[k]);
    }
    if (demoPath.empty() || out.empty() || (!rest && i != argc) || !(seconds >= 0 && seconds <= 600)) {
        std::fprintf(stderr, "usage: quelvor-snapshot --demo PATH --out FILE.png [--seconds 0..600] [--title TITLE] "
                             "[-- ARGS...]\n");
        return 2;
    }

    std::string error;
    const auto server = VirtualDisplay::start("640x480x24", &error);
    if (!server) {
        return fail(error);
    }
    XClient desktop(server->name());
    if (!desktop.connected()) {
        return fail("cannot connect to the private X server " + server->name());
    }
    std::vector<std::string> argvList = {demoPath};
    argvList.insert(argvList.end(), programArgs.begin(), programArgs.end());
    Process demo(argvList, {{"DISPLAY", server->name()}});
    const Window window = desktop.waitForWindow(title, 10);
    if (!window) {
        const Outcome ended = demo.wait(0);
        return fail("the demo showed no window" + (ended.stderrText.empty() ? "" : ": " + ended.stderrText));
    }
    desktop.move(window, 0, 0, 5);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    if (!demo.running()) {
        return fail("the demo ended early");
    }
    const Image shot = desktop.capture(window);
    if (shot.width == 0 || !writePng(shot, out, &error)) {
        return fail(shot.width == 0 ? "could not read the window's pixels" : error);
    }
    desktop.requestClose(window);
    demo.wait(2);
    std::printf("%s\n", out.c_str());
    return 0;
}
