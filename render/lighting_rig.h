// The four point lights of the night hallway.
#pragma once

// Sets up the four lights and enables lighting, or disables lighting and the lights.
// Light positions go through the modelview matrix in force, so call it after the camera.
void ApplyLightingRig(bool lightsOn);
