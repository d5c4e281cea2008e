/*
 * Builds six everyday business texts by joining fixed wording with a topic, a name and today's
 * date. The default name comes from the system's account entry when the tool is constructed; run
 * then works only from the parameters it is given and puts a bracketed placeholder where one is
 * empty. Other brackets and empty bullets stay in the result for the user to fill in.
 */
#include "tools/business/BusinessWriting.hpp"

#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "platform/locale/CalendarDays.hpp"
#include "platform/locale/DateFormat.hpp"

namespace quorvant {

std::string todayLongDate() {
    return DateFormat::formatStyled(CalendarDays::now(), DateFormat::Style::longStyle,
                                    DateFormat::Style::none);
}

std::string BusinessWriting::fullUserName() {
    // This is only a suggested size and may be -1 when the system states none, hence the fixed
    // fallback of 16384 bytes.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A missing account is not an error for this call: it returns 0 and leaves found null, so both
    // have to be checked. Any failure gives an empty name.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_gecos)
        return {};
    // The entry's strings live in the local buffer, so the text is copied before the function
    // returns.
    std::string gecos = found->pw_gecos;
    // Without a comma, find returns npos and the whole entry is kept; "Full Name,Room 4" gives
    // "Full Name".
    return gecos.substr(0, gecos.find(','));
}

// The account name is read here, once per construction, and serves only as the default that the
// user can overwrite.
BusinessWriting::BusinessWriting()
    : TextTool(
          {
              .id = BusinessWriting::kId,
              .title = "Business templates",
              .symbol = "envelope",
              .layouts = {{.kind = ResultLayout::Kind::markdownOutput},
                          {.kind = ResultLayout::Kind::plain}},
              .category = ToolCategory::business,
              .summary = "Fill-in templates: meeting agenda, minutes, follow-up email, "
                         "out-of-office, polite payment reminder, project brief.",
              .keywords = {"email template", "out of office", "ooo", "payment reminder",
                           "overdue invoice", "agenda", "meeting notes", "minutes", "brief",
                           "follow up"},
              .modes = {{"agenda", "Meeting agenda"},
                        {"minutes", "Meeting minutes"},
                        {"followup", "Follow-up email"},
                        {"ooo", "Out of office"},
                        {"reminder", "Payment reminder"},
                        {"brief", "Project brief"}},
              .parameters =
                  {
                      ToolParameter::text("name", "Your name", fullUserName()),
                      ToolParameter::text("topic", "Topic / client", ""),
                  },
          },
          /*needsInput=*/false) {}

std::string BusinessWriting::run(const std::string&, const std::string& mode,
                                 const Params& params) const {
    // Placeholders keep the sentences readable when a field is empty. The out-of-office and
    // reminder texts do not use the topic, and the agenda and minutes do not use the name.
    const std::string topic = params["topic"].empty() ? "[Topic]" : params["topic"];
    const std::string name = params["name"].empty() ? "[Your name]" : params["name"];
    if (mode == "agenda")
        return "# " + topic + " \u2014 " + todayLongDate() +
               "\n\nAttendees: \nGoal: \n\n1. Updates (5 min)\n2. \n3. \n4. Decisions needed\n5. "
               "Next steps and owners (5 min)\n";
    if (mode == "minutes")
        return "# " + topic + " \u2014 minutes, " + todayLongDate() +
               "\n\nPresent: \n\n## Decisions\n- \n\n## Action items\n- [ ] Owner \u2014 task "
               "\u2014 due date\n\n## Notes\n- \n";
    if (mode == "followup")
        return "Subject: Following up \u2014 " + topic +
               "\n\nHi [Name],\n\nThanks for your time today. As discussed:\n\n- \n- \n\nNext "
               "step: [what], by [when]. Let me know if I missed anything.\n\nBest,\n" +
               name;
    if (mode == "ooo")
        return "Subject: Out of office until [date]\n\nThanks for your email. I\u2019m away until "
               "[date] with limited access to email. For anything urgent, please contact [name] "
               "at [email].\n\nI\u2019ll reply when I\u2019m back.\n\n" +
               name;
    if (mode == "reminder")
        return "Subject: Friendly reminder \u2014 invoice [number]\n\nHi [Name],\n\nA quick "
               "reminder that invoice [number] for [amount], sent on [date], was due on [due "
               "date]. I\u2019ve attached it again for convenience.\n\nIf it\u2019s already been "
               "paid, please ignore this \u2014 and thank you. Otherwise, could you let me know "
               "when to expect payment?\n\nThanks,\n" +
               name;
    // The project brief is also the result for any mode not matched above.
    return "# Project brief \u2014 " + topic + "\n\nDate: " + todayLongDate() + "\nOwner: " + name +
           "\n\n## Background\n\n## Goal\n\n## Audience\n\n## Deliverables\n- \n\n## Timeline\n- "
           "Kickoff: \n- Review: \n- Launch: \n\n## Budget\n\n## Success looks like\n";
}

}  // namespace quorvant
