// The animation clock on its own. GLUT's timer and redisplay calls are
// replaced, for this test program only, by recorders defined below: the
// linker takes these definitions over the library's, so stepRotation can be
// driven millions of times without a window or a queue of real timers.
#include "glut_header.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "quelvor.h"

namespace {

// The replaced GLUT calls write here and the tests read it back; the last* fields keep only the
// latest arming.
struct Recorder {
    long redisplays = 0;
    long armings = 0;
    unsigned int lastDelay = 0;
    void (*lastCallback)(int) = nullptr;
    int lastValue = 0;
} record;

// The angle and the recorder are globals that outlive a test, so each test starts from here rather
// than from what the previous one left.
void resetClock()
{
    rotationAngle = 0.0f;
    record = Recorder{};
}

// Comparing representations is stricter than ==, which takes +0 and -0 as equal.
std::uint32_t bits(float f)
{
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

} // namespace

// Defined outside the unnamed namespace, since it needs external linkage to stand in for the
// library's function.
void glutPostRedisplay()
{
    ++record.redisplays;
}

// Records the callback but never calls it, so one direct call of stepRotation is exactly one tick.
void glutTimerFunc(unsigned int time, void (*callback)(int), int value)
{
    ++record.armings;
    record.lastDelay = time;
    record.lastCallback = callback;
    record.lastValue = value;
}

namespace {

TEST(ClockTest, EachTickAddsAQuarterDegreeAsksForARedrawAndArmsTheNextTickOneMillisecondAhead)
{
    resetClock();
    stepRotation(1);
    EXPECT_EQ(rotationAngle, 0.25f);
    EXPECT_EQ(record.redisplays, 1);
    EXPECT_EQ(record.armings, 1);
    EXPECT_EQ(record.lastDelay, 1u);
    EXPECT_EQ(record.lastCallback, &stepRotation);
    EXPECT_EQ(record.lastValue, 1);
}

TEST(ClockTest, TheValueHandedBackByGlutChangesNothing)
{
    for (int value : {1, 0, -7, 1 << 30}) {
        resetClock();
        rotationAngle = 90.0f;
        stepRotation(value);
        EXPECT_EQ(rotationAngle, 90.25f) << "value " << value;
        EXPECT_EQ(record.lastValue, 1) << "value " << value;
        EXPECT_EQ(record.lastDelay, 1u) << "value " << value;
    }
}

TEST(ClockTest, FourTicksMakeOneDegreeAndAWholeTurnComesBackToZeroExactly)
{
    resetClock();
    for (int tick = 1; tick <= 1440; ++tick) {
        stepRotation(1);
        // Tick 1439 gives 359.75; tick 1440 reaches 360 and wraps to 0.
        const float expected = tick == 1440 ? 0.0f : 0.25f * static_cast<float>(tick);
        ASSERT_EQ(rotationAngle, expected) << "after tick " << tick;
        if (tick == 4) {
            EXPECT_EQ(rotationAngle, 1.0f);
        }
    }
    EXPECT_EQ(bits(rotationAngle), 0u) << "a whole turn must end at +0 exactly";
    EXPECT_EQ(record.redisplays, 1440);
    EXPECT_EQ(record.armings, 1440);
}

TEST(ClockTest, TheBoxKeepsTurningLongPastWhereAGrowingFloatWouldStall)
{
    // Past 2^24 ticks an unbounded float angle stops changing; a bounded
    // one repeats the first turn bit for bit.
    resetClock();
    // An unbounded angle would reach 2^22 degrees after 2^24 ticks. Floats there are 0.5 apart, so
    // adding 0.25 is a tie that rounds back to the same value.
    const long ticks = (1L << 24) + 1000;
    for (long t = 0; t < ticks; ++t) {
        stepRotation(1);
        // Written as a negated range so that a NaN, which fails both comparisons, is caught too.
        if (!(rotationAngle >= 0.0f && rotationAngle < 360.0f)) {
            FAIL() << "angle " << rotationAngle << " left [0, 360) after tick " << t + 1;
        }
    }
    // 16778216 % 1440 is 776, so the expected angle is 194.
    const float phase = 0.25f * static_cast<float>(ticks % 1440);
    EXPECT_EQ(bits(rotationAngle), bits(phase));
    const float before = rotationAngle;
    stepRotation(1);
    EXPECT_NE(rotationAngle, before) << "the angle no longer advances";
    EXPECT_EQ(record.redisplays, ticks + 1);
}

TEST(ClockTest, TwoToThe25TicksRepeatTheFirstTurnBitForBit)
{
    resetClock();
    // Entry i holds the angle after tick i + 1, so the last entry is the wrapped 0, and t % 1440
    // below picks the matching tick.
    std::uint32_t firstTurn[1440];
    for (std::uint32_t& b : firstTurn) {
        stepRotation(1);
        b = bits(rotationAngle);
    }
    resetClock();
    const long ticks = 1L << 25;
    long wrong = 0;
    for (long t = 0; t < ticks; ++t) {
        const float before = rotationAngle;
        stepRotation(1);
        // The comparison with the previous angle catches a stall separately from a wrong value.
        if (bits(rotationAngle) != firstTurn[t % 1440] || !(rotationAngle >= 0.0f && rotationAngle < 360.0f) ||
            rotationAngle == before) {
            // Counts every bad tick but describes only the first, so a broken clock does not print
            // millions of messages.
            if (wrong++ == 0) {
                ADD_FAILURE() << "tick " << t + 1 << ": angle " << rotationAngle << ", first turn had "
                              << 0.25 * static_cast<double>((t + 1) % 1440);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace
