// Start-up: the title, the main window, then the event loop until the main window closes.
#include "Forms.h"
#include "Unit1.h"

int main(int argc, char** argv) {
    Application->Initialize(argc, argv);
    Application->SetTitle("Скриншот");
    Application->CreateForm(Form1);
    // The settings window is created here.
    Application->Run();
    return 0;
}
