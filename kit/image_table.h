// The handle tables of images and pixel images. Handles count up from 1 and are never
// reused within a run, so a stale handle stays invalid. Every function locks the table,
// so handles can be made and freed from any thread; a draw keeps its images alive through
// the shared pointers it holds, even if another thread deletes the handle meanwhile.
#ifndef KIT_IMAGE_TABLE_H_INCLUDED
#define KIT_IMAGE_TABLE_H_INCLUDED

#include "kit/image.h"

// Stores the image and returns its new handle.
int AddImage(ImagePtr image);
// The image of a handle, or nullptr for an invalid one.
ImagePtr FindImage(int handle);
// Removes the handle; false when it was not valid.
bool RemoveImage(int handle);

int AddPixelImage(ImagePtr image);
ImagePtr FindPixelImage(int handle);
bool RemovePixelImage(int handle);

// Removes every image and pixel image.
void ClearImageTables();

#endif  // KIT_IMAGE_TABLE_H_INCLUDED
