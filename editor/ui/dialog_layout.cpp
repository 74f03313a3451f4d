#include "editor/ui/dialog_layout.h"

#include <wx/font.h>

TweenaryDialog::TweenaryDialog(wxWindow* owner, const char* resourceName, int width, int height)
    : wxDialog(owner, wxID_ANY, "Tweenary", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU, resourceName) {
  SetFont(wxFont(wxFontInfo(9)));
  SetClientSize(DialogSize(width, height));
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    DismissRequested();
    if (event.CanVeto()) {
      event.Veto();
    }
  });
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE) {
      DismissRequested();
    } else {
      event.Skip();
    }
  });
}

wxPoint TweenaryDialog::DialogPoint(int x, int y) {
  return ConvertDialogToPixels(wxPoint(x, y));
}

wxSize TweenaryDialog::DialogSize(int width, int height) {
  return ConvertDialogToPixels(wxSize(width, height));
}

wxSize TweenaryDialog::ChoiceSize(int width) {
  return wxSize(DialogSize(width, 0).x, wxDefaultCoord);
}

wxString Utf8(const char* text) {
  return wxString::FromUTF8(text);
}
