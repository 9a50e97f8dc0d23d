// Fixed-function defaults of a fresh rendering context, and the projection.
#pragma once

// Sets the viewport and a 45-degree perspective for a client area; leaves the
// modelview matrix selected and reset.
void ResizeProjection(int width, int height);

// Sets smooth shading, clear depth 1, a less-or-equal depth test and the
// perspective hint, and reads the context's texture limit. Always succeeds.
bool InitRenderState();
