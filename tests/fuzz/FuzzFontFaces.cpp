// Arbitrary bytes read as a font file by FreeType and HarfBuzz: faces with their report, or none.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/extras/FontFaces.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const auto& face : quorvant::fontfaces::faces(bytes)) {
        const std::string report = quorvant::fontfaces::report(face);
        if (report.rfind("Family     ", 0) != 0) std::abort();
        if (face.weight < -1 || face.weight > 1) std::abort();
    }
    return 0;
}
