// The player's view commands (switching view modes, stepping the view
// subjects, the pop-up instruments, the target window commands) and the
// target selection: the acceptance rules, cycling, the nearest searches and
// the padlock target.
#pragma once

#include <cstdint>

class SimEntity;

// What the commands need of the target window, the pop-up instruments, the
// seat and the edit mode, which live beside the views. Every member may be
// empty: the views then keep the least state themselves (see the .cpp).
struct ViewCommandServices {
  // The target window's second scene set up afresh before it opens.
  void (*initTargetWindowView)();
  // The window's corner for placement 0, 1 or 2 applied.
  void (*applyTargetWindowPlacement)(int32_t placement);
  // The three pop-up instrument kinds (0 none, 1..6) and the placement of
  // the target window; empty: the views' own words.
  int32_t* popupKinds;
  int32_t* targetWindowPlacement;
  int (*isPopupInstrumentDestroyed)(int slot);  // slot 1..3
  void (*updatePopupInstruments)();
  void (*resetSeatOffsets)();
  // The in-flight edit mode's selection.
  void (*setEditSelection)(SimEntity* entity);
};
extern ViewCommandServices ViewCommandHooks;

// The key handler of the view commands: the in-flight command handler runs
// it for every key event, after the miscellaneous commands and before the
// flight commands. InstallViewCommands fills the empty view services it can
// (the status line of the text layer, the target window's closing) and the
// registry's questions about the views.
void HandleViewCommand(int key, int shift, int ctrl, int alt);
void InstallViewCommands();

void ToggleCockpit3D();
// Step a view's subject (view 0 ViewSubject, view 1 TargetWindowSubject).
void NextAirSubject(int view, SimEntity*& slot);
void NextGroundSubject(int view, SimEntity*& slot);
void NextCitySubject(int view, SimEntity*& slot);
void AfterSubjectChange();
void SwapMainAndTargetViews();
void ShowDefaultPopUps();
void CyclePopUpSlot(int slot);  // 1..3
void ToggleTargetWindow();
// Closes the target window when it is open (with the key sound); opens it
// (its scene set up afresh) when it is closed.
void CloseTargetWindow();
void OpenTargetWindow();
// The sound and status line the commands confirm themselves with, and the
// head turned back to the front with its attitude record.
void PlayViewSound(const char* name);
void ShowViewStatus(const char* text);
void CentreHead();

// Target selection.
enum TargetClass : int { TargetAir = 0, TargetGround = 1, TargetStructure = 2 };
enum TargetSide : int { TargetEnemy = 0, TargetFriendly = 1 };
constexpr float TargetSearchRadius = 100000.0f;
constexpr float PadlockSearchRadius = 11286.0f;

// 1 when the object is an acceptable target of the class and side.
int AcceptTarget(int targetClass, int side, SimEntity* candidate);
// quiet: no status line (the look-at views use it).
void CycleTarget(int targetClass, int side, int reselect, int backward, int quiet = 0);
void SelectNextOfType();
void SelectPrevOfType();
void SelectClosestOfType();
SimEntity* FindNearestEnemyAircraft(SimEntity* from, int visibleOnly);
SimEntity* FindNearestEnemyToPlayer(int visibleOnly);
SimEntity* ChoosePadlockTarget();
void SetPlayerToWingmanView();
void ToggleVisualTracking();
void ClearTargetLock();
