#include "render/bitmap_loader.h"

LoadedImage* LoadBitmapImage(const char*) { return nullptr; }
void FreeLoadedImage(LoadedImage* image) { delete image; }
