#include "editor/ui/dialog_layout.h"

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/image.h>

#include <vector>

#include "kit/window_icon.h"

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

wxIcon AppIcon() {
  static const wxIcon icon = [] {
    const std::vector<uint8_t> pixels = kit::KitIconPixels(104);
    wxImage image(kit::kIconSize, kit::kIconSize);
    image.InitAlpha();
    for (int i = 0; i < kit::kIconSize * kit::kIconSize && !pixels.empty(); ++i) {
      const int x = i % kit::kIconSize;
      const int y = i / kit::kIconSize;
      image.SetRGB(x, y, pixels[4 * i], pixels[4 * i + 1], pixels[4 * i + 2]);
      image.SetAlpha(x, y, pixels[4 * i + 3]);
    }
    wxIcon result;
    result.CopyFromBitmap(wxBitmap(image));
    return result;
  }();
  return icon;
}
