#ifndef CORE_STORE_H_INCLUDED
#define CORE_STORE_H_INCLUDED

// Operations that create, release and maintain the records of `layerTable`. They keep no
// state of their own. Every call runs while the preview thread is parked (the callers take the
// pause), except that the generation thread clears points inside a pause held for it.

#include <cstdint>
#include <memory>

#include "core/records.h"

struct Image;  // an image the kit decoded but gave no handle yet

// Stores a new layer (enabled, everything else 0) in the lowest empty slot and returns the
// slot, or -1 when all 1000 slots are used.
int AddLayer();

// Frees every key image of the layer with its points, triangles and texture. With keep
// non-zero the layer stays in its slot, all zero but enabled; otherwise the layer is freed and
// its slot left empty (the caller closes the gap). An empty slot or an index outside the table
// does nothing.
void ReleaseLayer(int32_t layer, uint8_t keep);

// Empties layer 0 (keeping it) and releases every other layer.
void ClearDocument();

// Sets the layer's maxPointCount and maxTriangleCount to the most present point slots and
// triangle slots in one half over its key images.
void UpdateLayerMaxCounts(LayerRecord& layer);

// Brings a layer into the form both files store: each half's points moved down to its lowest
// slots in their order (pairs keep one slot), both meshes of every key image rebuilt, the
// layer's maxima set. The changes stay in the document.
void PrepareLayerForWriting(LayerRecord& layer);

// Loads the key image's texture from its path and builds both meshes; returns 0.
int LoadKeyImage(KeyImageRecord& keyImage);

// Makes the key image's texture: a render target with power-of-two sides holding the image
// at its top-left corner, premultiplied, transparent black elsewhere. Sets texture, width,
// height, textureWidth and textureHeight. A file that cannot be loaded (or a texture that
// cannot be made) leaves no texture (kInvalidImage), a 0 x 0 size and a 1 x 1 texture size:
// drawing it draws nothing, its meshes are flat, and the size check before output refuses it.
void LoadKeyImageTexture(const char* path, KeyImageRecord& keyImage);

// The same two operations for a file that was decoded already (DecodeImageFile of the kit,
// which any thread may run ahead), with nullptr for a file that cannot be loaded. They give
// exactly what LoadKeyImage and LoadKeyImageTexture give for that file, handles included, and
// run where those run: the texture is drawn through the kit's drawing state.
int LoadDecodedKeyImage(KeyImageRecord& keyImage, std::shared_ptr<Image> decoded);
void MakeKeyImageTexture(std::shared_ptr<Image> decoded, KeyImageRecord& keyImage);

// Frees all points of both halves of the key image and clears hasPoints; with rebuild
// non-zero, builds both meshes again (each then the two start triangles). Absent layers or key
// images are ignored.
void ClearKeyImagePoints(int32_t layer, int32_t keyImage, uint8_t rebuild);
// ClearKeyImagePoints for every key image of the layer.
void ClearLayerPoints(int32_t layer, uint8_t rebuild);
// ClearKeyImagePoints with rebuild for every key image of every layer.
void ClearAllPoints();

// hasPoints = 1 when any of the key image's 600 point slots is present, else 0.
void UpdateHasPointsFlag(KeyImageRecord& keyImage);

#endif  // CORE_STORE_H_INCLUDED
