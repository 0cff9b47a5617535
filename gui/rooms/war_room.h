// The war room, the GUI screen from which missions start: it records the
// player's choice (the war-room mode and the game type), gives the screen
// its background and hands over to the screen of that choice; the header,
// footer and caption builders its screens share; and the step that flies or
// opens the mission file chosen there. Also the start-up splash's texts.
#pragma once

#include <cstdint>

#include "gui/toolkit/gui_window.h"

// 12 single mission, 13 campaign, 14 multiplayer, 15 quick mission; 16..19
// have header rows only. Only the low byte is read.
extern int32_t WarRoomMode;

int32_t WarRoomOpen(int32_t mode);
int32_t WarRoomProc(GUIWindow* root, uint32_t msg, uintptr_t a, uintptr_t b);
// The header bitmap of a mode, or null outside 12..19.
const char* WarRoomHeaderName(int32_t mode);
GUIWindow* WarRoomCreateHeader(GUIWindow* parent);
GUIWindow* WarRoomCreateFooter(GUIWindow* parent);
int32_t WarRoomCreateLabel(GUIWindow* parent, int32_t left, int32_t top, int32_t right, int32_t bottom,
                           const char* text, int32_t id, uint32_t style);
// Carries out a war-room choice after the shell released its surfaces.
// Returns 0 when a quick mission cannot be read: the player has been told,
// no flight starts and the screen stays open; 1 otherwise.
int WarRoomFlyMission(const char* missionFile);

// The program's version, shown by the splash and written to the frame-rate log.
extern const char* const VarnholdVersion;

// The splash's five lines: label, title, version, two legal notices.
struct SplashTexts {
  char label[64], title[64], version[64], notice1[96], notice2[96];
};
// Formats the lines ("Version 1.00M (Northgate)").
void SplashFormatTexts(SplashTexts* out);
