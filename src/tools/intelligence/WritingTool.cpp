// The writing assistant and the program's one way to a language model. No local model ships
// with this system, so `generate` says one is needed unless a model has been set.
#include <mutex>

#include "platform/unicode/Unicode.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"

namespace quorvant {

namespace {

// Guards the pointer kept by currentModel(). As a function-local static it is built on first call,
// which the language makes safe across threads, so code that runs during static initialization
// elsewhere can already use it.
std::mutex& modelLock() {
    static std::mutex lock;
    return lock;
}

// Hands out a reference to the shared slot itself, so modelLock() must be held for as long as the
// reference is used. The slot starts null, which means no model has been set.
std::shared_ptr<LanguageModel>& currentModel() {
    static std::shared_ptr<LanguageModel> model;
    return model;
}

// The returned pointer is copied before the guard releases the lock. Callers then work on their
// own reference without holding it, so a long generation does not block setModel(), and a model
// replaced meanwhile stays alive until they finish.
std::shared_ptr<LanguageModel> model() {
    std::lock_guard hold(modelLock());
    return currentModel();
}

// A linear search by mode id. The reference returned points into the static table of
// instructions(), so it stays valid after the call.
const std::string& instructionFor(const std::string& mode) {
    const auto& all = WritingTool::instructions();
    for (const auto& [id, text] : all)
        if (id == mode) return text;
    // An id without an entry gets the last entry's text instead of an error, so "prompt" has to
    // stay at the end of the table.
    return all.back().second;  // "prompt"
}

using P = ToolParameter;

// No local language model ships here, so every mode is declared as needing one.
constexpr bool kNeedsModel = true;

}  // namespace

// The mode ids here are the keys looked up in instructions(). A mode added here alone would
// silently run with the "prompt" instruction, so add its entry there too.
WritingTool::WritingTool()
    : Tool(
          {.id = WritingTool::kId,
           .title = "Writing assistant",
           .symbol = "pencil.line",
           .layouts = {{.kind = ResultLayout::Kind::plain}},
           .category = ToolCategory::ai,
           .summary = "Summarize, rewrite, proofread, change tone, make a list, answer questions "
                      "about text. A local language model; nothing leaves your computer.",
           .keywords = {"summarize", "summary", "tldr", "rewrite", "rephrase", "paraphrase",
                        "proofread", "grammar", "tone", "formal", "friendly", "concise",
                        "bullet points", "key points", "reply", "email", "ai", "llm", "ask"},
           .modes = {{"summary", "Summarize", kNeedsModel},
                     {"bullets", "Key points", kNeedsModel},
                     {"tldr", "One-line TL;DR", kNeedsModel},
                     {"proofread", "Proofread", kNeedsModel},
                     {"rewrite", "Rewrite", kNeedsModel},
                     {"formal", "Make formal", kNeedsModel},
                     {"friendly", "Make friendly", kNeedsModel},
                     {"concise", "Make concise", kNeedsModel},
                     {"expand", "Expand", kNeedsModel},
                     {"reply", "Draft a reply", kNeedsModel},
                     {"title", "Suggest titles", kNeedsModel},
                     {"ask", "Ask about text", kNeedsModel},
                     {"prompt", "Free prompt", kNeedsModel}},
           .parameters = {P::text("question", "Question / instruction", "", "What should it do?",
                                  std::set<std::string>{"ask", "prompt", "reply"})},
           .inputKind = InputKind::text(),
           .runsLive = false,
           .sample =
               "hey team, so basically the launch is gonna slip a week because QA found some stuff "
               "in checkout and we "
               "dont want to ship broken payments. new date is the 21st. sorry!",
           .modeSamples = {
               {"reply", "Hi! Could you send the Q3 numbers by Friday? Thanks, Ben"},
               {"title",
                "We cut our build times in half by caching dependencies and running tests in "
                "parallel."}}}) {}

// Pairs of mode id and the instruction given to the model. It is a vector rather than a map
// because order matters: instructionFor() falls back to the last entry.
const std::vector<std::pair<std::string, std::string>>& WritingTool::instructions() {
    static const std::vector<std::pair<std::string, std::string>> table = {
        {"summary",
         "Summarize the text in one short paragraph. Keep facts and numbers exact. Output only "
         "the summary."},
        {"bullets",
         "List the key points of the text as 3 to 7 concise bullet points starting with '- '. "
         "Output only the bullets."},
        {"tldr", "Write a single-sentence TL;DR of the text. Output only that sentence."},
        {"proofread",
         "Correct spelling, grammar and punctuation. Keep wording, meaning, language and "
         "formatting otherwise unchanged. Output only the corrected text."},
        {"rewrite",
         "Rewrite the text to read more clearly and naturally while keeping its meaning and "
         "language. Output only the rewritten text."},
        {"formal",
         "Rewrite the text in a professional, formal tone. Output only the rewritten text."},
        {"friendly",
         "Rewrite the text in a warm, friendly, casual tone. Output only the rewritten text."},
        {"concise",
         "Rewrite the text to be as short as possible without losing meaning. Output only the "
         "rewritten text."},
        {"expand",
         "Expand the text with more detail and explanation in the same voice. Output only the "
         "expanded text."},
        {"reply", "Draft a concise, polite reply to the message. Output only the reply."},
        {"title",
         "Suggest 5 short, specific titles for the text, one per line. Output only the titles."},
        {"ask",
         "Answer the user's question using only the provided text. If the text doesn't contain "
         "the answer, say so."},
        {"prompt", "Follow the user's instruction about the provided text."}};
    return table;
}

// The answer holds only for the moment of the call, since another thread may set a different model
// right after. For that reason generate() makes its own check.
bool WritingTool::isAvailable() {
    auto m = model();
    return m && m->isAvailable();
}

// Passing null removes the model, after which isAvailable() is false and generate() throws. Calls
// already running keep the model they started with.
void WritingTool::setModel(std::shared_ptr<LanguageModel> m) {
    std::lock_guard hold(modelLock());
    currentModel() = std::move(m);
}

std::string WritingTool::generate(const std::string& instructions, const std::string& prompt) {
    // One copy serves both the check and the call. Asking isAvailable() and then fetching the
    // model again could yield a different one, or null.
    auto m = model();
    if (!m || !m->isAvailable()) throw ToolError::unavailable("Needs a local language model.");
    return std::string(unicode::trim(m->respond(instructions, prompt)));
}

ToolResult WritingTool::perform(const ToolInput& input, const std::string& mode,
                                const Params& params, const ToolContext&) const {
    // Input of another kind becomes an empty string, so it ends in the same error as blank text.
    const std::string raw = input.kind() == ToolInput::Kind::text ? input.text() : std::string();
    const std::string text(unicode::trim(raw));
    if (text.empty()) throw ToolError::invalidInput("Paste some text first.");
    const std::string& question = params["question"];
    // These two modes have no task without the user's words. For "reply" the question is optional,
    // as the message alone is enough to draft an answer.
    if ((mode == "ask" || mode == "prompt") && question.empty())
        throw ToolError::invalidInput("Type a question or instruction.");
    // Triple quotes on their own lines mark where the user's text begins and ends, keeping it
    // apart from the instruction that may follow.
    std::string prompt = "Text:\n\"\"\"\n" + text + "\n\"\"\"";
    // Mode "reply" with the question "yes, Friday" adds a blank line and "Reply should say: yes,
    // Friday"; other modes label it "Instruction". An empty question adds nothing.
    if (!question.empty())
        prompt += std::string("\n\n") + (mode == "reply" ? "Reply should say" : "Instruction") +
                  ": " + question;
    // Whether a model exists is checked only inside generate(), so missing text or a missing
    // question is reported first.
    return ToolResult::makeText(generate(instructionFor(mode), prompt));
}

}  // namespace quorvant
