/*
 * Answers accessibility queries about an editable text window by wrapping the system's standard
 * client object. AnswerAccessibleText creates the standard object, hands its reference to a new
 * AccessibleText and packs that into the result for WM_GETOBJECT. From then on the clients'
 * references keep the wrapper alive, possibly longer than the window. For the object itself, name
 * and role are answered from here, the value is fetched from the window at each call and the state
 * is the standard answer adjusted.
 */
#include "ui/accessible_text.h"

#include <new>
#include <string>
#include <utility>

namespace quorvan::ui {

namespace {

// A client names the object itself, rather than a child, with the integer CHILDID_SELF (0); a
// variant of another type, even an empty one, does not count as self.
bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// Our name, role, value and state over the system's standard client object, which answers the
// rest. The interface's id is __uuidof(IAccessible) throughout: the import library's
// IID_IAccessible is a symbol of that name, not the id.
class AccessibleText final : public IAccessible {
  public:
    AccessibleText(HWND window, IAccessible* standard, std::wstring name)
        : window_(window), standard_(standard), name_(std::move(name)) {}
    AccessibleText(const AccessibleText&) = delete;
    AccessibleText& operator=(const AccessibleText&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (!object) return E_POINTER;
        // IAccessible derives from IDispatch and that from IUnknown, so one pointer serves all
        // three ids, and asking for IUnknown gives the same address each time, as COM identity
        // requires.
        if (id == IID_IUnknown || id == IID_IDispatch || id == __uuidof(IAccessible)) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because references_ is gone once the object deletes itself.
        // The standard object's reference is given back here, since the defaulted destructor does
        // not do it.
        const ULONG left = InterlockedDecrement(&references_);
        if (left == 0) {
            standard_->Release();
            delete this;
        }
        return left;
    }

    // IDispatch: no type information; clients call the IAccessible methods directly.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

    // IAccessible: ours
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        if (!IsSelf(child)) return standard_->get_accName(child, name);
        if (!name) return E_POINTER;
        *name = SysAllocStringLen(name_.data(), static_cast<UINT>(name_.size()));
        // An empty name still yields a non-null BSTR of length zero, so null here means that the
        // allocation failed.
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (!IsSelf(child)) return standard_->get_accRole(child, role);
        VariantInit(role);
        role->vt = VT_I4;
        role->lVal = ROLE_SYSTEM_TEXT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        if (!IsSelf(child)) return E_INVALIDARG;
        // A client may still hold this object after the window is destroyed; there is no text to
        // fetch then.
        if (!IsWindow(window_)) return RPC_E_DISCONNECTED;
        // For the text 123 the length is 3: SysAllocStringLen reserves 3 characters plus a
        // terminator, and WM_GETTEXT is told 4 because its count includes the terminator.
        const auto length = SendMessageW(window_, WM_GETTEXTLENGTH, 0, 0);
        *value = SysAllocStringLen(nullptr, static_cast<UINT>(length));
        if (!*value) return E_OUTOFMEMORY;
        SendMessageW(window_, WM_GETTEXT, static_cast<WPARAM>(length) + 1,
                     reinterpret_cast<LPARAM>(*value));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        if (!IsSelf(child)) return E_INVALIDARG;
        if (!IsWindow(window_)) return RPC_E_DISCONNECTED;
        // COM treats a null BSTR as an empty string, so null clears the text. A refusal by the
        // window is reported as E_OUTOFMEMORY.
        return SendMessageW(window_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value ? value : L""))
                   ? S_OK
                   : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        // The standard object fills the state first and only a successful integer answer for the
        // object itself is changed. A read-only state of 0x40 becomes 0x100000 (focusable), or
        // 0x100004 when the window has the focus. GetFocus sees the calling thread's focus, so
        // this relies on running on the window's thread.
        const HRESULT result = standard_->get_accState(child, state);
        if (SUCCEEDED(result) && IsSelf(child) && state->vt == VT_I4) {
            state->lVal &= ~STATE_SYSTEM_READONLY;
            state->lVal |= STATE_SYSTEM_FOCUSABLE;
            if (GetFocus() == window_) state->lVal |= STATE_SYSTEM_FOCUSED;
        }
        return result;
    }

    // IAccessible: the system's
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return standard_->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        return standard_->get_accChildCount(count);
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        return standard_->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
        return standard_->get_accDescription(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* text) override {
        return standard_->get_accHelp(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* text) override {
        return standard_->get_accKeyboardShortcut(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
        return standard_->get_accFocus(child);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return standard_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* text) override {
        return standard_->get_accDefaultAction(child, text);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
        return standard_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                          VARIANT child) override {
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override {
        return standard_->accHitTest(x, y, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return standard_->accDoDefaultAction(child);
    }
    // The new name goes to the standard object only; name_ stays as constructed, and get_accName
    // keeps returning it for the object itself.
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
        return standard_->put_accName(child, name);
    }

  private:
    ~AccessibleText() = default;

    HWND window_;
    IAccessible* standard_;  // owned: one reference
    std::wstring name_;
    // Starts with the creator's own reference, which AnswerAccessibleText releases.
    LONG references_ = 1;
};

}  // namespace

LRESULT AnswerAccessibleText(HWND window, WPARAM flags, std::wstring name) {
    IAccessible* standard = nullptr;
    if (FAILED(CreateStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible),
                                         reinterpret_cast<void**>(&standard)))) {
        return 0;
    }
    auto* text = new (std::nothrow) AccessibleText(window, standard, std::move(name));
    if (!text) {
        // No wrapper exists to take over the standard object's reference, so it is released here.
        standard->Release();
        return 0;
    }
    const LRESULT result = LresultFromObject(__uuidof(IAccessible), flags, text);
    // LresultFromObject takes the references it needs. Dropping the creator's one leaves the
    // object to the clients, or destroys it at once if the call failed.
    text->Release();
    // A failure comes back as a negative error code, which must not reach the client as if it were
    // an object.
    return result > 0 ? result : 0;
}

}  // namespace quorvan::ui
