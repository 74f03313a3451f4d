// Saving a whole image as PNG without the drawing state, so that several threads can encode
// different images at once while another thread draws into yet others.
#ifndef KIT_SAVE_IMAGE_AS_PNG_H_INCLUDED
#define KIT_SAVE_IMAGE_AS_PNG_H_INCLUDED

class AtomicFile;

// Writes the whole image (a render target or a loaded image) as SaveDrawTargetAsPng writes
// it when the image is the draw target and the rectangle covers it: the same bytes, the same
// replace-only-when-whole file handling. Safe on any thread as long as no draw writes into
// this image meanwhile. 0, or -1 for an invalid handle or a failed write.
int SaveImageAsPng(int image, const char* path);

// The same PNG bytes appended to `file` without committing it, for a file that is committed
// together with another. False for an invalid handle or a failed write.
bool WriteImageAsPng(int image, AtomicFile& file);

#endif  // KIT_SAVE_IMAGE_AS_PNG_H_INCLUDED
