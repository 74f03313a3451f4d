#include "editor/start_folder.h"

char startFolder[kStartFolderSize];
