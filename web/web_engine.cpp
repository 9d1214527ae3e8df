// The web page's way into the engine, the input rules and the window's texts, compiled to
// WebAssembly. The page keeps the state between its handlers and hands a copy to each call; a
// conversion runs in a worker on that copy and gives the new state back, so that a conversion
// that fails leaves the page's state as it was.
#include <emscripten/bind.h>

#include <cstdio>
#include <ctime>
#include <new>
#include <stdexcept>
#include <string>

#include "cli/available_memory.h"
#include "engine/converter.h"
#include "engine/settings.h"
#include "engine/texts.h"
#include "input/keystroke.h"
#include "input/text_check.h"
#include "ui/clock_text.h"
#include "ui/help_text.h"
#include "ui/results_format.h"
#include "ui/ui_texts.h"

namespace quorvan::web {
namespace {

// What the page holds between its handlers: the scalars that a conversion reads and the texts of
// the number field and the three status fields.
struct PageState {
    int base = 10;
    int grouped = 0;
    int pointsTyped = 0;
    std::string number;
    std::string info;
    std::string message;
    std::string groupState;
};

// A handler's outcome: the new state, what it appended to the conversion log, whether it made the
// Save command available, and whether it ran out of memory (the state is then the one passed in,
// with the message saying what did not complete).
struct Outcome {
    PageState state;
    std::string logAdded;
    bool saveEnabled = false;
    bool outOfMemory = false;
};

class PageWindow final : public ConverterWindow {
  public:
    void UpdateData(bool) override {}  // the fields travel with the call, not through controls
    void EnableSaveCommand() override { saveEnabled = true; }

    bool saveEnabled = false;
};

Outcome OutOfMemory(const PageState& in, const char* message) {
    Outcome out;
    out.state = in;
    out.state.message = message;
    out.outOfMemory = true;
    return out;
}

// Runs one converter handler on a copy of the page's state.
template <typename Handler>
Outcome RunOnState(const PageState& in, const char* outOfMemoryText, Handler handler) {
    Outcome out;
    try {
        ConverterState state;
        state.g_nBase = in.base;
        state.g_nPrevSel = in.base - 2;
        state.g_bGrouped = in.grouped;
        state.g_nPointsTyped = in.pointsTyped;
        DisplayFields fields{in.info, in.number, in.message, in.groupState, {}};
        PageWindow window;
        Converter converter(state, fields, window);
        converter.MoveResults();  // the page reads the number field only
        handler(converter);
        out.state = {state.g_nBase,
                     state.g_bGrouped,
                     state.g_nPointsTyped,
                     std::move(fields.m_strNumber),
                     std::move(fields.m_strInfo),
                     std::move(fields.m_strMessage),
                     std::move(fields.m_strGroupState)};
        out.logAdded = std::move(state.g_strLog);
        out.saveEnabled = window.saveEnabled;
    } catch (const std::bad_alloc&) {
        out = OutOfMemory(in, outOfMemoryText);
    } catch (const std::length_error&) {  // a text longer than a 32-bit size holds
        out = OutOfMemory(in, outOfMemoryText);
    }
    return out;
}

Outcome ChangeBase(const PageState& state, int newIndex) {
    return RunOnState(state, ui::window_texts::kOutOfMemory,
                      [&](Converter& converter) { converter.ChangeBase(newIndex); });
}

Outcome GroupDigits(const PageState& state) {
    return RunOnState(state, ui::window_texts::kGroupingOutOfMemory,
                      [](Converter& converter) { converter.OnGroupDigits(); });
}

int JudgeKey(unsigned code, int base, int pointsTyped) {
    return static_cast<int>(JudgeKeystroke(code, base, pointsTyped));
}

// 0: the text may stand in the field; 1: a character that is no digit of the base; 2: a second
// point.
int CheckText(const std::string& text, int base) {
    return static_cast<int>(CheckNumberText(text, base).fault);
}

// The clock line at `secondsSinceEpoch` in the browser's time zone.
std::string ClockLine(double secondsSinceEpoch) {
    static char weekday[4] = {};
    const std::time_t when = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm local{};
    localtime_r(&when, &local);
    return ui::FormatClockLine(local, weekday);
}

// The results file's text with LF line ends; the page turns them into CR LF and the text into
// the file's code page.
std::string ResultsText(const std::string& clockText, const std::string& log) {
    const int length = std::snprintf(nullptr, 0, ui::kResultsHeaderFormat, clockText.c_str());
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), ui::kResultsHeaderFormat, clockText.c_str());
    text.pop_back();
    return text + log;
}

// The texts that the page shows, by name, so that it has each in one place.
std::string Text(const std::string& name) {
    namespace w = ui::window_texts;
    static const std::pair<const char*, const char*> kTexts[] = {
        {"welcome", w::kWelcome},
        {"cleared", w::kCleared},
        {"groupedOff", texts::kGroupedOff},
        {"changeRefusedCharacter", w::kChangeRefusedCharacter},
        {"changeSecondPoint", w::kChangeSecondPoint},
        {"pasteRefusedCharacter", w::kPasteRefusedCharacter},
        {"pasteSecondPoint", w::kPasteSecondPoint},
        {"otherOutOfMemory", w::kOtherOutOfMemory},
    };
    if (name == "help") return ui::HelpText();
    if (name == "about") return "Quorvan " QUORVAN_VERSION " 版";
    for (const auto& [key, text] : kTexts) {
        if (name == key) return text;
    }
    return {};
}

}  // namespace
}  // namespace quorvan::web

EMSCRIPTEN_BINDINGS(quorvan) {
    using namespace emscripten;
    // A number that needs more than the module's memory can still grow by is refused before its
    // conversion starts, rather than when an allocation fails halfway.
    quorvan::ConfigureEngine(quorvan::EngineSettings().MemoryProbe(quorvan::cli::AvailableMemory));
    using quorvan::web::Outcome;
    using quorvan::web::PageState;
    value_object<PageState>("PageState")
        .field("base", &PageState::base)
        .field("grouped", &PageState::grouped)
        .field("pointsTyped", &PageState::pointsTyped)
        .field("number", &PageState::number)
        .field("info", &PageState::info)
        .field("message", &PageState::message)
        .field("groupState", &PageState::groupState);
    value_object<Outcome>("Outcome")
        .field("state", &Outcome::state)
        .field("logAdded", &Outcome::logAdded)
        .field("saveEnabled", &Outcome::saveEnabled)
        .field("outOfMemory", &Outcome::outOfMemory);
    function("changeBase", &quorvan::web::ChangeBase);
    function("groupDigits", &quorvan::web::GroupDigits);
    function("judgeKeystroke", &quorvan::web::JudgeKey);
    function("checkNumberText", &quorvan::web::CheckText);
    function("clockLine", &quorvan::web::ClockLine);
    function("resultsText", &quorvan::web::ResultsText);
    function("text", &quorvan::web::Text);
}
