#include "editor/path_limit.h"

#include <string>

#include "editor/dialog_seam.h"

void ShowPathTooLong(PathKind kind, std::string_view path, std::size_t maxBytes) {
  std::string text = kind == PathKind::Folder ? "フォルダ" : "ファイル";
  text += "のパスが長すぎます（" + std::to_string(maxBytes) + "バイトまで）\n";
  text += path;
  ShowMessageBox(text, MessageBoxStyle::TopmostTaskModal);
}
