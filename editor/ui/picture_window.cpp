#include "editor/ui/picture_window.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/timer.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include "core/current_selection.h"
#include "core/records.h"
#include "core/rgba_rows.h"
#include "editor/control_point_edits.h"
#include "editor/layer_commands.h"
#include "editor/manual_options.h"
#include "editor/picture_input.h"
#include "editor/picture_view.h"
#include "editor/ui/dialog_layout.h"
#include "editor/ui/scaled_picture.h"

// Last: Xlib defines macros (None, Status, ...) that other headers must not see.
#include <X11/Xlib.h>
#include <X11/keysym.h>

wxWindow* leftPictureWindow = nullptr;
int64_t pictureScalings = 0;

namespace {

constexpr int kTickMilliseconds = 60;
constexpr unsigned char kTraceAlpha = 64;

class PictureWindow;

// A side's picture and trace as scaled for the view it was made at.
struct ScaledPictures {
  PictureView view;
  wxGraphicsBitmap bitmap;  // null until the side's first paint
};

// What both windows draw with, made when the left window is created and released by the
// first window that closes.
struct PictureResources {
  int32_t width = 0;  // the picture area when the windows were created
  int32_t height = 0;
  wxBitmap panelBitmap;  // the picture at the fit zoom; every paint composes here
  std::array<std::optional<wxImage>, 2> pictures;  // per side, as decoded
  std::array<std::optional<wxImage>, 2> traces;    // per side, at a quarter opacity
  std::array<ScaledPictures, 2> scaled;            // per side, kept while the view holds
};

std::unique_ptr<PictureResources> resources;
std::array<PictureWindow*, 2> openWindows{};

// The primary screen's width, read once per run.
int32_t ScreenWidth() {
  static const int32_t width = wxDisplay(0u).GetGeometry().GetWidth();
  return width;
}

// The decoded pixels of a PNG file as they are (gamma ignored, not premultiplied); nothing
// when the file cannot be decoded. Files without alpha are opaque.
std::optional<wxImage> DecodePicture(const char* path) {
  BitmapPtr bitmap = LoadPngAsBitmap(path, PngGamma::Ignored);
  if (!bitmap) {
    return std::nullopt;
  }
  const RgbaRows rows = ReadRgbaRows(bitmap.get());
  if (rows.width == 0 || rows.height == 0) {
    return std::nullopt;
  }
  wxImage image(rows.width, rows.height, false);
  image.SetAlpha();
  unsigned char* rgb = image.GetData();
  unsigned char* alpha = image.GetAlpha();
  const size_t count = static_cast<size_t>(rows.width) * rows.height;
  for (size_t i = 0; i < count; ++i) {
    rgb[3 * i] = rows.samples[4 * i];
    rgb[3 * i + 1] = rows.samples[4 * i + 1];
    rgb[3 * i + 2] = rows.samples[4 * i + 2];
    alpha[i] = rows.samples[4 * i + 3];
  }
  return image;
}

// A picture is drawn from the source rectangle of the picture area at its top left, so only
// that part of a larger picture is kept; a smaller one keeps all it has.
std::optional<wxImage> WithinArea(std::optional<wxImage> image, int32_t width, int32_t height) {
  if (!image || (image->GetWidth() <= width && image->GetHeight() <= height)) {
    return image;
  }
  return image->GetSubImage(
      wxRect(0, 0, std::min(image->GetWidth(), width), std::min(image->GetHeight(), height)));
}

// The same picture with its alpha scaled for a constant-opacity blend.
std::optional<wxImage> TraceImage(std::optional<wxImage> image) {
  if (!image) {
    return std::nullopt;
  }
  unsigned char* alpha = image->GetAlpha();
  const size_t count = static_cast<size_t>(image->GetWidth()) * image->GetHeight();
  for (size_t i = 0; i < count; ++i) {
    alpha[i] = static_cast<unsigned char>((alpha[i] * kTraceAlpha + 127) / 255);
  }
  return image;
}

const char* KeyImagePath(int32_t layer, int32_t slot) {
  if (layer < 0 || layer >= kMaxLayers || !layerTable[layer] || slot < 0 || slot >= kMaxKeyImages ||
      !layerTable[layer]->keyImages[slot]) {
    return nullptr;
  }
  return layerTable[layer]->keyImages[slot]->path.data();
}

std::optional<wxImage> DecodeKeyImage(int32_t layer, int32_t slot, PixelSize area) {
  const char* path = KeyImagePath(layer, slot);
  if (path == nullptr) {
    return std::nullopt;
  }
  return WithinArea(DecodePicture(path), area.width, area.height);
}

// Sets up the view and decodes both sides' pictures for the current selection.
void MakeResources() {
  const PixelSize area = PictureArea();
  resources = std::make_unique<PictureResources>();
  resources->width = area.width;
  resources->height = area.height;
  ResetPictureView(ScreenWidth(), area.width, area.height);
  resources->panelBitmap.Create(std::max(1, static_cast<int>(baseZoom * area.width)),
                                std::max(1, static_cast<int>(baseZoom * area.height)), 24);
  const std::array<int32_t, 2> slots{currentKeyImage, RightKeyImage()};
  for (int side = 0; side < 2; ++side) {
    resources->pictures[side] = DecodeKeyImage(currentLayer, slots[side], area);
  }
  if (traceLayerIndex < 0) {
    return;
  }
  for (int side = 0; side < 2; ++side) {
    resources->traces[side] = TraceImage(traceLayerIndex == currentLayer
                                             ? resources->pictures[side]
                                             : DecodeKeyImage(traceLayerIndex, slots[side], area));
  }
}

// Draws the drifting checkerboard over (0, 0) to (width, height): 70-pixel squares, grey at
// the top left and bottom right of every 140-pixel cell.
void DrawEditorCheckerboard(wxDC& dc, int32_t width, int32_t height) {
  const PixelPoint origin = AdvanceCheckerDrift();
  const wxBrush grey(wxColour(128, 128, 128));
  dc.SetPen(*wxTRANSPARENT_PEN);
  for (int32_t y = origin.y; y <= height; y += kCheckerCell) {
    for (int32_t x = origin.x; x <= width; x += kCheckerCell) {
      dc.SetBrush(grey);
      dc.DrawRectangle(x - 1, y - 1, 70, 70);
      dc.DrawRectangle(x + 69, y + 69, 70, 70);
      dc.SetBrush(*wxWHITE_BRUSH);
      dc.DrawRectangle(x + 69, y - 1, 70, 70);
      dc.DrawRectangle(x - 1, y + 69, 70, 70);
    }
  }
}

// The keyboard as the X server holds it, whichever window has the focus; nothing when it
// cannot be read. The toolkit's own key query knows only the left Ctrl key, and either counts
// here.
std::optional<PictureKeys> ReadKeys() {
  static Display* display = XOpenDisplay(nullptr);  // this thread's own connection, kept
  char keymap[32];
  if (display == nullptr || XQueryKeymap(display, keymap) == 0) {
    return std::nullopt;
  }
  const auto down = [&](KeySym symbol) {
    const KeyCode code = XKeysymToKeycode(display, symbol);
    return code != 0 && (keymap[code / 8] & (1 << (code % 8))) != 0;
  };
  PictureKeys keys;
  keys.space = down(XK_space);
  keys.ctrl = down(XK_Control_L) || down(XK_Control_R);
  keys.leftShift = down(XK_Shift_L);
  keys.left = down(XK_Left);
  keys.right = down(XK_Right);
  keys.up = down(XK_Up);
  keys.down = down(XK_Down);
  keys.z = down(XK_z);
  keys.c = down(XK_c);
  return keys;
}

class PictureWindow : public TweenaryDialog {
 public:
  PictureWindow(wxWindow* panel, int side)
      : TweenaryDialog(panel, "IDD_MANUPIC", 10, 10), m_side(side), m_timer(this) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    const wxSize client = resources->panelBitmap.GetSize();
    SetPosition(wxPoint(side == 0 ? 0 : 1000, 200));
    SetClientSize(client);
    Bind(wxEVT_TIMER, &PictureWindow::OnTick, this);
    Bind(wxEVT_PAINT, &PictureWindow::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &PictureWindow::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &PictureWindow::OnLeftUp, this);
    Bind(wxEVT_RIGHT_DOWN, &PictureWindow::OnRightDown, this);
    Bind(wxEVT_RIGHT_UP, [](wxMouseEvent&) { PictureRightRelease(); });
    Bind(wxEVT_MOTION, &PictureWindow::OnMotion, this);
    Bind(wxEVT_MOUSEWHEEL, &PictureWindow::OnWheel, this);
    m_timer.Start(kTickMilliseconds);
  }

  // Stops, counts itself closed, releases the shared drawing resources if it is the first to
  // close, and goes.
  void CloseNow() {
    m_timer.Stop();
    closedPictureWindows = static_cast<uint8_t>(closedPictureWindows + 1);
    resources.reset();
    openWindows[m_side] = nullptr;
    if (leftPictureWindow == this) {
      leftPictureWindow = nullptr;
    }
    Destroy();
  }

 private:
  void OnTick(wxTimerEvent&) {
    if (closePictureWindows != 0) {
      CloseNow();
      return;
    }
    PictureKeyTick(m_side, ReadKeys());
    Refresh(false);
  }

  void OnPaint(wxPaintEvent&) {
    wxPaintDC window(this);
    if (closePictureWindows != 0 || !resources) {
      return;
    }
    Compose();
    window.DrawBitmap(resources->panelBitmap, 0, 0);
  }

  // Draws this side's picture, trace, pen circle, mesh and points on the panel bitmap.
  void Compose() {
    wxMemoryDC dc(resources->panelBitmap);
    const int32_t width = static_cast<int32_t>(editorZoom * resources->width);
    const int32_t height = static_cast<int32_t>(editorZoom * resources->height);
    DrawEditorCheckerboard(dc, width, height);
    DrawPictures(dc);

    if (editTool != ToolCursor && IsActive()) {
      const int32_t r = static_cast<int32_t>(brushRadius * editorZoom);
      dc.SetPen(*wxRED_PEN);
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.DrawEllipse(brushCursor.x - r, brushCursor.y - r, 2 * r, 2 * r);
      UpdateInBrushFlags(m_side);
    }
    const int32_t grey = AdvanceMeshGrey();
    const wxPen meshPen(wxColour(grey, grey, grey));
    const KeyImageRecord* keyImage = CurrentKeyImageRecord();
    if (keyImage == nullptr) {
      return;
    }
    for (int slot = 0; slot < kMaxPoints; ++slot) {
      if (const MeshTriangle* triangle = keyImage->triangles[m_side][slot].get();
          triangle != nullptr && meshHidden == 0) {
        DrawTriangle(dc, meshPen, *triangle);
      }
      if (const ControlPoint* point = keyImage->points[m_side][slot].get()) {
        DrawPoint(dc, slot, *point);
      }
    }
  }

  // The picture and the trace as the current view shows them, over the checkerboard. They are
  // scaled anew only when the zoom, the offset or the panel's size differ from this side's last
  // scaling; the pictures themselves change only with new resources.
  void DrawPictures(wxMemoryDC& dc) {
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (!gc) {
      return;
    }
    ScaledPictures& scaled = resources->scaled[m_side];
    const PictureView view{editorZoom, viewOffset, resources->panelBitmap.GetSize()};
    if (scaled.bitmap.IsNull() || scaled.view != view) {
      const auto& picture = resources->pictures[m_side];
      const auto& trace = resources->traces[m_side];
      scaled.bitmap = gc->CreateBitmapFromImage(
          ScalePictures(picture ? &*picture : nullptr, trace ? &*trace : nullptr, resources->width,
                        resources->height, view));
      scaled.view = view;
      ++pictureScalings;
    }
    gc->DrawBitmap(scaled.bitmap, 0, 0, view.size.x, view.size.y);
  }

  static void DrawTriangle(wxDC& dc, const wxPen& pen, const MeshTriangle& triangle) {
    const PixelPoint a = ImageToPanel(triangle.x0, triangle.y0, viewOffset);
    const PixelPoint b = ImageToPanel(triangle.x1, triangle.y1, viewOffset);
    const PixelPoint c = ImageToPanel(triangle.x2, triangle.y2, viewOffset);
    dc.SetPen(pen);
    dc.DrawLine(a.x, a.y, b.x, b.y);
    dc.DrawLine(b.x, b.y, c.x, c.y);
    dc.DrawLine(c.x, c.y, a.x, a.y);
  }

  static void DrawPoint(wxDC& dc, int slot, const ControlPoint& point) {
    const PixelPoint p = ImageToPanel(point.x, point.y, viewOffset);
    if (IsRinged(slot)) {
      dc.SetPen(*wxRED_PEN);
      dc.SetBrush(wxBrush(wxColour(0, 255, 0)));
      dc.DrawEllipse(p.x - 7, p.y - 7, 14, 14);
    }
    const MarkerColour fill = MarkerFill(point);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(wxBrush(wxColour(fill.red, fill.green, fill.blue)));
    dc.DrawRectangle(p.x - 3, p.y - 3, 6, 6);
  }

  // The picture window under the pointer and the pointer in its client pixels: while a
  // button is held the pressing window keeps the mouse, but a drag or release over the other
  // window belongs to that one. Beyond both windows the pointer counts as at the nearest edge
  // of the pressing window's client area, so a drag never leaves the window.
  std::pair<int, PixelPoint> UnderPointer(const wxMouseEvent& event) const {
    const wxPoint screen = ClientToScreen(event.GetPosition());
    for (int side = 0; side < 2; ++side) {
      PictureWindow* window = openWindows[side];
      if (window != nullptr && window != this) {
        const wxPoint client = window->ScreenToClient(screen);
        if (wxRect(window->GetClientSize()).Contains(client)) {
          return {side, {client.x, client.y}};
        }
      }
    }
    const wxSize client = GetClientSize();
    return {m_side,
            {std::clamp(event.GetX(), 0, std::max(0, client.x - 1)),
             std::clamp(event.GetY(), 0, std::max(0, client.y - 1))}};
  }

  void OnLeftDown(wxMouseEvent& event) {
    PictureLeftPress(m_side, {event.GetX(), event.GetY()});
    event.Skip();
  }
  void OnLeftUp(wxMouseEvent& event) {
    const auto [side, pointer] = UnderPointer(event);
    PictureLeftRelease(side, pointer);
  }
  void OnRightDown(wxMouseEvent& event) { PictureRightPress(m_side, {event.GetX(), event.GetY()}); }
  void OnMotion(wxMouseEvent& event) {
    const auto [side, pointer] = UnderPointer(event);
    PictureMouseMove(side, pointer);
  }
  // Only the vertical wheel zooms; a sideways swipe is no wheel step.
  void OnWheel(wxMouseEvent& event) {
    if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) {
      return;
    }
    PictureWheel({event.GetX(), event.GetY()}, event.GetWheelRotation());
  }

  int m_side;
  wxTimer m_timer;
};

}  // namespace

void CreatePictureWindow(wxWindow* panel) {
  closePictureWindows = 0;
  const int side = std::clamp(pictureWindowsCreated, 0, 1);
  if (side == 0) {
    MakeResources();
  }
  if (!resources) {
    return;
  }
  auto* window = new PictureWindow(panel, side);  // wx owns and destroys its windows
  openWindows[side] = window;
  if (side == 0) {
    leftPictureWindow = window;
  }
  pictureWindowsCreated += 1;
  window->Show();
}

void ClosePictureWindowsNow() {
  for (PictureWindow* window : openWindows) {
    if (window != nullptr) {
      window->CloseNow();
    }
  }
}
