// The desktop clipboard as the clipboard history, the text expander's paste and the panel's pick
// see it: a change count, the offered types, the plain text, and a snapshot that can be put
// back. Only the CLIPBOARD selection: what is merely selected (PRIMARY) is never read.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quorvant::app {

// Every representation of the clipboard's contents that had data, in the order offered.
struct PasteboardSnapshot {
    std::vector<std::pair<QString, QByteArray>> items;
};

class Pasteboard {
  public:
    virtual ~Pasteboard() = default;
    // Goes up by at least one with every change of the contents, ours included.
    virtual std::int64_t changeCount() const = 0;
    // The names of the types (selection targets) offered now.
    virtual QStringList types() const = 0;
    // The plain text; nothing when none is offered.
    virtual std::optional<QString> text() const = 0;
    virtual void setText(const QString& text) = 0;
    virtual PasteboardSnapshot snapshot() const = 0;
    // Puts a snapshot back; an empty one leaves the clipboard empty.
    virtual void restore(const PasteboardSnapshot& snapshot) = 0;
};

// Qt's clipboard (XFixes selection events on X11) behind the interface above.
std::shared_ptr<Pasteboard> systemPasteboard();

}  // namespace quorvant::app
