// The controls of the settings card: chips for modes and presets, the segmented switch, the
// slider, the number control (field, slider or step buttons, presets, caption), the colour row,
// and the one control per parameter kind that writes the value text into the toolbox model.
#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "app/design/HexColor.hpp"
#include "core/guide/ParamGuide.hpp"
#include "core/tool/Tool.hpp"
#include "core/tool/ToolValues.hpp"

class QLineEdit;
class QLabel;

namespace quorvant::design {
class Field;
}

namespace quorvant::app {

// Reads and writes one parameter's value text.
struct ValueBinding {
    std::function<std::string()> get;
    std::function<void(const std::string&)> set;
};

class Chip : public QAbstractButton {
  public:
    enum class Size { mode, preset };
    Chip(const QString& title, bool selected, Size size, QWidget* parent = nullptr);
    bool selected() const { return selected_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

  private:
    bool selected_;
    Size size_;
    bool hovering_ = false;
};

class Segmented : public QWidget {
  public:
    Segmented(const QStringList& options, int selection, QWidget* parent = nullptr);
    int selection() const { return selection_; }
    std::function<void(int)> onSelect;
    QAbstractButton* segment(int index) const;

  private:
    QStringList options_;
    int selection_;
};

// The application's slider: thin track, filled part and round thumb, snapping to the step.
class Slider : public QWidget {
  public:
    Slider(double value, ParamInfo::Range range, double step, QWidget* parent = nullptr);
    // The value a press at `x` in a slider `width` wide gives.
    static double valueAt(double x, double width, ParamInfo::Range range, double step);
    // The thumb centre for `value`.
    static double thumbCentre(double value, double width, ParamInfo::Range range);
    void setValue(double value);
    double value() const { return value_; }
    std::function<void(double)> onChange;
    QSize sizeHint() const override { return {200, 20}; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

  private:
    void dragTo(double x);
    double value_;
    ParamInfo::Range range_;
    double step_;
    bool hovering_ = false;
    bool dragging_ = false;
};

class NumberControl : public QWidget {
  public:
    NumberControl(const ToolParameter& param, ParamInfo info, ValueBinding value,
                  QWidget* parent = nullptr);
    ~NumberControl() override;
    // A number's canonical text: whole numbers in digits, else four decimals at most in "%g".
    static std::string format(double v);
    // Reads the whole text as a C-locale number after dropping every ",".
    static std::optional<double> read(const std::string& text, bool dropCommas = true);

    void set(double v);
    void commit();
    void bump(double k);
    double current() const;
    QLineEdit* field() const { return line_; }
    Slider* slider() const { return slider_; }
    // Shows the value text again unless the user is typing in the field.
    void refresh();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* makeField(std::optional<int> width);
    void rebuildPresets();
    void updateCaption();

    ToolParameter param_;
    ToolParameter::Number range_;
    ParamInfo info_;
    ValueBinding value_;
    QLineEdit* line_ = nullptr;
    QWidget* fieldBox_ = nullptr;
    Slider* slider_ = nullptr;
    QWidget* presets_ = nullptr;
    QLabel* caption_ = nullptr;
    bool writing_ = false;
    bool typing_ = false;
};

// "#" and six upper-case hex digits of the colour in sRGB, halves rounded away from zero.
QString hexOf(const QColor& color);
// The well reads the value as the result views read colours.
using design::colorFromHex;

// The platform colour well: a swatch that opens the colour dialog.
class ColorWell : public QAbstractButton {
  public:
    explicit ColorWell(QColor color, QWidget* parent = nullptr);
    void setColor(QColor color);
    QColor color() const { return color_; }
    std::function<void(const QColor&)> onPick;
    QSize sizeHint() const override { return {36, 32}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QColor color_;
};

// One parameter's control, chosen by its kind; a number is presented as `tool` tunes it (none: the
// general guide alone).
class ParamControl : public QWidget {
  public:
    ParamControl(const ToolParameter& param, const Tool* tool, const std::string& mode,
                 ValueBinding value, QWidget* parent = nullptr);
    // A text parameter whose default value is "#" and six hex digits.
    static bool isColor(const ToolParameter& param);
    // Toggle values read as on only for exactly "1" or "true".
    static bool isOn(const std::string& value) { return value == "1" || value == "true"; }
    const ToolParameter& param() const { return param_; }
    NumberControl* number() const { return number_; }
    // Shows the model's value again (after a change made elsewhere).
    void refresh();

  private:
    ToolParameter param_;
    ValueBinding value_;
    NumberControl* number_ = nullptr;
    design::Field* field_ = nullptr;
    ColorWell* well_ = nullptr;
    QAbstractButton* toggle_ = nullptr;
};

}  // namespace quorvant::app
