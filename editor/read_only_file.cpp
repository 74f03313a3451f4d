#include "editor/read_only_file.h"

#include <sys/stat.h>
#include <unistd.h>

bool IsReadOnlyFile(const char* path) {
  struct stat status;
  if (stat(path, &status) != 0) {
    return false;
  }
  return access(path, W_OK) != 0 || (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}
