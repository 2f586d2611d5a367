/*
 * Answers a screen reader for one edit from the live controls: its name comes from the label whose
 * FocusControl is the edit, and the up-down associated with it, if there is one, decides role,
 * value and range and widens its place on screen. Both are searched for anew when needed, so a
 * change on the form shows in the next answer. Window() is the gate before the edit is used,
 * because the field keeps the client alive but not the edit. Setting a value only checks the input
 * and posts the change, which is applied in a later call.
 */
#include "MsaaField.h"

#include <algorithm>
#include <cwchar>
#include "ComCtrls.h"
#include "Dispatch.h"
#include "Forms.h"
#include "MsaaClient.h"
#include "StdCtrls.h"
#include "Utf16.h"
#include "Win32Backend.h"
#include "Win32NativeControls.h"

namespace platform {

namespace {
// The first match in the form's control order wins. The nullptr for an edit without a form or an
// up-down is what makes the other methods treat the field as plain text.
TUpDown* UpDownFor(const TEdit& Edit) {
    TForm* Form = Edit.ParentForm();
    if (!Form) return nullptr;
    for (TControl* Control : Form->Controls())
        if (auto* UpDown = dynamic_cast<TUpDown*>(Control); UpDown && UpDown->Associate() == &Edit) return UpDown;
    return nullptr;
}

// Two labels may point at the same edit; the first in control order names it.
const TLabel* LabelFor(const TEdit& Edit) {
    TForm* Form = Edit.ParentForm();
    if (!Form) return nullptr;
    for (TControl* Control : Form->Controls())
        if (auto* Label = dynamic_cast<TLabel*>(Control); Label && Label->FocusControl() == &Edit) return Label;
    return nullptr;
}

bool IsSelf(const VARIANT& Child) {
    long Id = 0;
    return ChildIdOf(Child, Id) && Id == CHILDID_SELF;
}
}  // namespace

// Holds the client until the destructor, so that Window() can still ask it after the form has
// gone.
TMsaaField::TMsaaField(TMsaaClient& Client, TEdit& Edit) : FClient(Client), FEdit(Edit) { FClient.AddRef(); }

TMsaaField::~TMsaaField() { FClient.Release(); }

// Shows gets only the address, so it can be asked about an edit that no longer exists;
// NativeHandleOf needs the edit itself and must come second. Callers report nullptr as
// RPC_E_DISCONNECTED.
HWND TMsaaField::Window() const { return FClient.Shows(&FEdit) ? NativeHandleOf(FEdit) : nullptr; }

HRESULT TMsaaField::get_accParent(IDispatch** Parent) {
    if (!Parent) return E_POINTER;
    *Parent = nullptr;
    if (!Window()) return RPC_E_DISCONNECTED;
    FClient.AddRef();
    *Parent = &FClient;
    return S_OK;
}

HRESULT TMsaaField::get_accChildCount(long* Count) {
    if (!Count) return E_POINTER;
    *Count = 0;
    return Window() ? S_OK : RPC_E_DISCONNECTED;
}

HRESULT TMsaaField::get_accChild(VARIANT, IDispatch** Object) {
    if (!Object) return E_POINTER;
    *Object = nullptr;
    return E_INVALIDARG;
}

HRESULT TMsaaField::get_accName(VARIANT Child, BSTR* Name) {
    if (!Name) return E_POINTER;
    *Name = nullptr;
    if (!IsSelf(Child)) return E_INVALIDARG;
    if (!Window()) return RPC_E_DISCONNECTED;
    const TLabel* Label = LabelFor(FEdit);
    // Without a label, or with an empty caption, the reader gets nullptr and S_FALSE.
    return ReturnString(Label ? Widen(Label->Caption()) : std::wstring(), Name);
}

// A spin button's value is the up-down's number; a text field's its text.
HRESULT TMsaaField::get_accValue(VARIANT Child, BSTR* Value) {
    if (!Value) return E_POINTER;
    *Value = nullptr;
    if (!IsSelf(Child)) return E_INVALIDARG;
    if (!Window()) return RPC_E_DISCONNECTED;
    if (const TUpDown* UpDown = UpDownFor(FEdit)) return ReturnString(std::to_wstring(UpDown->Position()), Value);
    return ReturnString(Widen(FEdit.Text()), Value);
}

HRESULT TMsaaField::get_accDescription(VARIANT Child, BSTR* Description) {
    if (!Description) return E_POINTER;
    *Description = nullptr;
    if (!IsSelf(Child)) return E_INVALIDARG;
    if (!Window()) return RPC_E_DISCONNECTED;
    const TUpDown* UpDown = UpDownFor(FEdit);
    if (!UpDown) return S_FALSE;
    // The range is given as text: Min 0 and Max 100 read "0..100".
    return ReturnString(std::to_wstring(UpDown->Min()) + L".." + std::to_wstring(UpDown->Max()), Description);
}

HRESULT TMsaaField::get_accRole(VARIANT Child, VARIANT* Role) {
    if (!Role) return E_POINTER;
    VariantInit(Role);
    if (!IsSelf(Child)) return E_INVALIDARG;
    if (!Window()) return RPC_E_DISCONNECTED;
    Role->vt = VT_I4;
    Role->lVal = UpDownFor(FEdit) ? ROLE_SYSTEM_SPINBUTTON : ROLE_SYSTEM_TEXT;
    return S_OK;
}

HRESULT TMsaaField::get_accState(VARIANT Child, VARIANT* State) {
    if (!State) return E_POINTER;
    VariantInit(State);
    if (!IsSelf(Child)) return E_INVALIDARG;
    const HWND Edit = Window();
    if (!Edit) return RPC_E_DISCONNECTED;
    long Flags = STATE_SYSTEM_FOCUSABLE;
    // GetFocus sees only the calling thread's focus, so this holds when the call runs on the
    // window's own thread.
    if (GetFocus() == Edit) Flags |= STATE_SYSTEM_FOCUSED;
    if (!IsWindowVisible(Edit)) Flags |= STATE_SYSTEM_INVISIBLE;
    if (GetWindowLongW(Edit, GWL_STYLE) & ES_READONLY) Flags |= STATE_SYSTEM_READONLY;
    State->vt = VT_I4;
    State->lVal = Flags;
    return S_OK;
}

HRESULT TMsaaField::get_accFocus(VARIANT* Focused) {
    if (!Focused) return E_POINTER;
    VariantInit(Focused);
    const HWND Edit = Window();
    if (!Edit) return RPC_E_DISCONNECTED;
    if (GetFocus() != Edit) return S_FALSE;
    *Focused = ChildVariant(CHILDID_SELF);
    return S_OK;
}

HRESULT TMsaaField::get_accDefaultAction(VARIANT, BSTR* Action) {
    if (!Action) return E_POINTER;
    *Action = nullptr;
    return S_FALSE;
}

// With its up-down: from the edit's left edge to the spinner's right one.
HRESULT TMsaaField::accLocation(long* Left, long* Top, long* Width, long* Height, VARIANT Child) {
    if (!Left || !Top || !Width || !Height) return E_POINTER;
    if (!IsSelf(Child)) return E_INVALIDARG;
    const HWND Edit = Window();
    if (!Edit) return RPC_E_DISCONNECTED;
    RECT Area{};
    GetWindowRect(Edit, &Area);
    // A spinner that is hidden or has no window does not count towards the field's place.
    if (const TUpDown* UpDown = UpDownFor(FEdit))
        if (HWND Spinner = NativeHandleOf(*UpDown); Spinner && IsWindowVisible(Spinner)) {
            RECT Arrows{};
            GetWindowRect(Spinner, &Arrows);
            // An edit from x 100 to 180 with arrows from 180 to 196 gives Left 100 and Width 96.
            UnionRect(&Area, &Area, &Arrows);
        }
    *Left = Area.left;
    *Top = Area.top;
    *Width = Area.right - Area.left;
    *Height = Area.bottom - Area.top;
    return S_OK;
}

HRESULT TMsaaField::accNavigate(long, VARIANT, VARIANT* End) {
    if (!End) return E_POINTER;
    VariantInit(End);
    return Window() ? S_FALSE : RPC_E_DISCONNECTED;
}

HRESULT TMsaaField::accHitTest(long X, long Y, VARIANT* Child) { return HitTestSelf(*this, X, Y, Child); }

HRESULT TMsaaField::accDoDefaultAction(VARIANT) { return DISP_E_MEMBERNOTFOUND; }

// A spin button takes a whole number, set as the arrows set it (stopping at Min and Max);
// text that is no number changes nothing.
HRESULT TMsaaField::put_accValue(VARIANT Child, BSTR Value) {
    if (!IsSelf(Child)) return E_INVALIDARG;
    if (!Window()) return RPC_E_DISCONNECTED;
    TUpDown* UpDown = UpDownFor(FEdit);
    // A plain text field refuses to be set; only one with an up-down goes on.
    if (!UpDown) return DISP_E_MEMBERNOTFOUND;
    if (!Value) return E_INVALIDARG;
    wchar_t* End = nullptr;
    const long long Number = std::wcstoll(Value, &End, 10);
    // The whole string must be a number: an empty one leaves End at Value, and "12x" leaves it at
    // the x.
    if (End == Value || *End != L'\0') return E_INVALIDARG;
    // Clamping comes before the cast, so a number too large for int stops at Max instead of
    // wrapping: with a range of 0 to 100, "250" becomes 100 and "-5" becomes 0.
    const int Wanted = static_cast<int>(std::clamp<long long>(Number, UpDown->Min(), UpDown->Max()));
    // After the reader's call has returned, as a person's change would come.
    AddRef();
    // The reference taken above keeps this field alive until the posted call runs, even if the
    // reader lets go of it first.
    TWin32Backend::Instance().Post([this, Wanted] {
        // The form or the up-down may have gone since the check, so both are looked up again; if
        // either is missing, the change is dropped, although the reader has already had S_OK.
        if (TUpDown* Now = Window() ? UpDownFor(FEdit) : nullptr) DispatchEvent([Now, Wanted] { Now->SetPosition(Wanted); });
        // Must stay last: it may delete this object.
        Release();
    }, std::chrono::milliseconds(0));
    return S_OK;
}

}  // namespace platform
