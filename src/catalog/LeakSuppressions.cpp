#include "base/LeakCheckOptions.hpp"

// In sanitizer builds the leak checker leaves out what the font and text libraries keep until the
// process ends (fontconfig's caches, pango's and cairo's font caches, Qt's font database): every
// program that lists the catalogue can draw or lay out a document. The HEVC encoder behind HEIC
// output keeps a few blocks of its own the same way, and so does exiv2's table of XMP namespaces;
// the H.264 encoder, its threads starved on a busy machine, now and then loses one of its own.
// Weak, so a test program's own list still wins.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libpango\nleak:libcairo.so\nleak:libglib-2.0.so\nleak:"
           "libQt6Gui.so\nleak:libx265.so\nleak:libx264.so\n"
           // The loader's tables for modules opened at run time, kept until the process ends;
           // found only when thread-local storage is not read as roots (the fuzz runs).
           "leak:_dl_resize_dtv\nleak:add_to_global_resize\n"
           // exiv2's table of the XMP namespaces met while reading pictures.
           "leak:Exiv2::XmpProperties::registerNs\n"
           // espeak-ng's sound output library starts PulseAudio's, which keeps a few blocks.
           "leak:libpulse.so\nleak:libpulsecommon\n";
}

extern "C" __attribute__((weak)) const char* __lsan_default_options() {
    return quorvant::kLeakCheckOptions;
}
#endif
