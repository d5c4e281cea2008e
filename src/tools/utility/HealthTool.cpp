/*
 * Computes body-mass index, daily energy needs and running pace from the parameters. run() only
 * chooses among three helpers, each of which reads its own inputs and formats its own report. Most
 * numbers are read through readable(), which returns nothing for text that is not a number, so
 * each helper decides what a gap means: a prompt, a term left out or an error. No state is kept
 * between runs.
 */
#include "tools/utility/HealthTool.hpp"

#include <cmath>
#include <optional>

#include "core/guide/ParamTune.hpp"
#include "core/tool/Prompt.hpp"
#include "core/util/Number.hpp"
#include "tools/utility/ReportText.hpp"

namespace quorvant {

namespace {

using report::cformat;

ModeSet only(std::initializer_list<std::string> modes) {
    return std::set<std::string>(modes);
}

// A number parameter that may be absent or unreadable, which some formulas tell apart from 0.
std::optional<double> readable(const Params& p, const std::string& id) {
    std::string text;
    // Commas are dropped as grouping marks, so "1,000" reads as 1000.
    for (char c : p[id]) {
        if (c != ',') text.push_back(c);
    }
    return number::parseDouble(report::trimSpacesAndTabs(text));
}

// Rounds to whole seconds before splitting them, so 59.6 shows as 1:00 and not as 0:60. The hours
// field appears from 3600 seconds on: 3661 gives 1:01:01.
std::string hms(double seconds) {
    auto s = static_cast<long long>(std::round(seconds));
    if (s < 3600) return cformat("%lld:%02lld", s / 60, s % 60);
    return cformat("%lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
}

std::string bmi(const Params& p) {
    // The height is typed in centimetres, but the index needs metres.
    double h = readable(p, "height").value_or(0) / 100;
    double w = readable(p, "weight").value_or(0);
    // Without a height the index is undefined; say what is missing instead of printing "inf".
    if (!(h > 0) || !std::isfinite(h)) return prompt("Enter a height above 0.");
    // For 70 kg and 175 cm this is 70 / 3.0625, about 22.9 and in the healthy band. The weight
    // range printed below uses the same square: 18.5 and 24.9 times 3.0625 give 56.7 to 76.3 kg.
    double index = w / (h * h);
    const char* category = index < 18.5 ? "Underweight"
                           : index < 25 ? "Healthy"
                           : index < 30 ? "Overweight"
                                        : "Obese";
    return cformat("BMI %.1f · %s\nHealthy weight for your height: %.1f–%.1f kg", index, category,
                   18.5 * h * h, 24.9 * h * h);
}

std::string tdee(const Params& p) {
    double w = readable(p, "weight").value_or(0);
    // The resting need is a sum of separate terms, so an unreadable height or age simply adds
    // nothing. A man of 70 kg, 175 cm and 30 years gets 700 + 1093.75 - 150 + 5 = 1648.75, and an
    // activity factor of 1.55 raises that to about 2556 kcal.
    double bmr = 10 * w;
    if (auto h = readable(p, "height")) bmr += 6.25 * *h;
    if (auto a = readable(p, "age")) bmr -= 5 * *a;
    bmr += p["sex"] == "f" ? -161 : 5;
    // An unreadable activity falls back to 1.55, which is also the preselected choice.
    double factor = number::parseDouble(p["activity"]).value_or(1.55);
    double total = factor * bmr;
    return cformat(
        "BMR   %.0f kcal\nTDEE  %.0f kcal / day\n\nLose 0.5 kg/week   %.0f kcal\nGain 0.25 kg/week "
        " %.0f kcal\n"
        "Water  about %.1f L / day",
        bmr, total, total - 500, total + 250, w * 0.033);
}

std::string pace(const Params& p) {
    double total = 0;
    const std::string& time = p["time"];
    std::size_t start = 0;
    // Each pass handles one piece between colons. The start always moves past the end of its
    // piece, so the loop stops even on empty text or a trailing colon.
    while (start <= time.size()) {
        std::size_t end = time.find(':', start);
        if (end == std::string::npos) end = time.size();
        if (end > start) {
            if (auto piece =
                    number::parseDouble(std::string_view(time).substr(start, end - start))) {
                // Each further piece shifts the earlier ones up by a factor of 60: "1:02:30" goes
                // 1, 62, 3750 seconds. A number without a colon is therefore taken as seconds.
                // Empty or unreadable pieces are passed over without a shift.
                total = total * 60 + *piece;
            }
        }
        start = end + 1;
    }
    auto distance = readable(p, "distance");
    // The comparisons are negated so that NaN is refused along with zero and negative values,
    // which would make the divisions below meaningless.
    if (!distance || !(total > 0) || !(*distance > 0))
        throw ToolError::invalidInput("Enter a time like 50:00.");
    double perKm = total / *distance;
    // The marathon projection is the largest figure; whole seconds must stay within 64 bits.
    if (!(42.195 * perKm < 1e15)) throw ToolError::invalidInput("That pace is too slow to show.");
    // 50:00 over 10 km is 300 seconds a kilometre: 5:00 /km, 8:03 /mi and 12.00 km/h. The race
    // times assume this same pace throughout, which gives 1:45:29 for the half marathon.
    return "Pace   " + hms(perKm) + " /km · " + hms(perKm * 1.609344) + " /mi\nSpeed  " +
           cformat("%.2f", *distance / total * 3600) + " km/h\n\n5K " + hms(5 * perKm) + " · 10K " +
           hms(10 * perKm) + " · Half " + hms(21.0975 * perKm) + " · Marathon " +
           hms(42.195 * perKm);
}

std::vector<ParamTuning> healthTuning() {
    using namespace tune;
    return {
        {{"weight"},
         [](ParamTune& r) {
             r.slider(30, 200).caption(
                 [](double x) -> R { return F(x, 1) + " kg = " + F(x * 2.20462, 0) + " lb"; });
         }},
        {{"height"},
         [](ParamTune& r) {
             r.caption([](double x) -> R {
                 double inches = x / 2.54;
                 return F(x, 2) + " cm = " + intText(inches / 12) + "′ " +
                        intText(std::round(std::fmod(inches, 12))) + "″";
             });
         }},
        {{"distance"},
         [](ParamTune& r) {
             r.slider(0.5, 50).presets(
                 {{"5K", 5}, {"10K", 10}, {"Half", 21.0975}, {"Marathon", 42.195}});
         }},
    };
}

}  // namespace

// Each activity choice has its multiplier as its id, and tdee() parses that id as the factor.
HealthTool::HealthTool()
    : TextTool(
          {.id = HealthTool::kId,
           .title = "Health calculators",
           .symbol = "heart",
           .category = ToolCategory::utilities,
           .summary = "BMI, daily calories (TDEE), running pace, water intake.",
           .keywords = {"bmi", "calories", "tdee", "bmr", "pace", "running", "marathon",
                        "body mass index", "water"},
           .modes = {{"bmi", "BMI"}, {"tdee", "Calories"}, {"pace", "Running pace"}},
           .parameters =
               {
                   ToolParameter::number("weight", "Weight (kg)", 70, 1, 500, 0.5,
                                         only({"bmi", "tdee"})),
                   ToolParameter::number("height", "Height (cm)", 175, 50, 260, 1,
                                         only({"bmi", "tdee"})),
                   ToolParameter::number("age", "Age", 30, 10, 120, 1, only({"tdee"})),
                   ToolParameter::choice("sex", "Sex", {{"m", "Male"}, {"f", "Female"}}, "m",
                                         only({"tdee"})),
                   ToolParameter::choice("activity", "Activity",
                                         {{"1.2", "Sedentary"},
                                          {"1.375", "Light"},
                                          {"1.55", "Moderate"},
                                          {"1.725", "Very active"},
                                          {"1.9", "Athlete"}},
                                         "1.55", only({"tdee"})),
                   ToolParameter::number("distance", "Distance (km)", 10, 0.1, 1000, 0.1,
                                         only({"pace"})),
                   ToolParameter::text("time", "Time", "50:00", "h:mm:ss or mm:ss", only({"pace"})),
               },
           .hints = {{"tdee", "Calories you burn per day, including activity."}},
           .tuning = healthTuning()},
          false) {}

std::string HealthTool::run(const std::string&, const std::string& mode,
                            const Params& params) const {
    if (mode == "bmi") return bmi(params);
    if (mode == "tdee") return tdee(params);
    if (mode == "pace") return pace(params);
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
