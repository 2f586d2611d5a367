// A screen reader's view of a window, through IAccessible as any Windows reader gets it:
//   msaa_reader read TITLE              the client area and its children, one line each:
//                                       role, name, value, states, default action, place
//                                       (left, top, width, height in the client area)
//   msaa_reader press TITLE NAME        the default action of the child NAME (no label), then the name
//                                       changes the window reports for the next seconds
//   msaa_reader focus TITLE             the object of the window with the keyboard, as a reader
//                                       following the focus asks it (one line, as read gives)
//   msaa_reader set TITLE NAME VALUE    sets the value of the child NAME, then its value and
//                                       the value changes reported
// The window is waited for (20 s). Exit status 0, or 1 with the reason on stderr.
#include <windows.h>
#include <oleacc.h>
#include <string>
#include <vector>

namespace {

void Write(HANDLE Out, const std::wstring& Text) {
    const int Size = WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0, nullptr, nullptr);
    std::string Bytes(static_cast<size_t>(Size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), Bytes.data(), Size, nullptr, nullptr);
    DWORD Written = 0;
    WriteFile(Out, Bytes.data(), static_cast<DWORD>(Bytes.size()), &Written, nullptr);
}

void Say(const std::wstring& Line) { Write(GetStdHandle(STD_OUTPUT_HANDLE), Line + L"\n"); }

int Fail(const std::wstring& Why, HRESULT Result = S_OK) {
    wchar_t Code[16];
    wsprintfW(Code, L" (0x%08X)", static_cast<unsigned>(Result));
    Write(GetStdHandle(STD_ERROR_HANDLE), Why + (Result == S_OK ? L"" : Code) + L"\n");
    return 1;
}

VARIANT Child(long Id) {
    VARIANT Value;
    VariantInit(&Value);
    Value.vt = VT_I4;
    Value.lVal = Id;
    return Value;
}

std::wstring Taken(BSTR Text) {
    std::wstring Copy = Text ? std::wstring(Text, SysStringLen(Text)) : L"";
    SysFreeString(Text);
    return Copy;
}

std::wstring RoleWord(const VARIANT& Role) {
    if (Role.vt != VT_I4) return L"?";
    switch (Role.lVal) {
        case ROLE_SYSTEM_CLIENT: return L"client";
        case ROLE_SYSTEM_STATICTEXT: return L"static text";
        case ROLE_SYSTEM_PUSHBUTTON: return L"push button";
        case ROLE_SYSTEM_TEXT: return L"text";
        case ROLE_SYSTEM_SPINBUTTON: return L"spin button";
        case ROLE_SYSTEM_GRAPHIC: return L"graphic";
        case ROLE_SYSTEM_WINDOW: return L"window";
        default: return L"role " + std::to_wstring(Role.lVal);
    }
}

std::wstring StateWords(const VARIANT& State) {
    if (State.vt != VT_I4) return L"?";
    const struct { long Flag; const wchar_t* Word; } Known[] = {
        {STATE_SYSTEM_FOCUSABLE, L"focusable"}, {STATE_SYSTEM_FOCUSED, L"focused"},
        {STATE_SYSTEM_INVISIBLE, L"invisible"}, {STATE_SYSTEM_READONLY, L"readonly"},
        {STATE_SYSTEM_UNAVAILABLE, L"unavailable"}};
    std::wstring Words;
    for (const auto& Each : Known)
        if (State.lVal & Each.Flag) Words += (Words.empty() ? L"" : L",") + std::wstring(Each.Word);
    return Words.empty() ? L"-" : Words;
}

// One object as a reader sees it: Object itself (Id CHILDID_SELF) or its simple element Id.
struct TReading {
    std::wstring Role, Name, Value, States, Action, Place;
};

TReading Read(IAccessible* Object, long Id, POINT Origin) {
    TReading Reading;
    const VARIANT Which = Child(Id);
    VARIANT Role, State;
    VariantInit(&Role);
    VariantInit(&State);
    Object->get_accRole(Which, &Role);
    Object->get_accState(Which, &State);
    Reading.Role = RoleWord(Role);
    Reading.States = StateWords(State);
    BSTR Text = nullptr;
    if (Object->get_accName(Which, &Text) == S_OK) Reading.Name = Taken(Text);
    Text = nullptr;
    if (Object->get_accValue(Which, &Text) == S_OK) Reading.Value = Taken(Text);
    Text = nullptr;
    if (Object->get_accDefaultAction(Which, &Text) == S_OK) Reading.Action = Taken(Text);
    long Left = 0, Top = 0, Width = 0, Height = 0;
    if (SUCCEEDED(Object->accLocation(&Left, &Top, &Width, &Height, Which)))
        Reading.Place = std::to_wstring(Left - Origin.x) + L"," + std::to_wstring(Top - Origin.y) + L"," +
                        std::to_wstring(Width) + L"," + std::to_wstring(Height);
    return Reading;
}

void Print(const TReading& Reading) {
    auto Shown = [](const std::wstring& Text) { return Text.empty() ? std::wstring(L"-") : Text; };
    Say(Reading.Role + L"\t" + Shown(Reading.Name) + L"\t" + Shown(Reading.Value) + L"\t" + Reading.States + L"\t" +
        Shown(Reading.Action) + L"\t" + Shown(Reading.Place));
}

// A child: its own object (Id CHILDID_SELF), or the parent's simple element Id.
struct TChild {
    IAccessible* Object = nullptr;
    long Id = CHILDID_SELF;
};

std::vector<TChild> ChildrenOf(IAccessible* Parent) {
    std::vector<TChild> Children;
    long Count = 0;
    if (FAILED(Parent->get_accChildCount(&Count))) return Children;
    for (long Id = 1; Id <= Count; ++Id) {
        IDispatch* Dispatch = nullptr;
        TChild Found{Parent, Id};
        if (Parent->get_accChild(Child(Id), &Dispatch) == S_OK && Dispatch) {
            IAccessible* Own = nullptr;
            if (SUCCEEDED(Dispatch->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&Own)))) Found = {Own, CHILDID_SELF};
            Dispatch->Release();
        }
        Children.push_back(Found);
    }
    return Children;
}

HWND WaitWindow(const wchar_t* Title) {
    for (int Try = 0; Try < 200; ++Try) {
        if (HWND Window = FindWindowW(nullptr, Title); Window && IsWindowVisible(Window)) return Window;
        Sleep(100);
    }
    return nullptr;
}

// What the event hook hears: the window watched, and the events of its client as
// "KIND child name-or-value-now" (the hook's callback is given no context of its own).
HWND Watched = nullptr;
std::vector<std::wstring>* Heard = nullptr;

void CALLBACK Listen(HWINEVENTHOOK, DWORD Event, HWND Window, LONG Object, LONG Id, DWORD, DWORD) {
    if (Window != Watched || Object != OBJID_CLIENT) return;
    IAccessible* Source = nullptr;
    VARIANT Which;
    VariantInit(&Which);
    std::wstring Now = L"?";
    if (SUCCEEDED(AccessibleObjectFromEvent(Window, static_cast<DWORD>(Object), static_cast<DWORD>(Id), &Source, &Which)) && Source) {
        BSTR Text = nullptr;
        if (Event == EVENT_OBJECT_NAMECHANGE && Source->get_accName(Which, &Text) == S_OK) Now = Taken(Text);
        else if (Event == EVENT_OBJECT_VALUECHANGE && Source->get_accValue(Which, &Text) == S_OK) Now = Taken(Text);
        Source->Release();
    }
    const wchar_t* Kind = Event == EVENT_OBJECT_NAMECHANGE ? L"namechange" : L"valuechange";
    Heard->push_back(std::wstring(Kind) + L"\t" + std::to_wstring(Id) + L"\t" + Now);
}

void PumpFor(DWORD Milliseconds) {
    const ULONGLONG End = GetTickCount64() + Milliseconds;
    while (GetTickCount64() < End) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG Message;
        while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&Message);
    }
}

// The first child named Name that is no label (a field shares its label's name).
TChild FindChild(const std::vector<TChild>& Children, const std::wstring& Name) {
    for (const TChild& Each : Children) {
        BSTR Text = nullptr;
        VARIANT Role;
        VariantInit(&Role);
        if (Each.Object->get_accName(Child(Each.Id), &Text) != S_OK || Taken(Text) != Name) continue;
        if (SUCCEEDED(Each.Object->get_accRole(Child(Each.Id), &Role)) && Role.vt == VT_I4 && Role.lVal == ROLE_SYSTEM_STATICTEXT)
            continue;
        return Each;
    }
    return {};
}

}  // namespace

int wmain(int Count, wchar_t** Arguments) {
    if (Count < 3) return Fail(L"usage: msaa_reader read|press|set TITLE [NAME [VALUE]]");
    const std::wstring Command = Arguments[1];
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const HWND Window = WaitWindow(Arguments[2]);
    if (!Window) return Fail(L"no window titled so");
    POINT Origin{0, 0};
    ClientToScreen(Window, &Origin);
    IAccessible* Client = nullptr;
    const HRESULT Got = AccessibleObjectFromWindow(Window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible, reinterpret_cast<void**>(&Client));
    if (FAILED(Got) || !Client) return Fail(L"AccessibleObjectFromWindow failed", Got);
    const std::vector<TChild> Children = ChildrenOf(Client);

    if (Command == L"focus") {
        GUITHREADINFO Thread{};
        Thread.cbSize = sizeof Thread;
        if (!GetGUIThreadInfo(GetWindowThreadProcessId(Window, nullptr), &Thread) || !Thread.hwndFocus)
            return Fail(L"no window has the keyboard");
        IAccessible* Focused = nullptr;
        const HRESULT Asked = AccessibleObjectFromWindow(Thread.hwndFocus, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                                         reinterpret_cast<void**>(&Focused));
        if (FAILED(Asked) || !Focused) return Fail(L"the focused window gave no object", Asked);
        Print(Read(Focused, CHILDID_SELF, Origin));
        return 0;
    }

    if (Command == L"read") {
        Print(Read(Client, CHILDID_SELF, Origin));
        for (const TChild& Each : Children) Print(Read(Each.Object, Each.Id, Origin));
        return 0;
    }
    if (Count < 4) return Fail(L"press and set need a NAME");
    const TChild Target = FindChild(Children, Arguments[3]);
    if (!Target.Object) return Fail(L"no child of that name");

    std::vector<std::wstring> Events;
    Watched = Window;
    Heard = &Events;
    DWORD Process = 0;
    GetWindowThreadProcessId(Window, &Process);
    const HWINEVENTHOOK Hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr, Listen, Process, 0,
                                               WINEVENT_OUTOFCONTEXT);
    HRESULT Done = E_INVALIDARG;
    if (Command == L"press") {
        Done = Target.Object->accDoDefaultAction(Child(Target.Id));
    } else if (Command == L"set" && Count >= 5) {
        BSTR Value = SysAllocString(Arguments[4]);
        Done = Target.Object->put_accValue(Child(Target.Id), Value);
        SysFreeString(Value);
    }
    Say(L"result\t" + std::to_wstring(static_cast<long>(Done)));
    PumpFor(3000);
    if (Hook) UnhookWinEvent(Hook);
    for (const std::wstring& Event : Events) Say(L"event\t" + Event);
    Print(Read(Target.Object, Target.Id, Origin));
    return 0;
}
