// What the loader asked of the platform during a fuzz run: its boxes.
#pragma once

#include <string>

namespace loader_box_stub {

int BoxCount();
const std::string& LastText();
const std::string& LastCaption();

}  // namespace loader_box_stub
