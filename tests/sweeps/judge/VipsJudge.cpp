// The sweeps' picture judge: libvips's own reading of a picture, as vipsheader and the vips
// command read it, for many pictures in one process. The vips commands start slowly (they load
// every loader libvips has), and the sweeps ask of every picture they write: so they keep one of
// these running and ask it a line at a time.
//
// Each request is one line, "<question>\t<path>"; each answer one line of JSON:
//   fields  every header field vipsheader -a prints, as {"fields": {name: text}}
//   profile the embedded ICC profile, base64, as {"profile": "…"} (empty when there is none)
//   mean    the mean red, green and blue in sRGB through the picture's own profile, laid on white
//           where it is transparent, unrounded, as {"mean": [r, g, b]} (one value for grey)
// A question libvips can't answer is {"error": "…"}, with libvips's own words.
#include <vips/vips.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::string quoted(const char* text) {
    std::string out = "\"";
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
        switch (*c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (*c < 0x20) {
                    char code[8];
                    std::snprintf(code, sizeof code, "\\u%04x", *c);
                    out += code;
                } else {
                    out += static_cast<char>(*c);
                }
        }
    }
    return out + "\"";
}

std::string failure() {
    std::string words = vips_error_buffer();
    vips_error_clear();
    while (!words.empty() && (words.back() == '\n' || words.back() == ' ')) words.pop_back();
    return "{\"error\": " + quoted(words.empty() ? "libvips gave no reason" : words.c_str()) + "}";
}

// vipsheader names the three enumerated fields by their nicknames.
const char* nickname(VipsImage* image, const char* field) {
    int value = 0;
    if (vips_image_get_int(image, field, &value) != 0) return nullptr;
    if (std::string(field) == "format") return vips_enum_nick(VIPS_TYPE_BAND_FORMAT, value);
    if (std::string(field) == "coding") return vips_enum_nick(VIPS_TYPE_CODING, value);
    if (std::string(field) == "interpretation")
        return vips_enum_nick(VIPS_TYPE_INTERPRETATION, value);
    return nullptr;
}

std::string fields(VipsImage* image) {
    std::string out = "{\"fields\": {";
    gchar** names = vips_image_get_fields(image);
    for (int i = 0; names[i]; ++i) {
        const char* nick = nickname(image, names[i]);
        char* text = nullptr;
        std::string value;
        if (nick) {
            value = nick;
        } else if (vips_image_get_as_string(image, names[i], &text) == 0) {
            value = text;
            g_free(text);
        }
        out += (i ? ", " : "") + quoted(names[i]) + ": " + quoted(value.c_str());
    }
    g_strfreev(names);
    return out + "}}";
}

std::string profile(VipsImage* image) {
    if (vips_image_get_typeof(image, VIPS_META_ICC_NAME) == 0) return "{\"profile\": \"\"}";
    const void* data = nullptr;
    size_t length = 0;
    if (vips_image_get_blob(image, VIPS_META_ICC_NAME, &data, &length) != 0) return failure();
    gchar* text = g_base64_encode(static_cast<const guchar*>(data), length);
    std::string out = "{\"profile\": " + quoted(text) + "}";
    g_free(text);
    return out;
}

// As `vips flatten --background TOP --max-alpha TOP`, then `vips icc_transform srgb --embedded
// --intent relative` (or `vips colourspace srgb` without a profile), then `vips stats`.
std::string mean(VipsImage* image) {
    std::vector<VipsImage*> made;
    auto done = [&made](std::string answer) {
        for (VipsImage* m : made) g_object_unref(m);
        return answer;
    };
    VipsImage* source = image;
    if (image->Bands == 2 || image->Bands == 4) {
        const bool deep =
            image->BandFmt == VIPS_FORMAT_USHORT || image->BandFmt == VIPS_FORMAT_SHORT;
        const double top = deep ? 65535 : 255;
        VipsArrayDouble* background = vips_array_double_newv(1, top);
        VipsImage* flat = nullptr;
        const int failed =
            vips_flatten(source, &flat, "background", background, "max_alpha", top, nullptr);
        vips_area_unref(VIPS_AREA(background));
        if (failed) return done(failure());
        made.push_back(flat);
        source = flat;
    }
    VipsImage* srgb = nullptr;
    const int failed = vips_image_get_typeof(image, VIPS_META_ICC_NAME)
                           ? vips_icc_transform(source, &srgb, "srgb", "embedded", TRUE, "intent",
                                                VIPS_INTENT_RELATIVE, nullptr)
                           : vips_colourspace(source, &srgb, VIPS_INTERPRETATION_sRGB, nullptr);
    if (failed) return done(failure());
    made.push_back(srgb);
    VipsImage* table = nullptr;
    if (vips_stats(srgb, &table, nullptr)) return done(failure());
    made.push_back(table);
    VipsImage* memory = vips_image_copy_memory(table);
    if (!memory) return done(failure());
    made.push_back(memory);
    std::string out = "{\"mean\": [";
    for (int band = 1; band < memory->Ysize; ++band) {
        char value[40];
        std::snprintf(value, sizeof value, "%.17g", *VIPS_MATRIX(memory, 4, band));
        out += (band > 1 ? ", " : "") + std::string(value);
    }
    return done(out + "]}");
}

std::string answer(const std::string& question, const std::string& path) {
    VipsImage* image = vips_image_new_from_file(path.c_str(), nullptr);
    if (!image) return failure();
    std::string out = question == "fields"    ? fields(image)
                      : question == "profile" ? profile(image)
                      : question == "mean"    ? mean(image)
                                              : "{\"error\": \"no such question\"}";
    g_object_unref(image);
    return out;
}

}  // namespace

int main(int, char** argv) {
    if (VIPS_INIT(argv[0])) return 1;
    // Nothing is shared between pictures: each answer is read afresh from its file.
    vips_cache_set_max(0);
    std::string line;
    while (std::getline(std::cin, line)) {
        const auto tab = line.find('\t');
        const std::string out = tab == std::string::npos
                                    ? "{\"error\": \"no question\"}"
                                    : answer(line.substr(0, tab), line.substr(tab + 1));
        std::cout << out << '\n' << std::flush;
    }
    vips_shutdown();
    return 0;
}
