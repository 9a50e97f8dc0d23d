// The texture step of the "cached" frame: every bitmap is read and uploaded once, and
// afterwards the slot only names that texture. The floor the reloading frame is held to.
#pragma once

#include <cstdint>

#include "render/hallway_frame.h"
#include "render/texture_slots.h"
#include "shell/viewer_state.h"

extern uint32_t CachedTextureSlots[kTextureSlotCount];
bool CachedLoadSlotTexture(const char* path, int slot);

// The texture step of the "memory" frame: the viewer's uploads, a fresh object each,
// of pictures decoded once and kept in memory. The frame without the file and the
// decoder, which is what the viewer's own share of its frame is held to.
extern uint32_t MemoryTextureSlots[kTextureSlotCount];
bool MemoryLoadSlotTexture(const char* path, int slot);

// A texture step made of a load function and its own slots, as the viewer's is made of
// LoadSlotTexture and textureSlots; set as frameTextureStep for a variant of the frame.
template <bool (*Load)(const char*, int), uint32_t (&Slots)[kTextureSlotCount]>
uint32_t StepOf(const char* path, int slot) {
    Load(path, slot);
    return Slots[slot];
}

// The frame with the step of a variant; the viewer's step again afterwards.
inline bool FrameWith(TextureStepFunction step) {
    frameTextureStep = step;
    const bool drawn =
        RenderHallwayFrame(viewerState.cameraYaw, viewerState.cameraDepth, viewerState.lightsOn);
    frameTextureStep = ViewerTextureStep;
    return drawn;
}
