#include <X11/Xlib.h>
#include <wx/app.h>

#include "editor/ui/tweenary_app.h"

wxIMPLEMENT_APP_NO_MAIN(TweenaryApp);

int main(int argc, char** argv) {
  // As the toolkit's own entry point does: in a build without debug checks (NDEBUG) a failed
  // toolkit assertion shows the user no dialog, whose Stop would end the editor with the work
  // unsaved.
  wxDISABLE_DEBUG_SUPPORT();
  // GTK on this thread and the kit's window on the preview thread each talk to the X server.
  XInitThreads();
  // The program ends with 1 when its window cannot be made, else with the loop's code 0.
  return wxEntry(argc, argv) == 0 ? 0 : 1;
}
