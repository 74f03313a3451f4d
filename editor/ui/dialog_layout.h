// The look the editor's dialogs share: the caption "Tweenary", a 9-point Japanese UI font, and
// controls placed in dialog units of that font. The close box and Escape never end a dialog by
// themselves; they only call DismissRequested.
#pragma once

#include <wx/dialog.h>
#include <wx/icon.h>

// A dialog named `resourceName` of `width` x `height` dialog units, captioned "Tweenary".
class TweenaryDialog : public wxDialog {
 public:
  TweenaryDialog(wxWindow* owner, const char* resourceName, int width, int height);

  // A rectangle in dialog units, in pixels of this dialog.
  wxPoint DialogPoint(int x, int y);
  wxSize DialogSize(int width, int height);
  // A check box or radio button `width` dialog units wide, as tall as the toolkit needs (the
  // templates' 8 units are below GTK's least height).
  wxSize ChoiceSize(int width);

 protected:
  // The close box or Escape was used; by default nothing happens.
  virtual void DismissRequested() {}
};

// wxWidgets keeps window and menu ids below 32767, so the commands numbered from 40000 on are
// given to their windows 20000 lower; handlers turn the window's id back into the command's.
inline constexpr int kWindowIdShift = 20000;
inline constexpr int WindowId(int command) {
  return command < 32767 ? command : command - kWindowIdShift;
}
inline constexpr int CommandId(int windowId) {
  return windowId >= kWindowIdShift && windowId < 32767 ? windowId + kWindowIdShift : windowId;
}

// The program's icon (resource 104): the main window's and the generation dialog's.
wxIcon AppIcon();

// UTF-8 text as a wxString.
wxString Utf8(const char* text);
