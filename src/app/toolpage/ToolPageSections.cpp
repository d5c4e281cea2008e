// The tool page's sections: settings, input and output, with copy, save and the history list.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QDesktopServices>
#include <QDrag>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "app/Toast.hpp"
#include "app/design/ColorScheme.hpp"
#include "app/design/Controls.hpp"
#include "app/design/Symbols.hpp"
#include "app/design/Typeface.hpp"
#include "app/results/Chips.hpp"
#include "app/results/VisualOutput.hpp"
#include "app/toolpage/FileRows.hpp"
#include "app/toolpage/FileSections.hpp"
#include "app/toolpage/FileWords.hpp"
#include "app/toolpage/PageParts.hpp"
#include "app/toolpage/ParamControls.hpp"
#include "app/toolpage/ToolPage.hpp"
#include "core/examples/ToolExamples.hpp"
#include "platform/dirs/Dirs.hpp"
#include "platform/locale/NumberFormat.hpp"

namespace quorvant::app {

using design::Button;
using design::ButtonStyle;
using design::Face;
using design::Token;

namespace {

// Tools whose text results are remembered for the session. captureHistory stores nothing for an id
// outside this list, and buildOutput uses the same list to decide whether to draw the earlier
// results.
const std::vector<std::string> kHistoryTools = {"password", "uuid", "random", "lorem"};
// Tools offered "Generate new" in place of a run button. Being listed is not enough:
// runButtonTitle gets to this test only when the tool runs live and takes neither text nor files.
const std::vector<std::string> kGenerateTools = {"password", "uuid", "lorem", "mock", "imggen"};

bool isOneOf(const std::string& id, const std::vector<std::string>& ids) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Joins a count and a noun, adding a plain "s" unless the count is exactly one: 1 gives "1 file",
// 0 gives "0 files", 3 gives "3 files". Nouns with an irregular plural don't fit.
QString plural(std::size_t n, const char* noun) {
    return QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(noun)).arg(n == 1 ? "" : "s");
}

// Makes a widget stacked vertically, with the same margin on all four sides. The layout is a
// QVBoxLayout, and callers rely on that when they static_cast `layout()` to add stretches or
// nested layouts; changing the layout type here would break those casts.
QWidget* column(QWidget* parent, int margin, int spacing) {
    auto* w = new QWidget(parent);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(margin, margin, margin, margin);
    l->setSpacing(spacing);
    return w;
}

// Empties a layout so that it can be filled again. takeAt hands the item over to the caller but an
// item doesn't own its widget, so the two are disposed of separately. Only widgets placed directly
// in the layout are discarded; those inside a nested layout aren't visited, which is why the card
// headers here receive one wrapper widget holding the whole row.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) discard(w);
        delete item;
    }
}

// Writes `bytes` to `target` through a temporary file in the same folder and a rename, so a
// failure leaves neither a partial file nor a temporary one behind. The error text on failure.
std::optional<std::string> writeThroughTemporary(const Path& target,
                                                 const std::vector<std::uint8_t>& bytes) {
    // The temporary file must sit beside the target, since rename can't move a file across file
    // systems. A bare name such as "out.png" has an empty parent path, so "." is used and the
    // template becomes "./.out.png.XXXXXX".
    const Path folder = target.parent_path().empty() ? Path(".") : target.parent_path();
    std::string name = ".";
    name += target.filename().string();
    name += ".XXXXXX";
    std::string temp = (folder / name).string();
    // mkostemp replaces the six X characters inside `temp` itself, so the string has to be mutable
    // and holds the real name afterwards. It creates the file exclusively, so an existing file is
    // not reused, and O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    // No file exists at this point, so there is nothing to close or remove.
    if (fd < 0) return std::strerror(errno);
    int err = 0;
    // A saved image gets the permissions any new file of the user gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // mkostemp creates the file readable and writable by the owner alone, and rename would carry
    // those permissions to the target. With a umask of 022 this widens them to 0666 & ~022 = 0644.
    // The mask can only be read by setting it, hence the pair of calls above.
    if (::fchmod(fd, 0666 & ~mask) != 0) err = errno;
    std::size_t done = 0;
    // write may take fewer bytes than asked, so `done` advances by what was really written and the
    // rest is offered again. An interrupted call is retried. A return of zero counts as an I/O
    // error, because otherwise the loop would spin without progress. Empty input skips the loop
    // and yields an empty file.
    while (err == 0 && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            err = n < 0 ? errno : EIO;
        else
            done += static_cast<std::size_t>(n);
    }
    // The data is flushed before the rename, so that after a crash the target's name doesn't lead
    // to contents that had not reached the disk.
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    // close runs even after an earlier error, so the descriptor isn't leaked, and it may itself
    // report a delayed write failure. The first error is the one kept, as it is closest to the
    // cause.
    if (::close(fd) != 0 && err == 0) err = errno;
    // rename swaps the new file in as one step, so a reader of an existing target sees either the
    // old contents or the complete new ones. After it succeeds the temporary name no longer
    // exists, which is why only the failure path unlinks.
    if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        // The message is made from the saved `err`, not from errno, which the unlink just before
        // may have changed.
        return std::strerror(err);
    }
    return std::nullopt;
}

// `text` (the document's plain text before an edit) with the edit laid in: `removed` characters
// at `at` replaced by the `added` ones now there, in the form toPlainText gives. The whole text
// when the edit reaches past what `text` holds (the document's closing paragraph mark).
QString applyEdit(const QString& text, const QTextDocument& doc, int at, int removed, int added) {
    // characterCount includes the closing paragraph mark, which toPlainText doesn't return, so the
    // last usable position is one less. For a document holding "abc" the count is 4: an edit at 0
    // with 3 added characters passes, one with 4 falls back to reading the whole text. The same
    // fallback covers a removal that goes past the end of `text`.
    if (at < 0 || removed < 0 || added < 0 || at + removed > text.size() ||
        at + added > doc.characterCount() - 1)
        return doc.toPlainText();
    // QTextCursor takes a non-const document even when it is only used to read. This cursor
    // selects the added range and makes no edit, so the caller's document is left as it was.
    QTextCursor cursor(const_cast<QTextDocument*>(&doc));
    cursor.setPosition(at);
    cursor.setPosition(at + added, QTextCursor::KeepAnchor);
    // selectedText reports paragraph and line breaks as Unicode separators and keeps non-breaking
    // spaces, while toPlainText gives newlines and ordinary spaces. The loop maps one form to the
    // other, character for character, so positions stay aligned. Without it the patched text would
    // drift from what the document reports as its plain text.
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
    // The copy shares its buffer with `text` until replace detaches it, so the caller's string
    // stays unchanged. For example "ab\ncd" with one character removed at 2 and none added becomes
    // "abcd".
    QString out = text;
    out.replace(at, removed, inserted);
    return out;
}

// An image result over the checkerboard; dragging it offers the image itself.
class ImageResult : public QWidget {
  public:
    ImageResult(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {
        setObjectName(QStringLiteral("imageResult"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        // A 16 pixel margin lies on each side, hence the 32. The image is fitted to the remaining
        // width but its height is capped at 328, so the widget is at most 360 tall. At width 400
        // an 800 x 600 image gets 368 * 600 / 800 = 276, plus 32, so 308. A null image or a width
        // with no room inside the margins gives 64.
        if (image_.isNull() || w <= 32) return 64;
        const double fit = std::min<double>(
            360 - 32, double(w - 32) * image_.height() / std::max(1, image_.width()));
        return static_cast<int>(std::ceil(fit)) + 32;
    }
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 8, 8);
        // The clip keeps the square tiles of the checkerboard out of the rounded corners. It is
        // lifted before the outline is drawn, since the same path would cut off part of the border
        // stroke.
        p.setClipPath(clip);
        p.fillRect(rect(), tokenColor(Token::background100, this));
        for (const QPoint& at : Checkerboard::cells(width(), height()))
            p.fillRect(QRect(at, QSize(8, 8)), tokenColor(Token::gray100, this));
        // The image is scaled to fit inside the margins, enlarged if it is small, and centred in
        // what is left. In a 400 x 360 widget a square image gets a 368 x 328 box, is drawn 328 x
        // 328, and starts at x = 16 + 20 = 36, y = 16.
        const QSizeF box(width() - 32, height() - 32);
        const QSizeF s = QSizeF(image_.size()).scaled(box, Qt::KeepAspectRatio);
        const QRectF target(16 + (box.width() - s.width()) / 2,
                            16 + (box.height() - s.height()) / 2, s.width(), s.height());
        // Small images (pixel art, icons) stay crisp; larger ones are smoothed.
        p.setRenderHint(QPainter::SmoothPixmapTransform, image_.width() >= 128);
        p.drawImage(target, image_);
        p.setClipping(false);
        drawBox(p, QRectF(rect()), 8, Qt::transparent,
                std::make_pair(1.0, tokenColor(Token::border, this)));
    }
    void mousePressEvent(QMouseEvent* e) override { pressAt_ = e->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* e) override {
        // A drag begins once the left button is held and the pointer is at least 6 pixels from the
        // press, counted across plus down, so 3 right and 3 down is enough. A slight wobble during
        // a click therefore starts nothing.
        if (!(e->buttons() & Qt::LeftButton) ||
            (e->position().toPoint() - pressAt_).manhattanLength() < 6)
            return;
        // Qt disposes of the QDrag when the drag is over, and the drag owns its mime data, so
        // neither is deleted here. exec returns only after the drop or cancellation. Only copying
        // is offered, so a drop target can't ask for a move.
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setImageData(image_);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    }

  private:
    QImage image_;
    QPoint pressAt_;
};

}  // namespace

// ---- settings

void ToolPage::buildSettings() {
    // Builds a complete new card from the tool and the model and swaps it in at the end, rather
    // than updating the old one. The control pointers are dropped first because they belong to the
    // card being replaced.
    controls_.clear();
    auto* card = new SectionCard(QStringLiteral("Settings"), false, this);
    card->setObjectName(QStringLiteral("settingsCard"));
    const auto modes = tool_.modes();
    const std::string mode = modeID();
    // With a single mode there is nothing to choose, so this subtitle, the mode block and the
    // dividing rule are all left out.
    if (modes.size() >= 2) card->setSubtitle(QStringLiteral("%1 modes").arg(modes.size()));
    auto* content = column(card, 0, 0);
    auto* layout = static_cast<QVBoxLayout*>(content->layout());
    const auto options = optionParams();
    if (modes.size() >= 2) {
        auto* block = column(content, 16, 12);
        block->setObjectName(QStringLiteral("modeBlock"));
        block->layout()->addWidget(new design::Label(QStringLiteral("Mode"), block));
        auto* chips = new QWidget(block);
        auto* flow = new FlowLayout(8, chips);
        for (const auto& m : modes) {
            auto* chip =
                new Chip(QString::fromStdString(m.title), m.id == mode, Chip::Size::mode, chips);
            chip->setObjectName(QString::fromStdString("mode." + m.id));
            // The id is captured by value because `modes` is a local list that is gone by the time
            // a chip is clicked. The handler only tells the model; which chip is drawn as selected
            // was decided from `mode` when the row was built.
            connect(chip, &QAbstractButton::clicked, this,
                    [this, id = m.id] { model_.setMode(tool_.id(), id); });
            flow->addWidget(chip);
        }
        block->layout()->addWidget(chips);
        if (auto hint = ToolExamples::modeHint(tool_.id(), mode)) {
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            row->addWidget(new design::Icon(QStringLiteral("info.circle"), 11, block), 0,
                           Qt::AlignTop);
            auto* text = makeText(QString::fromStdString(*hint), int(Face::regular), 13,
                                  Token::gray900, block, true);
            text->setObjectName(QStringLiteral("modeHint"));
            row->addWidget(text, 1);
            static_cast<QVBoxLayout*>(block->layout())->addLayout(row);
        }
        layout->addWidget(block);
    }
    if (modeNeedsModel()) {
        // Said where the mode is chosen, in place of the run it can't make here.
        QString title;
        // The title is looked up by id and stays empty if no mode matches. The note then reads as
        // the mode's title followed by the reason in brackets. That reason is passed with its
        // explicit length, so it need not end in a null character.
        for (const auto& m : modes)
            if (m.id == mode) title = QString::fromStdString(m.title);
        auto* note = makeText(
            title + QStringLiteral(" (") +
                QString::fromUtf8(kNeedsModelNote.data(), qsizetype(kNeedsModelNote.size())) + u')',
            int(Face::regular), 13, Token::gray900, content, true);
        note->setObjectName(QStringLiteral("modeNeedsModel"));
        layout->addWidget(note);
    }
    // The divider is drawn only when there is a block on both sides of it: the mode chips above
    // and the options below.
    if (modes.size() >= 2 && !options.empty()) {
        class Rule : public QWidget {
          public:
            using QWidget::QWidget;

          protected:
            void paintEvent(QPaintEvent*) override {
                QPainter(this).fillRect(rect(), tokenColor(Token::border, this));
            }
        };
        auto* rule = new Rule(content);
        rule->setFixedHeight(1);
        layout->addWidget(rule);
    }
    if (!options.empty()) {
        auto* block = column(content, 16, 12);
        block->setObjectName(QStringLiteral("optionsBlock"));
        block->layout()->addWidget(new design::Label(QStringLiteral("Options"), block));
        auto* holder = new QWidget(block);
        auto* flow = new FlowLayout(24, holder);
        for (const auto& p : options) {
            // The control reads and writes its value through these two functions, so the model
            // remains the place where it is stored. Each captures its own copy of the parameter,
            // since `options` ends with this method while the control lives on.
            ValueBinding binding{[this, p] { return model_.value(tool_, p); },
                                 [this, p](const std::string& v) { model_.setValue(tool_, p, v); }};
            auto* control = new ParamControl(p, tool_.id(), mode, std::move(binding), holder);
            // Plain pointers, without ownership: the controls belong to `holder` and go away with
            // the card. That is why the list has to be cleared on each rebuild.
            controls_.push_back(control);
            flow->addWidget(control);
        }
        block->layout()->addWidget(holder);
        layout->addWidget(block);
    }
    // Takes up spare height, so the blocks stay at the top when the card is taller than its
    // contents.
    layout->addStretch(1);
    card->setContent(content);
    // The old card goes only after the new one is complete, because settingsCard_ still refers to
    // it until the next line.
    if (settingsCard_) discard(settingsCard_);
    settingsCard_ = card;
}

// ---- input

void ToolPage::buildInput() {
    // The card takes one of three shapes: an editor for text tools, possibly with parameter panes
    // beside it; panes alone for tools without input; and the file zone for file tools. The two
    // lambdas below build the editor parts and are called from whichever branch needs them.
    const InputKind kind = tool_.inputKind();
    const auto extra = panes();
    const std::string mode = modeID();
    QString title = QStringLiteral("Input");
    if (kind.isFiles()) title = kind.multiple ? QStringLiteral("Files") : QStringLiteral("File");
    auto* card = new SectionCard(title, false, this);
    card->setObjectName(QStringLiteral("inputCard"));
    // Records on the card whether it has anything to offer. It is false only for a tool that takes
    // no input and has no panes.
    card->setProperty("wanted", kind.kind != InputKind::Kind::none || !extra.empty());
    // The previous editor belongs to the card about to be discarded. A build that makes no main
    // editor must leave this null, because refreshInput would otherwise write into the old one.
    editor_ = nullptr;
    // The example doubles as the placeholder, so an empty editor shows the very text that "Use
    // example" would copy in. Tools or modes without one get the generic prompt.
    const auto sample = ToolExamples::sample(tool_.id(), mode);
    const QString placeholder =
        sample ? QString::fromStdString(*sample) : QStringLiteral("Type or paste text");
    auto makeMainEditor = [&](QWidget* parent) {
        auto* editor = new design::TextEditor(placeholder, true, parent);
        editor->setObjectName(QStringLiteral("inputEditor"));
        editor->setMinimumHeight(200);
        // The text is filled in before contentsChange is connected, so building the editor doesn't
        // count as an edit and isn't sent to the model. editorSent_ has to start from the same
        // text, as later edits are applied to it by position.
        editor->setText(model_.input());
        // Straight from the document, without a second copy of a large text per keystroke.
        editorSent_ = model_.input();
        // Each edit is laid into a copy of the text the editor gave last: reading a large
        // document out whole on every keystroke would cost more than a frame.
        connect(editor->editor()->document(), &QTextDocument::contentsChange, this,
                [this, editor](int at, int removed, int added) {
                    // refreshInput sets this property around its own setText. Without the check a
                    // change coming from the model would be sent straight back to it as if the
                    // user had typed it.
                    if (editor->property("syncing").toBool()) return;
                    editorSent_ =
                        applyEdit(editorSent_, *editor->editor()->document(), at, removed, added);
                    // The same string object is kept in editorSent_ and handed on. That lets
                    // refreshInput recognise the text by its shared buffer when it comes back,
                    // instead of comparing a long document character by character.
                    model_.setInput(editorSent_);
                });
        return editor;
    };
    auto paneRow = [&](bool withMain) {
        const auto samples = ToolExamples::sampleParams(tool_.id(), mode);
        // For comparisons the panes are labelled "Original" and "Changed" in place of the generic
        // "Input" and the parameter's title. Either the tool or the current mode can make it a
        // comparison.
        const bool diff = tool_.id() == "diff" || mode == "diff";
        auto* row = new QWidget(card);
        auto* l = new QHBoxLayout(row);
        l->setContentsMargins(12, 12, 12, 12);
        l->setSpacing(12);
        auto pane = [&](const QString& paneTitle, QWidget* editor) {
            auto* c = column(row, 0, 8);
            c->layout()->addWidget(new design::Label(paneTitle, c));
            editor->setParent(c);
            editor->setMinimumSize(280, 200);
            c->layout()->addWidget(editor);
            l->addWidget(c, 1);
        };
        if (withMain) {
            editor_ = makeMainEditor(row);
            pane(diff ? QStringLiteral("Original") : QStringLiteral("Input"), editor_);
        }
        for (const auto& p : extra) {
            auto it = samples.find(p.id);
            const auto* ml = std::get_if<ToolParameter::Multiline>(&p.kind);
            // The placeholder comes from the mode's sample if there is one, then from the
            // parameter's own multiline placeholder, and is otherwise empty. get_if gives null for
            // a parameter of another kind, which the inner choice allows for.
            const QString ph = QString::fromStdString(
                it != samples.end() ? it->second : (ml ? ml->placeholder : std::string()));
            auto* editor = new design::TextEditor(ph, true, row);
            editor->setObjectName(QString::fromStdString("pane." + p.id));
            editor->setText(QString::fromStdString(model_.value(tool_, p)));
            // Connected after the initial setText, so filling the pane writes nothing back.
            // textChanged can also fire when only formatting changed, and the comparison keeps
            // such signals from reaching the model as new values.
            connect(editor->editor(), &QPlainTextEdit::textChanged, this, [this, editor, p] {
                const std::string v = editor->editor()->toPlainText().toStdString();
                if (v != model_.value(tool_, p)) model_.setValue(tool_, p, v);
            });
            pane(diff ? QStringLiteral("Changed") : QString::fromStdString(p.title), editor);
        }
        return row;
    };

    if (kind.kind == InputKind::Kind::text) {
        // refreshInput finds this button and "Clear" by their visible text in order to show or
        // hide them. Changing either label here without changing it there would leave the button
        // permanently visible.
        auto* useExample =
            new Button(QStringLiteral("Use example"), ButtonStyle::Kind::ghost, card);
        useExample->setToolTip(QStringLiteral("Copy the example into the input to edit it"));
        connect(useExample, &QAbstractButton::clicked, this, [this] {
            // The sample is looked up again at the click with the mode current then, not taken
            // from the one found while building. With no sample the input is simply emptied.
            auto s = ToolExamples::sample(tool_.id(), modeID());
            model_.setInput(s ? QString::fromStdString(*s) : QString());
        });
        auto* paste = new Button(QStringLiteral("Paste"), ButtonStyle::Kind::ghost, card);
        connect(paste, &QAbstractButton::clicked, this,
                [this] { model_.setInput(QGuiApplication::clipboard()->text()); });
        auto* clear = new Button(QStringLiteral("Clear"), ButtonStyle::Kind::ghost, card);
        connect(clear, &QAbstractButton::clicked, this, [this] { model_.setInput(QString()); });
        card->trailing()->addWidget(useExample);
        card->trailing()->addWidget(paste);
        card->trailing()->addWidget(clear);
        if (extra.empty()) {
            auto* holder = column(card, 12, 0);
            editor_ = makeMainEditor(holder);
            holder->layout()->addWidget(editor_);
            card->setContent(holder);
        } else {
            card->setContent(paneRow(true));
        }
    } else if (kind.kind == InputKind::Kind::none) {
        // This subtitle is set here alone. refreshInput leaves the card of a tool without input
        // untouched, and inputSubtitle returns whatever is already shown.
        card->setSubtitle(QStringLiteral("Edit the list \u2014 results update as you type"));
        if (!extra.empty()) card->setContent(paneRow(false));
    } else {
        if (!model_.files().empty()) {
            auto* clearAll =
                new Button(QStringLiteral("Clear all"), ButtonStyle::Kind::ghost, card);
            connect(clearAll, &QAbstractButton::clicked, this, [this] {
                // The skipped files are kept apart from the model's list, so both have to be
                // emptied. They go first, so that anything setFiles sets in motion no longer finds
                // them.
                skipped_.clear();
                model_.setFiles({});
            });
            auto* more = new Button(
                kind.multiple ? QStringLiteral("Add files\u2026") : QStringLiteral("Replace\u2026"),
                ButtonStyle::Kind::secondary, card);
            connect(more, &QAbstractButton::clicked, this, [this] { chooseFiles(); });
            card->trailing()->addWidget(clearAll);
            card->trailing()->addWidget(more);
        }
        card->setContent(buildFileZone(card));
    }
    // The new card must be in place before refreshInput runs, since that method works on
    // inputCard_: it fills in the subtitle and sets which header buttons are visible.
    if (inputCard_) discard(inputCard_);
    inputCard_ = card;
    refreshInput();
}

// Gives the line under the input card's title. Text tools get the example notice or a character
// count, file tools an invitation or a summary of the accepted files. Any other tool keeps its
// present subtitle, so calling this doesn't wipe out the one buildInput set.
std::optional<QString> ToolPage::inputSubtitle() const {
    const InputKind kind = tool_.inputKind();
    if (kind.kind == InputKind::Kind::text) {
        if (showingExample())
            return QStringLiteral("Showing an example \u2014 type or paste your own");
        return QStringLiteral("%1 characters").arg(characterCount(model_.input()));
    }
    if (kind.isFiles()) {
        if (model_.files().empty()) {
            // The noun is lower case for use inside sentences, so its first letter is raised here:
            // "images" would give "Images you add stay untouched". The emptiness check matters
            // because an empty string has no first character to index.
            QString noun = FileKinds::noun(kind.types(), kind.multiple);
            if (!noun.isEmpty()) noun[0] = noun[0].toUpper();
            return noun + QStringLiteral(" you add stay untouched");
        }
        return acceptedSummary();
    }
    return inputCard_ ? inputCard_->subtitle() : std::nullopt;
}

// Brings the existing card up to date without rebuilding it, so the editor and its cursor survive
// while the user types. It does nothing before the first buildInput.
void ToolPage::refreshInput() {
    if (!inputCard_) return;
    if (tool_.inputKind().kind != InputKind::Kind::none) inputCard_->setSubtitle(inputSubtitle());
    if (tool_.inputKind().kind == InputKind::Kind::text) {
        for (QAbstractButton* b : inputCard_->findChildren<QAbstractButton*>()) {
            if (b->text() == QStringLiteral("Use example")) b->setVisible(showingExample());
            if (b->text() == QStringLiteral("Clear")) b->setVisible(!model_.input().isEmpty());
        }
    }
    // A change made elsewhere (Paste, Clear, Use example, the host) reaches the editor; the
    // editor's own text coming back is recognised without comparing it.
    if (editor_ && !model_.input().isSharedWith(editorSent_) && editor_->text() != model_.input()) {
        editor_->setProperty("syncing", true);
        editor_->setText(model_.input());
        editor_->setProperty("syncing", false);
        // The change handler returned early during the sync, so the record is updated by hand. If
        // it were left stale, the next keystroke would be applied by position to a text the editor
        // no longer holds.
        editorSent_ = model_.input();
    }
}

// ---- the file zone: the drop target or the rows, and the files the tool cannot open

QWidget* ToolPage::buildFileZone(QWidget* parent) {
    // Builds the contents of the file card from the model's current files. The zone and its views
    // are made anew each time, while the two row models, acceptedRows_ and unsupportedRows_,
    // belong to the page and are refilled.
    const InputKind kind = tool_.inputKind();
    auto* zone = column(parent, 0, 0);
    zone->setObjectName(QStringLiteral("fileZone"));
    auto* zl = static_cast<QVBoxLayout*>(zone->layout());
    // The old targets go with the earlier zone, so their pointers are dropped before new ones are
    // added.
    dropTargets_.clear();
    acceptedRows_->compact = split_;
    auto choose = [this] { chooseFiles(); };
    if (model_.files().empty()) {
        auto* target = new DropTarget(kind.types(), kind.multiple, false, split_, choose, zone);
        // The highlight is carried over from the page's own flag, so a rebuild in the middle of a
        // drag doesn't lose it.
        target->setTargeted(dropTargeted_);
        dropTargets_.push_back(target);
        zl->addWidget(target, split_ ? 1 : 0);
    } else {
        const auto& accepted = acceptedFiles();
        // The rows are set before the view is made, because its height is then fixed to its size
        // hint. The list is thereby as tall as its contents and shows all rows without scrolling
        // on its own.
        acceptedRows_->setFiles(accepted);
        auto* list = new FileListView(acceptedRows_, zone);
        list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        list->setFixedHeight(list->sizeHint().height());
        // Works on a copy of the list and hands the result back through setFiles, so the model
        // learns of the change. std::erase removes every entry equal to the path, including
        // duplicates.
        list->remove = [this](const Path& file) {
            auto files = model_.files();
            std::erase(files, file);
            model_.setFiles(std::move(files));
        };
        list->open = [this](const Path& file) { options_.open(file); };
        list->reveal = [this](const Path& file) { options_.reveal({file}); };
        // The model may hold nothing but files the tool can't open. The accepted list is then
        // hidden, and the section below lists the rest.
        list->setVisible(!accepted.empty());
        zl->addWidget(list);
        // A tool taking several files keeps a drop target below the list for adding more. A tool
        // taking a single file has none here and uses the "Replace" button in the header.
        if (kind.multiple) {
            auto* more = new DropTarget(kind.types(), true, true, false, choose, zone);
            more->setTargeted(dropTargeted_);
            dropTargets_.push_back(more);
            zl->addWidget(more);
        }
    }
    const auto unsupported = unsupportedFiles();
    if (!unsupported.empty()) {
        auto* rule = new QWidget(zone);
        rule->setFixedHeight(1);
        design::fillFrom(rule, Token::border);
        zl->addWidget(rule);
        auto* header = new QWidget(zone);
        header->setObjectName(QStringLiteral("unsupportedHeader"));
        header->setFixedHeight(40);
        auto* hl = new QHBoxLayout(header);
        hl->setContentsMargins(16, 0, 16, 0);
        hl->setSpacing(8);
        class Warning : public QWidget {
          public:
            using QWidget::QWidget;
            QSize sizeHint() const override { return {12, 12}; }

          protected:
            void paintEvent(QPaintEvent*) override {
                QPainter p(this);
                // Rendered at the screen's pixel ratio, so the symbol stays sharp on dense
                // displays. It is 11 units wide in a 12 unit box, which is why it is drawn at an
                // offset of (12 - 11) / 2 = 0.5.
                const QPixmap pm =
                    design::Symbols::render("exclamationmark.triangle",
                                            tokenColor(Token::red, this), 11, devicePixelRatioF());
                if (!pm.isNull()) p.drawPixmap(QPointF(0.5, 0.5), pm);
            }
        };
        auto* warning = new Warning(header);
        warning->setFixedSize(12, 12);
        hl->addWidget(warning, 0, Qt::AlignVCenter);
        const QString what = unsupported.size() == 1
                                 ? QStringLiteral("this file")
                                 : QStringLiteral("these %1 files").arg(unsupported.size());
        auto* text =
            makeText(QStringLiteral("Skipped \u2014 ") + QString::fromStdString(tool_.title()) +
                         QStringLiteral(" can\u2019t open ") + what,
                     int(Face::medium), 11, Token::gray1000, header);
        text->setObjectName(QStringLiteral("unsupportedTitle"));
        // Two lines fit the header, so a long title wraps instead of being cut mid-word.
        text->setWordWrap(true);
        // A minimum width of one lets the layout squeeze the label below its natural width, so it
        // wraps rather than pushing the Dismiss button out.
        text->setMinimumWidth(1);
        hl->addWidget(text, 1);
        auto* dismiss = new Button(QStringLiteral("Dismiss"), ButtonStyle::Kind::ghost, header);
        connect(dismiss, &QAbstractButton::clicked, this, [this] {
            skipped_.clear();
            std::vector<Path> keep = acceptedFiles();
            // Unsupported files can be in the model's list, in skipped_, or in both. If the model
            // held some, setting the shorter list announces the change. If they were only in
            // skipped_, the model has nothing new to say, so the card is rebuilt and laid out by
            // hand.
            if (keep != model_.files()) {
                model_.setFiles(std::move(keep));
            } else {
                buildInput();
                relayout(true);
            }
        });
        hl->addWidget(dismiss);
        zl->addWidget(header);
        unsupportedRows_->setFiles(unsupported);
        auto* list = new FileListView(unsupportedRows_, zone);
        list->setObjectName(QStringLiteral("unsupportedList"));
        list->separators = false;
        list->opacity = 0.7;
        list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        list->setFixedHeight(list->sizeHint().height());
        // Follows the same rule as Dismiss for a single file: take it out of skipped_, then either
        // change the model's list if the file is in it or rebuild the card directly. Without the
        // second branch the row would stay on screen after its removal.
        list->remove = [this](const Path& file) {
            std::erase(skipped_, file);
            auto files = model_.files();
            if (std::find(files.begin(), files.end(), file) != files.end()) {
                std::erase(files, file);
                model_.setFiles(std::move(files));
            } else {
                buildInput();
                relayout(true);
            }
        };
        list->open = [this](const Path& file) { options_.open(file); };
        zl->addWidget(list);
    }
    return zone;
}

// ---- live preview

std::optional<QString> ToolPage::previewSubtitle() const {
    // Only the first accepted file is previewed, so the subtitle names it and counts the others:
    // with three files it ends in "the other 2 get the same settings". Tools without a preview,
    // and an empty selection, have no subtitle.
    const auto& accepted = acceptedFiles();
    if (!PreviewRunner::tools().count(tool_.id()) || accepted.empty()) return std::nullopt;
    QString text = QStringLiteral("Updates as you change settings \u2014 drag to compare ") +
                   QString::fromStdString(accepted.front().filename().string());
    if (accepted.size() >= 2)
        text +=
            QStringLiteral(" \u00B7 the other %1 get the same settings").arg(accepted.size() - 1);
    return text;
}

namespace {

// A small spinner, drawn at 70 % of the control's size.
class Spinner : public QWidget {
  public:
    explicit Spinner(QWidget* parent) : QWidget(parent) {
        setFixedSize(12, 12);
        // One tick every 50 ms turns the arc by 30 degrees, so a full turn takes 12 ticks or 600
        // ms. Qt stops the timer when the widget is destroyed.
        timer_ = startTimer(50);
    }

  protected:
    void timerEvent(QTimerEvent*) override {
        angle_ = (angle_ + 30) % 360;
        update();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset leaves room for the 1.5 wide pen, which is centred on the outline and would
        // otherwise be cut at the widget's edge.
        const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        p.setPen(QPen(tokenColor(Token::gray300, this), 1.5));
        p.drawEllipse(r);
        p.setPen(QPen(tokenColor(Token::gray900, this), 1.5, Qt::SolidLine, Qt::RoundCap));
        // drawArc counts in sixteenths of a degree and runs counter-clockwise for positive values.
        // The negated start makes the growing angle turn clockwise, and the visible arc spans 100
        // degrees.
        p.drawArc(r, -angle_ * 16, 100 * 16);
    }

  private:
    int timer_ = 0;
    int angle_ = 90;
};

// The checkerboard with a spinner while no preview is there yet.
class PreviewPlaceholder : public QWidget {
  public:
    PreviewPlaceholder(int height, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("previewPlaceholder"));
        // buildPreview passes this the same height as the finished comparison, so the card need
        // not change size when the first preview arrives.
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* l = new QVBoxLayout(this);
        l->addWidget(new Spinner(this), 0, Qt::AlignCenter);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 8, 8);
        p.setClipPath(clip);
        p.fillRect(rect(), tokenColor(Token::background100, this));
        for (const QPoint& at : Checkerboard::cells(width(), height()))
            p.fillRect(QRect(at, QSize(8, 8)), tokenColor(Token::gray100, this));
        p.setClipping(false);
        drawBox(p, QRectF(rect()), 8, Qt::transparent,
                std::make_pair(1.0, tokenColor(Token::border, this)));
    }
};

}  // namespace

// Refills the preview card from the runner's state: failure text, placeholder, or the comparison
// with its figures. The card itself stays, only its subtitle, header and content are replaced, and
// nothing happens if there is no card.
void ToolPage::buildPreview() {
    if (!previewCard_) return;
    const auto& accepted = acceptedFiles();
    const Path file = accepted.empty() ? dirs::temporary() : accepted.front();
    previewCard_->setSubtitle(previewSubtitle());
    // Each call adds a fresh indicator while work is going on, so the previous one has to go first
    // or they would pile up in the header.
    clearLayout(previewCard_->trailing());
    const PreviewRunner::State& state = preview_->state();
    using K = PreviewRunner::State::Kind;
    if (state.kind == K::working) {
        auto* working = new QWidget(previewCard_);
        working->setObjectName(QStringLiteral("previewWorking"));
        auto* l = new QHBoxLayout(working);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(8);
        l->addWidget(new Spinner(working), 0, Qt::AlignVCenter);
        l->addWidget(makeText(QStringLiteral("Updating\u2026"), int(Face::regular), 11,
                              Token::gray900, working));
        previewCard_->trailing()->addWidget(working);
        // A child made under a parent that is already visible starts out hidden, so it is shown
        // explicitly. The same goes for the new content at the end.
        working->show();
    }
    const int height = split_ ? 460 : 320;
    auto* content = column(previewCard_, 0, 12);
    auto* cl = static_cast<QVBoxLayout*>(content->layout());
    switch (state.kind) {
        case K::failed: {
            auto* message =
                makeText(state.message, int(Face::regular), 13, Token::red, content, true);
            message->setObjectName(QStringLiteral("previewFailure"));
            cl->addWidget(message);
            break;
        }
        case K::idle:
        case K::working:
            cl->addWidget(new PreviewPlaceholder(height, content));
            break;
        case K::ready: {
            cl->addWidget(new BeforeAfter(file, state.file, height, content));
            auto* figures = new QWidget(content);
            figures->setObjectName(QStringLiteral("previewFigures"));
            auto* row = new QHBoxLayout(figures);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(16);
            row->addWidget(
                makePreviewStat(QStringLiteral("Before"), FileMeta::describe(file), figures));
            row->addWidget(new design::Icon(QStringLiteral("arrow.right"), 11, figures), 0,
                           Qt::AlignVCenter);
            row->addWidget(
                makePreviewStat(QStringLiteral("After"), FileMeta::describe(state.file), figures));
            row->addStretch(1);
            const SizePill pill = SizePill::of(file, state.file);
            auto* p =
                new results::Pill(pill.text, pill.smaller ? Token::green : Token::gray900, figures);
            p->setObjectName(QStringLiteral("sizePill"));
            row->addWidget(p, 0, Qt::AlignVCenter);
            cl->addWidget(figures);
            // Growth is pointed out only for these two tools, and only when the result is strictly
            // larger: 100 bytes becoming 120 shows the note, 100 staying 100 does not. The size
            // pill above appears in either case.
            if ((tool_.id() == "imgcompress" || tool_.id() == "imgconvert") &&
                SizeDelta::bytes(file) < SizeDelta::bytes(state.file)) {
                auto* warning = new QWidget(content);
                warning->setObjectName(QStringLiteral("sizeWarning"));
                auto* wl = new QHBoxLayout(warning);
                wl->setContentsMargins(0, 0, 0, 0);
                wl->setSpacing(8);
                wl->addWidget(new design::Icon(QStringLiteral("info.circle"), 11, warning), 0,
                              Qt::AlignTop);
                wl->addWidget(makeText(QStringLiteral("This one comes out bigger than the "
                                                      "original \u2014 it was already well "
                                                      "compressed. Lower the quality to shrink "
                                                      "it."),
                                       int(Face::regular), 11, Token::gray900, warning, true),
                              1);
                cl->addWidget(warning);
            }
            break;
        }
    }
    previewCard_->setContent(content);
    content->show();
}

// ---- batches

void ToolPage::batchChanged() {
    // Called when the batch moves on. The file rows, the output card and the action bar each show
    // part of its progress, so all three are refreshed together. The row model is checked first,
    // as it may not exist.
    if (acceptedRows_) acceptedRows_->statusesChanged();
    buildOutput();
    refreshActionBar();
}

// ---- output

std::optional<QString> ToolPage::outputSubtitle() const {
    // Once a batch has entries it describes the output, whatever the single runner's state is. An
    // empty batch falls through to that state.
    if (runsBatches() && !batch_->order().empty()) {
        const std::size_t n = batch_->order().size();
        if (batch_->active())
            return QStringLiteral("Processing %1 of %2\u2026")
                .arg(std::min(batch_->finished() + 1, n))
                .arg(n);
        QString text = QStringLiteral("%1 of %2 saved next to the originals")
                           .arg(batch_->succeeded().size())
                           .arg(n);
        if (const std::size_t failed = batch_->failures(); failed > 0)
            text += QStringLiteral(" \u00B7 %1 failed").arg(failed);
        return text;
    }
    const RunState& s = runner_->state();
    switch (s.kind) {
        case RunState::Kind::running:
            if (!s.fraction) return QStringLiteral("Working\u2026");
            // The fraction is cut, not rounded, so 0.999 shows as 99% and 100% waits until the
            // work is complete.
            return QStringLiteral("Working\u2026 %1%")
                .arg(static_cast<long long>(std::trunc(*s.fraction * 100)));
        case RunState::Kind::done:
            switch (s.result->kind()) {
                case ToolResult::Kind::text:
                    if (showingExample())
                        return QStringLiteral("Result for the example \u2014 type your own above");
                    return QStringLiteral("%1 characters").arg(s.characters);
                case ToolResult::Kind::image:
                    return QStringLiteral("Image");
                case ToolResult::Kind::files:
                    return plural(s.result->files().size(), "file") + QStringLiteral(" saved");
            }
            break;
        case RunState::Kind::failed:
            return QStringLiteral("Something went wrong");
        case RunState::Kind::idle:
            if (tool_.inputKind().isFiles()) {
                if (!acceptedFiles().empty() || runsWithoutFiles())
                    return QStringLiteral("Ready \u2014 press Run or Ctrl \u21A9");
                return QStringLiteral("Add files, then run");
            }
            break;
    }
    return std::nullopt;
}

// Works out what the run button would say, and an empty string means that there is no button. The
// order matters: a missing model rules everything out, an active batch can only be stopped, and
// live tools without files need no button unless they generate values. makeRunButton compares
// against "Stop" and "Generate new", so those texts have to match in both places.
QString ToolPage::runButtonTitle() const {
    const InputKind kind = tool_.inputKind();
    if (modeNeedsModel()) return {};
    if (runsBatches() && batch_->active()) return QStringLiteral("Stop");
    if (!runsLiveNow() || kind.isFiles()) {
        if (busy()) return QStringLiteral("Running\u2026");
        if (kind.isFiles()) {
            const auto n = acceptedFiles().size();
            // Asked before the count is looked at, so a tool that can work without files is
            // offered "Run" instead of being told to add some.
            if (runsWithoutFiles()) return QStringLiteral("Run");
            if (n == 0) return QStringLiteral("Add files to run");
            if (PreviewRunner::tools().count(tool_.id()))
                return QStringLiteral("Save ") + plural(n, "file");
            return QStringLiteral("Run on ") + plural(n, "file");
        }
        return QStringLiteral("Run");
    }
    if (kind.kind == InputKind::Kind::none && isOneOf(tool_.id(), kGenerateTools))
        return QStringLiteral("Generate new");
    return {};
}

// Turns the title into a button, or returns null when there is none. The button starts as a child
// of the page; buildOutput moves it into the card's header.
QWidget* ToolPage::makeRunButton() {
    const QString title = runButtonTitle();
    if (title.isEmpty()) return nullptr;
    const bool generate = title == QStringLiteral("Generate new");
    if (title == QStringLiteral("Stop")) {
        auto* stop = new Button(title, ButtonStyle::Kind::secondary, this);
        stop->setObjectName(QStringLiteral("runButton"));
        // Stopping goes to the batch, not through runNow, so this button gets its own handler and
        // returns before the enabling rules below.
        connect(stop, &QAbstractButton::clicked, this, [this] { batch_->cancel(); });
        return stop;
    }
    auto* b = new Button(
        title, generate ? ButtonStyle::Kind::secondary : ButtonStyle::Kind::primary, this);
    b->setObjectName(QStringLiteral("runButton"));
    // "Generate new" can be pressed even while a run is under way. The other titles need the page
    // to be idle and the input to be runnable.
    b->setEnabled(generate || (!busy() && canRun()));
    connect(b, &QAbstractButton::clicked, this, [this] { runNow(); });
    return b;
}

// Adds the actions that fit the finished result to the header row. It adds nothing while work is
// going on or after a failure, and nothing for the example's result, which isn't the user's own.
void ToolPage::addCopyButtons(QWidget* trailing) {
    auto* row = trailing->layout();
    if (runsBatches()) {
        const auto done = batch_->succeeded();
        if (done.empty() || batch_->active()) return;
        std::vector<Path> outputs;
        // Each entry pairs a source with its output, and only the outputs are to be revealed. The
        // list is copied into the handler because `done` is local. The early return keeps the
        // single runner's result from adding a second set of buttons.
        for (const auto& pair : done) outputs.push_back(pair.second);
        auto* b =
            new Button(QStringLiteral("Show in Files"), ButtonStyle::Kind::secondary, trailing);
        connect(b, &QAbstractButton::clicked, this, [this, outputs] { options_.reveal(outputs); });
        row->addWidget(b);
        return;
    }
    const RunState& s = runner_->state();
    if (s.kind != RunState::Kind::done || showingExample()) return;
    // The handlers capture this copy, so a button acts on the result that was showing when it was
    // built and not on whatever the runner holds when it is clicked.
    const auto result = s.result;
    switch (result->kind()) {
        case ToolResult::Kind::text: {
            // A live tool without files has either no run button or the secondary "Generate new",
            // so copying may be the main action. Elsewhere the run button has that role and
            // copying steps back.
            const bool primary = runsLiveNow() && !tool_.inputKind().isFiles();
            auto* b = new Button(
                copied_ ? QStringLiteral("Copied") : QStringLiteral("Copy output"),
                primary ? ButtonStyle::Kind::primary : ButtonStyle::Kind::secondary, trailing);
            b->setEnabled(!s.text.isEmpty());
            const QString text = s.text;
            connect(b, &QAbstractButton::clicked, this, [this, text] { copyText(text); });
            row->addWidget(b);
            break;
        }
        case ToolResult::Kind::image: {
            auto* copy =
                new Button(copied_ ? QStringLiteral("Copied") : QStringLiteral("Copy image"),
                           ButtonStyle::Kind::secondary, trailing);
            connect(copy, &QAbstractButton::clicked, this,
                    [this, result] { copyImage(result->image()); });
            auto* save =
                new Button(QStringLiteral("Save\u2026"), ButtonStyle::Kind::secondary, trailing);
            // The local button is also called `save`, so the method has to be reached through
            // `this`.
            connect(save, &QAbstractButton::clicked, this,
                    [this, result] { this->save(result->image()); });
            row->addWidget(copy);
            row->addWidget(save);
            break;
        }
        case ToolResult::Kind::files: {
            auto* b =
                new Button(QStringLiteral("Show in Files"), ButtonStyle::Kind::secondary, trailing);
            connect(b, &QAbstractButton::clicked, this,
                    [this, result] { options_.reveal(result->files()); });
            row->addWidget(b);
            break;
        }
    }
}

design::TextEditor* ToolPage::rawEditor(QWidget* parent, const QString& placeholder,
                                        const QString& text) {
    // One editor serves every result of the page: a large text is replaced in place rather than
    // torn down with a whole widget (and read back out) on the GUI thread.
    if (!rawEditor_) {
        rawEditor_ = new design::TextEditor(placeholder, false, this);
        rawEditor_->setObjectName(QStringLiteral("outputEditor"));
        // From now on a text result comes with its document set out on the worker.
        runner_->setPrepareDocument([look = rawEditor_->look()](const QString& result) {
            return design::TextEditor::prepare(result, look);
        });
    }
    // Giving a widget a new parent hides it, which is why show is called before returning. The
    // editor can therefore move between contents on each rebuild and keep its text.
    rawEditor_->setParent(parent);
    rawEditor_->editor()->setPlaceholderText(placeholder);
    // The text is replaced only if it differs by buffer from what is shown, so a rebuild for a
    // changed header costs nothing here. Two empty strings need not share a buffer, hence the
    // separate test for them.
    if (!text.isSharedWith(rawShown_) && !(text.isEmpty() && rawShown_.isEmpty())) {
        const RunState& s = runner_->state();
        // The prepared document belongs to the runner's current text, so it is used only when that
        // very text is asked for. Any other text, such as the empty one behind the placeholder, is
        // set directly.
        if (s.document && text.isSharedWith(s.text))
            rawEditor_->setDocument(s.document);
        else
            rawEditor_->editor()->setPlainText(text);
        // Keeping a copy also keeps the buffer alive. A later text can't land at the same address
        // and be mistaken for the one already shown.
        rawShown_ = text;
    }
    rawEditor_->show();
    return rawEditor_;
}

// Returns the function that decides on the worker whether a text result has a visual form. The
// runner hands it the output once that is known.
ToolRunner::ChooseVisual ToolPage::visualChooser() const {
    // Everything the choice needs is copied now; the worker reads no page state.
    results::VisualOutput::Request request;
    request.toolID = tool_.id();
    request.mode = modeID();
    request.params = params();
    for (const auto& p : visibleParams()) request.paramOrder.push_back(p.id);
    const RunInput in = input();
    // The lambda fills in the request and then moves it out, so it is mutable and each one serves
    // a single call. The input is turned into UTF-8 inside it, which keeps that work off the GUI
    // thread. For inputs other than text an empty string is passed.
    return [request = std::move(request),
            text = in.kind == ToolInput::Kind::text ? in.text : QString()](
               const std::string& output) mutable {
        request.output = output;
        request.input = text.toStdString();
        return std::make_shared<const results::VisualOutput>(
            results::VisualOutput::choose(std::move(request)));
    };
}

// True when a finished text result has a visual form that can be shown. The tests go from left to
// right for a reason: the result is read only once the state is done, and the visual only if there
// is one.
bool ToolPage::visualAvailable() const {
    const RunState& s = runner_->state();
    return s.kind == RunState::Kind::done && s.result->kind() == ToolResult::Kind::text &&
           s.visual && s.visual->available();
}

// Tells whether the plain text editor is what the output card shows. A finished text uses it if
// the user chose Text or no visual exists. Before a result it serves live text tools as an empty
// editor. The answer has to agree with the branches in buildOutput, which relies on it when
// deciding about the scroll area.
bool ToolPage::rawEditorShown() const {
    const RunState& s = runner_->state();
    switch (s.kind) {
        case RunState::Kind::done:
            return s.result->kind() == ToolResult::Kind::text && (showRaw_ || !visualAvailable());
        case RunState::Kind::failed:
            return false;
        case RunState::Kind::running:
        case RunState::Kind::idle:
            break;
    }
    return runsLiveNow() && tool_.inputKind().kind == InputKind::Kind::text;
}

// Rebuilds the output card's header and body from the current state, and does nothing without a
// card. Three costly widgets, the raw editor, the batch section and the visual, are moved out
// first and placed again. Everything else is made anew, so this can be called after any change.
void ToolPage::buildOutput() {
    if (!outputCard_) return;
    // The shared raw editor leaves the old content before that goes.
    if (rawEditor_) {
        rawEditor_->hide();
        rawEditor_->setParent(this);
    }
    const RunState& s = runner_->state();
    // The same precaution for the batch section: it is parked on the page so that it doesn't go
    // down with the content that held it.
    if (batchSection_) {
        batchSection_->hide();
        batchSection_->setParent(this);
    }
    if (visual_) {
        visual_->hide();
        // A visual is kept as long as it was built from the visual the runner holds now, so
        // switching to Text and back doesn't rebuild it. For a new result it is discarded, and the
        // null pointer makes the branch below build another.
        if (visualFor_ == s.visual) {
            visual_->setParent(this);
        } else {
            discard(visual_);
            visual_ = nullptr;
        }
    }
    outputCard_->setSubtitle(outputSubtitle());
    clearLayout(outputCard_->trailing());
    auto* trailing = new QWidget(outputCard_);
    auto* tl = new QHBoxLayout(trailing);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(8);
    const bool live = runsLiveNow();
    const bool textOrNone = !tool_.inputKind().isFiles();
    if (showingExample() && live) tl->addWidget(new ExampleBadge(trailing));

    if (visualAvailable()) {
        auto* sw = new Segmented({QStringLiteral("Visual"), QStringLiteral("Text")},
                                 showRaw_ ? 1 : 0, trailing);
        sw->onSelect = [this](int i) {
            // Index 0 is Visual and 1 is Text, in the order of the labels. The choice is stored on
            // the page, so it outlasts this rebuild and applies to later results too.
            showRaw_ = i == 1;
            buildOutput();
        };
        tl->addWidget(sw, 0, Qt::AlignVCenter);
    }
    if (!(split_ && tool_.inputKind().isFiles())) {
        if (QWidget* run = makeRunButton()) {
            run->setParent(trailing);
            tl->addWidget(run);
        }
    }
    addCopyButtons(trailing);
    outputCard_->trailing()->addWidget(trailing);
    trailing->show();

    auto* content = column(outputCard_, 12, 12);
    auto* cl = static_cast<QVBoxLayout*>(content->layout());
    const bool batchShown = runsBatches() && !batch_->order().empty();
    if (batchShown) {
        // Made when the first batch is shown and reused afterwards; later calls only update it
        // from the batch and place it again.
        if (!batchSection_) {
            batchSection_ = new BatchSection(this);
            batchSection_->open = [this](const Path& f) { options_.open(f); };
            batchSection_->reveal = [this](const Path& f) { options_.reveal({f}); };
        }
        batchSection_->update(*batch_);
        batchSection_->setParent(content);
        cl->addWidget(batchSection_);
        // A live tool without files gets no bar while its progress is unknown, so typing doesn't
        // make one come and go with each run. As soon as there is a fraction the bar appears for
        // it as well.
        batchSection_->show();
    } else if (s.running() && !(s.fraction == std::nullopt && live && textOrNone)) {
        const QString label =
            s.fraction
                ? QStringLiteral("%1%").arg(static_cast<long long>(std::trunc(*s.fraction * 100)))
                : QStringLiteral("Working\u2026");
        cl->addWidget(new WorkingBar(s.fraction, label, false, content));
    }
    QWidget* body = nullptr;
    bool fills = false;
    if (batchShown) {
        // The batch section stands for the result.
    } else if (s.kind == RunState::Kind::done) {
        const auto& result = *s.result;
        if (result.kind() == ToolResult::Kind::image) {
            const auto& png = result.image();
            // Decoded for display only. Copy and save use the original bytes, so the picture isn't
            // encoded a second time. If decoding fails there is no body, and the card shows just
            // its header.
            QImage image = QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG");
            if (!image.isNull()) {
                body = column(content, 0, 8);
                body->layout()->addWidget(new ImageResult(image, body));
                auto* caption = makeText(
                    QStringLiteral("%1 \u00D7 %2 \u00B7 %3 PNG \u00B7 drag it anywhere")
                        .arg(image.width())
                        .arg(image.height())
                        .arg(QString::fromStdString(
                            locale::formatByteCount(static_cast<std::int64_t>(png.size())))),
                    int(Face::regular), 11, Token::gray900, body);
                caption->setObjectName(QStringLiteral("imageCaption"));
                body->layout()->addWidget(caption);
            }
        } else if (result.kind() == ToolResult::Kind::files) {
            auto* inset = new Inset(content);
            auto* il = new QVBoxLayout(inset);
            il->setContentsMargins(0, 0, 0, 0);
            il->setSpacing(0);
            for (const auto& f : result.files()) {
                auto* row = new QWidget(inset);
                row->setFixedHeight(60);
                auto* l = new QHBoxLayout(row);
                l->setContentsMargins(12, 0, 12, 0);
                l->setSpacing(12);
                l->addWidget(new FileThumb(f, 40, row));
                auto* text = column(row, 0, 2);
                text->layout()->addWidget(makeText(QString::fromStdString(f.filename().string()),
                                                   int(Face::medium), 13, Token::gray1000, text));
                QString folder = QString::fromStdString(f.parent_path().string());
                const QString home = QString::fromStdString(dirs::home().string());
                // The home folder is shortened to a tilde. With home "/home/me",
                // "/home/me/Pictures" becomes "~/Pictures". The slash in the test keeps
                // "/home/media" from matching.
                if (!home.isEmpty() && (folder == home || folder.startsWith(home + u'/')))
                    folder = u'~' + folder.mid(home.size());
                QStringList parts;
                // A file that can't be described has an empty text. It is left out, so the line
                // doesn't begin with a lone separator.
                if (QString meta = FileMeta::describe(f); !meta.isEmpty()) parts << meta;
                parts << folder;
                text->layout()->addWidget(makeText(parts.join(QStringLiteral(" \u00B7 ")),
                                                   int(Face::regular), 11, Token::gray900, text));
                l->addWidget(text, 1);
                auto* open = new Button(QStringLiteral("Open"), ButtonStyle::Kind::ghost, row);
                connect(open, &QAbstractButton::clicked, this, [this, f] { options_.open(f); });
                auto* reveal = new Button(QStringLiteral("Reveal"), ButtonStyle::Kind::ghost, row);
                connect(reveal, &QAbstractButton::clicked, this,
                        [this, f] { options_.reveal({f}); });
                l->addWidget(open);
                l->addWidget(reveal);
                il->addWidget(row);
            }
            body = inset;
        } else if (!rawEditorShown()) {
            if (!visual_) {
                results::Env env;
                env.scheduler = schedule_;
                // The visual gets plain functions for copying and opening links in place of access
                // to the page. Copying from inside it therefore doesn't trigger the "Copied" label
                // in the header.
                env.copy = [](const QString& text) {
                    QClipboard* board = QGuiApplication::clipboard();
                    board->clear();
                    board->setText(text);
                };
                env.openLink = [](const QUrl& url) { QDesktopServices::openUrl(url); };
                env.reduceMotion = options_.reduceMotion;
                visual_ = s.visual->build(env);
                visual_->setObjectName(QStringLiteral("visualOutput"));
                // Remembers the source of the visual, which the next rebuild compares with the
                // runner's to decide whether the widget can be kept.
                visualFor_ = s.visual;
            }
            visual_->setParent(content);
            visual_->show();
            body = visual_;
        } else {
            auto* editor = rawEditor(content, QStringLiteral("No output"), s.text);
            const auto lines = static_cast<long long>(s.lines);
            // Stacked, the editor grows with the text at 18 pixels a line plus 24, within limits:
            // 5 lines give 114, raised to 200; 20 lines give 384; 30 lines give 564, lowered to
            // 520. The sum is made in a wide type and clamped before the cast, so a huge line
            // count doesn't overflow. In split view the editor stretches, so a minimum is enough.
            editor->setMinimumHeight(
                split_ ? 200 : static_cast<int>(std::clamp<long long>(lines * 18 + 24, 200, 520)));
            body = editor;
            fills = split_;
        }
    } else if (s.kind == RunState::Kind::failed) {
        class Failure : public QWidget {
          public:
            using QWidget::QWidget;

          protected:
            void paintEvent(QPaintEvent*) override {
                QPainter p(this);
                drawBox(p, QRectF(rect()), 8, tokenColor(Token::red, this, 0.08),
                        std::make_pair(1.0, tokenColor(Token::red, this, 0.4)));
                const QPixmap pm =
                    design::Symbols::render("exclamationmark.circle.fill",
                                            tokenColor(Token::red, this), 16, devicePixelRatioF());
                if (!pm.isNull()) p.drawPixmap(QPointF(12, 13), pm);
            }
        };
        auto* panel = new Failure(content);
        panel->setObjectName(QStringLiteral("failure"));
        auto* l = new QHBoxLayout(panel);
        // The icon is painted, not laid out, so the left margin reserves its place: 12 to the
        // edge, 16 for the icon and 8 between it and the message.
        l->setContentsMargins(12 + 16 + 8, 12, 12, 12);
        auto* message = makeText(s.message, int(Face::regular), 13, Token::gray1000, panel, true);
        message->setObjectName(QStringLiteral("failureMessage"));
        l->addWidget(message, 1);
        body = panel;
    } else {
        // Before the first run a file tool can describe what it will produce. This is asked only
        // when idle, so the description doesn't stand in for a run in progress.
        const auto files = tool_.inputKind().isFiles() && s.kind == RunState::Kind::idle
                               ? ToolExamples::files(tool_.id(), modeID(), params())
                               : std::nullopt;
        if (files) {
            auto* card = new Inset(content);
            auto* l = new QVBoxLayout(card);
            l->setContentsMargins(16, 16, 16, 16);
            l->setSpacing(8);
            auto* top = new QHBoxLayout;
            top->setSpacing(8);
            top->addWidget(new ExampleBadge(card));
            top->addWidget(makeText(QStringLiteral("What you\u2019ll get"), int(Face::medium), 11,
                                    Token::gray900, card));
            top->addStretch(1);
            l->addLayout(top);
            l->addWidget(makeText(QString::fromStdString(*files), int(Face::medium), 13,
                                  Token::gray1000, card, true));
            l->addWidget(
                makeText(QStringLiteral("Saved next to the original. Originals are never changed."),
                         int(Face::regular), 11, Token::gray900, card));
            body = card;
        } else if (textOrNone && live) {
            // Passing an empty text clears an earlier result from the shared editor, so that the
            // placeholder can be seen.
            auto* editor = rawEditor(content, QStringLiteral("Output appears here"), QString());
            editor->setMinimumHeight(160);
            body = editor;
            fills = split_;
        } else {
            QString hint;
            // The most specific case comes first: a run in progress outranks the advice on
            // starting one, and the invitation to try the example appears only if there is one and
            // the input is still empty.
            if (s.running())
                hint = QStringLiteral("Working\u2026");
            else if (tool_.inputKind().isFiles())
                hint = QStringLiteral(
                    "Results are saved next to the originals. Originals are never changed.");
            else if (tool_.inputKind().kind == InputKind::Kind::none)
                hint = QStringLiteral("Press Run (Ctrl \u21A9).");
            else if (ToolExamples::sample(tool_.id(), modeID()) && model_.input().isEmpty())
                hint = QStringLiteral("Press Run (Ctrl \u21A9) to try it on the example.");
            else
                hint = QStringLiteral("Press Run (Ctrl \u21A9).");
            auto* inset = new Inset(content);
            inset->setMinimumHeight(64);
            auto* l = new QVBoxLayout(inset);
            auto* text = makeText(hint, int(Face::regular), 13, Token::gray900, inset, true);
            text->setObjectName(QStringLiteral("outputHint"));
            text->setAlignment(Qt::AlignCenter);
            l->addWidget(text);
            body = inset;
        }
    }
    if (body) cl->addWidget(body, fills ? 1 : 0);
    // The newest entry is the result already shown above, so the list starts at index 1 and needs
    // at least two entries to have anything to show.
    if (isOneOf(tool_.id(), kHistoryTools) && history_.size() >= 2) {
        auto* list = column(content, 0, 8);
        list->setObjectName(QStringLiteral("history"));
        list->layout()->addWidget(makeText(QStringLiteral("Earlier this session"),
                                           int(Face::medium), 11, Token::gray900, list));
        auto* inset = new Inset(list);
        auto* il = new QVBoxLayout(inset);
        il->setContentsMargins(0, 0, 0, 0);
        il->setSpacing(0);
        for (std::size_t i = 1; i < history_.size(); ++i) {
            auto* row = new QWidget(inset);
            row->setFixedHeight(36);
            auto* l = new QHBoxLayout(row);
            l->setContentsMargins(12, 0, 12, 0);
            auto* text = makeText(history_[i], int(Face::regular), 13, Token::gray900, row);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            // The label's own width is ignored, so a long result is cut at the row's edge instead
            // of widening the card.
            text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            l->addWidget(text, 1);
            auto* copy = new Button(QStringLiteral("Copy"), ButtonStyle::Kind::ghost, row);
            // Copied for the handler, because entries in history_ shift and drop out as new
            // results arrive.
            const QString value = history_[i];
            connect(copy, &QAbstractButton::clicked, this,
                    [value] { QGuiApplication::clipboard()->setText(value); });
            l->addWidget(copy);
            il->addWidget(row);
        }
        list->layout()->addWidget(inset);
        cl->addWidget(list);
    }
    // If the body doesn't stretch, this takes the remaining height and keeps everything at the
    // top.
    if (!fills) cl->addStretch(1);
    // Side by side the card is as tall as the window, so a long picture of a text result scrolls
    // inside it; the raw editor and the panes scroll on their own.
    QWidget* placed = content;
    if (split_ && !rawEditorShown() && tool_.inputKind().kind == InputKind::Kind::text &&
        panes().empty()) {
        auto* scroll = new QScrollArea(outputCard_);
        scroll->setObjectName(QStringLiteral("outputScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // setWidget makes the scroll area the owner of the content and turns on its background
        // filling. The lines that turn it off therefore have to come after this one.
        scroll->setWidget(content);
        // The card draws the background; the scroll area would fill it with the window colour.
        content->setAutoFillBackground(false);
        scroll->viewport()->setAutoFillBackground(false);
        placed = scroll;
    }
    outputCard_->setContent(placed);
    content->show();
}

// ---- copy, save, history

void ToolPage::copyText(const QString& text) {
    QClipboard* board = QGuiApplication::clipboard();
    board->clear();
    board->setText(text);
    flashCopied();
}

void ToolPage::copyImage(const std::vector<std::uint8_t>& png) {
    QClipboard* board = QGuiApplication::clipboard();
    board->clear();
    auto* data = new QMimeData;
    // The bytes are placed under the PNG type as they are, so the receiving program gets the same
    // file the tool made. QByteArray takes its own copy and the clipboard takes over the mime
    // data, so nothing depends on `png` afterwards.
    data->setData(QStringLiteral("image/png"), QByteArray(reinterpret_cast<const char*>(png.data()),
                                                          static_cast<qsizetype>(png.size())));
    board->setMimeData(data);
    flashCopied();
}

void ToolPage::save(const std::vector<std::uint8_t>& png) {
    // The suggested name joins the tool and the mode, so "imggen" in a mode called "photo" would
    // give "imggen-photo.png". Closing the dialog without a choice returns no path and ends here
    // without a message.
    const QString proposed = QString::fromStdString(tool_.id() + "-" + modeID() + ".png");
    const auto target = options_.askSavePath(proposed);
    if (!target) return;
    // A failed save is said, and leaves nothing behind.
    if (auto error = writeThroughTemporary(*target, png)) {
        // Both values are put in with one call, so a file name that happens to contain "%2" isn't
        // mistaken for the place of the error text. That text comes from the system in the
        // locale's encoding, hence the conversion.
        Toast::show(QStringLiteral("Couldn\u2019t save %1: %2")
                        .arg(QString::fromStdString(target->filename().string()),
                             QString::fromLocal8Bit(error->c_str())));
    }
}

void ToolPage::flashCopied() {
    // The flag is set before the rebuild because the copy button takes its label from it while
    // being made. A second rebuild after the delay restores the usual label.
    copied_ = true;
    buildOutput();
    // The page may be gone when the delay ends. The callback holds only a weak reference and
    // checks it, and the value behind it, before touching any member.
    std::weak_ptr<bool> alive = alive_;
    // Every copy schedules its own reset; none cancels an earlier one.
    schedule_(copiedMs, [this, alive] {
        auto a = alive.lock();
        if (!a || !*a) return;
        copied_ = false;
        buildOutput();
    });
}

void ToolPage::captureHistory() {
    // Stores the runner's finished text as the newest entry. The order of the tests matters, as
    // the result is read only once the state is done. Empty texts, images and files are not kept.
    const RunState& s = runner_->state();
    if (!isOneOf(tool_.id(), kHistoryTools) || s.kind != RunState::Kind::done ||
        s.result->kind() != ToolResult::Kind::text || s.text.isEmpty())
        return;
    // Only a repeat of the newest entry is dropped, so capturing the same result twice adds one
    // row. The same text appearing again after a different one is stored again: A, B, A keeps all
    // three.
    if (!history_.empty() && history_.front() == s.text) return;
    history_.insert(history_.begin(), s.text);
    // A call adds at most one entry, so removing the last and oldest one is enough to stay within
    // the limit.
    if (history_.size() > historyLimit) history_.pop_back();
}

}  // namespace quorvant::app
