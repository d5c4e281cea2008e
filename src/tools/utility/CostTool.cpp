/*
 * Works out fuel cost, electricity cost or the cheapest of several offers, chosen by mode. The
 * input text is ignored: run reads its figures from the parameters, whose names in the
 * constructor, in costsTuning and in run must agree. Fuel and power are plain arithmetic in run,
 * while the unit mode parses a list of offers in unitPrices.
 */
#include "tools/utility/CostTool.hpp"

#include <vector>

#include "core/guide/ParamTune.hpp"
#include "core/tool/Prompt.hpp"
#include "core/util/Number.hpp"
#include "core/util/Split.hpp"
#include "tools/utility/ReportText.hpp"

namespace quorvant {

namespace {

using report::cformat;

ModeSet only(std::initializer_list<std::string> modes) {
    return std::set<std::string>(modes);
}

// The quantity must be above zero, as unitPrice divides by it; unitPrices keeps no other offer.
struct Offer {
    double price, quantity;
    double unitPrice() const { return price / quantity; }
};

std::string unitPrices(const std::string& items) {
    std::vector<Offer> offers;
    for (auto line : splitNonEmpty(items, '\n')) {
        std::vector<double> numbers;
        for (auto piece : splitNonEmpty(line, ',')) {
            // Pieces that are no number are skipped, so a leading name does not matter: Milk,
            // 3.49, 500 still gives 3.49 for 500.
            if (auto v = number::parseDouble(report::trimSpacesAndTabs(piece)))
                numbers.push_back(*v);
        }
        // Lines left out here get no number in the report: #2 is the second offer kept, not the
        // second line typed.
        if (numbers.size() == 2 && numbers[1] > 0) offers.push_back({numbers[0], numbers[1]});
    }
    if (offers.empty()) return prompt("Enter “price, quantity” per line.");
    // The pointer stays valid because offers no longer grows. The strict comparison below keeps
    // the first of equal unit prices.
    const Offer* best = &offers.front();
    for (const auto& offer : offers) {
        if (offer.unitPrice() < best->unitPrice()) best = &offer;
    }
    std::string out;
    for (std::size_t i = 0; i < offers.size(); ++i) {
        const Offer& o = offers[i];
        if (i) out += '\n';
        // 3.49 for 500 shows 0.0070 and 5.99 for 1000 shows 0.0060, so the second is marked.
        out += cformat("#%zu  %.2f for %g  →  %.4f per unit", i + 1, o.price, o.quantity,
                       o.unitPrice());
        // Compares values, not positions, so an exact repeat of the best offer is marked too.
        if (o.price == best->price && o.quantity == best->quantity) out += "  ← best";
    }
    return out;
}

std::vector<ParamTuning> costsTuning() {
    using namespace tune;
    return {
        {{"economy"},
         [](ParamTune& r) {
             r.slider(2, 25).caption([](double x) -> R {
                 // Zero, negative values and NaN get no caption, which also avoids dividing by
                 // zero. For 7 the caption shows 235.215 / 7 as 33.6 mpg.
                 if (!(x > 0)) return std::nullopt;
                 return F(x, 1) + " L/100 km ≈ " + F(235.215 / x, 1) + " mpg (US)";
             });
         }},
        {{"hours"},
         [](ParamTune& r) {
             r.presets({{"Always on", 24}, {"Workday", 8}, {"Evening", 3}});
         }},
    };
}

}  // namespace

CostTool::CostTool()
    : TextTool(
          {.id = CostTool::kId,
           .title = "Cost calculators",
           .symbol = "cart",
           .category = ToolCategory::utilities,
           .summary = "Fuel cost, electricity cost and unit price comparison.",
           .keywords = {"fuel", "gas", "petrol", "trip", "electricity", "power", "kwh",
                        "unit price", "compare", "grocery"},
           .modes = {{"fuel", "Trip fuel"}, {"power", "Electricity"}, {"unit", "Unit price"}},
           .parameters =
               {
                   ToolParameter::number("km", "Distance (km)", 300, 0, 1e9, 1, only({"fuel"})),
                   ToolParameter::number("economy", "L / 100 km", 7, 0.1, 100, 0.1, only({"fuel"})),
                   ToolParameter::number("price", "Price per litre", 1.8, 0, 1e9, 0.01,
                                         only({"fuel"})),
                   ToolParameter::number("watts", "Power (W)", 150, 0, 1e9, 1, only({"power"})),
                   ToolParameter::number("hours", "Hours per day", 8, 0, 24, 0.5, only({"power"})),
                   ToolParameter::number("kwh", "Price per kWh", 0.25, 0, 1e9, 0.01,
                                         only({"power"})),
                   ToolParameter(
                       "items", "Items",
                       ToolParameter::Multiline{"price, quantity per line\n3.49, 500\n5.99, 1000"},
                       "3.49, 500\n5.99, 1000", only({"unit"})),
               },
           .tuning = costsTuning()},
          false) {}

std::string CostTool::run(const std::string&, const std::string& mode, const Params& p) const {
    if (mode == "fuel") {
        // 300 km at 7 L / 100 km is 21 L, which costs 37.80 at 1.8 per litre.
        double litres = p.number("km") * p.number("economy") / 100;
        return cformat("Fuel   %.1f L\nCost   %.2f", litres, litres * p.number("price"));
    }
    if (mode == "power") {
        double day = p.number("watts") * p.number("hours") / 1000;
        double price = p.number("kwh");
        // Both start from the day: 150 W for 8 hours is 1.2 kWh, giving 36.5 a month and 438 a
        // year. A month is an average 30.44 days, so twelve of them do not exactly make the yearly
        // figure.
        double month = 30.44 * day, year = day * 365;
        return cformat(
            "Per day    %.2f kWh · %.2f\nPer month  %.1f kWh · %.2f\nPer year   %.0f kWh · %.2f",
            day, day * price, month, month * price, year, year * price);
    }
    if (mode == "unit") return unitPrices(p["items"]);
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
