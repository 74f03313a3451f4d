// The window settings made before InitializeKit. The screen mode and anti-aliasing belong to
// the drawing side (back_buffer.cpp), since they decide how the back buffer is stored.
#include "kit/kit.h"
#include "kit/window.h"

using kit::TheKitWindow;

int ChangeWindowMode(int windowed) {
  TheKitWindow().settings.windowed = windowed != 0;
  return 0;
}

int SetWindowResizable(int resizable, int stretch) {
  TheKitWindow().settings.resizable = resizable != 0;
  TheKitWindow().settings.stretch = stretch != 0;
  return 0;
}

int SetKitWindowIcon(int iconId) {
  TheKitWindow().settings.iconId = iconId;
  return 0;
}

int SetKitWindowTitle(const char* title) {
  TheKitWindow().settings.title = title != nullptr ? title : "";
  return 0;
}

int SetRunWhileInactive(int run) {
  TheKitWindow().settings.runWhileInactive = run != 0;
  return 0;
}

int SetKitLogEnabled(int enabled) {
  TheKitWindow().settings.logEnabled = enabled != 0;
  return 0;
}

int SetUserCloseEnabled(int enabled) {
  TheKitWindow().settings.userCloseEnabled = enabled != 0;
  return 0;
}

int SetMultiThreadedDevice(int enabled) {
  TheKitWindow().settings.multiThreadedDevice = enabled != 0;
  return 0;
}

int SetMouseCursorVisible(int visible) {
  TheKitWindow().settings.cursorVisible = visible != 0;
  return 0;
}

int SetAllowSecondInstance(int allow) {
  TheKitWindow().settings.allowSecondInstance = allow != 0;
  return 0;
}
