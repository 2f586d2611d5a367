// The objects a Windows screen reader is handed, asked directly in the program's own process:
// which controls a form shows, how the client refuses what it does not hold, and that an object
// a reader keeps after its form is gone answers "disconnected" instead of reaching freed controls.
// GoogleTest's program, run by test_accessibility.py: the fields are windows, which need a display.
#include <gtest/gtest.h>

#include <memory>
#include "ExtCtrls.h"
#include "Forms.h"
#include "MsaaClient.h"
#include "StdCtrls.h"
#include "ComCtrls.h"
#include "Win32Backend.h"
#include "Win32Form.h"

using namespace platform;

namespace {

class MsaaForm : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        int Count = 0;
        TWin32Backend::Instance().Open(Count, nullptr, "");
    }
    void SetUp() override {
        Form = std::make_unique<TForm>(nullptr);
        Picture = Add<TImage>(0, 0, 50, 50);
        Name = Add<TLabel>(10, 5, 0, 0);
        Name->SetCaption("Интервал:");
        Hidden = Add<TLabel>(10, 80, 0, 0);
        Hidden->SetCaption("не видно");
        Hidden->SetVisible(false);
        Edit = Add<TEdit>(10, 20, 100, 21);
        UpDown = Add<TUpDown>(110, 20, 16, 21);
        UpDown->SetAssociate(Edit);
        Name->SetFocusControl(Edit);
        Form->Show();
        Client = new TMsaaClient(*Form, Win32FormOf(*Form)->Handle());
    }
    void TearDown() override {
        Client->Detach();
        Client->Release();
    }
    template <class T>
    T* Add(int Left, int Top, int Width, int Height) {
        auto* Control = new T(Form.get());
        Control->SetParent(Form.get());
        if (Width > 0) Control->SetBounds(Left, Top, Width, Height);
        else Control->SetLeft(Left), Control->SetTop(Top);
        return Control;
    }
    static VARIANT Id(long Value) {
        VARIANT Child;
        VariantInit(&Child);
        Child.vt = VT_I4;
        Child.lVal = Value;
        return Child;
    }

    std::unique_ptr<TForm> Form;
    TImage* Picture = nullptr;
    TLabel* Name = nullptr;
    TLabel* Hidden = nullptr;
    TEdit* Edit = nullptr;
    TUpDown* UpDown = nullptr;
    TMsaaClient* Client = nullptr;
};

// The picture that decorates, the hidden label and the up-down are not there: the label and
// its field, in creation order.
TEST_F(MsaaForm, ShowsTheLabelAndTheFieldStandingForItsUpDown) {
    const std::vector<TControl*> Wanted{Name, Edit};
    EXPECT_EQ(AccessibleChildrenOf(*Form), Wanted);
    EXPECT_EQ(MsaaChildIdOf(*Name), 1);
    EXPECT_EQ(MsaaChildIdOf(*Edit), 2);
    for (const TControl* Left : {static_cast<const TControl*>(Picture), static_cast<const TControl*>(Hidden),
                                 static_cast<const TControl*>(UpDown)})
        EXPECT_EQ(MsaaChildIdOf(*Left), 0);

    long Count = 0;
    ASSERT_EQ(Client->get_accChildCount(&Count), S_OK);
    EXPECT_EQ(Count, 2);
    IDispatch* Field = nullptr;
    EXPECT_EQ(Client->get_accChild(Id(1), &Field), S_FALSE) << "a label is a simple element";
    ASSERT_EQ(Client->get_accChild(Id(2), &Field), S_OK);
    IAccessible* Spin = nullptr;
    ASSERT_EQ(Field->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&Spin)), S_OK);
    VARIANT Role;
    ASSERT_EQ(Spin->get_accRole(Id(CHILDID_SELF), &Role), S_OK);
    EXPECT_EQ(Role.lVal, ROLE_SYSTEM_SPINBUTTON);
    BSTR Text = nullptr;
    ASSERT_EQ(Spin->get_accName(Id(CHILDID_SELF), &Text), S_OK);
    EXPECT_STREQ(Text, L"Интервал:");
    SysFreeString(Text);
    Spin->Release();
    Field->Release();

    // A label shown later comes in its place among the others.
    Hidden->SetVisible(true);
    EXPECT_EQ(MsaaChildIdOf(*Hidden), 2);
    EXPECT_EQ(MsaaChildIdOf(*Edit), 3);
}

TEST_F(MsaaForm, RefusesChildrenItDoesNotHold) {
    VARIANT Named;
    VariantInit(&Named);
    Named.vt = VT_BSTR;
    Named.bstrVal = nullptr;
    for (const VARIANT& Child : {Id(-1), Id(3), Id(100), Named}) {
        BSTR Text = nullptr;
        VARIANT Role;
        EXPECT_EQ(Client->get_accName(Child, &Text), E_INVALIDARG) << Child.vt << " " << Child.lVal;
        EXPECT_EQ(Client->get_accRole(Child, &Role), E_INVALIDARG);
        EXPECT_EQ(Client->accDoDefaultAction(Child), E_INVALIDARG);
    }
    // Only a push button has a default action.
    EXPECT_EQ(Client->accDoDefaultAction(Id(1)), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(Client->accDoDefaultAction(Id(CHILDID_SELF)), DISP_E_MEMBERNOTFOUND);
}

// A reader may hold the client and a field's object past the form's end.
TEST_F(MsaaForm, ObjectsKeptPastTheFormAnswerDisconnected) {
    IDispatch* Field = nullptr;
    ASSERT_EQ(Client->get_accChild(Id(2), &Field), S_OK);
    IAccessible* Spin = nullptr;
    ASSERT_EQ(Field->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&Spin)), S_OK);
    Field->Release();

    Client->Detach();
    Form.reset();

    long Count = 0;
    BSTR Text = nullptr;
    VARIANT Role;
    EXPECT_EQ(Client->get_accChildCount(&Count), RPC_E_DISCONNECTED);
    EXPECT_EQ(Client->get_accName(Id(1), &Text), RPC_E_DISCONNECTED);
    EXPECT_EQ(Spin->get_accName(Id(CHILDID_SELF), &Text), RPC_E_DISCONNECTED);
    EXPECT_EQ(Spin->get_accRole(Id(CHILDID_SELF), &Role), RPC_E_DISCONNECTED);
    EXPECT_EQ(Spin->put_accValue(Id(CHILDID_SELF), nullptr), RPC_E_DISCONNECTED);
    Spin->Release();
}

}  // namespace
