// Loading work data (.tnwk): the version, then one layer dump per layer up to the end of the
// file (see document_writer.h for the layout).
#pragma once

#include <cstdio>

// Asks for a work-data file and replaces the document with it, inside its own pause of the
// preview. A cancelled dialog or a file that cannot be opened leaves the document unchanged.
// Main thread only.
void LoadWorkData();

// Replaces the document with the work data read from `file`, which is positioned at the
// start of the file: the document is cleared, then every whole layer block and what follows
// it is taken, at most 1000 layers. A cut file keeps what was read whole, and records cut
// short keep zeros where bytes are missing. Whatever the bytes, the document that results
// holds its invariants: key images in slots 0 to count - 1, both ends of every pair present
// together, and meshes built afresh from the points. Once every record is read, the key
// images' files are decoded a few ahead on other threads while their textures are made one
// after another in slot order. The preview must be parked.
void ReadWorkData(std::FILE* file);
