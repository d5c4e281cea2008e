/*
 * Carries sound from the input's callback to a worker: push() queues blocks, and run() takes them
 * in order and hands each, outside the lock, to handle(). start() has the recogniser and worker
 * ready before it opens the input, since blocks may come at once. stop() closes the input, lets
 * the worker drain the queue and joins it, then finishes recogniser and file on the calling
 * thread. A failed write or recognition ends that output alone.
 */
#include "app/recorder/AudioRecording.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/speech/Speech.hpp"

namespace quorvant::app {

float levelFromDecibels(float decibels) {
    // Written as a negation so that NaN gives 0 too, like −infinity. −30 dB gives 30 / 60 = 0.5.
    if (!(decibels > -60.0f)) return 0.0f;
    return (decibels + 60.0f) / 60.0f;
}

float rmsDecibels(const float* samples, std::size_t count) {
    if (count == 0) return -std::numeric_limits<float>::infinity();
    double sum = 0;
    // A steady 0.1 has a mean square of 0.01 and an RMS of 0.1, so −20 dB.
    for (std::size_t i = 0; i < count; ++i) sum += double(samples[i]) * samples[i];
    const double rms = std::sqrt(sum / double(count));
    if (rms <= 0) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(20.0 * std::log10(rms));
}

namespace {

std::string joined(const std::vector<speech::Word>& words) {
    std::string text;
    for (const auto& w : words) {
        if (w.text.empty()) continue;
        if (!text.empty()) text += ' ';
        text += w.text;
    }
    return text;
}

}  // namespace

// The mutex guards queue and ending. The worker alone uses fileFailed, recognizing and window
// while it runs; stop() reads the flags after joining it, so they need no lock.
struct AudioRecording::Impl {
    AudioSetup setup;
    std::atomic<float>* level = nullptr;
    std::optional<speech::Recognizer> recognizer;
    std::unique_ptr<pulse::Capture> capture;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::vector<float>> queue;
    bool ending = false;
    bool fileFailed = false;
    bool recognizing = false;
    std::vector<float> window;  // the last 50 ms, for the RMS level
    std::thread worker;
    bool stopped = false;

    void push(std::vector<float> block) {
        {
            std::lock_guard lock(mutex);
            queue.push_back(std::move(block));
        }
        // Notified after the lock is released, so the woken worker need not wait for it.
        wake.notify_one();
    }

    void failWrite() {
        // Set before the callback; handle() and stop() then leave the file alone, which keeps the
        // callback to one call.
        fileFailed = true;
        if (setup.onWriteFailed) setup.onWriteFailed();
    }

    void segment(const std::vector<speech::Word>& words) {
        const std::string text = joined(words);
        if (!text.empty() && setup.onSegment) setup.onSegment(text);
    }

    void handle(const std::vector<float>& block) {
        if (setup.file && !fileFailed) {
            try {
                setup.file->write(block.data(), block.size());
            } catch (...) {
                failWrite();
            }
        }
        if (setup.rmsLevel) {
            // A twentieth of a second: 2205 samples at 44100 Hz.
            const std::size_t span = static_cast<std::size_t>(std::max(1, setup.rate / 20));
            window.insert(window.end(), block.begin(), block.end());
            // Drops the oldest samples; a block longer than the span leaves only its own tail.
            if (window.size() > span)
                window.erase(window.begin(),
                             window.begin() + static_cast<std::ptrdiff_t>(window.size() - span));
            level->store(levelFromDecibels(rmsDecibels(window.data(), window.size())));
        } else {
            // Every eighth sample is enough for a meter.
            float peak = 0;
            for (std::size_t i = 0; i < block.size(); i += 8)
                peak = std::max(peak, std::fabs(block[i]));
            // A peak of 0.3 shows as 0.6, and 0.5 or more fills the meter.
            level->store(std::min(1.0f, 2.0f * peak));
        }
        if (recognizing) {
            std::vector<std::int16_t> pcm(block.size());
            // Clamped before scaling, so that a sample of 1.2 becomes 32767 instead of overflowing
            // 16 bits.
            for (std::size_t i = 0; i < block.size(); ++i)
                pcm[i] = static_cast<std::int16_t>(
                    std::lround(std::clamp(block[i], -1.0f, 1.0f) * 32767.0f));
            try {
                recognizer->feed(pcm.data(), pcm.size());
                segment(recognizer->takeEnded());
            } catch (...) {
                recognizing = false;  // the sound is still written; the transcript ends here
            }
        }
    }

    void run() {
        for (;;) {
            std::vector<float> block;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return ending || !queue.empty(); });
                // Ending alone does not stop the loop: blocks still queued are handled first.
                if (queue.empty()) return;
                block = std::move(queue.front());
                queue.pop_front();
            }
            handle(block);
        }
    }
};

std::unique_ptr<AudioRecording> AudioRecording::start(AudioSetup setup) {
    std::unique_ptr<AudioRecording> recording(new AudioRecording());
    recording->impl_ = std::make_unique<Impl>();
    Impl& impl = *recording->impl_;
    impl.level = &recording->level_;
    impl.setup = std::move(setup);
    if (impl.setup.recognize) {
        // Made before the thread, so a throw here leaves no worker to join.
        impl.recognizer.emplace();
        impl.recognizing = true;
    }
    impl.worker = std::thread([&impl] { impl.run(); });
    auto samples = [&impl](std::vector<float> block) { impl.push(std::move(block)); };
    auto failure = [&impl](const std::string& reason) {
        if (impl.setup.onInputFailed) impl.setup.onInputFailed(reason);
    };
    try {
        impl.capture = impl.setup.openInput
                           ? impl.setup.openInput(impl.setup.rate, samples, failure)
                           : pulse::Capture::start(impl.setup.rate, samples, failure);
    } catch (...) {
        {
            // Without an input the worker must still be ended, or destroying its joinable thread
            // would terminate the program. What was queued is dropped, and stopped keeps the
            // destructor from completing the file.
            std::lock_guard lock(impl.mutex);
            impl.ending = true;
            impl.queue.clear();
        }
        impl.wake.notify_one();
        impl.worker.join();
        impl.stopped = true;
        throw;
    }
    return recording;
}

AudioRecording::~AudioRecording() {
    if (impl_ && !impl_->stopped) stop();
}

bool AudioRecording::stop() {
    Impl& impl = *impl_;
    if (impl.stopped) return !impl.fileFailed;
    impl.stopped = true;
    // Closed before the worker is told to end, since a block pushed after that could stay in the
    // queue unwritten.
    impl.capture.reset();
    {
        std::lock_guard lock(impl.mutex);
        impl.ending = true;
    }
    impl.wake.notify_one();
    // Not joinable when start() threw before making the worker and the destructor came here.
    if (impl.worker.joinable()) impl.worker.join();
    if (impl.recognizing) {
        try {
            // The utterance still open at the end gives its words here; a failure loses only them.
            impl.segment(impl.recognizer->finish());
        } catch (...) {
        }
    }
    if (impl.setup.file && !impl.fileFailed) {
        try {
            impl.setup.file->finish();
        } catch (...) {
            impl.failWrite();
        }
    }
    // Reset after the join, so the worker cannot store a level over it.
    level_.store(0.0f);
    return !impl.fileFailed;
}

}  // namespace quorvant::app
