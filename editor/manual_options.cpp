#include "editor/manual_options.h"

int32_t editTool = ToolCursor;
int32_t brushRadius = 70;
int32_t brushAmount = 100;
uint8_t noAddDelete = 0;
uint8_t noMove = 0;
uint8_t moveWhileHolding = 0;
uint8_t selectOnlyRed = 0;
std::array<uint8_t, 2> newPointNoInfo{0, 0};

std::atomic<uint8_t> showMeshOverlay{0};
std::atomic<uint8_t> meshOverlaySide{0};
std::atomic<int32_t> previewMode{PreviewStill};
std::atomic<uint8_t> manualEditorOpen{0};
std::atomic<uint8_t> manualModeEnded{0};

int32_t pictureWindowsCreated = 0;
uint8_t closePictureWindows = 0;
uint8_t closedPictureWindows = 0;

uint8_t spaceHeld = 0;
uint8_t shiftHeld = 0;
uint8_t meshHidden = 0;
int8_t nudgeWindow = -1;
int8_t nudgeX = 0;
int8_t nudgeY = 0;

uint8_t leftButtonDown = 0;
PixelPoint brushCursor;
PixelPoint brushCentre;
std::array<uint8_t, kMaxPoints> inBrushFlags{};
PixelPoint movePenStart;
int32_t hitTolerance = 1;
int32_t meshGreyPhase = 0;
