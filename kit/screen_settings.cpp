#include <atomic>

#include "kit/back_buffer.h"
#include "kit/kit.h"
#include "kit/load_settings.h"

namespace {

ScreenSettings& Settings() {
  static ScreenSettings settings;
  return settings;
}

std::atomic<bool> premultiplyOnLoad{false};

}  // namespace

ScreenSettings GetScreenSettings() {
  return Settings();
}

int SetScreenMode(int width, int height, int colourBits, int refreshRate) {
  if (width < 1 || height < 1) {
    return -1;
  }
  ScreenSettings& settings = Settings();
  settings.width = width;
  settings.height = height;
  settings.colourBits = colourBits;
  settings.refreshRate = refreshRate;
  return 0;
}

int SetSceneAntiAliasing(int samples, int quality) {
  Settings().antiAliasSamples = samples;
  Settings().antiAliasQuality = quality;
  return 0;
}

int SetPremultiplyOnLoad(int enabled) {
  premultiplyOnLoad.store(enabled != 0);
  return 0;
}

bool PremultiplyOnLoad() {
  return premultiplyOnLoad.load();
}
