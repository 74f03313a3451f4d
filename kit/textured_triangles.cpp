#include "kit/kit.h"

int DrawTexturedTriangles(const Vertex2D*, int, int, int) {
  return -1;
}
int DrawImage(int, int, int, int) {
  return -1;
}
