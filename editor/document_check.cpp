#include "editor/document_check.h"

#include "core/records.h"
#include "editor/dialog_seam.h"
#include "editor/format_text.h"

int32_t CheckDocument() {
  const LayerRecord* reference = layerTable[0].get();
  const int32_t count = reference != nullptr ? reference->keyImageCount : 0;
  if (count < 1) {
    return kNoKeyImages;
  }
  const int32_t width = reference->width;
  const int32_t height = reference->height;
  for (const auto& layer : layerTable) {
    if (layer == nullptr) {
      continue;
    }
    if (layer->keyImageCount != count) {
      return kCountMismatch;
    }
    if (layer->width != width || layer->height != height) {
      return kSizeMismatch;
    }
    for (const auto& keyImage : layer->keyImages) {
      if (keyImage != nullptr && (keyImage->width != width || keyImage->height != height)) {
        return kSizeMismatch;
      }
    }
  }
  return 0;
}

int32_t ValidateDocument() {
  const int32_t code = CheckDocument();
  const char* message = nullptr;
  switch (code) {
    case kNoKeyImages:
      message = "画像が読み込まれていないか、各レイヤ事の画像数が一致していません。";
      break;
    case kSizeMismatch:
      message = "読み込まれた画像のサイズが一致しません";
      break;
    case kCountMismatch:
      message = "各レイヤ事の画像数が一致していません。";
      break;
    default:
      return code;
  }
  char text[256];
  FormatText256(text, "%s", message);
  ShowMessageBox(text, MessageBoxStyle::Plain);
  return code;
}
