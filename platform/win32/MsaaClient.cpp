/*
 * Answers screen readers for a form through IAccessible: the client area is the parent object, and
 * the controls picked by AccessibleChildrenOf are its numbered children. A child's id is its place
 * in that list plus one, worked out anew on each call; 0 is the client itself. Requests arrive
 * through AnswerGetObject for the form and through ChildWindowProc for the windows
 * ServeChildWindows has subclassed. Methods that take a child pass it through Resolve first, which
 * answers RPC_E_DISCONNECTED once Detach has cleared the form.
 */
#include "MsaaClient.h"

#include <algorithm>
#include <commctrl.h>
#include "CanvasTarget.h"
#include "ComCtrls.h"
#include "Dispatch.h"
#include "Forms.h"
#include "LayerAccess.h"
#include "MsaaElement.h"
#include "MsaaField.h"
#include "StdCtrls.h"
#include "Utf16.h"
#include "Win32Backend.h"
#include "Win32FormWindow.h"
#include "Win32NativeControls.h"

namespace platform {

namespace {
// What a reader says the button's default action is.
constexpr wchar_t PressAction[] = L"Нажать";

// arNone and any role not listed here become a plain client area.
long MsaaRole(TAccessibleRole Role) {
    switch (Role) {
        case arStaticText: return ROLE_SYSTEM_STATICTEXT;
        case arPushButton: return ROLE_SYSTEM_PUSHBUTTON;
        case arNone: break;
    }
    return ROLE_SYSTEM_CLIENT;
}

// The form's units in the window's pixels, on the screen.
RECT ScreenRectOf(const TControl& Control, HWND Form) {
    // A window with no TWin32FormWindow is taken to be at the design resolution.
    const TWin32FormWindow* Window = TWin32FormWindow::Of(Form);
    const TRect Place = ScaledToPixels(RectOnForm(Control), Window ? static_cast<int>(Window->Dpi()) : DesignPixelsPerInch);
    POINT Corners[2] = {{Place.Left, Place.Top}, {Place.Right, Place.Bottom}};
    // A null target window stands for the screen.
    MapWindowPoints(Form, nullptr, Corners, 2);
    return {Corners[0].x, Corners[0].y, Corners[1].x, Corners[1].y};
}

// The window a windowed control shows in, or the one holding a windowless one's keyboard focus.
HWND FocusWindowOf(const TControl& Control) { return NativeHandleOf(Control); }

// A windowed control other than an edit: the system's own object for its window.
HRESULT SystemObjectOf(const TControl& Control, IDispatch** Object) {
    const HWND Window = NativeHandleOf(Control);
    if (!Window) return E_INVALIDARG;
    // The object comes with a reference, which passes on to whoever asked.
    return CreateStdAccessibleObject(Window, OBJID_CLIENT, IID_IDispatch, reinterpret_cast<void**>(Object));
}
}  // namespace

// Left out: hidden controls (a reader must not find, focus or press what a person cannot),
// pictures that decorate, and an up-down with an edit (the edit stands for both).
std::vector<TControl*> AccessibleChildrenOf(const TForm& Form) {
    // Built on each call, so it follows controls as they are shown and hidden. An id holds only
    // while the list stays the same: when the first of three children is hidden, id 3 becomes id
    // 2.
    std::vector<TControl*> Found;
    for (TControl* Control : Form.Controls()) {
        if (!Control->Visible()) continue;
        if (auto* UpDown = dynamic_cast<TUpDown*>(Control); UpDown && UpDown->Associate()) continue;
        if (dynamic_cast<TGraphicControl*>(Control) && Control->AccessibleRole() == arNone) continue;
        // A windowed control joins the list only once its window exists; a windowless one needs
        // none.
        if (!dynamic_cast<TGraphicControl*>(Control) && !NativeHandleOf(*Control)) continue;
        Found.push_back(Control);
    }
    return Found;
}

// The inverse of ChildAt: the first child has id 1, and 0 means that the control has no form or is
// left out of the list.
long MsaaChildIdOf(const TControl& Control) {
    const TForm* Form = Control.ParentForm();
    if (!Form) return 0;
    const std::vector<TControl*> Children = AccessibleChildrenOf(*Form);
    const auto At = std::find(Children.begin(), Children.end(), &Control);
    return At == Children.end() ? 0 : static_cast<long>(At - Children.begin()) + 1;
}

LRESULT AnswerGetObject(TMsaaClient* Client, WPARAM WParam, LPARAM LParam) {
    // OBJID_CLIENT is negative, and in a 64-bit process LParam may arrive without its sign
    // extended, so only the low 32 bits are compared.
    if (!Client || static_cast<LONG>(LParam) != OBJID_CLIENT) return 0;
    JoinApartmentOnce();
    return LresultFromObject(IID_IAccessible, WParam, static_cast<IAccessible*>(Client));
}

TMsaaClient::TMsaaClient(TForm& Form, HWND Window) : FForm(&Form), FWindow(Window) {}

// Cuts the tie to the form while readers may still hold references to this object. The subclasses
// go first, because they carry this object's address; clearing FForm then makes later calls fail
// or find nothing, and last COM drops the connections from other processes.
void TMsaaClient::Detach() {
    for (HWND Served : FServed)
        if (IsWindow(Served)) RemoveWindowSubclass(Served, ChildWindowProc, 0);
    FServed.clear();
    FForm = nullptr;
    CoDisconnectObject(static_cast<IAccessible*>(this), 0);
}

// Can be called again as controls appear: windows in FServed are skipped, and a window enters it
// only when the subclassing worked, so a failed one gets another try.
void TMsaaClient::ServeChildWindows() {
    if (!FForm) return;
    for (TControl* Control : AccessibleChildrenOf(*FForm)) {
        const HWND Own = NativeHandleOf(*Control);
        if (!Own || std::find(FServed.begin(), FServed.end(), Own) != FServed.end()) continue;
        // Other windowed controls keep the object the system makes for them.
        if (!dynamic_cast<TEdit*>(Control) && !dynamic_cast<TGraphicControl*>(Control)) continue;
        if (SetWindowSubclass(Own, ChildWindowProc, 0, reinterpret_cast<DWORD_PTR>(this))) FServed.push_back(Own);
    }
}

// The caller owns the returned object and must release it. Null means that the window is not one
// answered here, and ChildWindowProc then leaves the message to the default handling.
IAccessible* TMsaaClient::ObjectOfWindow(HWND Window) {
    if (!FForm) return nullptr;
    for (TControl* Control : AccessibleChildrenOf(*FForm)) {
        if (NativeHandleOf(*Control) != Window) continue;
        if (auto* Edit = dynamic_cast<TEdit*>(Control)) return new TMsaaField(*this, *Edit);
        if (dynamic_cast<TGraphicControl*>(Control)) return new TMsaaElement(*this, *Control);
    }
    return nullptr;
}

// Client is the address given to SetWindowSubclass, so this object must outlive its subclasses;
// Detach takes them off.
LRESULT CALLBACK TMsaaClient::ChildWindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam, UINT_PTR, DWORD_PTR Client) {
    auto* Self = reinterpret_cast<TMsaaClient*>(Client);
    if (Message == WM_GETOBJECT && static_cast<LONG>(LParam) == OBJID_CLIENT)
        if (IAccessible* Object = Self->ObjectOfWindow(Window)) {
            JoinApartmentOnce();
            const LRESULT Answer = LresultFromObject(IID_IAccessible, WParam, Object);
            // LresultFromObject sees to the reader's reference itself, so the one from
            // ObjectOfWindow is given up whatever the answer was.
            Object->Release();
            return Answer;
        }
    // The last message a window gets. The handle must leave FServed as well: Windows may give the
    // same value to a later window, which ServeChildWindows would then pass over.
    if (Message == WM_NCDESTROY) {
        RemoveWindowSubclass(Window, ChildWindowProc, 0);
        std::erase(Self->FServed, Window);
    }
    return DefSubclassProc(Window, Message, WParam, LParam);
}

// Compares the pointer without reading through it, so accDoDefaultAction can ask about a control
// that may be gone by then.
bool TMsaaClient::Shows(const TControl* Control) const {
    if (!FForm || !Control) return false;
    const std::vector<TControl*> Children = AccessibleChildrenOf(*FForm);
    return std::find(Children.begin(), Children.end(), Control) != Children.end();
}

TControl* TMsaaClient::ChildAt(long Id) const {
    if (!FForm || Id < 1) return nullptr;
    const std::vector<TControl*> Children = AccessibleChildrenOf(*FForm);
    return Id <= static_cast<long>(Children.size()) ? Children[static_cast<size_t>(Id - 1)] : nullptr;
}

// On S_OK a null Control means the client itself, otherwise Control is the child with that Id. A
// VARIANT that holds no id, or an id outside the list, gives E_INVALIDARG.
HRESULT TMsaaClient::Resolve(const VARIANT& Child, long& Id, TControl*& Control) const {
    Control = nullptr;
    if (!FForm) return RPC_E_DISCONNECTED;
    if (!ChildIdOf(Child, Id)) return E_INVALIDARG;
    if (Id == CHILDID_SELF) return S_OK;
    Control = ChildAt(Id);
    return Control ? S_OK : E_INVALIDARG;
}

HRESULT TMsaaClient::get_accParent(IDispatch** Parent) {
    if (!Parent) return E_POINTER;
    *Parent = nullptr;
    if (!FForm) return RPC_E_DISCONNECTED;
    // The parent of a client area is the window object of the same HWND, which the system
    // supplies.
    return AccessibleObjectFromWindow(FWindow, static_cast<DWORD>(OBJID_WINDOW), IID_IDispatch, reinterpret_cast<void**>(Parent));
}

HRESULT TMsaaClient::get_accChildCount(long* Count) {
    if (!Count) return E_POINTER;
    *Count = 0;
    if (!FForm) return RPC_E_DISCONNECTED;
    *Count = static_cast<long>(AccessibleChildrenOf(*FForm).size());
    return S_OK;
}

// Windowless controls are simple elements of the client; an edit is an object of its own.
HRESULT TMsaaClient::get_accChild(VARIANT Child, IDispatch** Object) {
    if (!Object) return E_POINTER;
    *Object = nullptr;
    long Id = 0;
    TControl* Control = nullptr;
    if (const HRESULT Found = Resolve(Child, Id, Control); FAILED(Found)) return Found;
    // The client is not a child of itself, so id 0 is refused here although Resolve accepts it.
    if (!Control) return E_INVALIDARG;
    // S_FALSE with a null object tells the reader to go on asking this object, with the child's
    // id.
    if (dynamic_cast<TGraphicControl*>(Control)) return S_FALSE;
    if (auto* Edit = dynamic_cast<TEdit*>(Control)) {
        *Object = new TMsaaField(*this, *Edit);
        return S_OK;
    }
    return SystemObjectOf(*Control, Object);
}

HRESULT TMsaaClient::get_accName(VARIANT Child, BSTR* Name) {
    if (!Name) return E_POINTER;
    *Name = nullptr;
    long Id = 0;
    TControl* Control = nullptr;
    if (const HRESULT Found = Resolve(Child, Id, Control); FAILED(Found)) return Found;
    if (Control) return ReturnString(Widen(Control->AccessibleName()), Name);
    const int Length = GetWindowTextLengthW(FWindow);
    // One character more for the terminator. GetWindowTextW returns the length without it, and the
    // resize cuts the string to what was really copied.
    std::wstring Title(static_cast<size_t>(Length) + 1, L'\0');
    Title.resize(static_cast<size_t>(GetWindowTextW(FWindow, Title.data(), Length + 1)));
    return ReturnString(Title, Name);
}

HRESULT TMsaaClient::get_accValue(VARIANT Child, BSTR* Value) {
    if (!Value) return E_POINTER;
    *Value = nullptr;
    long Id = 0;
    TControl* Control = nullptr;
    if (const HRESULT Found = Resolve(Child, Id, Control); FAILED(Found)) return Found;
    // Neither the client nor a child has a value here, but a bad id or a detached form is reported
    // first.
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT TMsaaClient::get_accDescription(VARIANT Child, BSTR* Description) {
    if (!Description) return E_POINTER;
    *Description = nullptr;
    long Id = 0;
    TControl* Control = nullptr;
    if (const HRESULT Found = Resolve(Child, Id, Control); FAILED(Found)) return Found;
    // No description is a normal answer, not an error.
    return S_FALSE;
}

HRESULT TMsaaClient::get_accRole(VARIANT Child, VARIANT* Role) {
    if (!Role) return E_POINTER;
    VariantInit(Role);
    long Id = 0;
    TControl* Control = nullptr;
    if (const HRESULT Found = Resolve(Child, Id, Control); FAILED(Found)) return Found;
    Role->vt = VT_I4;
    Role->lVal = Control ? MsaaRole(Control->AccessibleRole()) : ROLE_SYSTEM_CLIENT;
    return S_OK;
}

HRESULT TMsaaClient::get_accState(VARIANT Child, VARIANT* State) {
    if (!State) return E_POINTER;
    VariantInit(State);
    long Id = 0;
    TControl* Control = nullptr;
    if (const HRESULT Found = Resolve(Child, Id, Control); FAILED(Found)) return Found;
    long Flags = 0;
    // Only the form's window is asked, since hidden controls never get an id.
    if (!IsWindowVisible(FWindow)) Flags |= STATE_SYSTEM_INVISIBLE;
    // The client can always take the focus and static text never; any other child can only if some
    // window holds the focus for it.
    if (!Control) Flags |= STATE_SYSTEM_FOCUSABLE | (GetFocus() == FWindow ? STATE_SYSTEM_FOCUSED : 0);
    else if (Control->AccessibleRole() == arStaticText) Flags |= STATE_SYSTEM_READONLY;
    else if (HWND Holder = FocusWindowOf(*Control)) {
        Flags |= STATE_SYSTEM_FOCUSABLE;
        if (GetFocus() == Holder) Flags |= STATE_SYSTEM_FOCUSED;
    }
    // Added to whatever was set above, so a disabled control may be focusable and unavailable at
    // once.
    if (Control && !Control->Enabled()) Flags |= STATE_SYSTEM_UNAVAILABLE;
    State->vt = VT_I4;
    State->lVal = Flags;
    return S_OK;
}

HRESULT TMsaaClient::get_accFocus(VARIANT* Focused) {
    if (!Focused) return E_POINTER;
    VariantInit(Focused);
    if (!FForm) return RPC_E_DISCONNECTED;
    // GetFocus sees only the calling thread's windows: with the focus in another program it is
    // null, and the answer is S_FALSE.
    const HWND Now = GetFocus();
    if (Now == FWindow) {
        *Focused = ChildVariant(CHILDID_SELF);
        return S_OK;
    }
    const std::vector<TControl*> Children = AccessibleChildrenOf(*FForm);
    for (size_t Index = 0; Index < Children.size(); ++Index) {
        // Without the test of Now, a child that has no focus window would match a null focus.
        if (!Now || FocusWindowOf(*Children[Index]) != Now) continue;
        // As in get_accChild, a windowless child is answered by its id and a windowed one by an
        // object, whose reference passes to the caller.
        if (dynamic_cast<TGraphicControl*>(Children[Index])) {
            *Focused = ChildVariant(static_cast<long>(Index) + 1);
            return S_OK;
        }
        VARIANT Id = ChildVariant(static_cast<long>(Index) + 1);
        IDispatch* Object = nullptr;
        if (get_accChild(Id, &Object) != S_OK || !Object) return S_FALSE;
        Focused->vt = VT_DISPATCH;
        Focused->pdispVal = Object;
        return S_OK;
    }
    return S_FALSE;
}

HRESULT TMsaaClient::get_accDefaultAction(VARIANT Child, BSTR* Action) {
    if (!Action) return E_POINTER;
    *Action = nullptr;
    long Id = 0;
    TControl* Control = nullptr;
    if (const HRESULT Found = Resolve(Child, Id, Control); FAILED(Found)) return Found;
    if (!Control || Control->AccessibleRole() != arPushButton) return S_FALSE;
    return ReturnString(PressAction, Action);
}

HRESULT TMsaaClient::accLocation(long* Left, long* Top, long* Width, long* Height, VARIANT Child) {
    if (!Left || !Top || !Width || !Height) return E_POINTER;
    long Id = 0;
    TControl* Control = nullptr;
    if (const HRESULT Found = Resolve(Child, Id, Control); FAILED(Found)) return Found;
    RECT Area{};
    if (Control) {
        Area = ScreenRectOf(*Control, FWindow);
    } else {
        GetClientRect(FWindow, &Area);
        // A RECT is laid out as two POINTs, so one call maps both corners.
        MapWindowPoints(FWindow, nullptr, reinterpret_cast<POINT*>(&Area), 2);
    }
    *Left = Area.left;
    *Top = Area.top;
    *Width = Area.right - Area.left;
    *Height = Area.bottom - Area.top;
    return S_OK;
}

// Among the children in their order, or from the client to its first or last.
HRESULT TMsaaClient::accNavigate(long Direction, VARIANT Start, VARIANT* End) {
    if (!End) return E_POINTER;
    VariantInit(End);
    long Id = 0;
    TControl* Control = nullptr;
    if (const HRESULT Found = Resolve(Start, Id, Control); FAILED(Found)) return Found;
    // Resolve has succeeded, so FForm is set here.
    const long Count = static_cast<long>(AccessibleChildrenOf(*FForm).size());
    // 0 stands for no step, as when the direction does not suit the start. With 4 children, next
    // from 4 gives 5 and previous from 1 gives 0; both lie outside 1 to 4 and end in S_FALSE, as
    // does the last child of a form without children.
    long Next = 0;
    if (Id == CHILDID_SELF && Direction == NAVDIR_FIRSTCHILD) Next = 1;
    else if (Id == CHILDID_SELF && Direction == NAVDIR_LASTCHILD) Next = Count;
    else if (Id != CHILDID_SELF && (Direction == NAVDIR_NEXT || Direction == NAVDIR_DOWN)) Next = Id + 1;
    else if (Id != CHILDID_SELF && (Direction == NAVDIR_PREVIOUS || Direction == NAVDIR_UP)) Next = Id - 1;
    if (Next < 1 || Next > Count) return S_FALSE;
    IDispatch* Object = nullptr;
    // A child with an object of its own is handed out as that object, any other by its id.
    if (get_accChild(ChildVariant(Next), &Object) == S_OK && Object) {
        End->vt = VT_DISPATCH;
        End->pdispVal = Object;
    } else {
        *End = ChildVariant(Next);
    }
    return S_OK;
}

// Windowed controls lie above windowless ones, and later windowless ones above earlier.
HRESULT TMsaaClient::accHitTest(long X, long Y, VARIANT* Child) {
    if (!Child) return E_POINTER;
    VariantInit(Child);
    if (!FForm) return RPC_E_DISCONNECTED;
    RECT Client{};
    GetClientRect(FWindow, &Client);
    MapWindowPoints(FWindow, nullptr, reinterpret_cast<POINT*>(&Client), 2);
    const POINT At{X, Y};
    if (!PtInRect(&Client, At)) return S_FALSE;
    const std::vector<TControl*> Children = AccessibleChildrenOf(*FForm);
    // Stays the client's own id when the point hits no child.
    long Found = CHILDID_SELF;
    for (size_t Index = 0; Index < Children.size(); ++Index) {
        const RECT Area = ScreenRectOf(*Children[Index], FWindow);
        if (!PtInRect(&Area, At)) continue;
        Found = static_cast<long>(Index) + 1;
        // A windowless hit is kept while the search goes on, and a windowed one ends it. With
        // windowless 1 and 3 and windowed 2 all under the point, 1 is replaced by 2 and 3 is never
        // looked at.
        if (!dynamic_cast<TGraphicControl*>(Children[Index])) break;
    }
    IDispatch* Object = nullptr;
    if (Found != CHILDID_SELF && get_accChild(ChildVariant(Found), &Object) == S_OK && Object) {
        Child->vt = VT_DISPATCH;
        Child->pdispVal = Object;
    } else {
        *Child = ChildVariant(Found);
    }
    return S_OK;
}

// The press comes after the reader's call has returned, through the one dispatch point, as a
// click does: what it opens (an error box) must not run inside the reader's call.
HRESULT TMsaaClient::accDoDefaultAction(VARIANT Child) {
    long Id = 0;
    TControl* Control = nullptr;
    if (const HRESULT Found = Resolve(Child, Id, Control); FAILED(Found)) return Found;
    if (!Control || Control->AccessibleRole() != arPushButton) return DISP_E_MEMBERNOTFOUND;
    if (!Control->Enabled()) return E_FAIL;
    // Keeps this object alive until the posted call has run, even if the reader lets go of it
    // meanwhile; the Release inside pairs with it.
    AddRef();
    TWin32Backend::Instance().Post([this, Control] {
        // By now the form may be detached, or the control hidden or gone; then nothing is pressed.
        if (Shows(Control)) DispatchEvent([Control] { Control->Click(); });
        Release();
    }, std::chrono::milliseconds(0));
    // Says that the press was posted, not that it has happened.
    return S_OK;
}

HRESULT TMsaaClient::put_accValue(VARIANT Child, BSTR) {
    long Id = 0;
    TControl* Control = nullptr;
    if (const HRESULT Found = Resolve(Child, Id, Control); FAILED(Found)) return Found;
    // No value can be set through the client, whichever child is named; the id is still checked
    // first, as in get_accValue.
    return DISP_E_MEMBERNOTFOUND;
}

}  // namespace platform
