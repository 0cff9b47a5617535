// Frame statistics overlay entry points called from the frame calls.
#pragma once

void GXDrawStatistics();
void GXBuildSpheres();
