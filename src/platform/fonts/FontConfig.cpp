#include "platform/fonts/FontConfig.hpp"

#include <fontconfig/fontconfig.h>

#include <mutex>

namespace quorvant::fontconfig {

void settle() {
    static std::once_flag once;
    std::call_once(once, [] {
        FcInit();
        // A font installed while the program runs shows from its next start on: reloading the
        // configuration under a thread that reads it is what fontconfig can't do safely.
        FcConfigSetRescanInterval(FcConfigGetCurrent(), 0);
    });
}

bool settled() {
    return FcConfigGetRescanInterval(FcConfigGetCurrent()) == 0;
}

}  // namespace quorvant::fontconfig
