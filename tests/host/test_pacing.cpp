/*
 * Feeds the pacer invented times in milliseconds and checks the wait it asks for before each
 * present, so nothing sleeps or reads a clock. The Pacer carries the beat from call to call, which
 * makes the order of the calls matter. It either keeps time itself or first relies on the renderer
 * to hold presents back, and the later tests cover when that reliance ends.
 */
#include "platform/host/pacing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Pacing, TimerKeepsASteadyBeatAtTheRefresh) {
    struct Case {
        const char* what;
        int refreshHz;
        std::vector<double> workBeforeEachPresent; // ms of work since the previous wait ended
        std::vector<double> expectedWaits;
    };
    // At 50 Hz a beat is 20 ms. In the late case the presents come at 5 and 30 ms against a beat
    // due at 25; the next stays due at 45, so at 35 the wait is 10. In the case after it, 55 is
    // more than a beat past 25, so the beat restarts there and 60 waits until 75.
    const Case cases[] = {
        {"quick frames wait for the beat", 50, {5, 5, 5, 5}, {0, 15, 15, 15}},
        {"unknown refresh is 60 Hz", 0, {4, 4}, {0, 1000.0 / 60 - 4}},
        {"a late frame is not made up for", 50, {5, 25, 5, 5}, {0, 0, 10, 15}},
        {"a frame later than a whole beat starts a new beat", 50, {5, 50, 5}, {0, 0, 15}},
        {"slow frames never wait", 50, {30, 30, 30}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        host::Pacer pacer = host::makepacer(c.refreshHz, false);
        double now = 0;
        std::vector<double> waits;
        for (double work : c.workBeforeEachPresent) {
            now += work;
            double wait = host::pacingwait(pacer, now);
            // The wait is added to the time as if it had been slept, so the next work starts where
            // it ended.
            now += wait;
            waits.push_back(wait);
        }
        ASSERT_EQ(waits.size(), c.expectedWaits.size()) << c.what;
        for (size_t i = 0; i < waits.size(); ++i)
            EXPECT_NEAR(waits[i], c.expectedWaits[i], 1e-9) << c.what << ", present " << i + 1;
    }
}

TEST(Pacing, RendererVsyncIsTrustedWhileItHoldsPresentsBack) {
    host::Pacer pacer = host::makepacer(60, true);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(host::pacingwait(pacer, i * 1000.0 / 60), 0) << "present " << i + 1;
    EXPECT_TRUE(pacer.rendererWaits);
}

TEST(Pacing, RendererThatDoesNotWaitIsReplacedByTheTimer) {
    host::Pacer pacer = host::makepacer(50, true);
    // A renderer that accepts vsync but returns at once: presents every 2 ms.
    int present = 0;
    // The limit of 200 only keeps the loop finite if the pacer never gives up on the renderer.
    for (; present < 200 && pacer.rendererWaits; ++present)
        EXPECT_EQ(host::pacingwait(pacer, present * 2.0), 0);
    // The present that ends the reliance still waits 0 and starts the beat. The next comes 2 ms
    // later and so waits 20 - 2 = 18.
    EXPECT_FALSE(pacer.rendererWaits);
    EXPECT_EQ(present, host::quickPresentsToDistrust + 1)
        << "the first present has nothing to compare with";
    // From then on the timer holds the beat.
    EXPECT_NEAR(host::pacingwait(pacer, present * 2.0), 18, 1e-9);
}

TEST(Pacing, OneSlowFrameDoesNotCountAgainstTheRenderer) {
    host::Pacer pacer = host::makepacer(50, true);
    double now = 0;
    // A 20 ms gap comes at every half count, so the quick presents in a row never reach the limit,
    // although in total they exceed it.
    for (int i = 0; i < 3 * host::quickPresentsToDistrust; ++i) {
        // quick presents, broken up by one held-back present before the count is reached
        now += (i % (host::quickPresentsToDistrust / 2) == 0) ? 20 : 2;
        host::pacingwait(pacer, now);
    }
    EXPECT_TRUE(pacer.rendererWaits);
}

} // namespace
