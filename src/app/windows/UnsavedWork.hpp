// What every window that can hold unsaved work does before it closes (the PDF editor, the
// annotation editor): the one question, "Save changes to a copy?", and the close of its windows
// one after the other as the person would close them, for a quit.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <string_view>
#include <vector>

namespace quorvant::app::windowkit {

enum class CloseChoice { saveAs, discard, cancel };

// The title of a window that holds work: the work ("letter.pdf", "Screenshot") with the place of
// the unsaved-changes mark, then which window it is, as the notices name the window of `module`:
// "letter.pdf[*] — PDF editor". Two windows of one file in two editors read apart.
QString titleOfWork(const QString& work, std::string_view module);

// Asks "Save changes to a copy?" over `parent`, modal for the whole program: "Save as…" (the
// default), "Discard" or "Cancel"; a question closed without an answer is a cancel. Work opened
// from a file adds that the file is never changed; work that has none (a screen capture) doesn't.
// The question is titled as the window it is about, so that a list of windows tells which work
// it asks for.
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
