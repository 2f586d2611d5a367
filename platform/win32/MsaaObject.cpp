/*
 * Supplies the COM groundwork that the accessible objects build on: reference counting, IDispatch
 * stubs and empty answers for unsupported properties. The free functions below are shared helpers
 * that read and build child VARIANTs, return strings and do hit tests by way of an object's own
 * accLocation.
 */
#include "MsaaObject.h"

namespace platform {

HRESULT TMsaaObject::QueryInterface(REFIID Id, void** Object) {
    if (!Object) return E_POINTER;
    // One pointer serves all three interfaces, since IAccessible derives from IDispatch and that
    // from IUnknown.
    if (IsEqualIID(Id, IID_IUnknown) || IsEqualIID(Id, IID_IDispatch) || IsEqualIID(Id, IID_IAccessible)) {
        *Object = static_cast<IAccessible*>(this);
        AddRef();
        return S_OK;
    }
    *Object = nullptr;
    return E_NOINTERFACE;
}

ULONG TMsaaObject::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&FReferences)); }

// The count starts at 1 for the creator, so objects must come from new and be given up through
// Release. The new count is kept in a local because no member may be read after the delete.
ULONG TMsaaObject::Release() {
    const LONG Left = InterlockedDecrement(&FReferences);
    if (Left == 0) delete this;
    return static_cast<ULONG>(Left);
}

HRESULT TMsaaObject::GetTypeInfoCount(UINT* Count) {
    if (!Count) return E_POINTER;
    *Count = 0;
    return S_OK;
}

HRESULT TMsaaObject::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
HRESULT TMsaaObject::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
HRESULT TMsaaObject::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) { return E_NOTIMPL; }

HRESULT TMsaaObject::get_accHelp(VARIANT, BSTR* Help) {
    if (!Help) return E_POINTER;
    *Help = nullptr;
    return S_FALSE;
}

HRESULT TMsaaObject::get_accHelpTopic(BSTR* File, VARIANT, long* Topic) {
    if (!File || !Topic) return E_POINTER;
    *File = nullptr;
    *Topic = -1;
    return S_FALSE;
}

HRESULT TMsaaObject::get_accKeyboardShortcut(VARIANT, BSTR* Shortcut) {
    if (!Shortcut) return E_POINTER;
    *Shortcut = nullptr;
    return S_FALSE;
}

HRESULT TMsaaObject::get_accSelection(VARIANT* Selected) {
    if (!Selected) return E_POINTER;
    VariantInit(Selected);
    return S_FALSE;
}

HRESULT TMsaaObject::accSelect(long, VARIANT) { return DISP_E_MEMBERNOTFOUND; }
HRESULT TMsaaObject::put_accName(VARIANT, BSTR) { return DISP_E_MEMBERNOTFOUND; }

// Id is left untouched when the type is neither VT_I4 nor VT_EMPTY.
bool ChildIdOf(const VARIANT& Child, long& Id) {
    if (Child.vt == VT_I4) Id = Child.lVal;
    else if (Child.vt == VT_EMPTY) Id = CHILDID_SELF;
    else return false;
    return true;
}

HRESULT ReturnString(const std::wstring& Text, BSTR* Result) {
    if (!Result) return E_POINTER;
    *Result = Text.empty() ? nullptr : SysAllocStringLen(Text.data(), static_cast<UINT>(Text.size()));
    // Tells a failed allocation from an empty text, as both leave nullptr in Result.
    if (!Text.empty() && !*Result) return E_OUTOFMEMORY;
    return Text.empty() ? S_FALSE : S_OK;
}

VARIANT ChildVariant(long Id) {
    VARIANT Value;
    VariantInit(&Value);
    Value.vt = VT_I4;
    Value.lVal = Id;
    return Value;
}

HRESULT HitTestSelf(IAccessible& Object, long X, long Y, VARIANT* Child) {
    if (!Child) return E_POINTER;
    VariantInit(Child);
    long Left = 0, Top = 0, Width = 0, Height = 0;
    const HRESULT Placed = Object.accLocation(&Left, &Top, &Width, &Height, ChildVariant(CHILDID_SELF));
    if (FAILED(Placed)) return Placed;
    // Right and bottom edges are outside: with Left 10 and Width 20, X 29 hits and X 30 does not.
    if (X < Left || Y < Top || X >= Left + Width || Y >= Top + Height) return S_FALSE;
    *Child = ChildVariant(CHILDID_SELF);
    return S_OK;
}

void JoinApartmentOnce() {
    // The static runs this once per process, on whichever thread calls first, so that has to be
    // the window's thread.
    static const HRESULT Joined = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    (void)Joined;
}

}  // namespace platform
