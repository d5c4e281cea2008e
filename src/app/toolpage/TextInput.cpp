#include "app/toolpage/TextInput.hpp"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include "app/design/Controls.hpp"
#include "app/toolpage/ToolboxModel.hpp"

namespace quorvant::app {

namespace {

// `text` (the document's plain text before an edit) with the edit laid in: `removed` characters
// at `at` replaced by the `added` ones now there, in the form toPlainText gives. The whole text
// when the edit reaches past what `text` holds (the document's closing paragraph mark).
QString applyEdit(const QString& text, const QTextDocument& doc, int at, int removed, int added) {
    if (at < 0 || removed < 0 || added < 0 || at + removed > text.size() ||
        at + added > doc.characterCount() - 1)
        return doc.toPlainText();
    QTextCursor cursor(const_cast<QTextDocument*>(&doc));
    cursor.setPosition(at);
    cursor.setPosition(at + added, QTextCursor::KeepAnchor);
    QString inserted = cursor.selectedText();
    for (QChar& c : inserted) {
        switch (c.unicode()) {
            case 0xfdd0:
            case 0xfdd1:
            case QChar::ParagraphSeparator:
            case QChar::LineSeparator:
                c = u'\n';
                break;
            case QChar::Nbsp:
                c = u' ';
                break;
            default:
                break;
        }
    }
    QString out = text;
    out.replace(at, removed, inserted);
    return out;
}

}  // namespace

TextInput::TextInput(ToolboxModel& model, QObject* context) : model_(model), context_(context) {}

design::TextEditor* TextInput::makeEditor(const QString& placeholder, QWidget* parent) {
    auto* editor = new design::TextEditor(placeholder, true, parent);
    editor->setObjectName(QStringLiteral("inputEditor"));
    editor->setMinimumHeight(200);
    editor->setText(model_.input());
    // Straight from the document, without a second copy of a large text per keystroke.
    sent_ = model_.input();
    QObject::connect(editor->editor()->document(), &QTextDocument::contentsChange, context_,
                     [this, editor](int at, int removed, int added) {
                         if (editor->property("syncing").toBool()) return;
                         sent_ =
                             applyEdit(sent_, *editor->editor()->document(), at, removed, added);
                         model_.setInput(sent_);
                     });
    editor_ = editor;
    return editor;
}

void TextInput::sync() {
    if (editor_ && !model_.input().isSharedWith(sent_) && editor_->text() != model_.input()) {
        editor_->setProperty("syncing", true);
        editor_->setText(model_.input());
        editor_->setProperty("syncing", false);
        sent_ = model_.input();
    }
}

}  // namespace quorvant::app
