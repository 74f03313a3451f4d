// The seam between the kit's window side (kit/window*) and its drawing side: the back
// buffer's lifetime, its resolved pixels for presenting, the screen settings and the
// reset at shutdown. Not part of the public API.
//
// The drawing side implements everything declared here, and also the public settings
// SetScreenMode, SetSceneAntiAliasing and SetPremultiplyOnLoad, since they decide how the
// back buffer and images are stored. The window side calls CreateBackBuffer from
// InitializeKit, ResolveBackBuffer from PresentScreen and ResetKitDrawing from
// ShutdownKit.
#ifndef KIT_BACK_BUFFER_H_INCLUDED
#define KIT_BACK_BUFFER_H_INCLUDED

#include <cstdint>

// The settings made by SetScreenMode and SetSceneAntiAliasing.
struct ScreenSettings {
  int width = 640;
  int height = 480;
  int colourBits = 32;
  int refreshRate = 60;
  int antiAliasSamples = 0;
  int antiAliasQuality = 0;
};

ScreenSettings GetScreenSettings();

// Creates (or re-creates) the back buffer of width x height visible pixels, every pixel
// (0, 0, 0, 0), 2 x 2 supersampled when the anti-aliasing setting asks for 4 or more
// samples. False when memory runs out.
bool CreateBackBuffer(int width, int height);

// Frees the back buffer; drawing to it then draws nothing.
void DestroyBackBuffer();

// Writes the back buffer as width x height RGBA8 pixels (bytes R, G, B, A), rows
// top-down, pitch bytes apart (at least width x 4); a supersampled buffer is averaged
// over each 2 x 2 block. False when there is no back buffer.
bool ResolveBackBuffer(uint8_t* rgba, int pitch);

// The back buffer's visible size; false when there is none.
bool GetBackBufferSize(int* width, int* height);

// Frees every image, render target, pixel image and the back buffer, and restores the
// drawing state (draw target kBackBuffer, blend mode kBlendAlpha at 255, no clip, nearest
// filter, black clear colour). Settings stay as they are.
void ResetKitDrawing();

#endif  // KIT_BACK_BUFFER_H_INCLUDED
