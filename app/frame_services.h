// The spine fills what the scene frame and the model code ask of the
// missions and the computer pilots: the mission's visibility, the cinema,
// the pilots' steering points and the crowds the soldiers stand for.
#pragma once

void InstallFrameServices();
