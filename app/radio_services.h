// The radio in the program: the radio reports fill the slots of the rooms
// below them; the spine adds those of the missions (the session's shut-down,
// the trigger lines, the waypoint calls) and what the radio asks of them
// (the cinema flag, the objectives, the game type).
#pragma once

void InstallRadioServices();
