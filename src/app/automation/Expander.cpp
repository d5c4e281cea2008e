/*
 * Matches typed keys against the snippets and replaces a typed abbreviation with its expansion.
 * The tap's events reach handle, which feeds the buffer; a match schedules expand, which sends the
 * Backspaces and then gives the rendered text to the paster. snippets_ is the list as stored and
 * active_ the part of it that is matched, so the two must be set together. The tap and the timer
 * hold only a weak reference to self_, so an event or expansion that comes after destruction does
 * nothing.
 */
#include "app/automation/Expander.hpp"

#include <xkbcommon/xkbcommon-keysyms.h>

#include "core/store/JsonStore.hpp"
#include "platform/unicode/Segments.hpp"

namespace quorvant::app {

namespace {

std::vector<Snippet> canMatch(const std::vector<Snippet>& snippets) {
    std::vector<Snippet> out;
    for (const Snippet& s : snippets)
        if (!s.expansion.empty()) out.push_back(s);
    return out;
}

}  // namespace

Expander::Expander(ExpanderSinks sinks)
    : sinks_(std::move(sinks)), self_(std::make_shared<Expander*>(this)) {
    sinks_.scheduler = orTimer(std::move(sinks_.scheduler));
    if (!sinks_.now) sinks_.now = [] { return std::chrono::system_clock::now(); };
    snippets_ = JsonStore::loadList<Snippet>(Snippet::kStoreName, sinks_.folder)
                    .value_or(Snippet::defaults());
    active_ = canMatch(snippets_);
    auto post = sinks_.post;
    paster_ = std::make_unique<Paster>(
        sinks_.board,
        [post] {
            if (post) post(XKB_KEY_v, true);
        },
        sinks_.scheduler);
}

Expander::~Expander() {
    *self_ = nullptr;
    stop();
}

void Expander::setSnippets(std::vector<Snippet> snippets) {
    snippets_ = std::move(snippets);
    active_ = canMatch(snippets_);
    JsonStore::saveList(snippets_, Snippet::kStoreName, sinks_.folder);
}

void Expander::start() {
    if (tap_) return;
    if (!sinks_.x11 || !sinks_.x11()) {
        if (sinks_.toast) sinks_.toast(QStringLiteral("Text expansion needs an X11 session."));
        return;
    }
    std::weak_ptr<Expander*> alive = self_;
    tap_ = sinks_.makeTap ? sinks_.makeTap([alive](const input::Event& event) {
        if (auto self = alive.lock(); self && *self) (*self)->handle(event);
    })
                          : nullptr;
    if (!tap_ && sinks_.toast) sinks_.toast(QStringLiteral("Text expansion needs an X11 session."));
}

void Expander::stop() {
    tap_.reset();
    buffer_.reset();
}

void Expander::handle(const input::Event& event) {
    // Events already on their way when the expander stopped.
    if (!tap_) return;
    // A shortcut, or an event other than a key press, may have moved the cursor or changed the
    // text, so what was typed before it no longer counts.
    if (event.type != input::Event::Type::keyDown || event.command) {
        buffer_.reset();
        return;
    }
    std::string characters;
    switch (event.keysym) {
        case XKB_KEY_Return:
        case XKB_KEY_Tab:
        case XKB_KEY_ISO_Left_Tab:
        case XKB_KEY_Escape:
        case XKB_KEY_Left:
        case XKB_KEY_Right:
        case XKB_KEY_Up:
        case XKB_KEY_Down:
            buffer_.reset();
            return;
        case XKB_KEY_BackSpace:
            characters = "\x7F";
            break;
        case XKB_KEY_Delete:
        case XKB_KEY_KP_Delete:
            // Deletes after the cursor: the typed characters stay as they are.
            return;
        default:
            characters = event.characters;
    }
    const std::optional<Snippet> match = buffer_.type(characters, active_);
    if (!match) return;
    std::weak_ptr<Expander*> alive = self_;
    // The snippet is copied into the timer because setSnippets may replace both lists before it
    // fires.
    sinks_.scheduler(kExpandMs, [alive, snippet = *match] {
        if (auto self = alive.lock(); self && *self) (*self)->expand(snippet);
    });
}

void Expander::expand(const Snippet& snippet) {
    // Counted in graphemes, not bytes, as one Backspace is sent for each character the user sees:
    // ";né" is four bytes in UTF-8 but takes three Backspaces.
    const std::size_t erase = unicode::graphemes(snippet.abbreviation).size();
    for (std::size_t i = 0; i < erase; ++i)
        if (sinks_.post) sinks_.post(XKB_KEY_BackSpace, false);
    // Read before the paste, which puts the expansion on the clipboard in place of these contents.
    const std::string clipboard = sinks_.board->text().value_or(QString()).toStdString();
    const std::string text = Snippet::render(snippet.expansion, sinks_.now(), clipboard);
    paster_->paste(QString::fromStdString(text));
}

}  // namespace quorvant::app
