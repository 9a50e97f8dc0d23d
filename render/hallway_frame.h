// One complete frame of the hallway into the current context's back buffer.
#pragma once

// Draws the frame from viewerState; always true.
bool RenderHallwayFrame();

// The four ceiling lamp panels, with whatever texture and texturing state is set.
void DrawCeilingLamps();
