// The D-Bus layer's light half: calls into the dbus module, loaded on first use.
#include "platform/dbus/Dbus.hpp"

#include <new>

#include "base/LayerRecord.hpp"
#include "base/LayerTable.hpp"
#include "base/ModuleNames.hpp"
#include "base/ToolError.hpp"
#include "platform/dbus/DbusAbi.h"

namespace quorvant::dbus {

namespace {

constexpr const char* kNoModule = "D-Bus isn\u2019t available.";

// Loads the table on the first call and keeps the outcome, null included, so a module that
// couldn't be loaded isn't looked for again. Turning the ToolError into null lets each caller
// answer with an ordinary failure.
const QuorvantDbusTable* module() {
    static const QuorvantDbusTable* const table = []() -> const QuorvantDbusTable* {
        try {
            return &layer::table<QuorvantDbusTable>(kDbusModule, QUORVANT_DBUS_ABI);
        } catch (const ToolError&) {
            return nullptr;
        }
    }();
    return table;
}

// A call that failed inside the module answers like one the service refused.
bool failed(int status, const layer::Buffer& message, std::string* error) {
    if (status == QUORVANT_STATUS_OK) return false;
    // The table's functions report by status code, so running out of memory becomes an exception
    // again here, while other failures become text.
    if (status == QUORVANT_STATUS_NO_MEMORY) throw std::bad_alloc();
    *error = message.text();
    return true;
}

std::vector<std::string> readTexts(layer::RecordReader& r) {
    std::vector<std::string> texts;
    const auto count = r.number<std::uint64_t>();
    // The count comes from the record itself, so the loop also ends as soon as the reader turns
    // bad.
    for (std::uint64_t i = 0; i < count && !r.bad(); ++i) texts.push_back(r.text());
    return texts;
}

// Reads the fields in the order the module's putReply writes them. The number is in the record
// even when its flag is 0, so it is read in either case to keep the reader in step.
Reply readReply(int status, const layer::Buffer& reply, const layer::Buffer& message) {
    Reply r;
    if (failed(status, message, &r.error)) return r;
    layer::RecordReader in(reply.view());
    r.ok = in.number<std::uint32_t>() != 0;
    r.error = in.text();
    const bool hasNumber = in.number<std::uint32_t>() != 0;
    const auto number = in.number<std::uint32_t>();
    if (hasNumber) r.number = number;
    r.fd = in.number<std::int32_t>();
    if (!in.ok()) layer::throwMismatch(kDbusModule);
    return r;
}

// Matches the table's plain C callback; `state` must point to a stop token that lives until the
// call returns.
int askStop(void* state) {
    return static_cast<const std::stop_token*>(state)->stop_requested() ? 1 : 0;
}

}  // namespace

Reply call(Bus bus, const std::string& destination, const std::string& path,
           const std::string& interface, const std::string& method, const std::vector<Arg>& args) {
    const QuorvantDbusTable* t = module();
    if (!t) return {false, kNoModule, std::nullopt, -1};
    layer::RecordWriter w;
    // The kinds 0, 1 and 2 must match the module's readArguments. The arguments true and 7 travel
    // as count 2, then 0 and 1, then 2 and 7.
    w.number(static_cast<std::uint64_t>(args.size()));
    for (const Arg& a : args) {
        if (const bool* b = std::get_if<bool>(&a)) {
            w.number<std::uint8_t>(0);
            w.number<std::uint8_t>(*b);
        } else if (const std::string* s = std::get_if<std::string>(&a)) {
            w.number<std::uint8_t>(1);
            w.text(*s);
        } else {
            w.number<std::uint8_t>(2);
            w.number(std::get<std::uint32_t>(a));
        }
    }
    layer::Buffer reply(t->header), message(t->header);
    const int status = t->call(bus == Bus::system ? 0 : 1, layer::span(destination),
                               layer::span(path), layer::span(interface), layer::span(method),
                               layer::span(w.bytes()), reply.out(), message.out());
    return readReply(status, reply, message);
}

Reply screenSaverInhibit(const std::string& application, const std::string& reason) {
    const QuorvantDbusTable* t = module();
    if (!t) return {false, kNoModule, std::nullopt, -1};
    layer::Buffer reply(t->header), message(t->header);
    const int status =
        t->saver_inhibit(layer::span(application), layer::span(reason), reply.out(), message.out());
    return readReply(status, reply, message);
}

// Best effort: neither a missing module nor a failed call is reported.
void screenSaverUninhibit(std::uint32_t cookie) {
    const QuorvantDbusTable* t = module();
    if (!t) return;
    layer::Buffer message(t->header);
    (void)t->saver_uninhibit(cookie, message.out());
}

namespace {

PortalAnswer portal(const char* method, std::chrono::milliseconds limit, std::stop_token stop) {
    PortalAnswer r;
    const QuorvantDbusTable* t = module();
    // The outcome keeps its default, noPortal, so a missing module looks to the caller like a
    // desktop without a portal.
    if (!t) {
        r.error = kNoModule;
        return r;
    }
    layer::Buffer answer(t->header), message(t->header);
    // `stop` is this function's own parameter, which outlives the call because the module waits
    // for the answer before it returns.
    const int status =
        t->portal(layer::span(method), limit.count(), askStop, &stop, answer.out(), message.out());
    if (failed(status, message, &r.error)) {
        r.outcome = PortalAnswer::Outcome::failed;
        return r;
    }
    layer::RecordReader in(answer.view());
    r.outcome = static_cast<PortalAnswer::Outcome>(in.number<std::uint32_t>());
    r.error = in.text();
    r.uri = in.text();
    const bool hasColour = in.number<std::uint32_t>() != 0;
    // The three doubles are in the record even without a colour, so they are read before the flag
    // decides whether they count.
    std::array<double, 3> colour{};
    for (double& v : colour) v = in.number<double>();
    if (hasColour) r.colour = colour;
    if (!in.ok()) layer::throwMismatch(kDbusModule);
    return r;
}

}  // namespace

PortalAnswer portalScreenshot(std::chrono::milliseconds limit, std::stop_token stop) {
    return portal("Screenshot", limit, std::move(stop));
}

PortalAnswer portalPickColor(std::chrono::milliseconds limit, std::stop_token stop) {
    return portal("PickColor", limit, std::move(stop));
}

EjectResult ejectRemovable() {
    EjectResult r;
    const QuorvantDbusTable* t = module();
    if (!t) {
        r.error = kNoModule;
        return r;
    }
    layer::Buffer result(t->header), message(t->header);
    if (failed(t->eject(result.out(), message.out()), message, &r.error)) return r;
    layer::RecordReader in(result.view());
    r.ok = in.number<std::uint32_t>() != 0;
    r.error = in.text();
    // The ejected names come first. Both lists have the same shape, so swapping these reads would
    // swap the lists without any error.
    r.ejected = readTexts(in);
    r.failed = readTexts(in);
    if (!in.ok()) layer::throwMismatch(kDbusModule);
    return r;
}

}  // namespace quorvant::dbus
