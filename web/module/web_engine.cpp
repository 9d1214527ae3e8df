// The web page's way into Quorvan, compiled to WebAssembly: the user's session with its actions,
// every text by name, and the results file. The page holds one Session in its own thread and
// calls its actions as the window does. A base change or grouping runs in the page's worker on a
// snapshot of that session: a plain object that names every field of ConverterScalars and
// DisplayFields as C++ does, so that it can travel between the two threads; the worker sends the
// session it made and its log back, and the page merges them into its own.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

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

// Calls visit(name, field) for every field of `scalars`, with the field's name in C++.
template <typename Scalars, typename Visit>
void ForEachScalar(Scalars& scalars, Visit visit) {
    // Binds every field: a field added to ConverterScalars or removed stops this from compiling,
    // until the visits below name it too.
    [[maybe_unused]] auto& [base, prevSel, haveIntDigits, binaryByFour, topMostNext, fracLen,
                            pointPos, weekday, grouped, hasPoint, firstLeg, pointsTyped] = scalars;
    visit("g_nBase", scalars.g_nBase);
    visit("g_nPrevSel", scalars.g_nPrevSel);
    visit("g_bHaveIntDigits", scalars.g_bHaveIntDigits);
    visit("g_bBinaryByFour", scalars.g_bBinaryByFour);
    visit("g_bTopMostNext", scalars.g_bTopMostNext);
    visit("g_nFracLen", scalars.g_nFracLen);
    visit("g_nPointPos", scalars.g_nPointPos);
    visit("g_szWeekday", scalars.g_szWeekday);
    visit("g_bGrouped", scalars.g_bGrouped);
    visit("g_bHasPoint", scalars.g_bHasPoint);
    visit("g_bFirstLeg", scalars.g_bFirstLeg);
    visit("g_nPointsTyped", scalars.g_nPointsTyped);
}

// The same for DisplayFields.
template <typename Fields, typename Visit>
void ForEachField(Fields& fields, Visit visit) {
    [[maybe_unused]] auto& [info, number, message, groupState, clock] = fields;
    visit("m_strInfo", fields.m_strInfo);
    visit("m_strNumber", fields.m_strNumber);
    visit("m_strMessage", fields.m_strMessage);
    visit("m_strGroupState", fields.m_strGroupState);
    visit("m_strClock", fields.m_strClock);
}

// One field as JavaScript holds it: numbers (text lengths stay far below 2^53), and texts as
// strings or, long, as UTF-8 bytes (PortableToJs).
val ToJs(int value) { return val(value); }
val ToJs(std::int64_t value) { return val(static_cast<double>(value)); }
val ToJs(const std::string& text) { return PortableToJs(text); }
val ToJs(const char (&text)[4]) {
    return Utf8ToJs(std::string_view(text, strnlen(text, sizeof text)));
}

void FromJs(const val& from, int& value) { value = from.as<int>(); }
void FromJs(const val& from, std::int64_t& value) {
    value = static_cast<std::int64_t>(from.as<double>());
}
void FromJs(const val& from, std::string& text) { text = PortableFromJs(from); }
void FromJs(const val& from, char (&text)[4]) {
    const std::string bytes = Utf8FromJs(from);
    std::memset(text, 0, sizeof text);
    std::memcpy(text, bytes.data(), std::min(bytes.size(), sizeof text - 1));
}

val ScalarsToJs(const ConverterScalars& scalars) {
    val object = val::object();
    ForEachScalar(scalars,
                  [&](const char* name, const auto& field) { object.set(name, ToJs(field)); });
    return object;
}

// The fields for a snapshot (the number too, and long texts as bytes), or for the page to show
// (strings, without the number).
val FieldsToJs(const DisplayFields& fields, bool forSnapshot) {
    val object = val::object();
    ForEachField(fields, [&](const char* name, const std::string& field) {
        if (forSnapshot) {
            object.set(name, ToJs(field));
        } else if (&field != &fields.m_strNumber) {
            object.set(name, Utf8ToJs(field));
        }
    });
    return object;
}

// A session's snapshot: {state: ConverterScalars, fields: DisplayFields}.
val SnapshotToJs(const ConverterScalars& state, const DisplayFields& fields) {
    val object = val::object();
    object.set("state", ScalarsToJs(state));
    object.set("fields", FieldsToJs(fields, true));
    return object;
}

SessionSnapshot SnapshotFromJs(const val& object) {
    SessionSnapshot snapshot;
    const val state = object["state"];
    const val fields = object["fields"];
    ForEachScalar(snapshot.state,
                  [&](const char* name, auto& field) { FromJs(state[name], field); });
    ForEachField(snapshot.fields,
                 [&](const char* name, auto& field) { FromJs(fields[name], field); });
    return snapshot;
}

// ---- The session's actions as the page calls them ----------------------------------------------

Session* ResumeSession(val snapshot) {
    return MemoryChecked([&] { return new Session(SnapshotFromJs(snapshot)); });
}
// The session that the worker made, with its log: the page merges it into its own (Merge).
Session* ResumeWorked(val snapshot, val log) {
    return MemoryChecked(
        [&] { return new Session(SnapshotFromJs(snapshot), PortableFromJs(log)); });
}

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

Reply CheckEdit(Session& session, val text) {
    return WithText(session, Action::kCheckEdit, text,
                    [&](std::string copied) { return session.CheckEdit(std::move(copied)); });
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
val Scalars(const Session& session) { return ScalarsToJs(session.state()); }
// The fields but the number, which can be long: the number field takes it from the session itself
// when an action rewrote it (web_field.cpp).
val Fields(const Session& session) { return FieldsToJs(session.fields(), false); }
// The log as the worker hands it to the page (PortableToJs).
val PortableLog(const Session& session) {
    return MemoryChecked([&] { return PortableToJs(session.Log()); });
}
// Session::Snapshot, made straight from the session: the number is copied once, into JavaScript.
val Snapshot(const Session& session) {
    return MemoryChecked([&] { return SnapshotToJs(session.state(), session.fields()); });
}

// Takes the session that the worker made from this session's snapshot; `worked` is left empty.
void Merge(Session& session, Session& worked) {
    MemoryChecked([&] { session.Merge(std::move(worked)); });
}

// The results file's text with LF line ends, under the clock line that the session shows; the
// page turns the line ends into CR LF and the text into the file's code page.
val ResultsText(const Session& session) {
    return MemoryChecked(
        [&] { return Utf8ToJs(ResultsFileText(session.fields().m_strClock, session.Log())); });
}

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

    class_<Session>("Session")
        .constructor<>()
        .constructor(&web::ResumeSession, allow_raw_pointers())
        .constructor(&web::ResumeWorked, allow_raw_pointers())
        .function("typeCharacter", &Session::TypeCharacter)
        .function("checkEdit", &web::CheckEdit)
        .function("paste", &web::Paste)
        .function("clear", &Session::Clear)
        .function("changeBase", &Session::ChangeBase)
        .function("changeBaseConverts", &Session::ChangeBaseConverts)
        .function("toggleGrouping", &Session::ToggleGrouping)
        .function("saveAvailable", &Session::SaveAvailable)
        .function("markSaved", &Session::MarkSaved)
        .function("reportFailure", &Session::ReportFailure)
        .function("tick", &web::Tick)
        .function("settle", &web::Settle)
        .function("scalars", &web::Scalars)
        .function("fields", &web::Fields)
        .function("portableLog", &web::PortableLog)
        .function("snapshot", &web::Snapshot)
        .function("merge", &web::Merge)
        .function("resultsText", &web::ResultsText);

    constant("kMinBase", kMinBase);
    constant("kMaxBase", kMaxBase);
    function("text", &web::Text);
    function("baseListItem", &texts::BaseListItem);
}
