// The text a text tool works on: the page's main input editor and the model's input, kept in
// step both ways. An edit is laid into a copy of the text the editor gave last, since reading a
// large document out whole on every keystroke would cost more than a frame; a change made
// elsewhere (Paste, Clear, Use example, the host) reaches the editor.
#pragma once

#include <QString>

class QObject;
class QWidget;

namespace quorvant::design {
class TextEditor;
}

namespace quorvant::app {

class ToolboxModel;

class TextInput {
  public:
    // Connections made for the editor live as long as `context`.
    TextInput(ToolboxModel& model, QObject* context);

    // A new main editor in `parent`, showing the model's input. It replaces the one before,
    // which goes with the card that held it.
    design::TextEditor* makeEditor(const QString& placeholder, QWidget* parent);
    // The card that held the editor is being replaced by one without it.
    void forget() { editor_ = nullptr; }
    design::TextEditor* editor() const { return editor_; }
    // Brings the editor up to the model's input when that was changed elsewhere; the editor's
    // own text coming back is recognised without comparing it.
    void sync();

  private:
    ToolboxModel& model_;
    QObject* context_;
    design::TextEditor* editor_ = nullptr;
    QString sent_;  // the text the editor last gave the model
};

}  // namespace quorvant::app
