// The web page's way into Quorvan, compiled to WebAssembly: the user's session with its actions,
// every text by name, and the results file's header. The page holds one Session in its own thread
// and calls its actions as the window does. A base change or grouping is begun in the session,
// runs in the page's worker as one pure call on {text, from, to, grouped} (runConversion), and is
// completed in the session with the digits that the worker sends back. The page keeps the log's
// text itself, out of the module's memory, which never shrinks: there the longest log of a
// session would stay for the life of the page.
#include <emscripten/bind.h>
#include <emscripten/heap.h>
#include <emscripten/val.h>

#include <cstddef>
#include <ctime>
#include <exception>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "engine/digits.h"
#include "engine/settings.h"
#include "session/results_text.h"
#include "session/session.h"
#include "system_memory/available_memory.h"
#include "texts/texts.h"
#include "web/module/js_text.h"

namespace quorvan::web {
namespace {

using emscripten::val;

// The log's keeper that the page gives its session: a JavaScript object whose append(pieces)
// copies the pieces (Uint8Arrays over the module's memory, read at once) and returns false when
// it could not, and whose truncate(size) keeps the first `size` bytes.
class PageLog final : public LogKeeper {
  public:
    explicit PageLog(val keeper) : keeper_(std::move(keeper)) {}

    void Append(std::initializer_list<std::string_view> pieces) override {
        val views = val::array();
        for (const std::string_view piece : pieces) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
            views.call<void>("push", val(emscripten::typed_memory_view(piece.size(), bytes)));
        }
        if (!keeper_.call<bool>("append", views)) throw std::bad_alloc();
    }
    void Truncate(std::size_t size) noexcept override {
        keeper_.call<void>("truncate", static_cast<double>(size));
    }

  private:
    val keeper_;
};

Session* NewSession(val keeper) {
    return MemoryChecked([&] { return new Session(std::make_shared<PageLog>(std::move(keeper))); });
}

// What the page shows of the session besides the number field and the clock.
struct View {
    std::string groupState;  // the left status field
    std::string message;     // the middle one
    std::string info;        // the right one
    int base = 10;
    int baseIndex = 8;  // the base list's index of the base
    bool grouped = false;
    bool saveAvailable = false;
};

View ViewOf(const Session& session) {
    const DisplayFields& fields = session.fields();
    const ConverterState& state = session.state();
    View view;
    view.groupState = fields.m_strGroupState;
    view.message = fields.m_strMessage;
    view.info = fields.m_strInfo;
    view.base = state.g_nBase;
    view.baseIndex = state.g_nPrevSel;
    view.grouped = state.g_bGrouped != 0;
    view.saveAvailable = session.SaveAvailable();
    return view;
}

// ---- Base changes and grouping in three steps ------------------------------------------------

// A begun action as the page takes it: {reply} when it needed no conversion, or {conversion:
// {text, from, to, grouped}} with the text as PortableToJs gives it, for the worker.
val BegunToJs(const Begun& begun) {
    val object = val::object();
    if (const Reply* reply = std::get_if<Reply>(&begun)) {
        object.set("reply", *reply);
        return object;
    }
    const Conversion& conversion = std::get<Conversion>(begun);
    val job = val::object();
    // Copied straight from the session's number.
    job.set("text", PortableToJs(conversion.text));
    job.set("from", conversion.from);
    job.set("to", conversion.to);
    job.set("grouped", conversion.grouped);
    object.set("conversion", job);
    return object;
}

val BeginChangeBase(Session& session, int newIndex) {
    return BegunToJs(session.BeginChangeBase(newIndex));
}
val BeginGrouping(Session& session) { return BegunToJs(Begun(session.BeginGrouping())); }

// The conversion's bases and grouping, from the page's {from, to, grouped}.
Conversion ConversionFromJs(const val& conversion) {
    Conversion begun;
    begun.from = conversion["from"].as<int>();
    begun.to = conversion["to"].as<int>();
    begun.grouped = conversion["grouped"].as<bool>();
    return begun;
}

// `digits`, what the worker made of `conversion`. Digits that do not fit in the module's memory
// are the action's failure for lack of memory.
Reply CompleteConversion(Session& session, val conversion, val digits) {
    const Conversion begun = ConversionFromJs(conversion);
    const Action action = begun.from != begun.to ? Action::kChangeBase : Action::kGrouping;
    std::string taken;
    try {
        taken = PortableFromJs(digits);
    } catch (const std::bad_alloc&) {
        return session.ReportFailure(action, Failure::kOutOfMemory);
    } catch (const std::length_error&) {
        return session.ReportFailure(action, Failure::kOutOfMemory);
    }
    return session.CompleteConversion(begun, std::move(taken));
}

// The worker's job: RunConversion on {text, from, to, grouped}, the digits back as PortableToJs
// gives them. Whatever fails is a JavaScript error: a RangeError "out of memory" for lack of
// memory (a number refused before it converts included), an Error with the exception's text
// otherwise.
val RunConversionJs(val text, int from, int to, bool grouped) {
    bool memory = false;
    std::string message;
    try {
        const std::string digits = RunConversion(PortableFromJs(text), from, to, grouped);
        return PortableToJs(digits);
    } catch (const std::bad_alloc&) {
        memory = true;
    } catch (const std::length_error&) {  // a text longer than a 32-bit size holds
        memory = true;
    } catch (const std::exception& failure) {
        message = failure.what();
    } catch (...) {
        message = "the conversion failed";
    }
    val::global(memory ? "RangeError" : "Error")
        .new_(val(memory ? "out of memory" : message.c_str()))
        .throw_();
}

// ---- The session's other actions as the page calls them -------------------------------------

// A text that does not fit in the module's memory is the action's failure, as the window's is.
template <typename Act>
Reply WithText(Session& session, Action action, const val& text, Act act) {
    std::string copied;
    try {
        copied = Utf8FromJs(text);
    } catch (const std::bad_alloc&) {
        return session.ReportFailure(action, Failure::kOutOfMemory);
    } catch (const std::length_error&) {
        return session.ReportFailure(action, Failure::kOutOfMemory);
    }
    return act(std::move(copied));
}

// The clipboard's text, or null (or undefined) when it could not be read.
Reply Paste(Session& session, val clipboardText) {
    if (clipboardText.isNull() || clipboardText.isUndefined()) return session.Paste(std::nullopt);
    return WithText(session, Action::kPaste, clipboardText,
                    [&](std::string copied) { return session.Paste(std::move(copied)); });
}

// The clock line at `secondsSinceEpoch` in the browser's time zone.
std::string Tick(Session& session, double secondsSinceEpoch) {
    const std::time_t when = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm local{};
    localtime_r(&when, &local);
    return session.Tick(local);
}

void Settle(Session& session) { session.Settle(); }
View SessionView(const Session& session) {
    return MemoryChecked([&] { return ViewOf(session); });
}

// The results file's header, with LF line ends, under the clock line that the session shows; the
// log follows it. The page turns the line ends into CR LF and the text into the file's code page.
val ResultsHeader(const Session& session) {
    return MemoryChecked([&] { return Utf8ToJs(ResultsFileHeader(session.fields().m_strClock)); });
}

// The bytes of the module's memory: the worker's grows with the longest conversion it ran.
double HeapBytes() { return static_cast<double>(emscripten_get_heap_size()); }

// ---- Texts ------------------------------------------------------------------------------------

// An unknown name is a JavaScript error that names it.
std::string Text(const std::string& name) {
    try {
        return texts::Named(name);
    } catch (const std::out_of_range& error) {
        val::global("Error").new_(val(std::string(error.what()))).throw_();
    }
}

}  // namespace
}  // namespace quorvan::web

EMSCRIPTEN_BINDINGS(quorvan) {
    using namespace emscripten;
    using namespace quorvan;
    // A number that needs more than the module's memory can still grow by is refused before its
    // conversion starts, rather than when an allocation fails halfway.
    ConfigureEngine(EngineSettings().MemoryProbe(system_memory::AvailableMemory));

    value_object<Reply>("Reply")
        .field("letThrough", &Reply::letThrough)
        .field("beeps", &Reply::beeps)
        .field("emptyClipboard", &Reply::emptyClipboard)
        .field("numberRewritten", &Reply::numberRewritten)
        .field("completed", &Reply::completed);
    enum_<Action>("Action")
        .value("kCheckEdit", Action::kCheckEdit)
        .value("kPaste", Action::kPaste)
        .value("kClear", Action::kClear)
        .value("kChangeBase", Action::kChangeBase)
        .value("kGrouping", Action::kGrouping)
        .value("kCopy", Action::kCopy)
        .value("kSave", Action::kSave)
        .value("kEdit", Action::kEdit)
        .value("kOther", Action::kOther);
    enum_<Failure>("Failure")
        .value("kOutOfMemory", Failure::kOutOfMemory)
        .value("kError", Failure::kError);

    value_object<web::View>("View")
        .field("groupState", &web::View::groupState)
        .field("message", &web::View::message)
        .field("info", &web::View::info)
        .field("base", &web::View::base)
        .field("baseIndex", &web::View::baseIndex)
        .field("grouped", &web::View::grouped)
        .field("saveAvailable", &web::View::saveAvailable);

    class_<Session>("Session")
        .constructor(&web::NewSession, allow_raw_pointers())
        .function("typeCharacter", &Session::TypeCharacter)
        .function("paste", &web::Paste)
        .function("clear", &Session::Clear)
        .function("beginChangeBase", &web::BeginChangeBase)
        .function("beginGrouping", &web::BeginGrouping)
        .function("completeConversion", &web::CompleteConversion)
        .function("saveAvailable", &Session::SaveAvailable)
        .function("markSaved", &Session::MarkSaved)
        .function("reportFailure", &Session::ReportFailure)
        .function("tick", &web::Tick)
        .function("settle", &web::Settle)
        .function("view", &web::SessionView)
        .function("resultsHeader", &web::ResultsHeader);

    function("runConversion", &web::RunConversionJs);
    function("heapBytes", &web::HeapBytes);
    constant("kMinBase", kMinBase);
    constant("kMaxBase", kMaxBase);
    function("text", &web::Text);
    function("baseListItem", &texts::BaseListItem);
}
