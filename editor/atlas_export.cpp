#include "editor/atlas_export.h"

void ExportAtlas(const char*) {}
