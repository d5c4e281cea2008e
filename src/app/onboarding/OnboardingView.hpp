// The welcome tour's window content, 600 × 640: a progress header, the page of the current
// step, and a footer with Back and the step's primary button (Return; Escape goes back).
#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/Scheduler.hpp"
#include "app/onboarding/OnboardingModel.hpp"

class QVBoxLayout;

namespace quorvant::app {

class PermissionList;

class OnboardingView : public QWidget {
  public:
    // A step change cross-fades the old page into the new one over this time.
    static constexpr int fadeMs = 150;

    OnboardingView(OnboardingModel& model, QWidget* parent = nullptr);
    // The clock of the cross-fade (a real timer when empty) and whether the desktop asks for
    // reduced motion, in which case pages swap at once.
    void setMotion(Scheduler scheduler, bool reduceMotion);
    void setReduceMotion(bool reduce) { reduceMotion_ = reduce; }
    // The picture of the page being faded out while a cross-fade runs; null otherwise.
    QWidget* fadingPage() const;
    OnboardingModel& model() const { return model_; }
    // The page on screen now, and the footer's buttons (Back is null where it is not shown).
    QWidget* page() const { return page_; }
    QAbstractButton* primaryButton() const { return primary_; }
    QAbstractButton* backButton() const { return back_; }
    // Builds everything again, e.g. after the appearance was forced.
    void rebuild();

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void changeStep();
    QWidget* makeHeader();
    QWidget* makePage();
    QWidget* makeFooter();
    QWidget* welcomePage();
    QWidget* modulePage();
    QWidget* permissionsPage();
    QWidget* finishPage();

    OnboardingModel& model_;
    QVBoxLayout* column_;
    QWidget* header_ = nullptr;
    QWidget* page_ = nullptr;
    QWidget* footer_ = nullptr;
    QAbstractButton* primary_ = nullptr;
    QAbstractButton* back_ = nullptr;
    PermissionList* list_ = nullptr;
    Scheduler schedule_;
    bool reduceMotion_ = false;
    QWidget* fading_ = nullptr;
    quint64 fadeGeneration_ = 0;
};

// The tour's top-level window; closing it only tells the program, which then decides.
class OnboardingWindow : public QWidget {
  public:
    explicit OnboardingWindow(std::unique_ptr<OnboardingModel> model);
    ~OnboardingWindow() override;
    OnboardingView* view() const { return view_; }
    OnboardingModel& model() const { return *model_; }
    std::function<void()> onClose;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    std::unique_ptr<OnboardingModel> model_;
    OnboardingView* view_;
};

}  // namespace quorvant::app
