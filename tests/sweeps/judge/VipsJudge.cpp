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
//   shown   the picture as a viewer shows it (turned by its orientation): how transparent it is
//           on average, from 0 (opaque) to 1 (null without an alpha channel), and the corner that
//           is bluest by far ("top left", …; null where no corner stands out), as
//           {"transparent": 0.22, "corner": "top right"}
// A question libvips can't answer is {"error": "…"}, with libvips's own words.
#include <vips/vips.h>

#include <algorithm>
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
    if (vips_image_hasalpha(image)) {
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

// How transparent the picture is on average: resampling keeps it, as it keeps the mean of any
// channel, where a count of the pixels not wholly opaque grows with every softened edge.
bool transparentShare(VipsImage* image, double* share) {
    const bool deep = image->BandFmt == VIPS_FORMAT_USHORT || image->BandFmt == VIPS_FORMAT_SHORT;
    const double top = deep ? 65535 : 255;
    VipsImage* alpha = nullptr;
    double mean = 0;
    const bool ok = vips_extract_band(image, &alpha, image->Bands - 1, nullptr) == 0 &&
                    vips_avg(alpha, &mean, nullptr) == 0;
    if (alpha) g_object_unref(alpha);
    *share = 1 - mean / top;
    return ok;
}

// The corner, a quarter of the width and height across, whose blue stands out (blue less the mean
// of red and green, in sRGB, laid on black) at least 60 of 255 above every other corner's; empty
// where none does. The corpus marks one corner of its pictures blue: a colour no gradient of
// theirs holds and no flattening onto white or black makes.
bool bluestCorner(VipsImage* image, std::string* corner) {
    std::vector<VipsImage*> made;
    auto done = [&made](bool ok) {
        for (VipsImage* m : made) g_object_unref(m);
        return ok;
    };
    VipsImage* in = image;
    if (vips_image_hasalpha(in)) {
        VipsImage* flat = nullptr;
        if (vips_flatten(in, &flat, nullptr)) return done(false);
        made.push_back(flat);
        in = flat;
    }
    VipsImage* srgb = nullptr;
    const int failed = vips_image_get_typeof(in, VIPS_META_ICC_NAME)
                           ? vips_icc_transform(in, &srgb, "srgb", "embedded", TRUE, "intent",
                                                VIPS_INTENT_RELATIVE, "depth", 8, nullptr)
                           : vips_colourspace(in, &srgb, VIPS_INTERPRETATION_sRGB, nullptr);
    if (failed) return done(false);
    made.push_back(srgb);
    VipsImage* eight = nullptr;
    if (vips_cast(srgb, &eight, VIPS_FORMAT_UCHAR, "shift", srgb->BandFmt == VIPS_FORMAT_USHORT,
                  nullptr))
        return done(false);
    made.push_back(eight);
    const int w = eight->Xsize, h = eight->Ysize;
    if (eight->Bands < 3 || w < 2 || h < 2) {
        *corner = "";
        return done(true);
    }
    const int cw = std::max(1, w / 4), ch = std::max(1, h / 4);
    const char* names[4] = {"top left", "top right", "bottom left", "bottom right"};
    const int xs[4] = {0, w - cw, 0, w - cw};
    const int ys[4] = {0, 0, h - ch, h - ch};
    double blue[4];
    for (int k = 0; k < 4; ++k) {
        VipsImage* part = nullptr;
        if (vips_extract_area(eight, &part, xs[k], ys[k], cw, ch, nullptr)) return done(false);
        made.push_back(part);
        double means[3];
        for (int band = 0; band < 3; ++band) {
            VipsImage* one = nullptr;
            if (vips_extract_band(part, &one, band, nullptr)) return done(false);
            made.push_back(one);
            if (vips_avg(one, &means[band], nullptr)) return done(false);
        }
        blue[k] = means[2] - (means[0] + means[1]) / 2;
    }
    const int best = static_cast<int>(std::max_element(blue, blue + 4) - blue);
    *corner = names[best];
    for (int k = 0; k < 4; ++k)
        if (k != best && blue[best] - blue[k] < 60) *corner = "";
    return done(true);
}

std::string shown(VipsImage* image) {
    // Decoded once into memory: a JPEG 2000 can't be decoded a second time from the same loader.
    VipsImage* rotated = nullptr;
    if (vips_autorot(image, &rotated, nullptr)) return failure();
    VipsImage* turned = vips_image_copy_memory(rotated);
    g_object_unref(rotated);
    if (!turned) return failure();
    std::string out = "{\"transparent\": ";
    double share = 0;
    std::string corner;
    if (vips_image_hasalpha(turned)) {
        if (!transparentShare(turned, &share)) {
            g_object_unref(turned);
            return failure();
        }
        char value[40];
        std::snprintf(value, sizeof value, "%.4f", share);
        out += value;
    } else {
        out += "null";
    }
    const bool ok = bluestCorner(turned, &corner);
    g_object_unref(turned);
    if (!ok) return failure();
    return out + ", \"corner\": " + (corner.empty() ? "null" : quoted(corner.c_str())) + "}";
}

std::string answer(const std::string& question, const std::string& path) {
    VipsImage* image = vips_image_new_from_file(path.c_str(), nullptr);
    if (!image) return failure();
    std::string out = question == "fields"    ? fields(image)
                      : question == "profile" ? profile(image)
                      : question == "mean"    ? mean(image)
                      : question == "shown"   ? shown(image)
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
