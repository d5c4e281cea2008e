// The welcome tour's state: the step on screen, the modules chosen so far and the open-at-login
// choice. Every change of step and of the choice is written to the defaults at once, so a tour
// closed half-way resumes where it was; only finishing writes the module switches and the
// login entry. GUI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "app/permissions/Permission.hpp"

namespace quorvant {
class Defaults;
}

namespace quorvant::app {

class PermissionCenter;

enum class Step { welcome = 0, modules = 1, permissions = 2, finish = 3 };

// "welcome", "modules", "permissions", "finish" (what "--onboarding" takes).
std::optional<Step> stepNamed(const QString& name);
std::optional<Step> stepFromRaw(long long raw);
// The header's title: "Welcome", "Modules", "Permissions", "Done".
QString stepTitle(Step step);

// One row of the module picker.
struct OfferedModule {
    Module module;
    QString description;
    std::optional<Permission> badge;
};
// The six modules the picker offers, in its order.
const std::vector<OfferedModule>& offeredModules();

// The program's own login entry, behind a seam for tests.
struct LoginSwitch {
    std::function<bool()> isEnabled;
    // Errors are the caller's to ignore.
    std::function<void(bool on)> set;
};

class OnboardingModel : public QObject {
    Q_OBJECT

  public:
    static constexpr const char* stepKey = "onboardingStep";
    static constexpr const char* modulesKey = "onboardingModules";
    static constexpr const char* onboardedKey = "onboarded";

    // Writes nothing: the choice is seeded from the stored tour, else from the module switches.
    OnboardingModel(Defaults& defaults, PermissionCenter& center, LoginSwitch login, Step start,
                    std::function<void()> done);

    // The step a tour opens on: the step named after the first "--onboarding", else the stored
    // one, else welcome.
    static Step firstStep(const QStringList& arguments, const Defaults& defaults);

    Step step() const { return step_; }
    const std::set<Module>& modules() const { return modules_; }
    bool openAtLogin() const { return openAtLogin_; }
    PermissionCenter& center() const { return center_; }

    // Moves by one step forward (+1) or back (-1); nothing past either end.
    void go(int offset);
    void setChosen(Module module, bool chosen);
    void toggle(Module module) { setChosen(module, !modules_.count(module)); }
    void setOpenAtLogin(bool on);
    // Writes all nine switches from the choice, forgets the half-done tour, sets the login entry
    // when the choice differs from it, and hands back to the program.
    void finishOnboarding();

    // Capabilities not granted that a chosen module needs, in order.
    std::vector<Permission> missingPermissions() const;
    // "None turned on", or the chosen modules' titles in declaration order.
    QString modulesValue() const;
    // "3 of 9 allowed".
    QString permissionsValue() const;
    // "Accessibility and Input monitoring not allowed yet"; empty when nothing is missing.
    QString warning() const;

  signals:
    void stepChanged();
    void modulesChanged();
    void openAtLoginChanged();

  private:
    Defaults& defaults_;
    PermissionCenter& center_;
    LoginSwitch login_;
    std::function<void()> done_;
    Step step_;
    std::set<Module> modules_;
    bool openAtLogin_ = false;
};

}  // namespace quorvant::app
