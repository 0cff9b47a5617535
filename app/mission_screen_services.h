// What the missions' screens ask of the spine: opening a screen in the
// front end, leaving it to fly a mission, flying the last one again, quitting
// and the previous mission's file. Filled once at start-up.
#pragma once

void InstallMissionScreenServices();
// Reads a mission for a flight from the front end or the command line: the
// archives and data patterns mounted, a fresh session set up (a live one
// torn down first), the mission tables reset, the file read and its
// flights listed for the editor. 1 when the mission was read.
int ReadMissionForFlight(const char* path);
