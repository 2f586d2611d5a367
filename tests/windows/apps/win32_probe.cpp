// Drives the Win32 back end's pieces as the program would, and writes what happens to a log
// the tests read: the main window with its menu, a field, a focus holder and a text sample;
// the settings window with its field and spinner; a timer started from the menu; the error box.
//   win32_probe.exe LOG [--period MS] [--box TEXT] [--more TEXT] [--box-in-tick] [--icon XPM]
#include <windows.h>
#include <shellapi.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include "GdiText.h"
#include "Utf16.h"
#include "Win32Edit.h"
#include "Win32ErrorBox.h"
#include "Win32EventLoop.h"
#include "Win32FocusHolder.h"
#include "Win32FormWindow.h"
#include "Win32Timer.h"
#include "Win32UpDown.h"
#include "XpmPicture.h"

using namespace platform;

namespace {
// main opens this before the first Say, which writes through it without a check of its own.
FILE* Log = nullptr;
// Started is the zero point of Elapsed and Frequency its divisor, so main fills both before any
// timing.
LARGE_INTEGER Frequency, Started;

// Milliseconds since main took Started. The division is done in doubles, so parts of a millisecond
// are kept: 25000 counts at 10000000 a second give 2.5.
double Elapsed() {
    LARGE_INTEGER Now;
    QueryPerformanceCounter(&Now);
    return 1000.0 * double(Now.QuadPart - Started.QuadPart) / double(Frequency.QuadPart);
}

// Flushed at each line, so a reader sees an event while the probe still runs, and lines already
// said outlast a crash.
void Say(const std::string& Line) {
    std::fprintf(Log, "%s\n", Line.c_str());
    std::fflush(Log);
}

std::string Argument(int Argc, char** Argv, const char* Name, const char* Default) {
    // Starts past the program's name and the log's path. The bound keeps I + 1 inside the array,
    // so a name given last, with no value after it, yields the default.
    for (int I = 2; I + 1 < Argc; ++I)
        if (std::strcmp(Argv[I], Name) == 0) return Argv[I + 1];
    return Default;
}

// The argument as UTF-8, from the wide command line: the narrow argv is the ANSI code page's.
std::string WideArgument(const char* Name, const char* Default) {
    int Count = 0;
    LPWSTR* Wide = CommandLineToArgvW(GetCommandLineW(), &Count);
    std::string Found = Default;
    // There is no early exit, so the last of several equal names wins, where Argument takes the
    // first.
    for (int I = 2; I + 1 < Count; ++I)
        if (Narrow(Wide[I]) == Name) Found = Narrow(Wide[I + 1]);
    // The array and its strings are one block from CommandLineToArgvW; Found holds its own copy by
    // now.
    LocalFree(Wide);
    return Found;
}

void FillBuffer(TWin32FormWindow& Form, uint32_t Colour) {
    const TWin32Pixels Pixels = Form.BackBuffer();
    for (int Y = 0; Y < Pixels.Height; ++Y) {
        // Stride counts bytes, so the row is found on the byte pointer and only then seen as
        // 32-bit pixels.
        auto* Row = reinterpret_cast<uint32_t*>(Pixels.Bits + Y * Pixels.Stride);
        for (int X = 0; X < Pixels.Width; ++X) Row[X] = Colour;
    }
}

std::string Geometry(TWin32FormWindow& Form) {
    int Width = 0, Height = 0;
    Form.ClientSize(Width, Height);
    RECT Frame;
    GetWindowRect(Form.Handle(), &Frame);
    MONITORINFO Info{};
    // GetMonitorInfoW fails unless the size is filled in first.
    Info.cbSize = sizeof Info;
    // The point 0, 0 lies on the primary monitor, so this is the primary's work area wherever the
    // form stands.
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &Info);
    const DWORD Style = static_cast<DWORD>(GetWindowLongPtrW(Form.Handle(), GWL_STYLE));
    char Line[256];
    // The style tests end in != 0 so that each prints 0 or 1, not the bit's own value.
    std::snprintf(Line, sizeof Line, "client %d %d frame %ld %ld %ld %ld work %ld %ld %ld %ld sysmenu %d minbox %d maxbox %d sizing %d",
                  Width, Height, Frame.left, Frame.top, Frame.right, Frame.bottom, Info.rcWork.left, Info.rcWork.top,
                  Info.rcWork.right, Info.rcWork.bottom, (Style & WS_SYSMENU) != 0, (Style & WS_MINIMIZEBOX) != 0,
                  (Style & WS_MAXIMIZEBOX) != 0, (Style & WS_THICKFRAME) != 0);
    return Line;
}

// The settings window's spinner steps its field as the layer does: within the range, and the
// field shows the new position. The control reads the field's number before each step.
struct TSettings {
    TSettings() : Form({true, false, false}, {}) {
        Form.SetTitle("Настройка");
        Form.SetClientSize(201, 105);
        FillBuffer(Form, 0x00336699);
        Edit.Place(Form.Handle());
        Edit.SetBounds(16, 48, 153, 21);
        Edit.SetText("0");
        Edit.SetVisible(true);
        // Set after the first SetText, so the initial 0 cannot show up in the log as a change.
        Edit.SetOnChange([this] { Say("change2 " + Edit.Text()); });
        UpDown.Place(Form.Handle());
        // The spinner begins where the field ends, 16 + 153 = 169, with the same top and height.
        UpDown.SetBounds(169, 48, 16, 21);
        UpDown.SetRange(0, 100);
        UpDown.SetBuddy(&Edit);
        UpDown.SetVisible(true);
        UpDown.SetOnStep([this](int Steps) {
            int Position = 0;
            Say("step " + std::to_string(Steps));
            // The field's text is the only record of the position. atoi makes 0 of an empty or
            // wordy field, and the sum is held to the range: 98 with 5 steps gives 100, 0 with -1
            // stays 0.
            Position = std::clamp(std::atoi(Edit.Text().c_str()) + Steps, 0, 100);
            Edit.SetText(std::to_string(Position));
        });
        Form.SetTabOrder({Edit.Handle(), UpDown.Handle()});
    }
    // Declared first, so the form is destroyed last, after the two controls placed in it.
    TWin32FormWindow Form;
    TWin32Edit Edit;
    TWin32UpDown UpDown;
};
}  // namespace

int main(int Argc, char** Argv) {
    // A missing log path and a log that cannot be opened both end in 2, before any window exists.
    if (Argc < 2) return 2;
    Log = std::fopen(Argv[1], "w");
    if (!Log) return 2;
    QueryPerformanceFrequency(&Frequency);
    QueryPerformanceCounter(&Started);
    // Has to come before the first window, which takes its DPI awareness when it is created.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const unsigned Period = static_cast<unsigned>(std::stoi(Argument(Argc, Argv, "--period", "300")));
    const std::string BoxText = WideArgument("--box", "");
    const std::string MoreText = WideArgument("--more", "");
    bool BoxInTick = false;
    // This switch has no value after it, so the scan runs to the very last argument, which
    // Argument would not look at as a name.
    for (int I = 2; I < Argc; ++I) BoxInTick = BoxInTick || std::strcmp(Argv[I], "--box-in-tick") == 0;

    // Declared ahead of Main because its handlers and menu hold references to these; locals are
    // destroyed in reverse order, so they outlast it.
    TWin32EventLoop Loop;
    TWin32TimerService Timers;
    TGdiText Text;
    TWin32ErrorBox Box;
    std::unique_ptr<TSettings> Settings;
    // 0 means that no series is running.
    UINT_PTR Series = 0;
    double SeriesStarted = 0;

    TWin32FormHandlers Handlers;
    Handlers.MouseDown = [](int X, int Y, TMouseButton Button, TShiftState Shift, bool Double) {
        Say("down " + std::to_string(X) + " " + std::to_string(Y) + " " + std::to_string(Button) + " " +
            std::to_string(Double) + " " + std::to_string((Shift & ssLeft) != 0));
    };
    Handlers.MouseUp = [](int X, int Y, TMouseButton Button, TShiftState, bool AllUp) {
        // capture-left is 1 when this thread holds no mouse capture by the time the button-up is
        // reported.
        Say("up " + std::to_string(X) + " " + std::to_string(Y) + " " + std::to_string(Button) + " " + std::to_string(AllUp) +
            " capture-left " + std::to_string(GetCapture() == nullptr));
    };
    Handlers.MouseLeave = [] { Say("leave"); };
    Handlers.CloseRequested = [&Loop] {
        Say("close");
        Loop.Quit(0);
    };
    TWin32FormWindow Main({true, false, false}, Handlers);
    Main.SetTitle("Скриншот");
    // An entry is a caption, an action and its sub-entries: the first has no action and opens
    // three entries, the second acts by itself.
    Main.SetMenu({
        {"Файл", nullptr,
         {{"Старт мультисьемка",
           [&] {
               // A second start is ignored; it would overwrite the identifier needed to stop the
               // running series.
               if (Series) return;
               SeriesStarted = Elapsed();
               Series = Timers.Start(Period, [&] {
                   Say("tick " + std::to_string(Elapsed() - SeriesStarted));
                   // Shows whether ticks keep coming while a menu is in use.
                   Say("menu " + std::to_string(Loop.MenuInUse()));
                   if (!BoxInTick) return;
                   // A box opened inside a tick: its loop runs the timer's messages meanwhile.
                   BoxInTick = false;
                   // Posted before Show, which holds this tick until the box closes. At the
                   // default period it fires after 4 * 300 = 1200 ms. The dialog class #32770 in
                   // the search keeps the main window, which has the same title, from being closed
                   // instead. BoxInTick is already false, so ticks inside the box open no second
                   // one.
                   Loop.Post([] {
                       if (HWND Shown = FindWindowW(L"#32770", L"Скриншот")) PostMessageW(Shown, WM_CLOSE, 0, 0);
                   }, std::chrono::milliseconds(4 * Period));
                   Say("tick box open");
                   Box.Show("Скриншот", "In a tick");
                   Say("tick box closed");
               });
               Say("started " + std::to_string(Series != 0));
           }, {}},
          {"Стоп мультисьемка",
           [&] {
               Timers.Stop(Series);
               // Lets the next start through.
               Series = 0;
               Say("stopped");
           }, {}},
          {"Выход",
           [&Loop] {
               Say("exit");
               Loop.Quit(0);
           }, {}}}},
        {"Настройка",
         [&] {
             // Made on first use and then kept, so a later choice shows the same window with the
             // text its field had.
             if (!Settings) Settings = std::make_unique<TSettings>();
             Settings->Form.CentreOver(Main.Handle());
             Settings->Form.Show();
             Say("settings");
         }, {}},
    });
    Main.SetClientSize(170, 230);
    // Follows SetClientSize, since centring depends on the final size.
    Main.CentreOnWorkArea();
    // The icon from an XPM file where one is named, else a plain square.
    TXpmPicture Icon{32, 32, std::vector<uint32_t>(32 * 32, 0xFF2060A0)};
    if (const std::string Path = Argument(Argc, Argv, "--icon", ""); !Path.empty()) {
        std::vector<unsigned char> Text;
        if (FILE* File = std::fopen(Path.c_str(), "rb")) {
            // C is an int so that a byte 0xFF is not taken for EOF. If the file cannot be opened,
            // Text stays empty and the icon line is logged all the same.
            for (int C; (C = std::fgetc(File)) != EOF;) Text.push_back(static_cast<unsigned char>(C));
            std::fclose(File);
        }
        const bool Read = ReadXpm(Text, Icon);
        Say("icon " + std::to_string(Read) + " " + std::to_string(Icon.Width) + " " + std::to_string(Icon.Height));
    }
    Main.SetIcon(Icon.Argb, Icon.Width, Icon.Height);

    // The back buffer: one colour, and text drawn by GDI into it.
    FillBuffer(Main, 0x00123456);
    const TWin32Pixels Pixels = Main.BackBuffer();
    const TGdiFontRequest Arial{"Arial", 13, RUSSIAN_CHARSET, true};
    // A face name not expected on any machine, to log what is used and measured in its place.
    const TGdiFontRequest Missing{"No Such Font Anywhere", 13, RUSSIAN_CHARSET, true};
    const RECT Whole{0, 0, Pixels.Width, Pixels.Height};
    Text.Draw({Pixels.Bits, Pixels.Stride, Pixels.Width, Pixels.Height}, Whole, 11, 120, Arial, "Имя: 0", RGB(255, 255, 255));
    Text.Draw({Pixels.Bits, Pixels.Stride, Pixels.Width, Pixels.Height}, RECT{11, 200, 60, 230}, 11, 200, Missing,
              "Формат Формат", RGB(255, 255, 0));
    const SIZE Measured = Text.Measure(Missing, "Формат Формат");
    Say("face arial " + Text.FaceOf(Arial));
    Say("face missing " + Text.FaceOf(Missing) + " installed " +
        std::to_string(FontInstalled(Widen(Missing.Name), Missing.Charset)));
    Say("measure missing " + std::to_string(Measured.cx) + " " + std::to_string(Measured.cy));

    TWin32Edit Edit1;
    Edit1.Place(Main.Handle());
    Edit1.SetBounds(11, 32, 145, 21);
    Edit1.SetText("0");
    Edit1.SetFont(Text.Font({"MS Sans Serif", 11, DEFAULT_CHARSET}));
    Edit1.SetVisible(true);
    Edit1.SetOnChange([&Edit1] { Say("change1 " + Edit1.Text()); });
    TWin32Edit Edit2;
    Edit2.Place(Main.Handle());
    Edit2.SetBounds(11, 88, 145, 21);
    Edit2.SetText(".jpg");
    Edit2.SetVisible(true);
    // The settings window's field logs as change2 too.
    Edit2.SetOnChange([&Edit2] { Say("change2 " + Edit2.Text()); });
    TWin32FocusHolder Holder({[](int Key, TShiftState) { Say("key " + std::to_string(Key)); },
                              [](bool Focused) { Say("focus " + std::to_string(Focused)); }});
    Holder.Place(Main.Handle());
    Holder.SetBounds(11, 144, 145, 23);
    Holder.SetVisible(true);
    // Comes after the Place calls, as it needs the handles of all three controls.
    Main.SetTabOrder({Edit1.Handle(), Edit2.Handle(), Holder.Handle()});

    Loop.SetShutdownHook([] { Say("shutdown"); });
    Loop.SetTerminateRequest([&Loop] {
        Say("terminate");
        Loop.Quit(0);
    });
    Main.Show();
    // Taken after Show, so the line describes the window as it is shown.
    Say(Geometry(Main));

    // The box opens from a posted call, as the layer opens it after the failing handler; more
    // failures come into it a while later, when the box has been seen as it first was.
    UINT_PTR Later = 0;
    if (!BoxText.empty())
        Loop.Post([&] {
            // The timer has to start before Show, which returns only once the box is closed; its
            // callback runs while the box is open.
            if (!MoreText.empty())
                Later = Timers.Start(3000, [&] {
                    // Stops itself first, so the text is added once. Later is captured by
                    // reference because its value is known only after Start returns.
                    Timers.Stop(Later);
                    Box.SetText(MoreText);
                    wchar_t Shown[1024] = {};
                    // Reads the text back from the active window instead of logging MoreText, so
                    // the log has what the box really shows.
                    GetDlgItemTextW(GetActiveWindow(), 0xFFFF, Shown, 1024);
                    std::string Escaped;
                    // A line break becomes a backslash and an n, keeping one event to a line.
                    // Going byte by byte is fine in UTF-8, where no longer character contains that
                    // byte.
                    for (const char C : Narrow(Shown)) Escaped += C == '\n' ? std::string("\\n") : std::string(1, C);
                    Say("box text " + Escaped);
                });
            Say("box open");
            Box.Show("Скриншот", BoxText);
            Say("box closed");
        });
    // Captured by value below, so the logged figure is the wait from here, 250 ms or somewhat
    // more.
    const double Posted = Elapsed();
    Loop.Post([Posted] { Say("delayed " + std::to_string(Elapsed() - Posted)); }, std::chrono::milliseconds(250));
    // Said before Run, so calls posted above log their lines after this one.
    Say("ready");
    const int Status = Loop.Run();
    Say("status " + std::to_string(Status));
    std::fclose(Log);
    return Status;
}
