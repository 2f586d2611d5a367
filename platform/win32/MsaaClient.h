#pragma once
// A form's client area as a screen reader finds it through IAccessible: named by the window's
// title, with the form's controls as children in creation order (see AccessibilityHooks.h for
// which): windowless ones as simple elements of the client, an edit as an object of its own.
#include <vector>
#include "MsaaObject.h"

namespace platform {

class TControl;
class TForm;

class TMsaaClient : public TMsaaObject {
public:
    TMsaaClient(TForm& Form, HWND Window);
    // The form is going: from now on every call fails, as for an object whose window is gone.
    void Detach();
    // Control is still one of the form's, seen by a reader.
    bool Shows(const TControl* Control) const;
    HWND Window() const { return FWindow; }
    // The windows of the form's controls (an edit, the holder of a windowless control's focus)
    // answer a reader with the control's object too: a reader that follows the keyboard asks them.
    void ServeChildWindows();

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** Parent) override;
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* Count) override;
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT Child, IDispatch** Object) override;
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT Child, BSTR* Name) override;
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT Child, BSTR* Value) override;
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT Child, BSTR* Description) override;
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT Child, VARIANT* Role) override;
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT Child, VARIANT* State) override;
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* Focused) override;
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT Child, BSTR* Action) override;
    HRESULT STDMETHODCALLTYPE accLocation(long* Left, long* Top, long* Width, long* Height, VARIANT Child) override;
    HRESULT STDMETHODCALLTYPE accNavigate(long Direction, VARIANT Start, VARIANT* End) override;
    HRESULT STDMETHODCALLTYPE accHitTest(long X, long Y, VARIANT* Child) override;
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT Child) override;
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT Child, BSTR Value) override;

private:
    // The child numbered Id (1 first), or nullptr.
    TControl* ChildAt(long Id) const;
    // Checks that the form is still there and Child names itself or one of its children.
    HRESULT Resolve(const VARIANT& Child, long& Id, TControl*& Control) const;

    static LRESULT CALLBACK ChildWindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam, UINT_PTR, DWORD_PTR Client);
    // The object a reader gets for the control's own window, or nullptr.
    IAccessible* ObjectOfWindow(HWND Window);

    TForm* FForm;
    HWND FWindow;
    std::vector<HWND> FServed;
};

// The controls a reader finds on Form, in order: child number i + 1 is the i-th.
std::vector<TControl*> AccessibleChildrenOf(const TForm& Form);
// Control's child number on its form's client, or 0 where a reader does not find it.
long MsaaChildIdOf(const TControl& Control);
// The object a reader gets for Object (a WM_GETOBJECT's lParam) from Client, or 0.
LRESULT AnswerGetObject(TMsaaClient* Client, WPARAM WParam, LPARAM LParam);

}  // namespace platform
