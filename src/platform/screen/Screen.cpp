// The screen layer's light half: calls into the screen module, loaded on first use. Without the
// module there is no X11 display to act on.
#include "platform/screen/Screen.hpp"

#include "base/LayerRecord.hpp"
#include "base/LayerTable.hpp"
#include "base/ModuleNames.hpp"
#include "base/ToolError.hpp"
#include "platform/screen/ScreenAbi.h"

namespace quorvant::screen {

namespace {

// Each call of this layer goes through the function table that the loaded module hands out. The
// public functions fetch that table first, and without it they answer noX11, return an empty
// FrontWindow or do nothing. Results come back through buffers made from the table's header, and a
// nonzero-risk call passes its status to layer::check with the message. The front window arrives
// as a flat record, whose fields must be read in the order and widths the module writes them.
const QuorvantScreenTable* module() {
    try {
        // A static whose initialiser throws stays uninitialised, so a failed load is tried again
        // on the next call, while a successful one is kept.
        static const auto& t =
            layer::table<QuorvantScreenTable>(kScreenModule, QUORVANT_SCREEN_ABI);
        return &t;
    } catch (const ToolError&) {
        return nullptr;
    }
}

Box readBox(layer::RecordReader& r) {
    Box b;
    b.x = r.number<double>();
    b.y = r.number<double>();
    b.width = r.number<double>();
    b.height = r.number<double>();
    return b;
}

}  // namespace

Outcome displayOff() {
    const QuorvantScreenTable* t = module();
    if (!t) return Outcome::noX11;
    layer::Buffer message(t->header);
    int outcome = static_cast<int>(Outcome::noX11);
    layer::check(t->display_off(&outcome, message.out()), message);
    return static_cast<Outcome>(outcome);
}

FrontWindow frontWindow(std::optional<int> otherProcess) {
    FrontWindow out;
    const QuorvantScreenTable* t = module();
    if (!t) return out;
    layer::Buffer window(t->header), message(t->header);
    // No other process travels as 0, which the module takes as none because it only looks for ids
    // above 0.
    layer::check(t->front_window(otherProcess.value_or(0), window.out(), message.out()), message);
    layer::RecordReader r(window.view());
    out.outcome = static_cast<Outcome>(r.number<std::uint32_t>());
    out.window = r.number<std::uint32_t>();
    out.frame = readBox(r);
    out.left = r.number<double>();
    out.right = r.number<double>();
    out.top = r.number<double>();
    out.bottom = r.number<double>();
    const auto count = r.number<std::uint64_t>();
    // The count comes from the record itself, so the loop also ends once a read has gone bad.
    for (std::uint64_t i = 0; i < count && !r.bad(); ++i) {
        Monitor m;
        m.frame = readBox(r);
        m.visible = readBox(r);
        out.monitors.push_back(m);
    }
    if (!r.ok()) layer::throwMismatch(kScreenModule);
    return out;
}

void moveWindow(const FrontWindow& window, const Box& frame) {
    const QuorvantScreenTable* t = module();
    if (!t) return;
    const QuorvantScreenWindow w{window.window, window.left, window.right, window.top,
                                 window.bottom};
    const QuorvantScreenBox box{frame.x, frame.y, frame.width, frame.height};
    layer::Buffer message(t->header);
    // Failures are the window manager's to ignore, as they would be anyway.
    (void)t->move_window(&w, &box, message.out());
}

}  // namespace quorvant::screen
