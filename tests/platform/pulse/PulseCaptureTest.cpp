// Sound input through the sound server: no server is NoInput, and a sine wave recorded at several
// rates comes back at its own pitch, with no block delivered once the capture is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/pulse/PulseCapture.hpp"

using namespace quorvant;
using namespace std::chrono_literals;

TEST(PulseWithoutServer, NoServerIsNoInput) {
    ::setenv("PULSE_SERVER", "unix:/nonexistent/quorvant/native", 1);
    EXPECT_THROW(pulse::Capture::start(16000, [](std::vector<float>) {}), pulse::NoInput);
}

TEST(PulseWithSound, ASineComesBackAtItsPitch) {
    for (int rate : {8000, 16000, 48000}) {
        std::mutex lock;
        std::vector<float> samples;
        std::atomic<int> blocks{0};
        auto capture = pulse::Capture::start(rate, [&](std::vector<float> block) {
            ++blocks;
            std::lock_guard guard(lock);
            samples.insert(samples.end(), block.begin(), block.end());
        });
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        for (;;) {
            {
                std::lock_guard guard(lock);
                if (samples.size() >= static_cast<std::size_t>(rate)) break;
            }
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << rate << " Hz: too few samples";
            std::this_thread::sleep_for(20ms);
        }
        capture.reset();
        const int after = blocks.load();
        std::this_thread::sleep_for(150ms);
        EXPECT_EQ(blocks.load(), after) << rate << " Hz: a block came after the capture ended";

        // The last second, skipping the first few blocks' fade-in: rising zero crossings.
        std::vector<float> second(samples.end() - rate, samples.end());
        int crossings = 0;
        float peak = 0;
        for (std::size_t i = 1; i < second.size(); ++i) {
            if (second[i - 1] < 0 && second[i] >= 0) ++crossings;
            peak = std::max(peak, std::abs(second[i]));
        }
        EXPECT_NEAR(crossings, 440, 8) << rate << " Hz";
        EXPECT_GT(peak, 0.05f) << rate << " Hz";
        EXPECT_LE(peak, 1.0f) << rate << " Hz";
    }
}
