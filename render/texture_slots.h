// The three texture slots and the per-frame loading of a bitmap into one of them.
#pragma once

#include <cstdint>

enum TextureSlot { FloorSlot = 0, WallSlot = 1, LampSlot = 2 };
constexpr int kTextureSlotCount = 3;

// OpenGL texture names; 0 while a slot has no texture object yet.
extern uint32_t textureSlots[kTextureSlotCount];

// Reads the largest texture width and height the current context takes. Called once
// for each new context, before any load into it: the limit changes only with the context.
void ReadTextureLimit();

// Reads the bitmap at path and makes it the image of the slot's texture, left bound.
// False, with the slot and GL state untouched, when the file cannot be opened or read.
// A picture wider or taller than the context's limit is not handed to OpenGL: the slot
// takes a new object without an image, as when OpenGL refuses one, and the load is true.
bool LoadSlotTexture(const char* path, int slot);
