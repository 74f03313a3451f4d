#include "editor/ui/tweenary_app.h"

#include "editor/ui/main_window.h"
#include "editor/ui/wx_dialogs.h"

bool TweenaryApp::OnInit() {
  InstallWindowDialogs();
  auto* window = new MainWindow();
  window->Show();
  return true;
}
