// The pictures of single tools: a colour with its values, a contrast sample card with pass/fail
// labels, a password-strength meter, live CSS samples and a type scale.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "app/results/Chips.hpp"
#include "app/results/ResultKit.hpp"
#include "app/results/ShapeViews.hpp"
#include "core/shape/OutputShape.hpp"

namespace quorvant::app::results {

class ColorResult : public QWidget {
  public:
    ColorResult(const std::string& output, Env env, QWidget* parent = nullptr);
    QColor color() const { return color_; }
    KVGrid* grid() const { return grid_; }

  private:
    QColor color_;
    KVGrid* grid_ = nullptr;
};

class ContrastResult : public QWidget {
  public:
    ContrastResult(const std::string& input, const std::string& output, QWidget* parent = nullptr);
    QColor foreground() const { return foreground_; }
    QColor background() const { return background_; }
    QString ratioText() const { return ratio_; }
    QString colorsText() const { return colors_; }
    const std::vector<Pill*>& pills() const { return pills_; }

  private:
    QColor foreground_, background_;
    QString ratio_, colors_;
    std::vector<Pill*> pills_;
};

class StrengthMeter : public QWidget {
  public:
    StrengthMeter(double fraction, QColor color, QWidget* parent = nullptr);
    // Segments the fraction fills once shown: segment i when fraction × 4 > i.
    static int filledFor(double fraction);
    void setShown(double progress);
    double shown() const { return shown_; }
    // The colour segment `i` is painted now.
    QColor segmentColor(int i) const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    double fraction_;
    QColor color_;
    double shown_ = 0;
};

class StrengthResult : public QWidget {
  public:
    static constexpr int animationMs = 350;
    // Red below 40 bits, amber below 64, green from 64.
    static Token tokenFor(double bits);

    StrengthResult(const std::string& output, Env env, QWidget* parent = nullptr);
    QString verdict() const { return verdict_->text(); }
    QString bitsText() const { return bits_->text(); }
    Token strengthToken() const { return token_; }
    StrengthMeter* meter() const { return meter_; }
    KVGrid* grid() const { return grid_; }
    Text* remainder() const { return remainder_; }

  protected:
    void showEvent(QShowEvent*) override;

  private:
    Env env_;
    Token token_ = Token::red;
    Text* verdict_;
    Text* bits_;
    StrengthMeter* meter_;
    KVGrid* grid_ = nullptr;
    Text* remainder_ = nullptr;
    bool started_ = false;
};

// The stage and the live sample of one CSS mode.
class CssStage : public QWidget {
  public:
    CssStage(QString mode, std::string css, QWidget* parent = nullptr);
    // The sample's rectangle, centred on the stage; empty when the mode draws none.
    QRectF sampleRect() const;
    // The radius the "radius" and "glass" samples are drawn with, and the "radius" label.
    qreal radius() const;
    QString radiusLabel() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void paintStage(QPainter& painter, const QRectF& area);
    void paintSample(QPainter& painter, const QRectF& area);
    QString mode_;
    std::string css_;
};

class CSSPreview : public QWidget {
  public:
    CSSPreview(const QString& mode, const std::string& css, Env env, QWidget* parent = nullptr);
    CssStage* stage() const { return stage_; }
    CopyChip* copyChip() const { return chip_; }

  private:
    CssStage* stage_;
    CopyChip* chip_;
};

class TypeScalePreview : public Inset {
  public:
    static constexpr qreal maxSample = 72;
    explicit TypeScalePreview(const std::string& output, QWidget* parent = nullptr);
    const std::vector<OutputShape::TypeStep>& steps() const { return steps_; }
    // The face and size the sample of a step is set in (before shrinking to fit).
    static QFont sampleFont(double px);
    static QString sizeText(double px);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    qreal rowHeight(const OutputShape::TypeStep& step) const;
    std::vector<OutputShape::TypeStep> steps_;
};

// A pixel size as written under a type step: whole numbers plainly, others with one decimal.
QString fmtPx(double px);

// Blurs an ARGB32-premultiplied image in place (three box passes, close to a Gaussian).
void blurImage(QImage& image, int radius);

}  // namespace quorvant::app::results
