// The editor program: creates and shows the main window; the event loop runs until the main
// window has been destroyed.
#pragma once

#include <wx/app.h>

class TweenaryApp : public wxApp {
 public:
  bool OnInit() override;
};
