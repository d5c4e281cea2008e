/*
 * Builds and refreshes the card through which a tool takes its input. `build` makes a new card for
 * the current mode, fills it by the kind of input and puts it in `card_` in place of the old one.
 * `refresh` then updates the subtitle, the buttons that depend on the text and the text link, and
 * can also run alone between builds. Handlers on the widgets change the model or the page state,
 * or call out to the page, and leave the card itself alone, so their effect shows with a later
 * refresh or rebuild.
 */
#include "app/toolpage/InputSection.hpp"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "app/design/Controls.hpp"
#include "app/design/Symbols.hpp"
#include "app/design/Typeface.hpp"
#include "app/toolpage/FileList.hpp"
#include "app/toolpage/FileRows.hpp"
#include "app/toolpage/FileSections.hpp"
#include "app/toolpage/FileWords.hpp"
#include "app/toolpage/PageParts.hpp"
#include "app/toolpage/TextInput.hpp"
#include "app/toolpage/ToolPageHelpers.hpp"
#include "core/examples/ToolExamples.hpp"

namespace quorvant::app {

using design::Button;
using design::ButtonStyle;
using design::Face;
using design::Token;
using namespace toolpage;

// ---- input

InputSection::InputSection(PageState& state, QWidget* page, const ToolPageOptions& options,
                           Calls calls)
    : state_(state),
      tool_(state.tool()),
      model_(state.model()),
      page_(page),
      options_(options),
      calls_(std::move(calls)),
      text_(std::make_unique<TextInput>(model_, page)) {
    // Made once for a file tool and owned by the page, so the rows survive each new card. Other
    // tools leave both pointers null, which is why `rowsDrawnFor` and `statusesChanged` check.
    if (tool_.inputKind().isFiles()) {
        acceptedRows_ = new FileListModel(page);
        acceptedRows_->status = [this](const Path& f) { return state_.batch().status(f); };
        unsupportedRows_ = new FileListModel(page);
        unsupportedRows_->setNote(QStringLiteral("Not supported here"));
    }
}

// Defined here because the header only declares `TextInput`, and the unique_ptr needs the full
// type to delete it.
InputSection::~InputSection() = default;

// The new card is filled while the old one still exists, then takes its place. `makeMainEditor`
// and `paneRow` capture locals by reference and are called only within this function; handlers
// that outlive it capture by value.
void InputSection::build() {
    const InputKind kind = tool_.inputKind();
    const auto extra = state_.panes();
    const std::string mode = state_.modeID();
    QString title = QStringLiteral("Input");
    if (kind.isFiles()) title = kind.multiple ? QStringLiteral("Files") : QStringLiteral("File");
    auto* card = new SectionCard(title, false, page_);
    card->setObjectName(QStringLiteral("inputCard"));
    card->setProperty("wanted", kind.kind != InputKind::Kind::none || !extra.empty());
    text_->forget();
    const auto sample = ToolExamples::sample(tool_, mode);
    const QString placeholder =
        sample ? QString::fromStdString(*sample) : QStringLiteral("Type or paste text");
    auto makeMainEditor = [&](QWidget* parent) { return text_->makeEditor(placeholder, parent); };
    auto paneRow = [&](bool withMain) {
        const auto samples = ToolExamples::sampleParams(tool_, mode);
        // A tool that draws its result as a diff compares the input with a changed copy.
        const auto& layouts = tool_.layouts();
        const bool diff = std::any_of(layouts.begin(), layouts.end(), [&](const ResultLayout& l) {
            return l.kind == ResultLayout::Kind::diff && l.covers(mode);
        });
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
            pane(diff ? QStringLiteral("Original") : QStringLiteral("Input"), makeMainEditor(row));
        }
        // A pane's placeholder is the mode's sample for that parameter, else the placeholder of a
        // multiline parameter, else empty.
        for (const auto& p : extra) {
            auto it = samples.find(p.id);
            const auto* ml = std::get_if<ToolParameter::Multiline>(&p.kind);
            const QString ph = QString::fromStdString(
                it != samples.end() ? it->second : (ml ? ml->placeholder : std::string()));
            auto* editor = new design::TextEditor(ph, true, row);
            editor->setObjectName(QString::fromStdString("pane." + p.id));
            editor->setText(QString::fromStdString(model_.value(tool_, p)));
            // Connected after `setText`, so filling the pane does not write back to the model. `p`
            // is copied because `extra` is gone by the time someone types.
            QObject::connect(
                editor->editor(), &QPlainTextEdit::textChanged, page_, [this, editor, p] {
                    const std::string v = editor->editor()->toPlainText().toStdString();
                    // Text equal to the stored value is not set again, so the model sees no change
                    // where there is none.
                    if (v != model_.value(tool_, p)) model_.setValue(tool_, p, v);
                });
            pane(diff ? QStringLiteral("Changed") : QString::fromStdString(p.title), editor);
        }
        return row;
    };

    if (kind.kind == InputKind::Kind::text) {
        auto* useExample =
            new Button(QStringLiteral("Use example"), ButtonStyle::Kind::ghost, card);
        useExample->setToolTip(QStringLiteral("Copy the example into the input to edit it"));
        // The sample is looked up at the click, for the mode then chosen; without one the input is
        // emptied.
        QObject::connect(useExample, &QAbstractButton::clicked, page_, [this] {
            auto s = ToolExamples::sample(tool_, state_.modeID());
            model_.setInput(s ? QString::fromStdString(*s) : QString());
        });
        auto* paste = new Button(QStringLiteral("Paste"), ButtonStyle::Kind::ghost, card);
        // Replaces the whole input. A clipboard without text gives an empty string, which clears
        // it.
        QObject::connect(paste, &QAbstractButton::clicked, page_,
                         [this] { model_.setInput(QGuiApplication::clipboard()->text()); });
        auto* clear = new Button(QStringLiteral("Clear"), ButtonStyle::Kind::ghost, card);
        QObject::connect(clear, &QAbstractButton::clicked, page_,
                         [this] { model_.setInput(QString()); });
        card->trailing()->addWidget(useExample);
        card->trailing()->addWidget(paste);
        card->trailing()->addWidget(clear);
        if (extra.empty()) {
            auto* holder = column(card, 12, 0);
            holder->layout()->addWidget(makeMainEditor(holder));
            card->setContent(holder);
        } else {
            card->setContent(paneRow(true));
        }
    } else if (kind.kind == InputKind::Kind::none) {
        // Set here because `refresh` leaves this kind's subtitle alone and `subtitle` only reads
        // it back from the card.
        card->setSubtitle(QStringLiteral("Edit the list \u2014 results update as you type"));
        if (!extra.empty()) card->setContent(paneRow(false));
    } else {
        if (!model_.files().empty()) {
            auto* clearAll =
                new Button(QStringLiteral("Clear all"), ButtonStyle::Kind::ghost, card);
            QObject::connect(clearAll, &QAbstractButton::clicked, page_, [this] {
                // Cleared before the model changes, so whatever `setFiles` sets off already finds
                // no skipped files.
                state_.files().clearSkipped();
                model_.setFiles({});
            });
            auto* more = new Button(
                kind.multiple ? QStringLiteral("Add files\u2026") : QStringLiteral("Replace\u2026"),
                ButtonStyle::Kind::secondary, card);
            QObject::connect(more, &QAbstractButton::clicked, page_,
                             [this] { calls_.chooseFiles(); });
            card->trailing()->addWidget(clearAll);
            card->trailing()->addWidget(more);
        }
        card->setContent(buildFileZone(card));
    }
    // The switch comes before `refresh`, which works on `card_` and would otherwise update the
    // card being discarded.
    if (card_) discard(card_);
    card_ = card;
    refresh();
}

// Text tools get the example note or the character count, file tools the summary of the accepted
// files or a line for none yet, and the rest whatever `build` put on the card.
std::optional<QString> InputSection::subtitle() const {
    const InputKind kind = tool_.inputKind();
    if (kind.kind == InputKind::Kind::text) {
        if (state_.showingExample())
            return QStringLiteral("Showing an example \u2014 type or paste your own");
        return QStringLiteral("%1 characters").arg(characterCount(model_.input()));
    }
    if (kind.isFiles()) {
        if (model_.files().empty()) {
            QString noun = FileKinds::noun(kind.types(), kind.multiple);
            // Capitalises the noun for the start of the sentence: "images" gives "Images you add
            // stay untouched". The check keeps an empty noun from being indexed.
            if (!noun.isEmpty()) noun[0] = noun[0].toUpper();
            return noun + QStringLiteral(" you add stay untouched");
        }
        return state_.acceptedSummary();
    }
    return card_ ? card_->subtitle() : std::nullopt;
}

void InputSection::refresh() {
    if (!card_) return;
    if (tool_.inputKind().kind != InputKind::Kind::none) card_->setSubtitle(subtitle());
    if (tool_.inputKind().kind == InputKind::Kind::text) {
        // The buttons are found by their labels, so a label changed in `build` has to change here
        // too. Paste stays visible throughout.
        for (QAbstractButton* b : card_->findChildren<QAbstractButton*>()) {
            if (b->text() == QStringLiteral("Use example")) b->setVisible(state_.showingExample());
            if (b->text() == QStringLiteral("Clear")) b->setVisible(!model_.input().isEmpty());
        }
    }
    text_->sync();
}

design::TextEditor* InputSection::editor() const {
    return text_->editor();
}

// ---- the file zone: the drop target or the rows, and the files the tool cannot open

void InputSection::setDropTargeted(bool targeted) {
    // Remembered as well as passed on, so that a zone rebuilt in the middle of a drag lights its
    // new targets at once.
    dropTargeted_ = targeted;
    // Only the empty target and the add-more row react; a single file's row stays as it is.
    for (DropTarget* t : dropTargets_) t->setTargeted(targeted);
}

// The top is the large target when the model has no files, else the accepted rows; the files the
// tool can't open follow below. The model's list can hold such files too, so "has files" and "has
// accepted files" are asked separately.
QWidget* InputSection::buildFileZone(QWidget* parent) {
    const InputKind kind = tool_.inputKind();
    auto* zone = column(parent, 0, 0);
    zone->setObjectName(QStringLiteral("fileZone"));
    auto* zl = static_cast<QVBoxLayout*>(zone->layout());
    // These point into the zone being replaced, which goes with the old card; left in, they would
    // have `setDropTargeted` call deleted widgets.
    dropTargets_.clear();
    acceptedRows_->compact = state_.split();
    auto choose = [this] { calls_.chooseFiles(); };
    if (model_.files().empty()) {
        auto* target =
            new DropTarget(kind.types(), kind.multiple, false, state_.split(), choose, zone);
        target->setTargeted(dropTargeted_);
        dropTargets_.push_back(target);
        // Side by side the target takes the spare height; stacked it keeps its own.
        zl->addWidget(target, state_.split() ? 1 : 0);
    } else {
        const auto& accepted = state_.acceptedFiles();
        acceptedRows_->setFiles(accepted);
        auto* list = new FileListView(acceptedRows_, zone);
        list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        list->setFixedHeight(list->sizeHint().height());
        // Works on a copy and hands the whole list back; every entry equal to `file` goes,
        // duplicates included.
        list->remove = [this](const Path& file) {
            auto files = model_.files();
            std::erase(files, file);
            model_.setFiles(std::move(files));
        };
        list->open = [this](const Path& file) { options_.open(file); };
        list->reveal = [this](const Path& file) { options_.reveal({file}); };
        // Hidden when the model holds only files the tool can't open.
        list->setVisible(!accepted.empty());
        zl->addWidget(list);
        if (kind.multiple) {
            auto* more = new DropTarget(kind.types(), true, true, false, choose, zone);
            more->setTargeted(dropTargeted_);
            dropTargets_.push_back(more);
            zl->addWidget(more);
        }
    }
    const auto unsupported = state_.files().unsupported();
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
                const QPixmap pm =
                    design::Symbols::render("exclamationmark.triangle",
                                            tokenColor(Token::red, this), 11, devicePixelRatioF());
                // The symbol is drawn at 11 in a 12 pixel square, so half a pixel on each side,
                // (12 - 11) / 2, centres it. A null pixmap leaves the square empty.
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
        // An explicit minimum overrides the label's own, so a narrow card squeezes the text rather
        // than being pushed wider by it.
        text->setMinimumWidth(1);
        hl->addWidget(text, 1);
        auto* dismiss = new Button(QStringLiteral("Dismiss"), ButtonStyle::Kind::ghost, header);
        // A file listed here is either in the model or only in the skip record. With a.png
        // accepted and b.txt not, a model holding both is cut to a.png by `setFiles`; a model
        // holding just a.png stays as it is, so nothing would announce the change and the page is
        // asked to rebuild.
        QObject::connect(dismiss, &QAbstractButton::clicked, page_, [this] {
            state_.files().clearSkipped();
            std::vector<Path> keep = state_.acceptedFiles();
            if (keep != model_.files()) {
                model_.setFiles(std::move(keep));
            } else {
                calls_.rebuildShown();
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
        // The same two cases for one file: in the model it is erased there, else only the skip
        // record changes and the page has to be asked to rebuild.
        list->remove = [this](const Path& file) {
            state_.files().forgetSkipped(file);
            auto files = model_.files();
            if (std::find(files.begin(), files.end(), file) != files.end()) {
                std::erase(files, file);
                model_.setFiles(std::move(files));
            } else {
                calls_.rebuildShown();
            }
        };
        list->open = [this](const Path& file) { options_.open(file); };
        zl->addWidget(list);
    }
    return zone;
}

// True when the rows as last built already match `split`, and for a tool without file rows, where
// nothing would need redrawing.
bool InputSection::rowsDrawnFor(bool split) const {
    return !acceptedRows_ || acceptedRows_->compact == split;
}

void InputSection::statusesChanged() {
    if (acceptedRows_) acceptedRows_->statusesChanged();
}

}  // namespace quorvant::app
