// One complete frame of the hallway into the current context's back buffer.
#pragma once

#include <cstdint>

// Draws the frame seen from the camera (yaw in degrees, depth along the hallway), lit when
// lightsOn; always true.
bool RenderHallwayFrame(float cameraYaw, float cameraDepth, bool lightsOn);

// The frame's texture step, its one seam: loads the bitmap at path into the slot and
// gives the texture name that the frame then binds, whether or not the load succeeded.
// The viewer's is ViewerTextureStep, which nothing changes; the benchmarks put other
// steps here to compare ways of taking a new image inside the very same frame.
using TextureStepFunction = uint32_t (*)(const char* path, int slot);
extern TextureStepFunction frameTextureStep;

// LoadSlotTexture, then the slot's name in textureSlots.
uint32_t ViewerTextureStep(const char* path, int slot);
