/*
 * Records from the default sound input through PulseAudio's threaded main loop. Capture::start
 * builds loop, context and stream in that order and sleeps in waitFor until each connection is
 * ready; the state callbacks wake it. From then on streamRead passes blocks to onSamples, and the
 * state callbacks report a loss through reportFailure. The callbacks run on the loop's thread with
 * its lock held, so neither onSamples nor onFailure may destroy the Capture, which would make that
 * thread wait for itself.
 */
#include "platform/pulse/PulseCapture.hpp"

#include <pulse/pulseaudio.h>

#include <chrono>

namespace quorvant::pulse {

struct Capture::Impl {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    Samples onSamples;
    Failure onFailure;
    bool recording = false;  // the stream was ready once: a later failure is reported
    bool failed = false;

    ~Impl() {
        // The loop is null if start failed at its first step; nothing else exists then.
        if (!loop) return;
        pa_threaded_mainloop_lock(loop);
        if (stream) {
            // Callbacks go before the disconnect, which would otherwise report this orderly end as
            // a failure.
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_set_read_callback(stream, nullptr, nullptr);
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
        }
        if (context) {
            pa_context_set_state_callback(context, nullptr, nullptr);
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        pa_threaded_mainloop_unlock(loop);
        // Stopping joins the loop's thread, which may need the lock to finish, so the lock is
        // released first.
        pa_threaded_mainloop_stop(loop);
        pa_threaded_mainloop_free(loop);
    }

    void reportFailure(const std::string& reason) {
        // Before recording is set, start reports the failure by throwing. Afterwards a lost server
        // can end both context and stream, and failed keeps that to one report.
        if (!recording || failed) return;
        failed = true;
        if (onFailure) onFailure(reason);
    }

    static void contextState(pa_context* c, void* self) {
        auto* impl = static_cast<Impl*>(self);
        const pa_context_state_t state = pa_context_get_state(c);
        if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED)
            impl->reportFailure("The sound server went away");
        pa_threaded_mainloop_signal(impl->loop, 0);
    }

    static void streamState(pa_stream* s, void* self) {
        auto* impl = static_cast<Impl*>(self);
        const pa_stream_state_t state = pa_stream_get_state(s);
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
            impl->reportFailure("The sound input went away");
        pa_threaded_mainloop_signal(impl->loop, 0);
    }

    static void streamRead(pa_stream* s, std::size_t, void* self) {
        auto* impl = static_cast<Impl*>(self);
        const void* data = nullptr;
        std::size_t bytes = 0;
        while (pa_stream_readable_size(s) > 0) {
            if (pa_stream_peek(s, &data, &bytes) < 0) return;
            // Zero bytes means the buffer is empty, and then there is nothing to drop.
            if (bytes == 0) break;
            // A hole in the recording reads as silence of its length.
            const std::size_t count = bytes / sizeof(float);
            std::vector<float> block(count, 0.0f);
            if (data) {
                const auto* samples = static_cast<const float*>(data);
                block.assign(samples, samples + count);
            }
            // Frees the server's fragment, so the samples have to be copied before it. A hole must
            // be dropped too, or the next peek would return it again.
            pa_stream_drop(s);
            if (impl->onSamples && !block.empty()) impl->onSamples(std::move(block));
        }
    }

    // Waits for the context or stream to leave its connecting states; false on failure.
    template <typename Ready>
    bool waitFor(Ready ready) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            // Positive means ready, negative failed, and 0 still connecting.
            const int r = ready();
            if (r != 0) return r > 0;
            if (std::chrono::steady_clock::now() > until) return false;
            // Gives up the lock while it sleeps, which lets the loop's thread run the callbacks,
            // and holds it again on return.
            pa_threaded_mainloop_wait(loop);
        }
    }
};

Capture::Capture() : impl_(std::make_unique<Impl>()) {}

// Defined here, where Impl is complete, as unique_ptr needs to delete it.
Capture::~Capture() = default;

std::unique_ptr<Capture> Capture::start(int rate, Samples onSamples, Failure onFailure) {
    std::unique_ptr<Capture> capture(new Capture());
    Impl& impl = *capture->impl_;
    impl.onSamples = std::move(onSamples);
    impl.onFailure = std::move(onFailure);
    impl.loop = pa_threaded_mainloop_new();
    if (!impl.loop) throw Error("The sound input couldn\u2019t be opened");
    impl.context = pa_context_new(pa_threaded_mainloop_get_api(impl.loop), "Quorvant");
    if (!impl.context) throw Error("The sound input couldn\u2019t be opened");
    // The callbacks keep this address; Impl lives on the heap, so it stays put when the Capture
    // pointer is returned.
    pa_context_set_state_callback(impl.context, &Impl::contextState, &impl);
    if (pa_threaded_mainloop_start(impl.loop) < 0)
        throw Error("The sound input couldn\u2019t be opened");

    pa_threaded_mainloop_lock(impl.loop);
    // Declared after capture and so destroyed before it: when a throw leaves start, the lock is
    // free by the time ~Impl stops the loop.
    struct Unlock {
        pa_threaded_mainloop* loop;
        ~Unlock() { pa_threaded_mainloop_unlock(loop); }
    } unlock{impl.loop};

    if (pa_context_connect(impl.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        !impl.waitFor([&] {
            const pa_context_state_t s = pa_context_get_state(impl.context);
            // Ready is tested first because PA_CONTEXT_IS_GOOD holds for it as well.
            if (s == PA_CONTEXT_READY) return 1;
            return PA_CONTEXT_IS_GOOD(s) ? 0 : -1;
        }))
        throw NoInput("No sound server answers");

    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32NE;
    spec.rate = static_cast<std::uint32_t>(rate);
    spec.channels = 1;
    impl.stream = pa_stream_new(impl.context, "Recording", &spec, nullptr);
    if (!impl.stream) throw Error("The sound input couldn\u2019t be opened");
    pa_stream_set_state_callback(impl.stream, &Impl::streamState, &impl);
    pa_stream_set_read_callback(impl.stream, &Impl::streamRead, &impl);
    // Blocks of about 50 ms keep the level meter and the recogniser current.
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    // At 16000 Hz, 50 ms is 800 samples of 4 bytes, or 3200 bytes.
    attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(50 * 1000, &spec));
    if (pa_stream_connect_record(impl.stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY) < 0)
        throw Error("The sound input couldn\u2019t be opened");
    if (!impl.waitFor([&] {
            const pa_stream_state_t s = pa_stream_get_state(impl.stream);
            if (s == PA_STREAM_READY) return 1;
            return PA_STREAM_IS_GOOD(s) ? 0 : -1;
        }))
        throw NoInput("The sound server has no input");
    // Set with the lock still held since the ready check, so a later failure finds it true and
    // reaches onFailure.
    impl.recording = true;
    return capture;
}

}  // namespace quorvant::pulse
