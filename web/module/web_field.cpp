// The page's number field on the window's field model: the model keeps the text, the selection,
// one level of undo and the line layout; the page draws the lines in view, the caret and the
// selection from what these calls tell it, and turns keys and the mouse into them.
//
// Units. The field shows a number in a font whose digits and letters are of one width: a column
// is 2 units wide (so that a click between two half columns lands on the nearer edge), a wider
// character 4. The page gives its width in columns and its line height in pixels; x goes in
// units, y in pixels from the first line in view.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>
#include <string>
#include <string_view>

#include "session/session.h"
#include "field/field_model.h"
#include "web/module/js_text.h"

namespace quorvan::web {
namespace {

using emscripten::val;
using field::FieldModel;

constexpr int kColumnUnits = 2;

int UnitsOf(char16_t c) {
    if (c >= 0xDC00 && c <= 0xDFFF) return 0;  // drawn with the high surrogate before it
    return c < 0x80 ? kColumnUnits : 2 * kColumnUnits;
}

FieldModel* NewField() {
    auto* model = new FieldModel();
    model->SetFont(UnitsOf, 16);
    model->SetLimit(std::numeric_limits<std::size_t>::max());
    return model;
}

// `columns` columns a line, `lineHeight` pixels a line, `height` pixels in view.
void SetArea(FieldModel& model, int columns, int lineHeight, int height) {
    MemoryChecked([&] {
        if (lineHeight != model.lineHeight()) model.SetFont(UnitsOf, lineHeight);
        model.SetArea(columns * kColumnUnits, height);
    });
}

val Slice(const FieldModel& model, std::size_t from, std::size_t to) {
    return MemoryChecked([&] {
        to = std::min(to, model.size());
        from = std::min(from, to);
        std::string bytes;
        AppendUtf8(std::u16string_view(model.text()).substr(from, to - from), bytes);
        return Utf8ToJs(bytes);
    });
}

val Value(const FieldModel& model) { return Slice(model, 0, model.size()); }
val Selected(const FieldModel& model) {
    return Slice(model, model.selectionStart(), model.selectionEnd());
}

std::size_t LineCount(const FieldModel& model) { return model.layout().LineCount(); }
std::size_t LineStart(const FieldModel& model, std::size_t line) {
    return model.layout().Start(line);
}
// One past the last character drawn on the line.
std::size_t LineEnd(const FieldModel& model, std::size_t line) {
    return model.layout().Limit(line, model.text());
}

void ScrollTo(FieldModel& model, double line) { model.ScrollTo(static_cast<std::ptrdiff_t>(line)); }

// The typed (`typed`) or pasted and dropped text in place of the selection; false when the text
// stayed as it was.
bool Insert(FieldModel& model, const val& text, bool typed) {
    return MemoryChecked([&] {
        const std::u16string units = Utf16Of(Utf8FromJs(text));
        return model
            .ReplaceSelection(units, typed ? field::EditKind::Typing : field::EditKind::Other)
            .has_value();
    });
}
bool Backspace(FieldModel& model) {
    return MemoryChecked([&] { return model.Backspace().has_value(); });
}
bool DeleteForward(FieldModel& model) {
    return MemoryChecked([&] { return model.DeleteForward().has_value(); });
}
bool Undo(FieldModel& model) {
    return MemoryChecked([&] { return model.Undo().has_value(); });
}

// The session's change check on the field's text after a user's edit. A text that cannot be
// handed to the check (no memory for it) is the check's failure: the field shows the last checked
// number again.
Reply CheckEdit(const FieldModel& model, Session& session) {
    // Kept between keystrokes: a long number is checked whole after every one.
    static std::string bytes;
    try {
        bytes.clear();
        AppendUtf8(model.text(), bytes);
    } catch (const std::bad_alloc&) {
        return session.ReportFailure(Action::kCheckEdit, Failure::kOutOfMemory);
    }
    return session.CheckEdit(bytes);
}

// The session's number, written by the program: nothing to undo, the caret after the number and
// the view at its start.
void ShowNumber(FieldModel& model, const Session& session) {
    MemoryChecked([&] {
        std::u16string text = Utf16Of(session.fields().m_strNumber);
        if (text == model.text()) return;
        model.SetText(std::move(text));
        model.Select(model.size(), model.size());
    });
}

}  // namespace
}  // namespace quorvan::web

EMSCRIPTEN_BINDINGS(quorvan_field) {
    using namespace emscripten;
    using namespace quorvan;
    using field::FieldModel;
    using field::Motion;

    enum_<Motion>("Motion")
        .value("Left", Motion::Left)
        .value("Right", Motion::Right)
        .value("RunLeft", Motion::RunLeft)
        .value("RunRight", Motion::RunRight)
        .value("Up", Motion::Up)
        .value("Down", Motion::Down)
        .value("PageUp", Motion::PageUp)
        .value("PageDown", Motion::PageDown)
        .value("LineStart", Motion::LineStart)
        .value("LineEnd", Motion::LineEnd)
        .value("TextStart", Motion::TextStart)
        .value("TextEnd", Motion::TextEnd);

    class_<FieldModel>("FieldModel")
        .constructor(&web::NewField, allow_raw_pointers())
        .function("setArea", &web::SetArea)
        .function("size", &FieldModel::size)
        .function("anchor", &FieldModel::anchor)
        .function("caret", &FieldModel::caret)
        .function("selectionStart", &FieldModel::selectionStart)
        .function("selectionEnd", &FieldModel::selectionEnd)
        .function("hasSelection", &FieldModel::HasSelection)
        .function("selectsAll", &FieldModel::SelectsAll)
        .function("canUndo", &FieldModel::CanUndo)
        .function("value", &web::Value)
        .function("selected", &web::Selected)
        .function("slice", &web::Slice)
        .function("lineCount", &web::LineCount)
        .function("lineStart", &web::LineStart)
        .function("lineEnd", &web::LineEnd)
        .function("lineHeight", &FieldModel::lineHeight)
        .function("firstLine", &FieldModel::firstLine)
        .function("visibleLines", &FieldModel::visibleLines)
        .function("scrollTo", &web::ScrollTo)
        .function("scrollCaretIntoView", &FieldModel::ScrollCaretIntoView)
        .function("caretLine", &FieldModel::CaretLine)
        .function("caretX", &FieldModel::CaretX)
        .function("xOf", &FieldModel::XOf)
        .function("insert", &web::Insert)
        .function("backspace", &web::Backspace)
        .function("deleteForward", &web::DeleteForward)
        .function("undo", &web::Undo)
        .function("select", &FieldModel::Select)
        .function("selectAll", &FieldModel::SelectAll)
        .function("move", &FieldModel::Move)
        .function("pointAt", &FieldModel::PointAt)
        .function("selectRunAt", &FieldModel::SelectRunAt)
        .function("checkEdit", &web::CheckEdit)
        .function("showNumber", &web::ShowNumber);
}
