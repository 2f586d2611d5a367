#pragma once
// What every object this program shows a screen reader through IAccessible shares: its
// reference count, the IDispatch part no reader uses, and "not supported" for what the
// program's objects have no use for (help, keyboard shortcuts, selections, setting names).
#include <windows.h>
#include <oleacc.h>
#include <string>

namespace platform {

class TMsaaObject : public IAccessible {
public:
    TMsaaObject() = default;
    TMsaaObject(const TMsaaObject&) = delete;
    TMsaaObject& operator=(const TMsaaObject&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Id, void** Object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IDispatch: readers call the interface's methods directly.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* Count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;

    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* Help) override;
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* File, VARIANT, long* Topic) override;
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* Shortcut) override;
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* Selected) override;
    HRESULT STDMETHODCALLTYPE accSelect(long, VARIANT) override;
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override;

protected:
    virtual ~TMsaaObject() = default;

private:
    LONG FReferences = 1;
};

// The child a reader names: CHILDID_SELF or a child's number; false for anything else.
bool ChildIdOf(const VARIANT& Child, long& Id);
// A string for a reader (nullptr for an empty one, as the system's own objects give).
HRESULT ReturnString(const std::wstring& Text, BSTR* Result);
// Child Id as a VARIANT of the child's number (CHILDID_SELF for the object itself).
VARIANT ChildVariant(long Id);
// A point on an object without children of its own: the object itself where it is inside
// the object's place on screen, S_FALSE where it is not.
HRESULT HitTestSelf(IAccessible& Object, long X, long Y, VARIANT* Child);
// A reader's calls come over COM: the window's thread joins a single-threaded apartment the
// first time one asks, so they arrive as messages on that thread and nowhere else.
void JoinApartmentOnce();

}  // namespace platform
