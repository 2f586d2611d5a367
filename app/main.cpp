// Start-up: the title, the main window, then the event loop until the main window closes.
#include "CommandLine.h"
#include "Forms.h"
#include "Unit1.h"
#include "Unit2.h"

int main(int argc, char** argv) {
    // Before the display is looked for: --help and --version need none.
    CommandLine::HandleOptions(argc, argv);
    using namespace platform;
    Application->Initialize(argc, argv);
    Application->SetTitle("Скриншот");
    Application->CreateForm(Form1);
    // The settings window exists from here on, hidden until "Настройка".
    Application->CreateForm(Form2);
    Application->Run();
    return 0;
}
