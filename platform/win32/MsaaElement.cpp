/*
 * Passes a screen reader's questions about one windowless control on to the form's client, which
 * gives the actual answers. AsChild turns "the object itself" into the control's child number on
 * the client; the client's method of the same name is then called with that number and its result
 * goes back unchanged. Parent, child count and navigation are answered here, once the client has
 * said that it still shows the control.
 */
#include "MsaaElement.h"

#include "MsaaClient.h"

namespace platform {

// The reference keeps the client in memory for as long as a reader holds this element. The control
// is not kept alive, so only its address may be used until Shows has confirmed it.
TMsaaElement::TMsaaElement(TMsaaClient& Client, const TControl& Control) : FClient(Client), FControl(Control) { FClient.AddRef(); }

TMsaaElement::~TMsaaElement() { FClient.Release(); }

bool TMsaaElement::AsChild(const VARIANT& Child, VARIANT& OnClient, HRESULT& Failure) const {
    long Id = 0;
    // VT_EMPTY and 0 both mean the element itself and pass; child 1 is refused, as the element has
    // no children.
    if (!ChildIdOf(Child, Id) || Id != CHILDID_SELF) {
        Failure = E_INVALIDARG;
        return false;
    }
    // Has to come before MsaaChildIdOf, which takes the control itself and gives 0 where it is not
    // found. As 0 is CHILDID_SELF, the client would then answer about itself instead.
    if (!FClient.Shows(&FControl)) {
        Failure = RPC_E_DISCONNECTED;
        return false;
    }
    OnClient = ChildVariant(MsaaChildIdOf(FControl));
    return true;
}

HRESULT TMsaaElement::get_accParent(IDispatch** Parent) {
    if (!Parent) return E_POINTER;
    *Parent = nullptr;
    if (!FClient.Shows(&FControl)) return RPC_E_DISCONNECTED;
    // This reference belongs to the caller, who releases it.
    FClient.AddRef();
    *Parent = &FClient;
    return S_OK;
}

HRESULT TMsaaElement::get_accChildCount(long* Count) {
    if (!Count) return E_POINTER;
    *Count = 0;
    return FClient.Shows(&FControl) ? S_OK : RPC_E_DISCONNECTED;
}

HRESULT TMsaaElement::get_accChild(VARIANT, IDispatch** Object) {
    if (!Object) return E_POINTER;
    *Object = nullptr;
    return E_INVALIDARG;
}

HRESULT TMsaaElement::get_accName(VARIANT Child, BSTR* Name) {
    if (!Name) return E_POINTER;
    *Name = nullptr;
    VARIANT OnClient;
    HRESULT Failure = S_OK;
    if (!AsChild(Child, OnClient, Failure)) return Failure;
    return FClient.get_accName(OnClient, Name);
}

HRESULT TMsaaElement::get_accValue(VARIANT Child, BSTR* Value) {
    if (!Value) return E_POINTER;
    *Value = nullptr;
    VARIANT OnClient;
    HRESULT Failure = S_OK;
    if (!AsChild(Child, OnClient, Failure)) return Failure;
    return FClient.get_accValue(OnClient, Value);
}

HRESULT TMsaaElement::get_accDescription(VARIANT Child, BSTR* Description) {
    if (!Description) return E_POINTER;
    *Description = nullptr;
    VARIANT OnClient;
    HRESULT Failure = S_OK;
    if (!AsChild(Child, OnClient, Failure)) return Failure;
    return FClient.get_accDescription(OnClient, Description);
}

HRESULT TMsaaElement::get_accRole(VARIANT Child, VARIANT* Role) {
    VARIANT OnClient;
    HRESULT Failure = S_OK;
    if (!Role) return E_POINTER;
    VariantInit(Role);
    if (!AsChild(Child, OnClient, Failure)) return Failure;
    return FClient.get_accRole(OnClient, Role);
}

HRESULT TMsaaElement::get_accState(VARIANT Child, VARIANT* State) {
    VARIANT OnClient;
    HRESULT Failure = S_OK;
    if (!State) return E_POINTER;
    VariantInit(State);
    if (!AsChild(Child, OnClient, Failure)) return Failure;
    return FClient.get_accState(OnClient, State);
}

// Focus is read from the client's state flags for the control, so both answers agree.
HRESULT TMsaaElement::get_accFocus(VARIANT* Focused) {
    if (!Focused) return E_POINTER;
    VariantInit(Focused);
    VARIANT State;
    if (FAILED(get_accState(ChildVariant(CHILDID_SELF), &State))) return RPC_E_DISCONNECTED;
    // S_FALSE with an empty VARIANT tells the reader that the focus is elsewhere.
    if (!(State.lVal & STATE_SYSTEM_FOCUSED)) return S_FALSE;
    *Focused = ChildVariant(CHILDID_SELF);
    return S_OK;
}

HRESULT TMsaaElement::get_accDefaultAction(VARIANT Child, BSTR* Action) {
    if (!Action) return E_POINTER;
    *Action = nullptr;
    VARIANT OnClient;
    HRESULT Failure = S_OK;
    if (!AsChild(Child, OnClient, Failure)) return Failure;
    return FClient.get_accDefaultAction(OnClient, Action);
}

HRESULT TMsaaElement::accLocation(long* Left, long* Top, long* Width, long* Height, VARIANT Child) {
    VARIANT OnClient;
    HRESULT Failure = S_OK;
    if (!AsChild(Child, OnClient, Failure)) return Failure;
    return FClient.accLocation(Left, Top, Width, Height, OnClient);
}

HRESULT TMsaaElement::accNavigate(long, VARIANT, VARIANT* End) {
    if (!End) return E_POINTER;
    VariantInit(End);
    return FClient.Shows(&FControl) ? S_FALSE : RPC_E_DISCONNECTED;
}

// HitTestSelf calls back into accLocation, so the rectangle tested is the one the client reports.
HRESULT TMsaaElement::accHitTest(long X, long Y, VARIANT* Child) { return HitTestSelf(*this, X, Y, Child); }

HRESULT TMsaaElement::accDoDefaultAction(VARIANT Child) {
    VARIANT OnClient;
    HRESULT Failure = S_OK;
    if (!AsChild(Child, OnClient, Failure)) return Failure;
    return FClient.accDoDefaultAction(OnClient);
}

HRESULT TMsaaElement::put_accValue(VARIANT Child, BSTR Value) {
    VARIANT OnClient;
    HRESULT Failure = S_OK;
    if (!AsChild(Child, OnClient, Failure)) return Failure;
    return FClient.put_accValue(OnClient, Value);
}

}  // namespace platform
