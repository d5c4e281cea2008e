// The tool page's settings and its text input: modes and options, the editor and the panes.
#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "app/design/Controls.hpp"
#include "app/design/Typeface.hpp"
#include "app/toolpage/FileList.hpp"
#include "app/toolpage/FileRows.hpp"
#include "app/toolpage/FileWords.hpp"
#include "app/toolpage/PageParts.hpp"
#include "app/toolpage/ParamControls.hpp"
#include "app/toolpage/TextInput.hpp"
#include "app/toolpage/ToolPage.hpp"
#include "app/toolpage/ToolPageHelpers.hpp"
#include "core/examples/ToolExamples.hpp"

namespace quorvant::app {

using design::Button;
using design::ButtonStyle;
using design::Face;
using design::Token;
using namespace toolpage;

// ---- settings

void ToolPage::buildSettings() {
    // The list points at controls inside the card about to be replaced, so it is emptied before
    // the options loop fills it with the new card's controls.
    controls_.clear();
    auto* card = new SectionCard(QStringLiteral("Settings"), false, this);
    card->setObjectName(QStringLiteral("settingsCard"));
    const auto modes = tool_.modes();
    // Read once, so the checked chip, the hint and the option controls built below all agree on
    // one mode.
    const std::string mode = modeID();
    // A tool with fewer than two modes offers no choice, so it gets neither this subtitle nor the
    // mode block; with three modes the subtitle reads "3 modes".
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
            // The click only writes the mode to the model; the chip's checked state was fixed
            // above when it was built. The lambda keeps its own copy of the id because the local
            // list of modes is gone by the time of a click.
            connect(chip, &QAbstractButton::clicked, this,
                    [this, id = m.id] { model_.setMode(tool_.id(), id); });
            flow->addWidget(chip);
        }
        block->layout()->addWidget(chips);
        // The hint belongs to the current mode alone, and a mode without one adds no row.
        if (auto hint = ToolExamples::modeHint(tool_, mode)) {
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
    // The rule separates the mode block from the options block, so it is drawn only when both
    // exist.
    if (modes.size() >= 2 && !options.empty()) {
        class Rule : public QWidget {
          public:
            using QWidget::QWidget;

          protected:
            void paintEvent(QPaintEvent*) override {
                // The colour is looked up on each paint instead of being stored when the rule is
                // built.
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
            // Both lambdas go to the model on each call, so the binding holds no value that could
            // grow stale. They copy the parameter because the control outlives the local list of
            // options.
            ValueBinding binding{[this, p] { return model_.value(tool_, p); },
                                 [this, p](const std::string& v) { model_.setValue(tool_, p, v); }};
            auto* control = new ParamControl(p, &tool_, mode, std::move(binding), holder);
            controls_.push_back(control);
            flow->addWidget(control);
        }
        block->layout()->addWidget(holder);
        layout->addWidget(block);
    }
    layout->addStretch(1);
    card->setContent(content);
    // The old card goes only once its replacement is complete; on the first build there is none to
    // discard.
    if (settingsCard_) discard(settingsCard_);
    settingsCard_ = card;
}

// ---- input

void ToolPage::buildInput() {
    const InputKind kind = tool_.inputKind();
    const auto extra = panes();
    const std::string mode = modeID();
    QString title = QStringLiteral("Input");
    if (kind.isFiles()) title = kind.multiple ? QStringLiteral("Files") : QStringLiteral("File");
    auto* card = new SectionCard(title, false, this);
    card->setObjectName(QStringLiteral("inputCard"));
    // False only for a tool that takes no input and has no extra panes, which is also the one case
    // where no content is set on the card below.
    card->setProperty("wanted", kind.kind != InputKind::Kind::none || !extra.empty());
    // Comes before the new main editor is made. Only a tool with text input makes one afterwards.
    text_->forget();
    const auto sample = ToolExamples::sample(tool_, mode);
    // The sample serves as placeholder here and is not written to the model, so the input stays
    // empty until "Use example" copies it in.
    const QString placeholder =
        sample ? QString::fromStdString(*sample) : QStringLiteral("Type or paste text");
    auto makeMainEditor = [&](QWidget* parent) { return text_->makeEditor(placeholder, parent); };
    // Builds the side-by-side row: the main editor first when asked for, then one pane for each
    // extra parameter. It captures the locals by reference, so it may only be called while this
    // function runs.
    auto paneRow = [&](bool withMain) {
        const auto samples = ToolExamples::sampleParams(tool_, mode);
        // A tool that draws its result as a diff compares the input with a changed copy.
        const auto& layouts = tool_.layouts();
        // A diff layout counts only if it covers the current mode, so the same tool can have plain
        // pane titles in one mode and "Original" and "Changed" in another.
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
            // With the row's margins and spacing, two panes need at least 12 + 280 + 12 + 280 + 12
            // = 596 pixels of width. The equal stretch below shares out what is left over.
            editor->setMinimumSize(280, 200);
            c->layout()->addWidget(editor);
            l->addWidget(c, 1);
        };
        if (withMain) {
            pane(diff ? QStringLiteral("Original") : QStringLiteral("Input"), makeMainEditor(row));
        }
        for (const auto& p : extra) {
            auto it = samples.find(p.id);
            const auto* ml = std::get_if<ToolParameter::Multiline>(&p.kind);
            // The mode's sample for this parameter wins, then the placeholder of a multiline
            // parameter; a parameter of another kind without a sample gets an empty one.
            const QString ph = QString::fromStdString(
                it != samples.end() ? it->second : (ml ? ml->placeholder : std::string()));
            auto* editor = new design::TextEditor(ph, true, row);
            editor->setObjectName(QString::fromStdString("pane." + p.id));
            // Filled before the signal is connected, so loading the stored value does not run the
            // handler below.
            editor->setText(QString::fromStdString(model_.value(tool_, p)));
            connect(editor->editor(), &QPlainTextEdit::textChanged, this, [this, editor, p] {
                const std::string v = editor->editor()->toPlainText().toStdString();
                // Writes only a real difference, so a text change that merely repeats the model's
                // value does not set it again.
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
        // Asks for the sample again at the click, using the mode current then, and sets an empty
        // input if that mode has no sample.
        connect(useExample, &QAbstractButton::clicked, this, [this] {
            auto s = ToolExamples::sample(tool_, modeID());
            model_.setInput(s ? QString::fromStdString(*s) : QString());
        });
        auto* paste = new Button(QStringLiteral("Paste"), ButtonStyle::Kind::ghost, card);
        // Replaces the whole input instead of inserting at the cursor. A clipboard without text
        // yields an empty string, which empties the input.
        connect(paste, &QAbstractButton::clicked, this,
                [this] { model_.setInput(QGuiApplication::clipboard()->text()); });
        auto* clear = new Button(QStringLiteral("Clear"), ButtonStyle::Kind::ghost, card);
        connect(clear, &QAbstractButton::clicked, this, [this] { model_.setInput(QString()); });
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
        // This subtitle stays as set here, since refreshInput leaves the subtitle alone for tools
        // without input.
        card->setSubtitle(QStringLiteral("Edit the list \u2014 results update as you type"));
        if (!extra.empty()) card->setContent(paneRow(false));
    } else {
        // Whether these buttons exist is decided while the card is built; refreshInput does not
        // add them, so going from no files to some needs a rebuild to show them.
        if (!model_.files().empty()) {
            auto* clearAll =
                new Button(QStringLiteral("Clear all"), ButtonStyle::Kind::ghost, card);
            connect(clearAll, &QAbstractButton::clicked, this, [this] {
                // Cleared before the model changes, so whatever reacts to the new file list no
                // longer finds the old skipped entries.
                files_->clearSkipped();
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
    if (inputCard_) discard(inputCard_);
    inputCard_ = card;
    // Must follow the assignment above, because it works on inputCard_ and returns early when that
    // is null. It gives the new card its subtitle and the buttons their first visibility.
    refreshInput();
}

std::optional<QString> ToolPage::inputSubtitle() const {
    const InputKind kind = tool_.inputKind();
    if (kind.kind == InputKind::Kind::text) {
        if (showingExample())
            return QStringLiteral("Showing an example \u2014 type or paste your own");
        // Counts what a reader sees as characters, not code units: an "e" followed by a combining
        // acute accent counts as one.
        return QStringLiteral("%1 characters").arg(characterCount(model_.input()));
    }
    if (kind.isFiles()) {
        if (model_.files().empty()) {
            QString noun = FileKinds::noun(kind.types(), kind.multiple);
            // The check for an empty noun guards the access to its first character. A noun such as
            // "images" would give "Images you add stay untouched".
            if (!noun.isEmpty()) noun[0] = noun[0].toUpper();
            return noun + QStringLiteral(" you add stay untouched");
        }
        return acceptedSummary();
    }
    // A tool without input gets back the subtitle its card already has, or nothing before the
    // first card is built.
    return inputCard_ ? inputCard_->subtitle() : std::nullopt;
}

void ToolPage::refreshInput() {
    if (!inputCard_) return;
    if (tool_.inputKind().kind != InputKind::Kind::none) inputCard_->setSubtitle(inputSubtitle());
    if (tool_.inputKind().kind == InputKind::Kind::text) {
        // The buttons are recognised by their visible text, so a caption changed in buildInput
        // must be changed here too. "Paste" matches neither test and stays as it is.
        for (QAbstractButton* b : inputCard_->findChildren<QAbstractButton*>()) {
            if (b->text() == QStringLiteral("Use example")) b->setVisible(showingExample());
            if (b->text() == QStringLiteral("Clear")) b->setVisible(!model_.input().isEmpty());
        }
    }
    // Runs for tools of each input kind, including those for which no main editor was made.
    text_->sync();
}

design::TextEditor* ToolPage::inputEditor() const {
    return text_->editor();
}

}  // namespace quorvant::app
