// The drawing kit: a window with a frame loop, keyboard, mouse and game-pad state, and CPU
// drawing into images, render targets and the back buffer, all behind small int handles.
//
// Conventions shared by every operation:
// - Results are ints: 0 (or a handle, or a count) on success, -1 on failure.
// - Image handles are >= 1. -1 is "no image" (every load or create that fails returns it);
//   drawing with an invalid handle draws nothing and returns -1. kBackBuffer (-2) names the
//   back buffer as a draw target.
// - Pixels are RGBA8 (bytes R, G, B, A in memory), rows top-down, origin at the top-left.
// - Threads: the drawing state (draw target, blend mode, clip rectangle, texture filter,
//   clear colour) is global and used by one thread at a time; the callers guarantee this
//   (the editor's pause handshake). Creating, loading and deleting images (and pixel
//   images) is safe from any thread at any time. The window functions belong to the thread
//   that called InitializeKit, except where a function says otherwise.
//
// Blending is exact integer arithmetic on 0..255 values. x / 255 is rounded to the nearest
// integer (halves cannot occur), and every result is clamped to 0..255.
#ifndef KIT_KIT_H_INCLUDED
#define KIT_KIT_H_INCLUDED

#include <cstdint>
#include <memory>

//////////////////////////////////////////////////////////////////////////////////////////
// Types and constants

// The 2D vertex of DrawTexturedTriangles. Positions are back-buffer or target pixels
// (pixel centres at x + 0.5); z and rhw are carried but not used; u, v are 0..1 over the
// texture. color is packed as PackVertexColor makes it.
struct Vertex2D {
  float x;
  float y;
  float z;
  float rhw;
  uint32_t color;
  float u;
  float v;
};
static_assert(sizeof(Vertex2D) == 28, "Vertex2D is a 28-byte record");

// A 4 x 4 float matrix in the row-vector convention: a point (x, y, z, 1) as a row times
// the matrix; the translation lies in the fourth row (m[3][0..2]).
struct Matrix4x4 {
  float m[4][4];
};

// A decoded image that has no handle yet (see DecodeImageFile); its layout is the kit's own.
struct Image;

// The most pixels an image loaded from a file may have: the loaders refuse a file whose
// header claims more, before they read any further.
inline constexpr long long kMaxDecodedPixels = 1LL << 28;

inline constexpr int kBackBuffer = -2;
inline constexpr int kInvalidImage = -1;

// Blend modes of SetBlendMode.
inline constexpr int kBlendAlpha = 1;                // src x srcA + dst x (1 - srcA)
inline constexpr int kBlendPremultipliedAlpha = 17;  // src + dst x (1 - srcA)

// Texture filters of SetTextureFilter.
inline constexpr int kFilterNearest = 0;
inline constexpr int kFilterBilinear = 1;

// Key codes of IsKeyDown and GetKeyboardSnapshot: PC keyboard scan codes.
inline constexpr int kKeyEscape = 0x01;
inline constexpr int kKey1 = 0x02;
inline constexpr int kKey2 = 0x03;
inline constexpr int kKey3 = 0x04;
inline constexpr int kKeyZ = 0x2C;
inline constexpr int kKeyC = 0x2E;
inline constexpr int kKeyB = 0x30;
inline constexpr int kKeyN = 0x31;
inline constexpr int kKeyUp = 200;
inline constexpr int kKeyLeft = 203;
inline constexpr int kKeyRight = 205;
inline constexpr int kKeyDown = 208;
inline constexpr int kKeyCount = 256;

// Input kinds of IsAnyInputDown, to be or-ed.
inline constexpr int kInputKeyboard = 1;
inline constexpr int kInputPad = 2;
inline constexpr int kInputMouse = 4;

// The kit window as an opaque handle; nullptr when there is no window.
using KitWindowHandle = void*;

//////////////////////////////////////////////////////////////////////////////////////////
// Settings made before InitializeKit (window thread). Each returns 0.

// Back buffer width and height in pixels, colour depth (32) and refresh rate in Hz, which
// PresentScreen paces to. Default 640 x 480, 32, 60. -1 for sizes below 1.
int SetScreenMode(int width, int height, int colourBits, int refreshRate);
// 1: a window; 0: full screen.
int ChangeWindowMode(int windowed);
// resizable 1: the user may resize the window; stretch 1: the back buffer is stretched to
// the window's client area.
int SetWindowResizable(int resizable, int stretch);
// The window icon: the program's icon resource id (104).
int SetKitWindowIcon(int iconId);
// The window caption (UTF-8); copied.
int SetKitWindowTitle(const char* title);
// 1: keep running and drawing while the window is not active.
int SetRunWhileInactive(int run);
// 0: the kit writes no log file (it never writes one here).
int SetKitLogEnabled(int enabled);
// 0: the window's close button does nothing; 1: it closes the window, after which
// ProcessKitMessages returns -1.
int SetUserCloseEnabled(int enabled);
// 1: other threads may use the drawing operations too (under the one-thread-at-a-time
// rule above). Drawing never depends on the window thread here, so this only records it.
int SetMultiThreadedDevice(int enabled);
// 1: the mouse cursor stays visible over the window.
int SetMouseCursorVisible(int visible);
// samples 4 (any value >= 4): the back buffer is drawn 2 x 2 supersampled and averaged at
// PresentScreen, smoothing triangle edges; 0 or 1: off. quality is recorded only.
// Render targets are never supersampled. Takes effect at InitializeKit.
int SetSceneAntiAliasing(int samples, int quality);
// 1: the kit does not refuse to start beside another window of the same title.
int SetAllowSecondInstance(int allow);
// From now on every image loaded with LoadImageFile, on any thread, is converted to
// premultiplied alpha: c' = (c x a + 127) / 255. 0 switches it off. Thread-safe.
int SetPremultiplyOnLoad(int enabled);

//////////////////////////////////////////////////////////////////////////////////////////
// Window, frame loop and keyboard (window thread unless stated)

// Starts the kit with the settings made before: creates the window on the calling thread
// and the back buffer (every pixel (0, 0, 0, 0)). Negative on failure (no window then).
int InitializeKit();
// Ends the kit: frees every image, render target, pixel image, the back buffer and the
// window. Returns 0. The settings stay as they were.
int ShutdownKit();
// Once per frame: processes the window's messages, opens game pads that were attached and
// closes those that went, refreshes the key, mouse and pad state and carries out a pending
// RequestRaiseKitWindow. 0, or -1 once the window is gone.
int ProcessKitMessages();
// Shows the back buffer stretched to the window and paces to the refresh rate of
// SetScreenMode. 0, or -1 when the kit is not running.
int PresentScreen();
// The kit window, or nullptr when the kit is not running.
KitWindowHandle GetKitWindowHandle();
// Asks the window thread to bring the kit window to the front at its next
// ProcessKitMessages. Safe from any thread; does nothing when the kit is not running.
void RequestRaiseKitWindow();
// Copies the key state of the last ProcessKitMessages into keys[kKeyCount]: 1 = held,
// 0 = not, indexed by key code. Keys count only while the kit window has focus. 0, or -1
// when keys is null.
int GetKeyboardSnapshot(unsigned char* keys);
// 1 when the key with this code was held at the last ProcessKitMessages, else 0.
int IsKeyDown(int keyCode);
// Non-zero when any input of the or-ed kinds (kInputKeyboard, kInputPad, kInputMouse) was
// held at the last ProcessKitMessages, else 0. kInputPad: any button of any attached game
// pad, whether or not the kit window has focus.
int IsAnyInputDown(int kinds);

//////////////////////////////////////////////////////////////////////////////////////////
// Drawing state (one thread at a time)

// Later drawing goes to the image (a render target or a loaded image) or to the back
// buffer (kBackBuffer). Resets the clip rectangle to the whole target. 0, or -1 for an
// invalid handle or a back buffer that does not exist (the target is then unchanged).
int SetDrawTarget(int image);
// The current draw target: a handle or kBackBuffer (the start value).
int GetDrawTarget();
// mode kBlendAlpha or kBlendPremultipliedAlpha, opacity 0..255 (clamped). With opacity or
// a vertex alpha w (0..1):
//   kBlendAlpha:              out = src x srcA x w + dst x (1 - srcA x w)
//   kBlendPremultipliedAlpha: out = src x w + dst x (1 - srcA x w)
// for colour and alpha alike. -1 (and no change) for another mode.
int SetBlendMode(int mode, int opacity);
// kFilterNearest or kFilterBilinear (clamped at the texture's edge). -1 for another.
int SetTextureFilter(int filter);
// The colour ClearDrawTarget fills with (alpha 0). Default black.
int SetClearColor(int red, int green, int blue);
// Fills the whole current draw target (ignoring the clip) with the clear colour and
// alpha 0. 0, or -1 without a valid target.
int ClearDrawTarget();
// Later drawing is limited to x1 <= x < x2, y1 <= y < y2 of the current target (clamped
// to the target). 0.
int SetDrawClipRect(int x1, int y1, int x2, int y2);

//////////////////////////////////////////////////////////////////////////////////////////
// Primitives into the current draw target, under the blend mode and clip in force. With
// no valid draw target (one that was deleted, or no back buffer) or an empty clip they
// draw nothing and return 0.

// A colour from red, green, blue (each 0..255): 0xFFRRGGBB.
uint32_t MakeColorCode(int red, int green, int blue);
// The 32-bit vertex colour: alpha in bits 24-31, then red, green, blue.
uint32_t PackVertexColor(int red, int green, int blue, int alpha);
// The rectangle x1 <= x < x2, y1 <= y < y2: filled (1) or its one-pixel border (0).
int DrawRect(int x1, int y1, int x2, int y2, uint32_t color, int filled);
// A line from (x1, y1) towards (x2, y2), the end pixel left out so that joined lines meet
// without overlap. thickness above 1 draws a band of that width.
int DrawLine(int x1, int y1, int x2, int y2, uint32_t color, int thickness);
// A circle around the pixel (x, y): filled, every pixel whose centre lies less than
// radius + 1/2 from the centre pixel's; else the ring of those pixels that are not also
// within radius - thickness.
int DrawCircle(int x, int y, int radius, uint32_t color, int filled, int thickness);
// triangleCount triangles of three vertices each, textured with the image: affine
// mapping, pixels covered when their centre lies inside (a shared edge is drawn by exactly
// one of its triangles), the filter in force, the vertex colour's red, green and blue
// modulating the texels and its alpha scaling them as w above. Vertex colours are taken
// from each triangle's first vertex. transparent 1 uses the image's alpha, 0 treats it as
// opaque. 0, or -1 (nothing drawn) for an invalid image, a null list or a negative
// count.
int DrawTexturedTriangles(const Vertex2D* vertices, int triangleCount, int image, int transparent);
// The whole image, unscaled, its top-left pixel at (x, y), clipped to the target. useAlpha
// as transparent above. Under kBlendPremultipliedAlpha at opacity 255, drawing onto
// (0, 0, 0, 0) copies every pixel exactly and a (0, 0, 0, 0) pixel leaves the target as
// it was. 0, or -1 for an invalid image.
int DrawImage(int x, int y, int image, int useAlpha);

//////////////////////////////////////////////////////////////////////////////////////////
// Images (any thread)

// A PNG file (any kind libpng reads: palette, grey, 16-bit, with or without alpha) as a
// new texture image in RGBA8; premultiplied while SetPremultiplyOnLoad is on. flags:
// there are no options; pass 0. -1 when the file is missing, not a PNG or damaged.
int LoadImageFile(const char* path, int flags = 0);
// LoadImageFile in two steps, so that files can be decoded on other threads ahead of the one
// thread that takes them, and the handles still come in the order it takes them:
// LoadImageFile(path) is AddDecodedImage(DecodeImageFile(path)). DecodeImageFile does all the
// work but the handle (reading, decoding, premultiplying while SetPremultiplyOnLoad is on)
// and touches no shared state; nullptr where LoadImageFile fails. AddDecodedImage gives the
// result its handle; -1 for nullptr. Any thread.
std::shared_ptr<Image> DecodeImageFile(const char* path);
int AddDecodedImage(std::shared_ptr<Image> image);
// Writes the width and height that a PNG file's header declares, reading only its first bytes,
// so that the memory a load will take is known before it starts. 0, or -1 (and nothing
// written) when those bytes are no PNG header, the header claims more than kMaxDecodedPixels
// pixels, or the file is not a regular file or cannot be read. A file damaged beyond its
// header still fails to load.
int GetImageFileSize(const char* path, int* width, int* height);
// Writes the image's width and height. 0, or -1 (and nothing written) for an invalid
// handle; kBackBuffer gives the back buffer's size.
int GetImageSize(int image, int* width, int* height);
// Frees the image. flags: there are no options; pass 0. If it was the draw target, later drawing
// draws nothing until another target is set. 0, or -1 for an invalid handle.
int DeleteImage(int image, int flags = 0);
// An image usable as a draw target, every pixel (0, 0, 0, 0). withAlpha 0: a target whose
// alpha is ignored when it is drawn or saved (PNG as RGB). -1 for sizes below 1 or above
// 32768, or when memory runs out.
int CreateRenderTarget(int width, int height, int withAlpha);
// Saves the rectangle x1 <= x < x2, y1 <= y < y2 of the current draw target (clamped to
// it) as a PNG: 8 bits per channel, RGBA (RGB for a target without alpha), not
// interlaced, all row filters, default compression, the stored values as they are. The
// back buffer is saved at its own size (averaged when supersampled). An existing file is
// replaced only when the whole new file was written; on failure it stays as it was and
// -1 is returned.
int SaveDrawTargetAsPng(int x1, int y1, int x2, int y2, const char* path);

// Pixel images: a PNG decoded to plain RGBA8 for reading pixels, never premultiplied. A
// file without alpha reads as alpha 255.
// A new pixel image, or -1 when the file cannot be read as a PNG.
int LoadPixelImage(const char* path);
// Reads the pixel (x, y) into the four outputs (any may be null). 0, or -1 for an invalid
// handle or a position outside the image (outputs untouched).
int GetPixelImagePixel(int pixelImage, int x, int y, int* red, int* green, int* blue, int* alpha);
// Frees the pixel image. 0, or -1 for an invalid handle.
int DeletePixelImage(int pixelImage);

//////////////////////////////////////////////////////////////////////////////////////////
// Matrices (pure functions, any thread)

Matrix4x4 MatrixIdentity();
// diag(sx, sy, sz, 1).
Matrix4x4 MatrixScale(float sx, float sy, float sz);
// Identity with (tx, ty, tz, 1) as the fourth row.
Matrix4x4 MatrixTranslate(float tx, float ty, float tz);
// Rows (cos a, sin a, 0, 0), (-sin a, cos a, 0, 0), (0, 0, 1, 0), (0, 0, 0, 1).
Matrix4x4 MatrixRotateZ(float angle);
// A x B: a point times the product is moved by a first, then by b.
Matrix4x4 MatrixMultiply(const Matrix4x4& a, const Matrix4x4& b);

#endif  // KIT_KIT_H_INCLUDED
