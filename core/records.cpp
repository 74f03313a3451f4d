#include "core/records.h"

std::array<std::unique_ptr<LayerRecord>, kMaxLayers> layerTable;
