// Starting a child when fork() fails. The linker routes fork, kill and
// waitpid through the wrappers below (-Wl,--wrap), so a failed fork can be
// simulated and every signal and wait the Process class sends is seen.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <vector>

#include "process.h"

// The linker's --wrap option fixes these names.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {
pid_t __real_fork();
int __real_kill(pid_t pid, int sig);
pid_t __real_waitpid(pid_t pid, int* status, int options);
}

namespace {

bool failFork = false;
std::vector<pid_t> killed;  // pids passed to kill()
std::vector<pid_t> awaited; // pids passed to waitpid()

} // namespace

extern "C" {

pid_t __wrap_fork()
{
    if (failFork) {
        errno = EAGAIN;
        return -1;
    }
    return __real_fork();
}

int __wrap_kill(pid_t pid, int sig)
{
    killed.push_back(pid);
    // -1 or 0 would reach every process, or the whole group: never pass it on.
    return pid > 0 ? __real_kill(pid, sig) : 0;
}

pid_t __wrap_waitpid(pid_t pid, int* status, int options)
{
    awaited.push_back(pid);
    if (pid <= 0) {
        errno = ECHILD;
        return -1;
    }
    return __real_waitpid(pid, status, options);
}

} // extern "C"
// NOLINTEND(bugprone-reserved-identifier)

namespace {

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        failFork = false;
        killed.clear();
        awaited.clear();
    }
    void TearDown() override { failFork = false; }

    static bool anyNonPositive(const std::vector<pid_t>& pids)
    {
        return std::any_of(pids.begin(), pids.end(), [](pid_t p) { return p <= 0; });
    }
};

TEST_F(ProcessTest, AFailedForkIsReportedAndNothingIsSignalledOrReaped)
{
    failFork = true;
    {
        Process child({"/bin/sleep", "5"}, {});
        EXPECT_FALSE(child.started());
        EXPECT_NE(child.startError().find("fork failed"), std::string::npos) << child.startError();
        EXPECT_FALSE(child.running());
        const Outcome out = child.wait(0.5);
        EXPECT_FALSE(out.finished);
        EXPECT_NE(out.error.find("fork failed"), std::string::npos) << out.error;
    } // the destructor runs here
    EXPECT_FALSE(anyNonPositive(killed)) << "kill() was called with a pid of 0 or less";
    EXPECT_FALSE(anyNonPositive(awaited)) << "waitpid() was called with a pid of 0 or less";
}

TEST_F(ProcessTest, AStartedChildIsWaitedForByItsOwnPid)
{
    Process child({"/bin/sh", "-c", "exit 3"}, {});
    ASSERT_TRUE(child.started()) << child.startError();
    const Outcome out = child.wait(10);
    EXPECT_TRUE(out.finished);
    EXPECT_TRUE(out.exited);
    EXPECT_EQ(out.status, 3);
    EXPECT_EQ(out.error, "");
    ASSERT_FALSE(awaited.empty());
    for (pid_t p : awaited) {
        EXPECT_EQ(p, child.pid());
    }
}

TEST_F(ProcessTest, AChildStillRunningAtTheDeadlineIsKilledByItsOwnPid)
{
    Process child({"/bin/sleep", "30"}, {});
    ASSERT_TRUE(child.started()) << child.startError();
    const Outcome out = child.wait(0.2);
    EXPECT_FALSE(out.finished);
    ASSERT_EQ(killed.size(), 1u);
    EXPECT_EQ(killed[0], child.pid());
}

} // namespace
