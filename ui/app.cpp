// quorvan.exe: the application object starts the main window and runs it.

// windows.h (through main_dialog.h) must come before commctrl.h.
// clang-format off
#include "ui/main_dialog.h"
#include <commctrl.h>
#include "ui/dialog_colours.h"
// clang-format on
#include "engine/settings.h"
#include "system_memory/available_memory.h"

namespace quorvan::ui {

class CMainApp {
  public:
    // Returns false: the main window's own modal loop was the program; there is no other loop.
    bool InitInstance() {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
        CMainDlg dialog;
        DialogColours::Enable(RGB(225, 240, 255), RGB(0, 0, 0));
        dialog.DoModal(nullptr);
        return false;
    }
};

CMainApp theApp;

}  // namespace quorvan::ui

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // A number that needs more memory than the system can still give is refused before its
    // conversion starts, rather than when an allocation fails halfway.
    quorvan::ConfigureEngine(quorvan::EngineSettings()
                                 .Threads(quorvan::ProcessorsAvailable())
                                 .MemoryProbe(quorvan::system_memory::AvailableMemory));
    quorvan::ui::theApp.InitInstance();
    return 0;
}
