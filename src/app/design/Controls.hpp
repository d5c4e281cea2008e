// The design system's shared controls: one button look in three kinds, key hints, text editor,
// section label, symbol icon, field, switch, menu picker, thin progress bar and the logo.
// They take colours from Palette and fonts from Typeface; values come in and go out through
// setters and callbacks owned by the views that use them.
#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QTextOption>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/design/ColorScheme.hpp"
#include "app/design/Palette.hpp"

class QLineEdit;
class QPlainTextEdit;
class QTextDocument;
class QVariantAnimation;

namespace quorvant::design {

// Fills a rounded rectangle with an optional stroke drawn inside its edge.
void drawBox(QPainter& p, const QRectF& rect, qreal radius, const QColor& fill,
             std::optional<std::pair<qreal, QColor>> stroke = std::nullopt);
// The same box, drawn once into a pixmap kept for its size and colours and copied from then on:
// for the many equal boxes of a page (cards, chips, tiles) that repaint together.
void drawCachedBox(QPainter& p, const QRectF& rect, qreal radius, const QColor& fill,
                   std::optional<std::pair<qreal, QColor>> stroke = std::nullopt);

class ButtonStyle {
  public:
    enum class Kind { primary, secondary, ghost };

    static QColor background(Kind kind, bool pressed, bool hovering, Appearance appearance);
    static QColor foreground(Kind kind, Appearance appearance);
    // Draws the whole button into `rect`: fill, outline (secondary only), label; half opacity
    // when disabled.
    static void paint(QPainter& painter, const QRectF& rect, Kind kind, const QString& text,
                      bool pressed, bool hovering, bool enabled, Appearance appearance);
    static QSize sizeFor(const QString& text);
};

// A push button drawn with ButtonStyle; the whole rectangle takes clicks.
class Button : public QAbstractButton {
  public:
    Button(const QString& text, ButtonStyle::Kind kind, QWidget* parent = nullptr);
    ButtonStyle::Kind kind() const { return kind_; }
    bool hovering() const { return hovering_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

  private:
    ButtonStyle::Kind kind_;
    bool hovering_ = false;
};

// Keys as this desktop writes them: modifier symbols become their names, joined by "+"
// ("Ctrl \u21E7 Space" becomes "Ctrl+Shift+Space", "Ctrl \u232B" becomes "Ctrl+Backspace").
QString keyNames(const QString& keys);

// A key cap with its keys (written by keyNames) and a label beside it.
class KeyHint : public QWidget {
  public:
    KeyHint(const QString& keys, const QString& label, QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QRectF capRect() const;
    QString keys_, label_;
};

class TextEditor : public QWidget, public Themed {
  public:
    // How the editor sets out its text: read on the GUI thread, used on any. The font goes as
    // its description: a font object shares state that only one thread may resolve.
    struct Look {
        QString font;
        QTextOption option;
        qreal margin = 0;
    };

    TextEditor(const QString& placeholder, bool editable, QWidget* parent = nullptr);
    ~TextEditor() override;
    QString text() const;
    void setText(const QString& text);
    Look look() const;
    // A document holding `text` as an editor of this look would, built on the calling thread (a
    // worker), which then moves it to the GUI thread: showing it there costs a fraction of
    // putting a large text into the editor. Nothing here resolves a font.
    static std::shared_ptr<QTextDocument> prepare(const QString& text, const Look& look);
    // Shows a prepared document holding `text`; the editor keeps it alive while it shows.
    void setDocument(std::shared_ptr<QTextDocument> document);
    bool editable() const { return editable_; }
    bool focused() const;
    std::function<void(const QString&)> onTextChanged;
    QPlainTextEdit* editor() const { return editor_; }
    void applyAppearance() override;

  protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPlainTextEdit* editor_;
    bool editable_;
    std::shared_ptr<QTextDocument> document_;  // a prepared document on show, if any
};

class Label : public QWidget {
  public:
    explicit Label(const QString& text, QWidget* parent = nullptr);
    QString text() const { return text_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString text_;
};

// A named symbol in a fixed 16 × 16 frame whatever its size.
class Icon : public QWidget {
  public:
    Icon(const QString& name, qreal size, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {16, 16}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString name_;
    qreal size_;
};

class Field : public QWidget, public Themed {
  public:
    Field(const QString& placeholder, bool secure, std::optional<int> width = std::nullopt,
          QWidget* parent = nullptr);
    QString text() const;
    void setText(const QString& text);
    bool focused() const;
    std::function<void(const QString&)> onTextChanged;
    QLineEdit* line() const { return line_; }
    void applyAppearance() override;

  protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QLineEdit* line_;
};

class Toggle : public QAbstractButton {
  public:
    explicit Toggle(bool isOn = false, QWidget* parent = nullptr);
    bool isOn() const { return isChecked(); }
    std::function<void(bool)> onToggled;
    QSize sizeHint() const override { return {30, 18}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QVariantAnimation* knob_;
    qreal position_;  // 0 leading, 1 trailing
};

class Picker : public QAbstractButton {
  public:
    struct Option {
        QString id;
        QString title;
    };
    Picker(std::vector<Option> options, const QString& selection, QWidget* parent = nullptr);

    // The title shown on the face: the selected option's, else the first option's, else empty.
    static QString currentTitle(const std::vector<Option>& options, const QString& selection);

    QString selection() const { return selection_; }
    void setSelection(const QString& id);
    std::function<void(const QString&)> onSelectionChanged;
    bool hovering() const { return hovering_; }
    // The menu as it would open now (one checkable action per option).
    QMenu* buildMenu(QWidget* parent) const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

  private:
    void openMenu();
    std::vector<Option> options_;
    QString selection_;
    bool hovering_ = false;
};

class Progress : public QWidget {
  public:
    explicit Progress(std::optional<double> value = std::nullopt, QWidget* parent = nullptr);
    // 0.3 for an indeterminate bar, else the value kept within 0.04 … 1.
    static double fraction(std::optional<double> value);
    void setValue(std::optional<double> value);
    QSize sizeHint() const override { return {120, 2}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    std::optional<double> value_;
};

// The logo image when shipped, else the word "quorvant" in Geist SemiBold.
class BrandLogo : public QWidget {
  public:
    explicit BrandLogo(qreal height, QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    qreal height_;
};

}  // namespace quorvant::design
