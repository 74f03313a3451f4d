#include "editor/ui/tweenary_app.h"

#include "editor/ui/main_window.h"

bool TweenaryApp::OnInit() {
  auto* window = new MainWindow();
  window->Show();
  return true;
}
