// The cairo surface behind a Canvas. Included only inside this layer.
#pragma once

#include <cairo.h>

#include "platform/draw/Draw.hpp"

namespace quorvant {

struct Canvas::Impl {
    cairo_surface_t* surface = nullptr;
    int width = 1;
    int height = 1;
    // The tools' transform, in their coordinates (origin bottom-left, y upwards).
    cairo_matrix_t user;
};

}  // namespace quorvant
