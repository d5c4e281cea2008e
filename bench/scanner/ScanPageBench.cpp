// One page from a SANE device written as PNG the way the scanner window does it: the backends
// loaded, the device opened and set, the page read and written. One run per process, so that a
// timing compares with one run of scanimage.
// Usage: quorvant_scan_bench <device> <folder> <dpi> <color|gray|bw>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/scanner/PageFile.hpp"
#include "app/scanner/ScanChoices.hpp"
#include "platform/scanner/Scanner.hpp"

int main(int argc, char** argv) {
    using namespace quorvant;
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s device folder dpi color|gray|bw\n", argv[0]);
        return 2;
    }
    try {
        scanner::Library library;
        scanner::Session session(argv[1]);
        const auto caps = session.capabilities();
        session.configure(
            {false, app::chooseResolution(app::requestedResolution(argv[3]), caps.resolutions),
             app::colourOf(argv[4])});
        const auto page = app::scanPage(session, argv[2], "page");
        session.endBatch();
        if (!page) return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
