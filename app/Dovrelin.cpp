// Program entry: the application object, the data module, then the main window, which
// refers to the data module's data sources and image lists by name.
#include "app/engine/uCompDM.h"
#include "app/ui/uCompareMain.h"
#include "platform/vcl/Graphics.h"

int main(int, char**)
{
    Application->Initialize();
    RegisterFormFonts();
    Application->MainFormOnTaskbar = true;
    // the boxes of the start carry the program's name, not the executable's
    Application->Title = TfrmComparer::StoredCaption();
    TCompDM::HandleCreateError = [](const Exception& e) { Application->ShowException(const_cast<Exception*>(&e)); };
    TCompDM::HandleCreateWarning = [](const QString& text) {
        Application->MessageBox(text, Application->Title, MB_OK | MB_ICONWARNING);
    };
    CompDM = Create<TCompDM>(Application);
    // without its summary catalog the window would open half set up
    if (CompDM->StartStopped) {
        DoneApplication();
        return 1;
    }
    Application->CreateForm(frmComparer);
    Application->Run();
    DoneApplication();
    return 0;
}
