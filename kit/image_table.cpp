#include "kit/image_table.h"

#include <map>
#include <mutex>
#include <new>

namespace {

class HandleTable {
 public:
  int Add(ImagePtr image) {
    std::lock_guard lock(m_mutex);
    const int handle = m_nextHandle++;
    m_images.emplace(handle, std::move(image));
    return handle;
  }
  ImagePtr Find(int handle) {
    std::lock_guard lock(m_mutex);
    const auto it = m_images.find(handle);
    return it == m_images.end() ? nullptr : it->second;
  }
  bool Remove(int handle) {
    std::lock_guard lock(m_mutex);
    return m_images.erase(handle) == 1;
  }
  void Clear() {
    std::lock_guard lock(m_mutex);
    m_images.clear();
  }

 private:
  std::mutex m_mutex;
  std::map<int, ImagePtr> m_images;
  int m_nextHandle = 1;
};

HandleTable& Images() {
  static HandleTable table;
  return table;
}

HandleTable& PixelImages() {
  static HandleTable table;
  return table;
}

}  // namespace

ImagePtr MakeImage(int width, int height, bool hasAlpha) {
  try {
    auto image = std::make_shared<Image>();
    image->width = width;
    image->height = height;
    image->hasAlpha = hasAlpha;
    image->pixels = PixelBuffer(static_cast<size_t>(width) * static_cast<size_t>(height));
    return image;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int AddImage(ImagePtr image) {
  return Images().Add(std::move(image));
}
ImagePtr FindImage(int handle) {
  return Images().Find(handle);
}
bool RemoveImage(int handle) {
  return Images().Remove(handle);
}

int AddPixelImage(ImagePtr image) {
  return PixelImages().Add(std::move(image));
}
ImagePtr FindPixelImage(int handle) {
  return PixelImages().Find(handle);
}
bool RemovePixelImage(int handle) {
  return PixelImages().Remove(handle);
}

void ClearImageTables() {
  Images().Clear();
  PixelImages().Clear();
}
