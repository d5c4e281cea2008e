/*
 * Turns the host's C table of function pointers into C++ callables and back. Each wrapper first
 * checks that the table and its entry exist, and otherwise gives an empty or neutral result. The
 * callables hold the bare host pointer, so the table and its context must outlive them. Answers of
 * unknown size come through a callback whose argument points to a struct on the caller's stack, so
 * the host has to call it before its own function returns.
 */
#include "app/windows/WindowKit.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <new>
#include <stdexcept>

#include "app/design/Palette.hpp"

namespace quorvant::app::windowkit {

std::function<void(const QString&)> hostToast(const quorvant_window_host_t* host) {
    // The caller must test the result before use: calling an empty std::function throws.
    if (!host || !host->toast) return {};
    return [host](const QString& message) {
        // The UTF-8 bytes are a temporary that lives until this call returns, so a text needed
        // longer has to be copied on the other side.
        host->toast(host->context, message.toUtf8().constData());
    };
}

// The counterpart of hostTrayGeometry(): x, y, width and height in that order, with 1 for a filled
// frame. A rectangle without area gives 0 and leaves `frame` untouched.
int trayFrame(const QRect& rect, int frame[4]) {
    if (rect.isEmpty()) return 0;
    frame[0] = rect.x();
    frame[1] = rect.y();
    frame[2] = rect.width();
    frame[3] = rect.height();
    return 1;
}

std::function<QRect()> hostTrayGeometry(const quorvant_window_host_t* host) {
    // Unlike its neighbours, this gives a callable even without a host, so it can be called
    // untested; an empty rectangle means the place isn't known.
    if (!host || !host->tray_geometry) return [] { return QRect(); };
    return [host] {
        int frame[4] = {0, 0, 0, 0};
        if (!host->tray_geometry(host->context, frame)) return QRect();
        return QRect(frame[0], frame[1], frame[2], frame[3]);
    };
}

std::function<std::optional<QImage>()> hostScreenGrab(const quorvant_window_host_t* host,
                                                      PictureReader read) {
    if (!host || !host->grab_screen) return {};
    return [host, read = std::move(read)]() -> std::optional<QImage> {
        struct Reading {
            const PictureReader* read;
            std::optional<QImage> image;
        } reading{&read, std::nullopt};
        // The reader's own failure stays on this side, as a picture that couldn't be read.
        const auto withFile = [](void* argument, const char* path) {
            auto* r = static_cast<Reading*>(argument);
            r->image = guarded([&] { return (*r->read)(Path(path)); });
        };
        // A zero answer discards even a picture already read. If the host reports success without
        // calling back, the image is still nullopt.
        if (!host->grab_screen(host->context, withFile, &reading)) return std::nullopt;
        return reading.image;
    };
}

std::function<void(const QString&)> hostReveal(const quorvant_window_host_t* host) {
    if (!host || !host->reveal) return {};
    return [host](const QString& file) { host->reveal(host->context, file.toUtf8().constData()); };
}

std::vector<Path> filesOf(const char* const* files, size_t count) {
    std::vector<Path> paths;
    // A null list counts as empty and null entries are skipped, so the result can be shorter than
    // `count`.
    for (size_t i = 0; files && i < count; ++i) {
        if (files[i]) paths.emplace_back(files[i]);
    }
    return paths;
}

ToolRun hostToolRun(const quorvant_window_host_t* host) {
    if (!host || !host->run_tool) return {};
    return [host](const std::string& command, const std::vector<Path>& files) {
        std::vector<std::string> names;
        for (const Path& file : files) names.push_back(file.string());
        std::vector<const char*> pointers;
        // Taken only once `names` is complete: a vector that grows moves its strings, and pointers
        // to short ones would dangle.
        for (const std::string& name : names) pointers.push_back(name.c_str());
        struct Outcome {
            std::vector<Path> written;
            std::optional<std::string> failure;
        } outcome;
        // Captures nothing, so that it converts to a plain C function pointer; its state arrives
        // through `argument`. No exception may leave it, as it would unwind through the host's
        // frames.
        const auto done = [](void* argument, const char* const* written, size_t count,
                             const char* message) {
            auto* o = static_cast<Outcome*>(argument);
            // An allocation that fails here is said as the run's failure.
            try {
                // Any message, even an empty one, means failure, and the written files are then
                // ignored.
                if (message) {
                    o->failure = message;
                    return;
                }
                for (size_t i = 0; written && i < count; ++i) {
                    if (written[i]) o->written.emplace_back(written[i]);
                }
            } catch (...) {
                // An empty string needs no allocation, so it can be stored even now; below it
                // becomes bad_alloc.
                o->failure = std::string();
            }
        };
        host->run_tool(host->context, command.c_str(), pointers.data(), pointers.size(), done,
                       &outcome);
        if (outcome.failure) {
            if (outcome.failure->empty()) throw std::bad_alloc();
            throw std::runtime_error(*outcome.failure);
        }
        return outcome.written;
    };
}

void released(const quorvant_window_host_t* host) {
    if (host && host->window_released) host->window_released(host->context);
}

void keep(const quorvant_window_host_t* host, const char* name, const std::string& text) {
    if (host && host->keep) host->keep(host->context, name, text.c_str());
}

std::optional<std::string> kept(const quorvant_window_host_t* host, const char* name) {
    if (!host || !host->kept) return std::nullopt;
    const char* text = host->kept(host->context, name);
    if (!text) return std::nullopt;
    // Copied at once, so the result doesn't depend on how long the host's text lives. An empty
    // text stays distinct from none.
    return std::string(text);
}

void setAppearance(int appearance) {
    design::Palette::setCurrent(appearance ? design::Appearance::dark : design::Appearance::light);
}

// Queued even when called on the application's thread, so `work` runs from the event loop after
// the present call has returned, and whatever it captures must still be alive then.
void afterwards(std::function<void()> work) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [work = std::move(work)] { guarded([&] { return work(), 0; }); }, Qt::QueuedConnection);
}

}  // namespace quorvant::app::windowkit
