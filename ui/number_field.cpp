/*
 * Runs a window class for a multi-line text field that answers the usual messages of the system's
 * edit control and paints itself. The window procedure makes one NumberField as the window is
 * created, keeps its pointer in the window's extra bytes and deletes it with the window's last
 * message. Text, selection, undo, line layout and scroll position live in the field model: a
 * handler changes the model first, then ShowChanges brings scroll bar, caret and pixels in line
 * with it. Edits then notify the parent by sent messages, so the parent may already have replaced
 * the text when Notify returns. An edit that runs out of memory is caught in the window procedure
 * and reported as EN_ERRSPACE.
 */
#include "ui/number_field.h"

#include <imm.h>

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include "field/field_commands.h"
#include "field/field_model.h"
#include "texts/texts.h"
#include "ui/accessible_text.h"
#include "ui/clipboard.h"
#include "ui/gdi_objects.h"

namespace quorvan::ui {

namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 text crosses the API as it is");

// The text area inside the client area, as the system's multi-line edit control with a client
// edge places it: one pixel in at the top, two at the sides.
constexpr int kTextLeft = 2;
constexpr int kTextTop = 1;
constexpr int kTextRightGap = 2;
constexpr int kTextBottomGap = 1;
// The timer runs from the button's press until WM_CAPTURECHANGED stops it.
constexpr UINT_PTR kDragTimer = 1;
// EM_SETLIMITTEXT's 0: as much text as an edit control can take.
constexpr DWORD kNoLimit = 0x7FFFFFFE;
// The largest index that answers packing two into one LRESULT (EM_GETSEL, EM_CHARFROMPOS) hold.
constexpr std::size_t kWordMax = 0xFFFF;

// A null pointer gives an empty view, so WM_SETTEXT with no text empties the field. The view
// borrows the caller's characters up to the terminator and must not outlive them.
field::TextView ViewOf(const wchar_t* text) {
    return text ? field::TextView(reinterpret_cast<const char16_t*>(text)) : field::TextView();
}
std::wstring_view WideOf(field::TextView text) {
    return {reinterpret_cast<const wchar_t*>(text.data()), text.size()};
}

// GetKeyState sets the sign bit while a key is down. It tells the state as of the message being
// handled, not of this instant, so a modifier released since still counts for its key.
bool KeyDown(int key) { return GetKeyState(key) < 0; }

// The key table's name of a virtual key.
std::optional<field::Key> KeyOf(UINT virtualKey) {
    using field::Key;
    // Letter keys have the code of their capital letter whatever Shift does. A key that is not
    // listed gives nullopt and OnKeyDown ignores it; its character, if it has one, still arrives
    // as WM_CHAR.
    switch (virtualKey) {
        case VK_LEFT:
            return Key::kLeft;
        case VK_RIGHT:
            return Key::kRight;
        case VK_UP:
            return Key::kUp;
        case VK_DOWN:
            return Key::kDown;
        case VK_PRIOR:
            return Key::kPageUp;
        case VK_NEXT:
            return Key::kPageDown;
        case VK_HOME:
            return Key::kHome;
        case VK_END:
            return Key::kEnd;
        case VK_BACK:
            return Key::kBackspace;
        case VK_DELETE:
            return Key::kDelete;
        case VK_INSERT:
            return Key::kInsert;
        case VK_RETURN:
            return Key::kEnter;
        case VK_ESCAPE:
            return Key::kEscape;
        case VK_APPS:
            return Key::kApplications;
        case VK_F10:
            return Key::kF10;
        case 'A':
            return Key::kA;
        case 'C':
            return Key::kC;
        case 'H':
            return Key::kH;
        case 'V':
            return Key::kV;
        case 'X':
            return Key::kX;
        case 'Y':
            return Key::kY;
        case 'Z':
            return Key::kZ;
        default:
            return std::nullopt;
    }
}

// The message that does a context menu item's command.
UINT MessageOf(field::Command command) {
    // Zero means that no message is sent. EM_SETSEL is the one answer that needs parameters, which
    // OnContextMenu supplies; the others go out with zeros.
    switch (command) {
        case field::Command::kUndo:
            return WM_UNDO;
        case field::Command::kCut:
            return WM_CUT;
        case field::Command::kCopy:
            return WM_COPY;
        case field::Command::kPaste:
            return WM_PASTE;
        case field::Command::kClear:
            return WM_CLEAR;
        case field::Command::kSelectAll:
            return EM_SETSEL;
        default:
            return 0;
    }
}

// Text positions are indexes in UTF-16 units. The model's coordinates start at the corner of the
// text area, so client coordinates lose kTextLeft and kTextTop on the way into the model and get
// them back on the way out; mixing the two shifts clicks or the caret.
class NumberField {
  public:
    // The system font is measured right away, so the model has a line height and character widths
    // even if no WM_SETFONT ever comes.
    explicit NumberField(HWND window) : hwnd_(window) { SetFont(nullptr); }
    // The window holds this object's address, so a copy would be tied to a window that knows
    // nothing of it.
    NumberField(const NumberField&) = delete;
    NumberField& operator=(const NumberField&) = delete;

    // Hands the message to the part of the field it concerns; the rest to DefWindowProc.
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

  private:
    // Each answers the messages of its concern, and nullopt to the others.
    std::optional<LRESULT> HandleText(UINT message, WPARAM wParam, LPARAM lParam);
    std::optional<LRESULT> HandleSelection(UINT message, WPARAM wParam, LPARAM lParam);
    std::optional<LRESULT> HandleInput(UINT message, WPARAM wParam, LPARAM lParam);
    std::optional<LRESULT> HandleView(UINT message, WPARAM wParam, LPARAM lParam);

    // ---- Text
    LRESULT OnSetText(const wchar_t* text);
    LRESULT OnGetText(WPARAM capacity, wchar_t* buffer) const;
    LRESULT OnGetLine(std::size_t line, wchar_t* buffer) const;
    void ReplaceSelection(field::TextView text, bool undoable);
    void Copy() const;
    void Cut();
    void Paste();
    void Clear();
    void Undo();
    // After an edit: show it, then tell the parent (which may set the text again at once).
    void Changed(const std::optional<field::Change>& change);

    // ---- Selection, lines and positions
    LRESULT OnGetSel(DWORD* start, DWORD* end) const;
    void OnSetSel(INT_PTR start, INT_PTR end);
    // The line of `index`, or of the caret when it is negative.
    std::size_t LineOfIndex(INT_PTR index) const;

    // ---- Keys and mouse
    static LRESULT DialogCode(const MSG* key);
    void OnKeyDown(UINT key);
    void OnChar(wchar_t code);
    void OnButtonDown(int x, int y);
    void OnMouseMove(int x, int y);
    void OnDragTimer();
    void OnWheel(int delta);
    void OnContextMenu(int x, int y);
    void ClickDefaultButton();

    // ---- View: focus, font, size, scrolling and paint
    void OnSetFocus();
    void OnKillFocus();
    void SetFont(HFONT font);
    void OnSize();
    void OnVScroll(int code);
    RECT TextArea() const;
    void OnPaint();
    // The visible lines that meet `area`, in the colours that `dc` holds, the selection
    // highlighted.
    void PaintLines(HDC dc, const RECT& area);
    void ShowChanges();  // scroll bar, caret and a repaint, after any change of model or view
    void PlaceCaret();
    void Notify(WORD code);
    LRESULT AccessibleObject(WPARAM flags, LPARAM objectId);

    HWND Parent() const { return GetParent(hwnd_); }
    POINT PositionOfChar(std::size_t index) const;

    HWND hwnd_;
    field::FieldModel model_;
    // Null stands for the system font, in measuring as in painting. The font is lent by the sender
    // of WM_SETFONT; the field does not delete it.
    HFONT font_ = nullptr;
    MemoryDc measureDc_;  // the font's widths are measured here
    // The caret exists and the selection is highlighted only while this is true.
    bool focused_ = false;
    // True from the button's press until the capture is gone, whether the button came up or
    // another window took it.
    bool dragging_ = false;
    // Wheel movement that did not yet make a whole notch, signed, kept for the next message.
    int wheelRest_ = 0;
    SCROLLINFO scroll_ = {};  // what the scroll bar was last given
    // False until the first SetScrollInfo; before that scroll_ holds nothing worth comparing with.
    bool scrollShown_ = false;
    std::vector<int> widths_;  // scratch for painting one line
};

LRESULT NumberField::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    // The first part that answers ends the search. No message is named in two parts, so their
    // order does not matter; it would begin to matter if a message were added to a second one.
    for (const auto part : {&NumberField::HandleText, &NumberField::HandleSelection,
                            &NumberField::HandleInput, &NumberField::HandleView}) {
        // The optional tells an answer of 0 from no answer: a handled message that returns 0 must
        // not go on to DefWindowProc.
        if (const std::optional<LRESULT> result = (this->*part)(message, wParam, lParam)) {
            return *result;
        }
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

std::optional<LRESULT> NumberField::HandleText(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETTEXT:
            return OnSetText(reinterpret_cast<const wchar_t*>(lParam));
        case WM_GETTEXT:
            return OnGetText(wParam, reinterpret_cast<wchar_t*>(lParam));
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(model_.size());
        case EM_REPLACESEL:
            ReplaceSelection(ViewOf(reinterpret_cast<const wchar_t*>(lParam)), wParam != FALSE);
            return 0;
        case EM_SETLIMITTEXT:
            // A limit of 0 asks for the largest one, not for a field that takes nothing.
            model_.SetLimit(wParam == 0 ? kNoLimit : static_cast<std::size_t>(wParam));
            return 0;
        case EM_GETLIMITTEXT:
            // The model counts its limit in size_t; a larger one is reported as the edit control's
            // maximum.
            return static_cast<LRESULT>(std::min<std::size_t>(model_.limit(), kNoLimit));
        case EM_CANUNDO:
            return model_.CanUndo();
        case EM_UNDO:
        case WM_UNDO:
            Undo();
            return TRUE;
        case WM_CUT:
            Cut();
            return 0;
        case WM_COPY:
            Copy();
            return 0;
        case WM_PASTE:
            Paste();
            return 0;
        case WM_CLEAR:
            Clear();
            return 0;
        default:
            return std::nullopt;
    }
}

// The selection and the positions of lines and characters, as screen readers ask an edit
// control for them to read by line, by character and under the pointer.
std::optional<LRESULT> NumberField::HandleSelection(UINT message, WPARAM wParam, LPARAM lParam) {
    const field::LineLayout& layout = model_.layout();
    switch (message) {
        case EM_GETSEL:
            return OnGetSel(reinterpret_cast<DWORD*>(wParam), reinterpret_cast<DWORD*>(lParam));
        case EM_SETSEL:
            OnSetSel(static_cast<INT_PTR>(wParam), static_cast<INT_PTR>(lParam));
            return 0;
        case EM_GETLINECOUNT:
            return static_cast<LRESULT>(layout.LineCount());
        case EM_LINEFROMCHAR:
            return static_cast<LRESULT>(LineOfIndex(static_cast<INT_PTR>(wParam)));
        case EM_LINEINDEX: {
            const auto line = static_cast<INT_PTR>(wParam);
            // A negative line number asks for the caret's line. A number past the last line is
            // answered with -1, since 0 would mean the start of the first line.
            const std::size_t which =
                line < 0 ? model_.CaretLine() : static_cast<std::size_t>(line);
            if (which >= layout.LineCount()) return -1;
            return static_cast<LRESULT>(layout.Start(which));
        }
        case EM_LINELENGTH: {
            // wParam is a character index here, not a line number: the answer is the length of the
            // line that holds this character.
            const std::size_t line = LineOfIndex(static_cast<INT_PTR>(wParam));
            return static_cast<LRESULT>(layout.Limit(line, model_.text()) - layout.Start(line));
        }
        case EM_GETLINE:
            if (wParam >= layout.LineCount() || !lParam) return 0;
            return OnGetLine(wParam, reinterpret_cast<wchar_t*>(lParam));
        case EM_POSFROMCHAR: {
            // An index equal to the text's length is accepted: it is the place after the last
            // character, where the caret can stand.
            if (wParam > model_.size()) return -1;
            const POINT point = PositionOfChar(wParam);
            return MAKELONG(point.x, point.y);
        }
        case EM_CHARFROMPOS: {
            // The words are read as signed, so a point one pixel left of the client area is -1 and
            // not 65535.
            const int x = static_cast<short>(LOWORD(lParam)) - kTextLeft;
            const int y = static_cast<short>(HIWORD(lParam)) - kTextTop;
            const std::size_t index = model_.PositionAt(x, y);
            // The index goes into the low word and the line into the high one. Each is capped at
            // 65535, because a plain cut to 16 bits would turn index 65536 into 0.
            return MAKELONG(std::min<std::size_t>(index, kWordMax),
                            std::min<std::size_t>(layout.LineOf(index), kWordMax));
        }
        default:
            return std::nullopt;
    }
}

std::optional<LRESULT> NumberField::HandleInput(UINT message, WPARAM wParam, LPARAM lParam) {
    // Computed for every message but meaningful only where lParam holds a point. Signed, because a
    // drag can leave the client area at the top or left, and screen coordinates are negative on a
    // monitor left of the main one. WM_CONTEXTMENU gives screen coordinates, the button and move
    // messages client ones.
    const auto x = static_cast<short>(LOWORD(lParam));
    const auto y = static_cast<short>(HIWORD(lParam));
    switch (message) {
        case WM_GETDLGCODE:
            return DialogCode(reinterpret_cast<const MSG*>(lParam));
        case WM_KEYDOWN:
            OnKeyDown(static_cast<UINT>(wParam));
            return 0;
        case WM_CHAR:
            OnChar(static_cast<wchar_t>(wParam));
            return 0;
        case WM_IME_STARTCOMPOSITION:
        case WM_IME_COMPOSITION:
        case WM_IME_ENDCOMPOSITION:
        case WM_IME_CHAR:
            return 0;  // no input method composes into a number
        case WM_LBUTTONDOWN:
            OnButtonDown(x, y);
            return 0;
        case WM_MOUSEMOVE:
            OnMouseMove(x, y);
            return 0;
        case WM_LBUTTONUP:
            // Only the capture is let go here. That makes the system send WM_CAPTURECHANGED, which
            // clears dragging_ and stops the timer, so a drag ends in one place even when another
            // window takes the capture.
            if (dragging_) ReleaseCapture();
            return 0;
        case WM_CAPTURECHANGED:
            dragging_ = false;
            KillTimer(hwnd_, kDragTimer);
            return 0;
        case WM_TIMER:
            if (wParam == kDragTimer) OnDragTimer();
            return 0;
        case WM_LBUTTONDBLCLK:
            // No drag starts here: moving the pointer before the second release leaves the
            // selected run as it is.
            model_.SelectRunAt(x - kTextLeft, y - kTextTop);
            ShowChanges();
            return 0;
        case WM_MOUSEWHEEL:
            OnWheel(GET_WHEEL_DELTA_WPARAM(wParam));
            return 0;
        case WM_CONTEXTMENU:
            OnContextMenu(x, y);
            return 0;
        default:
            return std::nullopt;
    }
}

std::optional<LRESULT> NumberField::HandleView(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETFOCUS:
            OnSetFocus();
            return 0;
        case WM_KILLFOCUS:
            OnKillFocus();
            return 0;
        case WM_SETFONT:
            SetFont(reinterpret_cast<HFONT>(wParam));
            if (LOWORD(lParam)) InvalidateRect(hwnd_, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(font_);
        case WM_SIZE:
            OnSize();
            return 0;
        case EM_GETFIRSTVISIBLELINE:
            return static_cast<LRESULT>(model_.firstLine());
        case EM_GETRECT:
            if (lParam) *reinterpret_cast<RECT*>(lParam) = TextArea();
            return 0;
        case EM_SCROLLCARET:
            model_.ScrollCaretIntoView();
            ShowChanges();
            return TRUE;
        case WM_VSCROLL:
            OnVScroll(LOWORD(wParam));
            return 0;
        case WM_ENABLE:
            // OnPaint asks the parent for other colours when the field is disabled, so a change of
            // state needs a repaint.
            InvalidateRect(hwnd_, nullptr, FALSE);
            return 0;
        case WM_ERASEBKGND:
            return 1;  // the paint fills the background itself
        case WM_PAINT:
            OnPaint();
            return 0;
        case WM_GETOBJECT:
            // Zero means that another object than the client area was asked for, and nullopt
            // passes the question on to DefWindowProc.
            if (const LRESULT object = AccessibleObject(wParam, lParam)) return object;
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// ---- Text -------------------------------------------------------------------------------------

LRESULT NumberField::OnSetText(const wchar_t* text) {
    // Room for some typing at once: growing a long text later means copying it whole.
    const field::TextView view = ViewOf(text);
    field::Text copy;
    // A text of 1000 characters reserves 1000 + 125 + 16 = 1141. Memory is taken before the model
    // is touched, so a failure here leaves the old text in place.
    copy.reserve(view.size() + view.size() / 8 + 16);
    copy.assign(view);
    model_.SetText(std::move(copy));
    ShowChanges();
    // The notifications go out even when the new text equals the old one. A parent that sets the
    // text from its EN_CHANGE handler is therefore called again from inside that call and needs
    // its own guard against going round forever.
    NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, hwnd_, OBJID_CLIENT, CHILDID_SELF);
    Notify(EN_UPDATE);
    Notify(EN_CHANGE);
    return TRUE;
}

LRESULT NumberField::OnGetText(WPARAM capacity, wchar_t* buffer) const {
    if (!buffer || capacity == 0) return 0;
    // The capacity includes the terminator: with a capacity of 5, a text of 8 characters gives 4
    // characters, a null and the answer 4.
    const std::size_t length = std::min<std::size_t>(model_.size(), capacity - 1);
    std::copy_n(model_.text().data(), length, reinterpret_cast<char16_t*>(buffer));
    buffer[length] = L'\0';
    return static_cast<LRESULT>(length);
}

// EM_GETLINE: the buffer's first word holds its capacity; the line is not terminated.
LRESULT NumberField::OnGetLine(std::size_t line, wchar_t* buffer) const {
    const field::LineLayout& layout = model_.layout();
    // Read before the copy, which writes over the same word.
    const std::size_t capacity = *reinterpret_cast<const WORD*>(buffer);
    const std::size_t start = layout.Start(line);
    const std::size_t length = std::min(layout.Limit(line, model_.text()) - start, capacity);
    std::copy_n(model_.text().data() + start, length, reinterpret_cast<char16_t*>(buffer));
    return static_cast<LRESULT>(length);
}

// The argument is the result of the edit, so the model has already changed when this begins.
void NumberField::Changed(const std::optional<field::Change>& change) {
    ShowChanges();
    // Without a change the repaint is still needed, as the caret or the selection may have moved,
    // but the parent hears nothing.
    if (!change) return;
    NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, hwnd_, OBJID_CLIENT, CHILDID_SELF);
    Notify(EN_UPDATE);
    Notify(EN_CHANGE);
}

void NumberField::ReplaceSelection(field::TextView text, bool undoable) {
    bool cut = false;
    const auto change = model_.ReplaceSelection(text, field::EditKind::Other, undoable, &cut);
    // The model sets `cut` when its limit kept part of the text out. The parent learns of that
    // before the EN_CHANGE of the same edit.
    if (cut) Notify(EN_MAXTEXT);
    Changed(change);
}

void NumberField::Copy() const {
    // With nothing selected the clipboard keeps what it holds.
    if (!model_.HasSelection()) return;
    // The view points into the model's own text, so it must be used up before the next edit.
    const field::TextView selected =
        field::TextView(model_.text())
            .substr(model_.selectionStart(), model_.selectionEnd() - model_.selectionStart());
    WriteClipboardUnicode(hwnd_, WideOf(selected));
}

void NumberField::Cut() {
    if (!model_.HasSelection()) return;
    // Copy reads the selection that Clear removes, so the order cannot be turned round.
    Copy();
    Clear();
}

void NumberField::Clear() {
    if (!model_.HasSelection()) return;
    Changed(model_.DeleteForward());
}

void NumberField::Paste() {
    // The clipboard is closed again before the parent hears of the change.
    const std::optional<std::wstring> text = ReadClipboardUnicode(hwnd_);
    // With no text to be had, the field and its selection stay as they are; an empty replacement
    // would delete the selection.
    if (!text) return;
    // Passing c_str() ends the pasted text at its first null character. The view borrows from
    // `text`, which lives until the parent has been told.
    ReplaceSelection(ViewOf(text->c_str()), true);
}

void NumberField::Undo() { Changed(model_.Undo()); }

// ---- Selection, lines and positions -----------------------------------------------------------

LRESULT NumberField::OnGetSel(DWORD* start, DWORD* end) const {
    const std::size_t from = model_.selectionStart(), to = model_.selectionEnd();
    if (start) *start = static_cast<DWORD>(from);
    if (end) *end = static_cast<DWORD>(to);
    // The two words of the answer hold positions up to 65535. Beyond that the answer is -1, and a
    // caller has to use the DWORDs, which are filled in either case.
    return (from > kWordMax || to > kWordMax) ? -1 : MAKELONG(from, to);
}

void NumberField::OnSetSel(INT_PTR start, INT_PTR end) {
    // A start of -1 drops the selection and leaves the caret where it is.
    if (start == -1) {
        model_.Select(model_.caret(), model_.caret());
    } else {
        // A negative end means the end of the text, so 0 and -1 together select everything.
        model_.Select(static_cast<std::size_t>(start),
                      end < 0 ? model_.size() : static_cast<std::size_t>(end));
    }
    model_.ScrollCaretIntoView();
    ShowChanges();
}

std::size_t NumberField::LineOfIndex(INT_PTR index) const {
    if (index < 0) return model_.CaretLine();
    // An index past the end is taken as the end, so it answers with the last line instead of
    // reaching outside the layout.
    return model_.layout().LineOf(std::min(static_cast<std::size_t>(index), model_.size()));
}

// ---- Keys and mouse ---------------------------------------------------------------------------

// What the dialog leaves to the field: characters, arrows and every key but Tab (with Shift or
// Ctrl too: the focus moves on, as from every other control; a number has no tab character) and
// Esc (the dialog's Clear command).
LRESULT NumberField::DialogCode(const MSG* key) {
    // DLGC_HASSETSEL has the dialog select the whole text when Tab brings the focus here, which
    // arrives as EM_SETSEL.
    LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTALLKEYS;
    // The dialog also asks without a particular key; `key` is null then and the full set of flags
    // stands.
    if (key && key->message == WM_KEYDOWN && (key->wParam == VK_TAB || key->wParam == VK_ESCAPE)) {
        code &= ~DLGC_WANTALLKEYS;
    }
    return code;
}

// The key table's command, as the key goes down.
void NumberField::OnKeyDown(UINT virtualKey) {
    const std::optional<field::Key> key = KeyOf(virtualKey);
    if (!key) return;
    const bool shift = KeyDown(VK_SHIFT);
    // The braces give Ctrl, Shift and Alt in this order; three values of one type would be swapped
    // without a word from the compiler.
    const field::KeyCommand command =
        field::CommandOf(*key, {KeyDown(VK_CONTROL), shift, KeyDown(VK_MENU)});
    switch (command.command) {
        case field::Command::kCut:
            return Cut();
        case field::Command::kCopy:
            return Copy();
        case field::Command::kPaste:
            return Paste();
        case field::Command::kDefaultButton:
            return ClickDefaultButton();
        case field::Command::kCancel:
            // Reached only without the dialog's key handling: Esc is still its Clear command.
            SendMessageW(Parent(), WM_COMMAND, IDCANCEL, 0);
            return;
        // The system sends WM_CONTEXTMENU as the menu key goes up; Ctrl+Backspace's character
        // comes as WM_CHAR, through the keystroke filter.
        case field::Command::kContextMenu:
        case field::Command::kRubout:
        case field::Command::kNothing:
        case field::Command::kNone:
            return;
        // The commands left over need only the model. Changed runs even when Run gives no change,
        // so that a mere move of the caret is shown.
        default:
            return Changed(field::Run(model_, command, shift));
    }
}

// Enter in a field without line breaks is the dialog's default button, when it has an enabled one.
void NumberField::ClickDefaultButton() {
    // The answer carries DC_HASDEFID in its high word and the button's id in its low word. A
    // parent that knows no default button fails the test below and Enter does nothing.
    const LRESULT answer = SendMessageW(Parent(), DM_GETDEFID, 0, 0);
    if (HIWORD(answer) != DC_HASDEFID) return;
    HWND button = GetDlgItem(Parent(), LOWORD(answer));
    if (button && IsWindowEnabled(button)) {
        // The same command that a click sends, so the parent needs no separate handling of Enter.
        SendMessageW(Parent(), WM_COMMAND, MAKEWPARAM(LOWORD(answer), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
    }
}

void NumberField::OnChar(wchar_t code) {
    // A control character is a key's (Backspace, Enter, Ctrl+C ...), whose command ran as the key
    // went down; none adds anything to a number.
    if (code < 32) return;
    const char16_t typed = static_cast<char16_t>(code);
    bool cut = false;
    const auto change =
        model_.ReplaceSelection(field::TextView(&typed, 1), field::EditKind::Typing, true, &cut);
    if (cut) Notify(EN_MAXTEXT);
    Changed(change);
}

void NumberField::OnButtonDown(int x, int y) {
    // SetFocus runs the focus messages before it returns: the caret exists and the parent has had
    // EN_SETFOCUS before the click moves anything.
    if (GetFocus() != hwnd_) SetFocus(hwnd_);
    // With Shift the selection is extended to the point, as a drag does; without it the click
    // starts afresh.
    model_.PointAt(x - kTextLeft, y - kTextTop, KeyDown(VK_SHIFT));
    dragging_ = true;
    SetCapture(hwnd_);
    // A pointer that rests outside the window sends no WM_MOUSEMOVE, so the timer repeats the move
    // in its place.
    SetTimer(hwnd_, kDragTimer, field::kDragPeriodMs, nullptr);
    ShowChanges();
}

void NumberField::OnMouseMove(int x, int y) {
    // Both are checked, because a move may also arrive with no button pressed here or after the
    // capture has gone elsewhere.
    if (!dragging_ || GetCapture() != hwnd_) return;
    model_.PointAt(x - kTextLeft, y - kTextTop, true);
    ShowChanges();
}

// While a drag holds the pointer outside the text, the selection keeps following it.
void NumberField::OnDragTimer() {
    if (!dragging_) return;
    POINT point;
    GetCursorPos(&point);
    // The cursor position comes in screen coordinates, while OnMouseMove expects those of the
    // client area.
    ScreenToClient(hwnd_, &point);
    OnMouseMove(point.x, point.y);
}

void NumberField::OnWheel(int delta) {
    // Stands if the system setting cannot be read.
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    if (lines == WHEEL_PAGESCROLL) lines = static_cast<UINT>(model_.visibleLines());
    wheelRest_ += delta;
    // Fine wheels send less than WHEEL_DELTA (120) at a time. Three messages of 50 add up to 150:
    // one notch is used and 30 remain. Division rounds towards zero, so turning the other way adds
    // up in the same manner.
    const int notches = wheelRest_ / WHEEL_DELTA;
    wheelRest_ -= notches * WHEEL_DELTA;
    // Zero lines means that the user has turned wheel scrolling off.
    if (notches == 0 || lines == 0) return;
    model_.ScrollTo(static_cast<std::ptrdiff_t>(model_.firstLine()) -
                    static_cast<std::ptrdiff_t>(notches) * static_cast<std::ptrdiff_t>(lines));
    ShowChanges();
}

void NumberField::OnContextMenu(int x, int y) {
    if (GetFocus() != hwnd_) SetFocus(hwnd_);
    if (x == -1 && y == -1) {  // from the keyboard: at the caret
        const POINT caret = PositionOfChar(model_.caret());
        // One line below the caret's top, so that the menu does not cover the caret's line.
        // TrackPopupMenu wants screen coordinates, which a mouse click has already supplied.
        POINT point = {caret.x, caret.y + model_.lineHeight()};
        ClientToScreen(hwnd_, &point);
        x = point.x;
        y = point.y;
    }
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    const bool clipboardText =
        IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_TEXT);
    // An item's id is its place in the menu, from 1.
    UINT id = 1;
    for (const field::MenuItem& item : field::kContextMenu) {
        if (item.separatorBefore) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        const bool enabled = field::MenuItemEnabled(item.command, model_, clipboardText);
        // The id grows for greyed items too but not for separators, so id - 1 is always the item's
        // index in kContextMenu.
        AppendMenuW(menu, MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), id++,
                    WidenGbk(texts::Named(item.text)).c_str());
    }
    // TPM_RETURNCMD gives back the chosen id instead of sending a command, and 0 when the menu is
    // dismissed; that is why the ids start at 1.
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, x, y,
                       0, hwnd_, nullptr));
    DestroyMenu(menu);
    if (chosen == 0) return;
    // The item's command as the message that does it, as a program would send it.
    const UINT message = MessageOf(field::kContextMenu[chosen - 1].command);
    if (message == EM_SETSEL) {
        SendMessageW(hwnd_, EM_SETSEL, 0, -1);
    } else if (message != 0) {
        // Sent rather than called, so the message passes through the window procedure again. If a
        // paste runs out of memory there, it is reported as an edit, which WM_CONTEXTMENU itself
        // would not be.
        SendMessageW(hwnd_, message, 0, 0);
    }
}

// ---- View: focus, font, size, scrolling and paint ---------------------------------------------

void NumberField::OnSetFocus() {
    focused_ = true;
    // The system has one caret for all windows of a thread, so it is made when the focus comes and
    // destroyed when it goes. A new caret is hidden; it is placed before it is shown, so it does
    // not appear at a stale position.
    CreateCaret(hwnd_, nullptr, 1, model_.lineHeight());
    PlaceCaret();
    ShowCaret(hwnd_);
    // The selection is painted only with the focus, so both gaining and losing it need a repaint.
    InvalidateRect(hwnd_, nullptr, FALSE);
    Notify(EN_SETFOCUS);
}

void NumberField::OnKillFocus() {
    focused_ = false;
    DestroyCaret();
    InvalidateRect(hwnd_, nullptr, FALSE);
    Notify(EN_KILLFOCUS);
}

void NumberField::SetFont(HFONT font) {
    font_ = font;
    HDC dc = measureDc_.get();
    // Selected before anything is measured: the line height and the character widths are both
    // taken from the font that this context holds.
    SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    // Widths are measured one UTF-16 unit at a time, without kerning. PaintLines hands the model's
    // widths back to the system, so the drawn characters stand where the model believes them to
    // be.
    model_.SetFont(
        [dc](char16_t c) {
            SIZE size = {};
            const wchar_t wide = static_cast<wchar_t>(c);
            GetTextExtentPoint32W(dc, &wide, 1, &size);
            return static_cast<int>(size.cx);
        },
        metrics.tmHeight);
    // A new line height changes how many lines fit, so the area is set again although the window
    // kept its size.
    OnSize();
}

void NumberField::OnSize() {
    RECT client;
    GetClientRect(hwnd_, &client);
    // A client area of 200 by 100 leaves a text area of 196 by 98.
    model_.SetArea(client.right - kTextLeft - kTextRightGap,
                   client.bottom - kTextTop - kTextBottomGap);
    ShowChanges();
}

void NumberField::OnVScroll(int code) {
    const auto first = static_cast<std::ptrdiff_t>(model_.firstLine());
    const auto page = static_cast<std::ptrdiff_t>(model_.visibleLines());
    std::ptrdiff_t target = first;
    switch (code) {
        case SB_LINEUP:
            target = first - 1;
            break;
        case SB_LINEDOWN:
            target = first + 1;
            break;
        case SB_PAGEUP:
            target = first - page;
            break;
        case SB_PAGEDOWN:
            target = first + page;
            break;
        case SB_TOP:
            target = 0;
            break;
        case SB_BOTTOM:
            target = static_cast<std::ptrdiff_t>(model_.LastFirstLine());
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            SCROLLINFO info = {};
            info.cbSize = sizeof info;
            // The message itself carries only 16 bits of the thumb's position. Asking the bar
            // gives all 32, which a text of more than 65535 lines needs.
            info.fMask = SIF_TRACKPOS;
            GetScrollInfo(hwnd_, SB_VERT, &info);
            target = info.nTrackPos;
            break;
        }
        default:
            // Other codes, such as the end of a scroll, move nothing and send no EN_VSCROLL.
            return;
    }
    model_.ScrollTo(target);
    ShowChanges();
    Notify(EN_VSCROLL);
}

RECT NumberField::TextArea() const {
    RECT client;
    GetClientRect(hwnd_, &client);
    // The bottom follows the visible lines, not the window's edge: 5 lines of 16 pixels end at 1 +
    // 80 = 81. The right edge is kept from falling left of the left one in a very narrow window.
    return {kTextLeft, kTextTop, std::max<LONG>(kTextLeft, client.right - kTextRightGap),
            kTextTop + static_cast<LONG>(model_.visibleLines()) * model_.lineHeight()};
}

POINT NumberField::PositionOfChar(std::size_t index) const {
    const std::size_t line = model_.layout().LineOf(index);
    const int row = static_cast<int>(line) - static_cast<int>(model_.firstLine());
    return {kTextLeft + model_.XOf(line, index), kTextTop + row * model_.lineHeight()};
}

void NumberField::PlaceCaret() {
    // Without the focus this window has no caret to move.
    if (!focused_) return;
    const std::size_t line = model_.CaretLine();
    const bool shown =
        line >= model_.firstLine() && line < model_.firstLine() + model_.visibleLines();
    if (shown) {
        SetCaretPos(kTextLeft + model_.CaretX(), kTextTop + model_.CaretY());
    } else {
        SetCaretPos(-1000, -1000);  // out of sight while its line is scrolled away
    }
}

void NumberField::ShowChanges() {
    if (GetWindowLongW(hwnd_, GWL_STYLE) & WS_VSCROLL) {
        const std::size_t lines = model_.layout().LineCount();
        SCROLLINFO info = {};
        info.cbSize = sizeof info;
        // SIF_DISABLENOSCROLL greys the bar when everything fits. Hiding it would widen the client
        // area and so lay out the lines anew.
        info.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
        info.nMin = 0;
        // The range ends at the last line's index, and the page takes its share of it: 12 lines
        // with 5 visible give 0 to 11 and a highest position of 11 - 5 + 1 = 7. The test keeps 0
        // lines from wrapping round.
        info.nMax = static_cast<int>(lines > 0 ? lines - 1 : 0);
        info.nPage = static_cast<UINT>(model_.visibleLines());
        info.nPos = static_cast<int>(model_.firstLine());
        // Setting it redraws the bar at once: only when it changed, not on every keystroke.
        if (!scrollShown_ || info.nMax != scroll_.nMax || info.nPage != scroll_.nPage ||
            info.nPos != scroll_.nPos) {
            SetScrollInfo(hwnd_, SB_VERT, &info, TRUE);
            scroll_ = info;
            scrollShown_ = true;
        }
    }
    PlaceCaret();
    // Nothing is drawn here. Several changes in a row merge into one WM_PAINT, and FALSE asks for
    // no erasing, since the paint covers the whole client area.
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void NumberField::OnPaint() {
    PaintSession paint(hwnd_);
    RECT client;
    GetClientRect(hwnd_, &client);
    // Drawn off screen first, so that a change never flickers.
    MemoryDc memory(paint.dc());
    HDC dc = memory.get();
    // Made to match the paint context, as a new memory context starts with a monochrome bitmap and
    // would give another of that kind. The size is at least one pixel each way, because the client
    // area may be empty.
    GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(paint.dc(), std::max<LONG>(1, client.right),
                                                     std::max<LONG>(1, client.bottom)));
    // Declared after the bitmap and so destroyed before it: a bitmap has to be out of its context
    // before it can be deleted.
    SelectedObject bitmapIn(dc, bitmap.get());
    SelectedObject fontIn(dc, font_ ? font_ : GetStockObject(SYSTEM_FONT));

    // The parent chooses the colours, as for the system's edit control.
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    const UINT colourMessage = IsWindowEnabled(hwnd_) ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC;
    // The parent may set text and background colours on `dc` while it answers, so the defaults are
    // set before this call and PaintLines reads the colours after it.
    auto brush = reinterpret_cast<HBRUSH>(SendMessageW(
        Parent(), colourMessage, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd_)));
    if (!brush) brush = GetSysColorBrush(COLOR_WINDOW);
    FillRect(dc, &client, brush);
    SetBkMode(dc, OPAQUE);
    // Out of memory for a line's scratch, the rest stays blank rather than the paint undone.
    try {
        PaintLines(dc, paint.area());
    } catch (const std::bad_alloc&) {
    }
    // PaintLines skips lines outside the invalid area, which are blank in the bitmap. Copying the
    // whole of it does no harm, because the paint context is clipped to that area.
    BitBlt(paint.dc(), 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
}

void NumberField::PaintLines(HDC dc, const RECT& area) {
    // Read once before the loop, which overwrites both colours for each piece it draws.
    const COLORREF ink = GetTextColor(dc);
    const COLORREF paper = GetBkColor(dc);
    // Without the focus both ends are 0. They are then clamped to each line's start, which leaves
    // the first two pieces empty and the whole line in the third, in plain colours.
    const std::size_t selectionStart = focused_ ? model_.selectionStart() : 0;
    const std::size_t selectionEnd = focused_ ? model_.selectionEnd() : 0;
    const field::Text& text = model_.text();
    const std::size_t last =
        std::min(model_.firstLine() + model_.visibleLines(), model_.layout().LineCount());
    std::wstring shown;
    for (std::size_t line = model_.firstLine(); line < last; ++line) {
        const int top =
            kTextTop + static_cast<int>(line - model_.firstLine()) * model_.lineHeight();
        // Lines that do not touch the area to repaint cost neither measuring nor drawing.
        if (top >= area.bottom || top + model_.lineHeight() <= area.top) continue;
        const std::size_t start = model_.layout().Start(line);
        const std::size_t end = model_.layout().Limit(line, text);
        model_.Widths(start, end, widths_);
        shown.assign(reinterpret_cast<const wchar_t*>(text.data()) + start, end - start);
        for (wchar_t& c : shown) {
            // Each one is replaced rather than removed, so that the characters still match widths_
            // index by index.
            if (c < 32) c = L' ';  // control characters take no room and show nothing
        }
        // Up to three pieces: before, inside and after the selection.
        const std::size_t cuts[] = {start, std::clamp(selectionStart, start, end),
                                    std::clamp(selectionEnd, start, end), end};
        int x = kTextLeft;
        // A line from 10 to 20 with 13 to 16 selected is cut at 10, 13, 16 and 20: plain,
        // highlighted, plain. A selection outside the line leaves empty pieces, which are skipped.
        for (int piece = 0; piece < 3; ++piece) {
            const std::size_t from = cuts[piece], to = cuts[piece + 1];
            if (from >= to) continue;
            const bool selected = piece == 1;
            SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ink);
            SetBkColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHT) : paper);
            int width = 0;
            // widths_ counts from the start of the line, while `i` counts from the start of the
            // text.
            for (std::size_t i = from; i < to; ++i) width += widths_[i - start];
            const RECT box = {x, top, x + width, top + model_.lineHeight()};
            // The explicit widths keep the glyphs on the positions that clicks and the caret use.
            // ETO_OPAQUE fills the box first, which gives selected text its background.
            ExtTextOutW(dc, x, top, ETO_OPAQUE, &box, shown.data() + (from - start),
                        static_cast<UINT>(to - from), widths_.data() + (from - start));
            x += width;
        }
    }
}

void NumberField::Notify(WORD code) {
    // Sent, not posted: the parent's handler has finished when this returns and may have changed
    // the text, so callers keep nothing read from the model across it.
    SendMessageW(Parent(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd_), code),
                 reinterpret_cast<LPARAM>(hwnd_));
}

LRESULT NumberField::AccessibleObject(WPARAM flags, LPARAM objectId) {
    // Object ids are negative 32-bit numbers, and in a 64-bit program lParam may or may not carry
    // the sign into its upper half. Comparing the lower 32 bits works in both cases.
    if (static_cast<LONG>(objectId) != OBJID_CLIENT) return 0;
    return AnswerAccessibleText(hwnd_, flags, WidenGbk(texts::kNumberFieldName));
}

// The messages whose failure for lack of memory is reported to the parent. WM_KEYDOWN counts
// because cut, paste and the model's key commands run from it. An edit added under another message
// has to be listed here too.
bool Edits(UINT message) {
    switch (message) {
        case WM_SETTEXT:
        case EM_REPLACESEL:
        case WM_CHAR:
        case WM_KEYDOWN:
        case WM_CUT:
        case WM_PASTE:
        case WM_CLEAR:
        case WM_UNDO:
        case EM_UNDO:
            return true;
        default:
            return false;
    }
}

LRESULT CALLBACK NumberFieldProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The extra bytes are zero until WM_NCCREATE fills them. Messages that come earlier find null
    // and go to DefWindowProc below.
    auto* field = reinterpret_cast<NumberField*>(GetWindowLongPtrW(window, 0));
    if (message == WM_NCCREATE) {
        try {
            field = new NumberField(window);
        } catch (...) {
            return FALSE;  // the window is not created
        }
        SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(field));
        ImmAssociateContext(window, nullptr);  // no input method: numbers are typed as they are
    }
    if (!field) return DefWindowProcW(window, message, wParam, lParam);
    LRESULT result = 0;
    // No exception may cross the system's code that called us.
    try {
        // WM_NCCREATE passes through here as well and ends in DefWindowProc, whose answer lets the
        // creation go on.
        result = field->Handle(message, wParam, lParam);
    } catch (const std::bad_alloc&) {
        // The model changes nothing when an edit cannot get its memory; the parent hears of it.
        if (Edits(message)) {
            SendMessageW(GetParent(window), WM_COMMAND,
                         MAKEWPARAM(GetDlgCtrlID(window), EN_ERRSPACE),
                         reinterpret_cast<LPARAM>(window));
        }
        // FALSE tells the sender of WM_SETTEXT that the text was not taken.
        result = message == WM_SETTEXT ? FALSE : 0;
    } catch (...) {
        result = 0;
    }
    // The last message a window gets, and the field has already handled it. The pointer is cleared
    // before the delete, so nothing can reach the object through the window afterwards.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, 0, 0);
        delete field;
    }
    return result;
}

}  // namespace

bool RegisterNumberFieldClass() {
    // The static runs the registration once, on the first call; later calls get the same answer, a
    // failure included.
    static const bool registered = [] {
        WNDCLASSEXW type = {};
        type.cbSize = sizeof type;
        // Without this style the system sends a second WM_LBUTTONDOWN instead of WM_LBUTTONDBLCLK,
        // and a double click would select no run.
        type.style = CS_DBLCLKS;
        type.lpfnWndProc = NumberFieldProcedure;
        // Room for the one pointer that the window procedure keeps at offset 0.
        type.cbWndExtra = sizeof(NumberField*);
        type.hInstance = GetModuleHandleW(nullptr);
        type.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
        type.lpszClassName = kNumberFieldClass;
        // A class that is already registered under this name counts as success. The error code is
        // read only after a failed call, when it has a meaning.
        return RegisterClassExW(&type) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

}  // namespace quorvan::ui
