/*
 * Holds the choices of a four-step first-run tour and applies them at its end. While the tour
 * runs, the step and the chosen modules are written to the defaults on each change, so a later
 * start can pick up where it stopped; the login choice stays in memory. finishOnboarding turns the
 * choices into real settings, removes the saved progress and calls the done callback. The text
 * methods describe the current choice and the permissions it still lacks.
 */
#include "app/onboarding/OnboardingModel.hpp"

#include "app/permissions/PermissionCenter.hpp"
#include "core/store/Defaults.hpp"

namespace quorvant::app {

std::optional<Step> stepNamed(const QString& name) {
    if (name == QStringLiteral("welcome")) return Step::welcome;
    if (name == QStringLiteral("modules")) return Step::modules;
    if (name == QStringLiteral("permissions")) return Step::permissions;
    if (name == QStringLiteral("finish")) return Step::finish;
    return std::nullopt;
}

std::optional<Step> stepFromRaw(long long raw) {
    // The bounds guard the cast and must follow the steps if their number changes: 3 is accepted,
    // -1 and 4 give nothing.
    if (raw < 0 || raw > 3) return std::nullopt;
    return static_cast<Step>(raw);
}

QString stepTitle(Step step) {
    switch (step) {
        case Step::welcome:
            return QStringLiteral("Welcome");
        case Step::modules:
            return QStringLiteral("Modules");
        case Step::permissions:
            return QStringLiteral("Permissions");
        case Step::finish:
            return QStringLiteral("Done");
    }
    // Reached only by a value that is none of the named steps.
    return {};
}

const std::vector<OfferedModule>& offeredModules() {
    // Built on first call and kept, so the returned reference stays valid. The permission in a row
    // isn't what missingPermissions goes by; that asks modulesNeeding.
    static const std::vector<OfferedModule> rows{
        {Module::clipboard,
         QStringLiteral("Keeps what you copy, encrypted on this computer. Ctrl+Alt+V to open."),
         Permission::accessibility},
        {Module::windowKeys,
         QStringLiteral("Ctrl+Alt + arrows to snap windows to halves, thirds and corners."),
         Permission::accessibility},
        {Module::expander, QStringLiteral("Type an abbreviation, get the full snippet."),
         Permission::inputMonitoring},
        {Module::cpuMeter, QStringLiteral("A small CPU and memory readout in the tray."),
         std::nullopt},
        {Module::shelfShake, QStringLiteral("Shake while dragging files to park them on a shelf."),
         std::nullopt},
        {Module::reverseScroll,
         QStringLiteral("Natural scrolling on the touchpad, classic on the mouse."),
         Permission::accessibility},
    };
    return rows;
}

OnboardingModel::OnboardingModel(Defaults& defaults, PermissionCenter& center, LoginSwitch login,
                                 Step start, std::function<void()> done)
    : defaults_(defaults),
      center_(center),
      login_(std::move(login)),
      done_(std::move(done)),
      step_(start) {
    bool seeded = false;
    if (const auto stored = defaults_.value(modulesKey); stored && stored->array()) {
        const auto& items = *stored->array();
        // One entry that isn't text rejects the whole saved list. An empty list passes, so having
        // chosen no modules is restored as such and not mistaken for a first start.
        const bool allText =
            std::all_of(items.begin(), items.end(), [](const Json& j) { return j.isString(); });
        if (allText) {
            seeded = true;
            for (const Json& item : items)
                if (auto m = moduleNamed(*item.string())) modules_.insert(*m);
        }
    }
    // With no usable saved choice the tour starts from the modules that are on now.
    if (!seeded) {
        for (Module m : allModules())
            if (isOn(defaults_, m)) modules_.insert(m);
    }
    // The login functions may be empty; then the choice starts as off.
    openAtLogin_ = login_.isEnabled && login_.isEnabled();
}

// A step named on the command line wins over the saved one. An unknown or missing name falls
// through to the saved step, and an unusable saved step to the welcome step.
Step OnboardingModel::firstStep(const QStringList& arguments, const Defaults& defaults) {
    const int at = static_cast<int>(arguments.indexOf(QStringLiteral("--onboarding")));
    if (at >= 0 && at + 1 < arguments.size()) {
        if (auto named = stepNamed(arguments[at + 1])) return *named;
    }
    if (const auto stored = defaults.value(stepKey); stored && stored->integer()) {
        if (auto step = stepFromRaw(*stored->integer())) return *step;
    }
    return Step::welcome;
}

void OnboardingModel::go(int offset) {
    // Steps past either end are refused: from 3 an offset of 1 gives 4, so nothing is changed,
    // saved or signalled.
    const auto next = stepFromRaw(static_cast<long long>(step_) + offset);
    if (!next) return;
    step_ = *next;
    defaults_.set(stepKey, Json(static_cast<int>(step_)));
    emit stepChanged();
}

void OnboardingModel::setChosen(Module module, bool chosen) {
    // Choosing what is already chosen writes nothing and emits nothing.
    if (chosen == (modules_.count(module) > 0)) return;
    if (chosen) {
        modules_.insert(module);
    } else {
        modules_.erase(module);
    }
    // The whole set is written anew each time. When it becomes empty an empty array is saved,
    // which the constructor tells apart from no saved choice.
    Json names = Json::emptyArray();
    for (Module m : modules_) names.push(Json(rawValue(m)));
    defaults_.set(modulesKey, std::move(names));
    emit modulesChanged();
}

void OnboardingModel::setOpenAtLogin(bool on) {
    if (on == openAtLogin_) return;
    // Kept here only; the login entry itself is touched in finishOnboarding.
    openAtLogin_ = on;
    emit openAtLoginChanged();
}

void OnboardingModel::finishOnboarding() {
    // Goes through every module, so those not chosen are switched off and not merely left as they
    // were.
    for (Module m : allModules()) setOn(defaults_, m, modules_.count(m) > 0);
    defaults_.remove(stepKey);
    defaults_.remove(modulesKey);
    // Read again instead of using the value from the start, since the entry may have changed
    // during the tour; it is written only if it differs.
    const bool enabled = login_.isEnabled && login_.isEnabled();
    if (openAtLogin_ != enabled && login_.set) {
        try {
            login_.set(openAtLogin_);
        } catch (...) {
            // Not being able to change the login entry must not keep the tour from ending.
        }
    }
    // Comes last, so nothing here uses the model after the callback.
    if (done_) done_();
}

std::vector<Permission> OnboardingModel::missingPermissions() const {
    std::vector<Permission> missing;
    for (Permission p : allPermissions()) {
        const auto& states = center_.states();
        const auto it = states.find(p);
        // A permission the center has no state for counts as missing, just like a refused one.
        if (it != states.end() && it->second == PermissionState::granted) continue;
        for (Module m : modulesNeeding(p)) {
            if (modules_.count(m)) {
                missing.push_back(p);
                // One chosen module is enough; going on would list the permission again for each
                // further module that needs it.
                break;
            }
        }
    }
    return missing;
}

QString OnboardingModel::modulesValue() const {
    if (modules_.empty()) return QStringLiteral("None turned on");
    QStringList titles;
    // Walks allModules instead of the chosen set, so the titles follow that list's order.
    for (Module m : allModules())
        if (modules_.count(m)) titles << moduleTitle(m);
    return titles.join(QStringLiteral(", "));
}

QString OnboardingModel::permissionsValue() const {
    return allowedText(center_.grantedCount());
}

QString OnboardingModel::warning() const {
    const auto missing = missingPermissions();
    if (missing.empty()) return {};
    QStringList titles;
    for (Permission p : missing) titles << title(p);
    // One title gives "A not allowed yet", two give "A and B not allowed yet".
    return titles.join(QStringLiteral(" and ")) + QStringLiteral(" not allowed yet");
}

}  // namespace quorvant::app
