#include "platform/input/DragSelection.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>

#include <chrono>
#include <optional>

#include "platform/xlib/OwnDisplay.hpp"

namespace quorvant::input {

struct DragSelection::State {
    Display* display = nullptr;
    Window requestor = 0;
    Atom selection = 0, typeList = 0, targets = 0, property = 0;
    int fixesEvent = 0;
    long count = 0;
    long typesCount = -1;
    std::vector<std::string> cachedTypes;

    ~State() {
        if (requestor) XDestroyWindow(display, requestor);
        if (display) xlib::closeOwnDisplay(display);
    }

    // Counts the owner changes the server has reported by now.
    void drain() {
        XSync(display, False);
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == fixesEvent + XFixesSelectionNotify) ++count;
        }
    }

    std::vector<std::string> names(const Atom* atoms, unsigned long n) {
        std::vector<std::string> out;
        for (unsigned long i = 0; i < n; ++i) {
            if (!atoms[i]) continue;
            if (char* name = XGetAtomName(display, atoms[i])) {
                out.emplace_back(name);
                XFree(name);
            }
        }
        return out;
    }

    // An ATOM list property of `window`; nothing when it has none.
    std::optional<std::vector<std::string>> atomList(Window window, Atom name) {
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, name, 0, 1024, False, XA_ATOM, &type, &format, &n,
                               &after, &data) != Success)
            return std::nullopt;
        std::optional<std::vector<std::string>> out;
        if (data && type == XA_ATOM && format == 32)
            out = names(reinterpret_cast<const Atom*>(data), n);
        if (data) XFree(data);
        return out;
    }

    std::vector<std::string> askTargets() {
        XConvertSelection(display, selection, targets, property, requestor, CurrentTime);
        XFlush(display);
        using clock = std::chrono::steady_clock;
        const auto deadline = clock::now() + std::chrono::milliseconds(200);
        for (;;) {
            XEvent event;
            while (XPending(display) > 0) {
                XNextEvent(display, &event);
                if (event.type == fixesEvent + XFixesSelectionNotify) {
                    ++count;
                } else if (event.type == SelectionNotify &&
                           event.xselection.requestor == requestor) {
                    if (event.xselection.property == None) return {};
                    auto list = atomList(requestor, property);
                    XDeleteProperty(display, requestor, property);
                    return list.value_or(std::vector<std::string>{});
                }
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now())
                    .count();
            if (left <= 0) return {};
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(left));
        }
    }
};

std::unique_ptr<DragSelection> DragSelection::open() {
    auto state = std::make_unique<State>();
    state->display = xlib::openOwnDisplay();
    if (!state->display) return nullptr;
    int error = 0;
    if (!XFixesQueryExtension(state->display, &state->fixesEvent, &error)) return nullptr;
    int major = 5, minor = 0;
    XFixesQueryVersion(state->display, &major, &minor);
    Display* d = state->display;
    state->selection = XInternAtom(d, "XdndSelection", False);
    state->typeList = XInternAtom(d, "XdndTypeList", False);
    state->targets = XInternAtom(d, "TARGETS", False);
    state->property = XInternAtom(d, "QUORVANT_DRAG_TARGETS", False);
    state->requestor = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XFixesSelectSelectionInput(d, DefaultRootWindow(d), state->selection,
                               XFixesSetSelectionOwnerNotifyMask |
                                   XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    XSync(d, False);
    std::unique_ptr<DragSelection> out(new DragSelection);
    out->state_ = std::move(state);
    return out;
}

DragSelection::~DragSelection() = default;

long DragSelection::changeCount() {
    state_->drain();
    return state_->count;
}

std::uint32_t DragSelection::owner() {
    return static_cast<std::uint32_t>(XGetSelectionOwner(state_->display, state_->selection));
}

std::vector<std::string> DragSelection::types() {
    const long now = changeCount();
    if (now == state_->typesCount) return state_->cachedTypes;
    const Window holder = XGetSelectionOwner(state_->display, state_->selection);
    std::vector<std::string> found;
    if (holder) {
        if (auto list = state_->atomList(holder, state_->typeList); list && !list->empty()) {
            found = std::move(*list);
        } else {
            found = state_->askTargets();
        }
    }
    // Keyed by the count as it was asked for: a drag that began meanwhile is asked afresh.
    state_->typesCount = now;
    state_->cachedTypes = found;
    return found;
}

}  // namespace quorvant::input
