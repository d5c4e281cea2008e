// What every window that can hold unsaved work does before it closes (the PDF editor, the
// annotation editor): the one question, "Save changes to a copy?", and the close of its windows
// one after the other as the person would close them, for a quit.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

namespace quorvant::app::windowkit {

enum class CloseChoice { saveAs, discard, cancel };

// Asks "Save changes to a copy?" over `parent`, modal for the whole program: "Save as…" (the
// default), "Discard" or "Cancel"; a question closed without an answer is a cancel. Work opened
// from a file adds that the file is never changed; work that has none (a screen capture) doesn't.
CloseChoice askSaveChanges(QWidget* parent, bool fromAFile);

// Whether `window`, whose work is `unsaved` or not, may close: one with unsaved work asks through
// `ask`; "Save as…" runs `save`, which answers whether a copy was written (a cancelled or failed
// save keeps the window), "Discard" lets it go, "Cancel" keeps it.
bool mayClose(bool unsaved, QWidget* window, const std::function<CloseChoice(QWidget*)>& ask,
              const std::function<bool()>& save);

// Closes each of `windows` still `open` as the person would, the next once the one before has
// gone: one with `unsaved` work comes forward first, where its question shows over it. False as
// soon as one stayed open; those after it stay open too.
bool closeEachAsking(const std::vector<QWidget*>& windows,
                     const std::function<bool(QWidget*)>& open,
                     const std::function<bool(QWidget*)>& unsaved);

}  // namespace quorvant::app::windowkit
