// The recording module: the screen capture and the voice recorder's sound files behind the
// layer's C table, so that opening the recorder maps none of FFmpeg's libraries.
#include <exception>
#include <memory>
#include <string>

#include "base/LayerModule.hpp"
#include "platform/media/RecordingAbi.h"
#include "platform/media/ScreenCapture.hpp"
#include "platform/media/SoundSinks.hpp"

namespace {

using quorvant::screenrec::Capture;
using quorvant::screenrec::Error;
namespace layer = quorvant::layer;

constexpr const char* kScreenFailed = "The recording failed";
constexpr const char* kSoundFailed = "The file can\u2019t be written";

// Starts a capture and hands its ownership to the caller as a bare pointer, which screenClose must
// get back. On any failure *recording stays null.
int screenStart(const QuorvantScreenOptions* in, QuorvantRecordingFailed failed, void* user,
                void** recording, QuorvantBuffer* message) {
    *recording = nullptr;
    return layer::guard(message, kScreenFailed, [&] {
        quorvant::screenrec::Options options;
        options.display = layer::text(in->display);
        options.area = {in->x, in->y, in->width, in->height};
        options.file = layer::text(in->file);
        options.withMic = in->with_mic != 0;
        options.withSystemAudio = in->with_system_audio != 0;
        options.maxFramesPerSecond = in->max_frames_per_second;
        // Only Error carries a phrase meant for the user, so it alone is turned into a refusal
        // here; other exceptions go on to layer::guard.
        try {
            std::unique_ptr<Capture> capture = Capture::start(options);
            if (failed) {
                // Set while the unique_ptr still owns the capture, so an exception here destroys
                // it. If the capture has already failed, the callback may run now, before the
                // caller has its handle.
                capture->onFailure([failed, user](const std::string& reason) {
                    failed(user, reason.data(), reason.size());
                });
            }
            *recording = capture.release();
            return QUORVANT_STATUS_OK;
        } catch (const Error& e) {
            return layer::refuse(message, e.what());
        }
    });
}

// The capture is ended but not deleted, so the pointer stays valid for screenFrames and
// screenClose.
int screenStop(void* recording, QuorvantBuffer* message) {
    return layer::guard(message, kScreenFailed, [&] {
        try {
            static_cast<Capture*>(recording)->stop();
            return QUORVANT_STATUS_OK;
        } catch (const Error& e) {
            return layer::refuse(message, e.what());
        }
    });
}

// The two counters are read one after the other while capture may still be running, so they can
// belong to slightly different moments.
void screenFrames(void* recording, std::int64_t* kept, std::int64_t* dropped) {
    const auto* capture = static_cast<const Capture*>(recording);
    *kept = capture->framesKept();
    *dropped = capture->framesDropped();
}

void screenClose(void* recording) {
    // A capture's end finishes the movie; what fails there was already told to the handler.
    try {
        // Deleting a running capture blocks until its writer thread has ended, and no callback
        // comes after that. It must therefore not be called from the failure callback, which runs
        // on that very thread.
        delete static_cast<Capture*>(recording);
    } catch (...) {
    }
}

// The sinks' own sentences say what failed ("The file can’t be opened").
template <typename Work>
int soundWork(QuorvantBuffer* message, Work&& work) {
    return layer::guard(message, kSoundFailed, [&] {
        try {
            work();
            return QUORVANT_STATUS_OK;
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            return layer::refuse(message, e.what());
        }
    });
}

int soundOpen(std::int32_t kind, QuorvantBytes file, std::int32_t rate, void** sound,
              QuorvantBuffer* message) {
    *sound = nullptr;
    // Any kind other than QUORVANT_SOUND_CAF opens an AAC file. The sink is released into *sound
    // only once it is open, so a throw leaves null there.
    return soundWork(message, [&] {
        const quorvant::Path path = layer::text(file);
        *sound = (kind == QUORVANT_SOUND_CAF ? quorvant::recording::openCafSink(path, rate)
                                             : quorvant::recording::openAacSink(path, rate))
                     .release();
    });
}

int soundWrite(void* sound, const float* samples, std::size_t count, QuorvantBuffer* message) {
    return soundWork(message, [&] {
        // The cast must name SoundSink, the type the pointer had when soundOpen stored it as
        // void*.
        static_cast<quorvant::recording::SoundSink*>(sound)->write(samples, count);
    });
}

int soundFinish(void* sound, QuorvantBuffer* message) {
    return soundWork(message,
                     [&] { static_cast<quorvant::recording::SoundSink*>(sound)->finish(); });
}

void soundClose(void* sound) {
    try {
        delete static_cast<quorvant::recording::SoundSink*>(sound);
    } catch (...) {
    }
}

// The entries are matched by position, so their order must follow the struct. The compiler would
// not notice screenStop swapped with soundFinish, or screenClose with soundClose, as their
// signatures are the same.
const QuorvantRecordingTable kTable = {
    {QUORVANT_RECORDING_ABI, sizeof(QuorvantRecordingTable), layer::freeBuffer},
    screenStart,
    screenStop,
    screenFrames,
    screenClose,
    soundOpen,
    soundWrite,
    soundFinish,
    soundClose,
};

}  // namespace

// The header is the table's first member, so its address is also the table's.
QUORVANT_LAYER_EXPORT const QuorvantTableHeader* quorvant_layer_table() {
    return &kTable.header;
}
