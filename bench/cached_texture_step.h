// The texture step of the "cached" frame: every bitmap is read and uploaded once, and
// afterwards the slot only names that texture. The floor the reloading frame is held to.
#pragma once

#include <cstdint>

#include "render/texture_slots.h"

extern uint32_t CachedTextureSlots[kTextureSlotCount];
bool CachedLoadSlotTexture(const char* path, int slot);
bool CachedRenderHallwayFrame();
