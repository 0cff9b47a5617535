// The museum kiosks: one GUI screen per aircraft type and five on other
// subjects, each with a contents page built from its ".toc" file, a document
// viewer with pages in up to three columns, a picture and caption, the
// page turner, the aircraft's video, a test flight, credits pages and the
// options menu; and the two small screens the shell uses: the plain museum
// background behind its exit question and the start of the fly-now mission.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/rooms/museum_documents.h"
#include "gui/toolkit/gui_window.h"

enum : int32_t { KioskCount = 12, KioskAirForces = 7, KioskHistorical = 8, KioskGroundForces = 9, KioskWelcome = 10,
                 KioskAces = 11 };

struct KioskTableRow {
  const char* background;
  const char* contents;
  const char* header;
  const char* contentsPage;
  const char* testFlight;  // null: none
  const char* video;       // null: none
};
extern const KioskTableRow KioskTable[KioskCount];
extern const char* const AcesPilotVideos[7];

// The museum's state between messages.
struct MuseumStateRecord {
  int32_t kiosk;
  GUIWindow* root;
  GUIWindow* contentsPage;
  GUIWindow* viewer;
  std::vector<TocEntry> contents;     // the loaded contents
  std::vector<std::string> itemFiles; // one per item, in item order
  int32_t lastItem;
  int32_t currentItem;
  DocDocument document;
  int32_t currentPage;  // 1-based
};
extern MuseumStateRecord MuseumState;

// What the museum reaches beyond the shell: the movie settings written
// back (SaveSettings and LoadSettings run by default).
struct MuseumSlotsRecord {
  void (*saveAndReloadSettings)() = nullptr;
};
extern MuseumSlotsRecord MuseumSlots;

int32_t MuseumOpenKiosk(int32_t kiosk);
int32_t MuseumKioskProc(GUIWindow* root, uint32_t msg, uintptr_t a, uintptr_t b);
void KioskBuildPage(GUIWindow* root);
void KioskButtonBarBuild(GUIWindow* bar, int32_t count, const char* const* texts);
int32_t KioskButtonProc(GUIWindow* button, uint32_t msg, uintptr_t a, uintptr_t b);
int32_t KioskBarProc(GUIWindow* bar, uint32_t msg, uintptr_t a, uintptr_t b);
int32_t TocBuild(GUIWindow* page);
int32_t TocPageProc(GUIWindow* page, uint32_t msg, uintptr_t a, uintptr_t b);
// -1 no name, 2 "options", 3 "credits", else 1 after loading the document.
int32_t DocLoad(const char* file);
int32_t DocViewerOpen();
int32_t DocViewerProc(GUIWindow* viewer, uint32_t msg, uintptr_t a, uintptr_t b);
int32_t DocViewerBarProc(GUIWindow* bar, uint32_t msg, uintptr_t a, uintptr_t b);
int32_t PageTurnerProc(GUIWindow* turner, uint32_t msg, uintptr_t a, uintptr_t b);
int32_t CreditsPageProc(GUIWindow* credits, uint32_t msg, uintptr_t a, uintptr_t b);
// 0 for no file, else 1 when the movie was played, 0 when the player
// declined.
int32_t KioskPlayVideo(const char* file);
// The fly-now mission from the info room; false when it cannot be read (the
// player has been told and no flight starts).
bool FlyNowStart();
int32_t MuseumBackgroundProc(GUIWindow* root, uint32_t msg, uintptr_t a, uintptr_t b);
// The large picture's name: the first "s." changed to "b."; empty when the
// name has none.
std::string DocBigImageName(const std::string& name);
