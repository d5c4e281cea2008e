// Sets the built-in display's level through the machine's own path (logind's SetBrightness on the
// system bus) with the backlight folders read from a stand-in sysfs. Arguments: the sysfs folder
// and a percentage; prints "accepted" or "refused".
#include <cstdio>
#include <cstdlib>

#include "tools/intelligence/Brightness.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: brightness_probe SYSFS PERCENT\n");
        return 2;
    }
    quorvant::Brightness::System system = quorvant::Brightness::live();
    system.sys = argv[1];
    system.dev = quorvant::Path(argv[1]) / "dev";
    system.pause = [](int) {};
    const bool accepted =
        quorvant::Brightness::setBuiltIn(system, static_cast<float>(std::atof(argv[2]) / 100.0));
    std::puts(accepted ? "accepted" : "refused");
    return 0;
}
