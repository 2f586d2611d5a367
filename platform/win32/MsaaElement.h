#pragma once
// A windowless control as an object of its own, for the window that holds its keyboard focus:
// a reader that follows the focus asks that window, and hears what the form's client says of
// the control as its child.
#include "MsaaObject.h"

namespace platform {

class TControl;
class TMsaaClient;

class TMsaaElement : public TMsaaObject {
public:
    TMsaaElement(TMsaaClient& Client, const TControl& Control);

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
    ~TMsaaElement() override;
    // The control's child on the client, for a call about the element itself; false when the
    // call names another child or the control is no longer shown.
    bool AsChild(const VARIANT& Child, VARIANT& OnClient, HRESULT& Failure) const;

    TMsaaClient& FClient;
    const TControl& FControl;
};

}  // namespace platform
