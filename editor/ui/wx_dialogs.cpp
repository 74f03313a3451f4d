#include "editor/ui/wx_dialogs.h"

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>

#include <future>
#include <string>

#include "editor/dialog_seam.h"
#include "editor/ui/dialog_layout.h"
#include "editor/ui/progress_dialog.h"

namespace {

void ShowBoxOnMainThread(const std::string& text, MessageBoxStyle style) {
  long flags = wxOK | wxCENTRE;
  if (style == MessageBoxStyle::TopmostTaskModal) {
    flags |= wxSTAY_ON_TOP;
  }
  wxMessageDialog box(wxTheApp->GetTopWindow(), wxString::FromUTF8(text), "Tweenary", flags);
  box.ShowModal();
}

// Windows live on the main thread only: another thread's box runs there and the caller waits
// until it has been closed.
void ShowBox(std::string_view text, MessageBoxStyle style) {
  std::string copy(text);
  if (wxIsMainThread()) {
    ShowBoxOnMainThread(copy, style);
    return;
  }
  std::promise<void> closed;
  std::future<void> waiter = closed.get_future();
  wxTheApp->CallAfter([&closed, &copy, style] {
    ShowBoxOnMainThread(copy, style);
    closed.set_value();
  });
  waiter.wait();
}

std::optional<std::string> ShowFile(const FileDialogRequest& request) {
  const wxString wildcard = wxString::FromUTF8(request.filterDescription) + "|" +
                            wxString::FromUTF8(request.filterPattern);
  const long style = request.save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN;
  wxFileDialog dialog(wxTheApp->GetTopWindow(), wxString::FromUTF8(request.title),
                      wxString::FromUTF8(request.initialFolder),
                      wxString::FromUTF8(request.proposedName), wildcard, style);
  if (dialog.ShowModal() != wxID_OK) {
    return std::nullopt;
  }
  wxFileName chosen(dialog.GetPath());
  if (!chosen.HasExt() && !request.defaultExtension.empty()) {
    chosen.SetExt(wxString::FromUTF8(request.defaultExtension));
  }
  return std::string(chosen.GetFullPath().utf8_str());
}

std::optional<std::string> ShowFolder(std::string_view title, const std::string& startFolder) {
  wxDirDialog dialog(nullptr, wxString::FromUTF8(std::string(title)),
                     wxString::FromUTF8(startFolder), wxDD_DEFAULT_STYLE | wxDD_NEW_DIR_BUTTON);
  if (dialog.ShowModal() != wxID_OK) {
    return std::nullopt;
  }
  return std::string(dialog.GetPath().utf8_str());
}

}  // namespace

void InstallWindowDialogs() {
  InstallDialogHooks({ShowBox, ShowFile, ShowFolder});
  InstallProgressDialog();
}
