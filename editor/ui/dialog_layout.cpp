#include "editor/ui/dialog_layout.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/font.h>
#include <wx/image.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>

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

namespace {

bool ShowsText(const wxWindow* control) {
  return dynamic_cast<const wxButton*>(control) != nullptr ||
         dynamic_cast<const wxCheckBox*>(control) != nullptr ||
         dynamic_cast<const wxRadioButton*>(control) != nullptr ||
         dynamic_cast<const wxStaticText*>(control) != nullptr ||
         dynamic_cast<const wxStaticBox*>(control) != nullptr;
}

// The left edge that keeps `grown` clear of the controls it newly meets on its right; controls
// it already overlapped in the template, and group boxes, which hold controls, do not count.
int ClearOfRightNeighbours(const wxWindow* control, const wxRect& before, const wxRect& grown) {
  int x = grown.x;
  for (const wxWindow* sibling : control->GetParent()->GetChildren()) {
    const wxRect other = sibling->GetRect();
    if (sibling == control || sibling->IsTopLevel() ||
        dynamic_cast<const wxStaticBox*>(sibling) != nullptr || other.Intersects(before) ||
        !other.Intersects(grown) || other.x < before.GetRight()) {
      continue;
    }
    x = std::min(x, other.x - 1 - grown.width);
  }
  return std::max(x, 0);
}

}  // namespace

void FitTexts(wxWindow* window) {
  wxSize needed = window->GetClientSize();
  for (wxWindow* control : window->GetChildren()) {
    if (control->IsTopLevel()) {
      continue;
    }
    if (ShowsText(control)) {
      const wxRect before = control->GetRect();
      wxSize size = before.GetSize();
      size.IncTo(control->GetBestSize());
      wxRect grown(before.GetPosition(), size);
      if (grown != before) {
        grown.x = ClearOfRightNeighbours(control, before, grown);
        control->SetSize(grown);
      }
    }
    needed.IncTo(wxSize(control->GetRect().GetRight() + 1, control->GetRect().GetBottom() + 1));
  }
  if (window->IsTopLevel() && needed != window->GetClientSize()) {
    window->SetClientSize(needed);
  }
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
