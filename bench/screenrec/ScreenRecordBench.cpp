// Records the screen through the recording layer for a number of seconds and prints the frames
// kept and dropped (bench/screen-recording.sh runs it next to ffmpeg's x11grab).
//   quorvant_screenrec_bench FILE SECONDS WIDTH HEIGHT [sound]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

#include "platform/media/ScreenRecording.hpp"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s FILE SECONDS WIDTH HEIGHT [sound]\n", argv[0]);
        return 2;
    }
    using namespace quorvant::screenrec;
    Options options;
    options.file = argv[1];
    options.area = {0, 0, std::atoi(argv[3]), std::atoi(argv[4])};
    options.withMic = options.withSystemAudio = argc > 5;
    try {
        auto recording = Recording::start(options);
        recording->onFailure([](const std::string& reason) {
            std::fprintf(stderr, "failed: %s\n", reason.c_str());
        });
        std::this_thread::sleep_for(std::chrono::duration<double>(std::atof(argv[2])));
        recording->stop();
        std::printf("kept %lld dropped %lld\n", static_cast<long long>(recording->framesKept()),
                    static_cast<long long>(recording->framesDropped()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
