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

// The templates' sizes are made for another font and toolkit: under GTK and the 9-point Japanese
// font some texts need more room than their controls, and a check box or radio button below its
// least size makes GTK complain. This grows every control of `window` that shows a text (push
// button, check box, radio button, static text, group box) to the size the toolkit needs for it,
// keeping its place. A control that would then run into a neighbour on its right moves left
// instead, as far as the window's edge allows. Last, a top-level window grows to hold every
// control.
// Push buttons must be made with wxBU_EXACTFIT, so that their needed size is their text's.
void FitTexts(wxWindow* window);

// The program's icon (resource 104): the main window's and the generation dialog's.
wxIcon AppIcon();

// UTF-8 text as a wxString.
wxString Utf8(const char* text);
