// The view commands of a flight: each named key command switches the main
// view, moves the head, steps a subject, picks a target or works the target
// window and the pop-up instruments, and confirms itself on the status line.
#include "scene/views/view_commands.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/base/strings.h"
#include "core/input/key_commands.h"
#include "core/input/key_map.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "scene/text/text_layer.h"
#include "scene/views/target_window.h"
#include "scene/views/views.h"

ViewCommandServices ViewCommandHooks = {};

namespace {

// The views' own words while the pop-up instruments and the target window
// keep none of their own.
int32_t OwnPopupKinds[3] = {0, 0, 0};
int32_t OwnPlacement = 0;

// Gives either the outside array or the views' own one. The outside array must hold three entries,
// and 0 in an entry means an empty slot.
int32_t* PopupKinds() { return ViewCommandHooks.popupKinds ? ViewCommandHooks.popupKinds : OwnPopupKinds; }
// Returns a reference so that ShiftSecondWindow writes its step straight into whichever variable
// is in use.
int32_t& Placement() {
  return ViewCommandHooks.targetWindowPlacement ? *ViewCommandHooks.targetWindowPlacement : OwnPlacement;
}

int PopupDestroyed(int slot) {
  return ViewCommandHooks.isPopupInstrumentDestroyed && ViewCommandHooks.isPopupInstrumentDestroyed(slot);
}
void UpdatePopups() {
  if (ViewCommandHooks.updatePopupInstruments) ViewCommandHooks.updatePopupInstruments();
}

// Without the hook, having a player at all counts as an active pilot.
int PilotActive() { return ViewHooks.pilotActive ? ViewHooks.pilotActive() : PlayerEntity != nullptr; }

int32_t MainMode() { return ViewRecords[0].mode; }

// Head yaw and pitch of the side views from the seat.
constexpr float kLeftYaw = 4.71237f, kRightYaw = 1.57079f, kBackYaw = 3.14158f, kBackPitch = 0.526378f;

// Holds both forms of one side view: head angles for the 3D cockpit and a view mode for the flat
// panels. LookSide uses one or the other, depending on Cockpit3DOn.
struct SideView {
  float yaw, pitch;
  int32_t panelMode;
  const char* cockpitText;
  const char* panelText;
};
constexpr SideView LeftSide{kLeftYaw, 0, ViewLeftPanel, "Left Cockpit", "No Cockpit: Left"};
constexpr SideView RightSide{kRightYaw, 0, ViewRightPanel, "Right Cockpit", "No Cockpit: Right"};
constexpr SideView BackSide{kBackYaw, kBackPitch, ViewBackPanel, "Back Cockpit", "No Cockpit: Back"};

// The exact comparison of floats works because the head angles were assigned from these same
// constants. It keeps a repeated key from playing the sound and showing the text again.
void LookSide(const SideView& s) {
  if (Cockpit3DOn && MainMode() == ViewCockpit && HeadYaw == s.yaw && HeadPitch == s.pitch) return;
  if (Cockpit3DOn) {
    SetViewMode(0, ViewCockpit);
    PlayViewSound("CTRL_SWITCH");
    HeadYaw = s.yaw;
    HeadPitch = s.pitch;
    // The head is kept both as angles and as an attitude, so the attitude is rebuilt whenever the
    // angles are set directly.
    ResetAttitudeFromAngles(&HeadAttitude, HeadYaw, HeadPitch, 0);
    ShowViewStatus(s.cockpitText);
  } else if (MainMode() != s.panelMode) {
    SetViewMode(0, s.panelMode);
    PlayViewSound("CTRL_SWITCH");
    ShowViewStatus(s.panelText);
  }
}

// The kind is stored before SetFlyByView runs, so that it is already in the record when the view
// is set up. Without a subject nothing happens.
void DropView(int16_t kind) {
  if (!ViewSubject) return;
  ViewRecords[0].flyByKind = kind;
  SetFlyByView();
  ShowViewStatus("Fly-By View");
}

void WeaponView() {
  if (MainMode() != ViewWeapon) PlayViewSound("CTRL_SWITCH");
  // The second search runs only if the first finds nothing.
  if (FindWeaponCameraSubject(1) || FindWeaponCameraSubject(0)) {
    ViewRecords[0].flyByKind = 0;
    ShowViewStatus("Weapon Camera");
  } else {
    ShowViewStatus("No Valid Weapon Found");
  }
}

void ChaseView() {
  // In the chase view with LookAtTarget set the command still goes on, because it then has to end
  // the look at the target.
  if (MainMode() == ViewChase && !LookAtTarget) return;
  PlayViewSound("CTRL_SWITCH");
  SetViewMode(0, ViewChase);
  CameraYawControl = CameraPitchControl = 0;
  LookAtTarget = false;
  CameraDistance = DefaultCameraDistance;
  ViewSubject = PlayerEntity;
  ChasePitchFilter = 999.0f;
  ShowViewStatus("Chase View");
}

void ShiftSecondWindow() {
  if (!TargetWindowOn) return;
  PlayViewSound("CTRL_LEVER");
  // Without a placement word from outside, the views step from where the
  // window stands now (every flight start puts it back in the lower right).
  if (!ViewCommandHooks.targetWindowPlacement) OwnPlacement = TargetWindowPlacement;
  // Steps through the corners 0, 1, 2. In a network game 2 is replaced by 0, so the window only
  // changes between lower and upper right.
  int32_t& p = Placement();
  p = (p + 1) % 3;
  if (p == 2 && ViewNetworkGame()) p = 0;
  if (ViewCommandHooks.applyTargetWindowPlacement) ViewCommandHooks.applyTargetWindowPlacement(p);
}

// A ground or town subject for the main view: the old subject stays when
// the step found nothing or only the player.
void NextMainSubject(void (*step)(int, SimEntity*&)) {
  // The step works on a local copy, so ViewSubject is not set to null when NextGroundSubject finds
  // nothing.
  SimEntity* old = ViewSubject;
  SimEntity* next = ViewSubject;
  step(0, next);
  if (!next || next == PlayerEntity) {
    ViewSubject = old;
    return;
  }
  // The mode is changed before the subject is written, so the new subject stands whatever
  // SetTrackView does to ViewSubject.
  if (MainMode() != ViewTrack) SetTrackView();
  ViewSubject = next;
}

void CentralTarget() {
  // The old lock is given up at once, even when the search finds nothing. In that case the window
  // is open when the toggle is called, so the toggle closes it.
  LockedTarget = ChoosePadlockTarget();
  if (!LockedTarget) {
    if (TargetWindowOn) ToggleTargetWindow();
    if (Padlock) CentreHead();
    ShowViewStatus("No Targets Found");
    return;
  }
  if (Settings.AutoLockCamera && !TargetWindowOn) OpenTargetWindow();
  ViewRecords[1].mode = ViewTrack;
  TargetWindowSubject = LockedTarget;
  ShowViewStatus("Target Found");
}

// The two look-at track views from the player's aircraft.
void LookAtView(float distanceFactor, int targetToPlayer) {
  PlayViewSound("KEYPRESS");
  SetViewMode(0, ViewTrack);
  CameraDistance = distanceFactor * DefaultCameraDistance;
  CameraYawControl = CameraPitchControl = 0;
  ViewSubject = PlayerEntity;
  LookAtTarget = false;
  // An earlier Target-To-Player view leaves the player as the lock. That would make the player
  // look at itself, so it is dropped and the search below finds a real target.
  if (LockedTarget && LockedTarget == PlayerEntity && !targetToPlayer) LockedTarget = nullptr;
  // With no lock the nearest search runs first; whatever it locks is
  // looked at.
  if (!LockedTarget) CycleTarget(TargetAir, TargetEnemy, 1, 0, 1);
  if (LockedTarget) {
    LookAtTarget = true;
    if (targetToPlayer) {
      // The roles are exchanged: the camera goes to the target and looks at the player. The target
      // is from then on held only in ViewSubject.
      ViewSubject = LockedTarget;
      LockedTarget = PlayerEntity;
    }
  }
  if (LookAtTarget)
    ShowViewStatus(targetToPlayer ? "Target-To-Player View" : "Player-To-Target View");
  else
    ShowViewStatus("No Targets Found");
}

void NoPopUps() {
  PlayViewSound("KEYPRESS");
  int32_t* k = PopupKinds();
  k[0] = k[1] = k[2] = 0;
}

// Stores the three kinds in the same settings that ShowDefaultPopUps reads back.
void SavePopUps() {
  PlayViewSound("KEYPRESS");
  const int32_t* k = PopupKinds();
  Settings.PopUp1 = k[0];
  Settings.PopUp2 = k[1];
  Settings.PopUp3 = k[2];
  ShowViewStatus("Setting Default Pop Ups");
}

void ShutTargetWindow() { TargetWindowOn = 0; }

void StatusLine3s(const char* text) { TextLayerSetStatusLine(GameTextLayer, text, 3.0f); }

// The town a subject belongs to: "None\n" for anything but a structure of a
// named town.
const char* TownOf(const SimEntity* e, char out[32]) {
  // `out` holds this text unless a named town replaces it. Since it ends in a newline, it stays
  // distinct from a town actually called None in a plain comparison. A null entity gives it too,
  // as the cast of null is null.
  std::strcpy(out, "None\n");
  auto* s = dynamic_cast<const StructureEntity*>(e);
  if (!s) return out;
  char name[32];
  std::memcpy(name, s->cityName, sizeof name);
  name[sizeof name - 1] = 0;  // the name comes from a mission file
  if (!std::strstr(name, "No City")) std::memcpy(out, name, sizeof name);
  return out;
}

// A fly-by is set up round its subject, so it has to be started again when the subject changes.
void NewFlyBy(int view) {
  if (ViewRecords[view].mode == ViewFlyBy) SetFlyByView();
}

// Stepping the subject of a closed target window makes no sound, though the subject still changes.
void SubjectKeySound(int view) {
  if (view == 0 || TargetWindowOn) PlayViewSound("KEYPRESS");
}

// Clearing previousValid keeps the jump from the old subject to the new one from being taken for
// camera speed, as DrawTargetInfo would do for record 1.
void StartSubjectStep(int view) {
  SubjectKeySound(view);
  if (view == 0) CameraDistance = DefaultCameraDistance;
  ViewRecords[view].previousValid = 0;
}

// A copy is taken because the registry walk has a shared cursor, which another walk such as the
// one in Registered would move.
std::vector<SimEntity*> AllEntities() {
  std::vector<SimEntity*> out;
  for (SimEntity* e = FirstEntity(); e; e = NextEntity()) out.push_back(e);
  return out;
}

// An absent object gives the list's size. The callers take that value as the sign to begin with
// the first object.
size_t IndexOf(const std::vector<SimEntity*>& list, const SimEntity* e) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == e) return i;
  return list.size();
}

// The subject when it is still in the registry; a subject the registry
// removed while nobody watched it (the target window's, closed) is null.
SimEntity* Registered(SimEntity* e) {
  // Compares addresses only and does not look into `e`, so it can be given a pointer to an object
  // that is gone. It moves the registry's cursor and must not be called inside another walk over
  // all entities.
  if (!e) return nullptr;
  for (SimEntity* r = FirstEntity(); r; r = NextEntity())
    if (r == e) return e;
  return nullptr;
}

int IsDeer(const SimEntity* e) { return e && e->Subtype() == 0x4015; }
int IsParachute(const SimEntity* e) { return e && e->Subtype() == 0x4014; }

float DamageOf(const SimEntity* e) {
  if (auto* v = dynamic_cast<const VehicleEntity*>(e)) return v->damage;
  if (auto* s = dynamic_cast<const StructureEntity*>(e)) return s->damage;
  if (auto* a = dynamic_cast<const AircraftEntity*>(e)) return a->totalDamage;
  return 0;
}

}  // namespace

void PlayViewSound(const char* name) {
  if (ViewHooks.playSound) ViewHooks.playSound(name);
}

void ShowViewStatus(const char* text) {
  if (ViewHooks.statusLine) ViewHooks.statusLine(text);
}

// Angles and attitude are cleared together, or the view could still be turned while the angles
// read zero.
void CentreHead() {
  HeadYaw = HeadPitch = 0;
  ResetAttitudeFromAngles(&HeadAttitude, 0, 0, 0);
}

// Does not choose a subject. Callers set TargetWindowSubject themselves, most of them straight
// after this.
void OpenTargetWindow() {
  if (ViewCommandHooks.initTargetWindowView) ViewCommandHooks.initTargetWindowView();
  TargetWindowOn = 1;
}

// When already closed it returns before the sound, so losing a lock stays silent then. The flag is
// cleared after the hook as well, so the window is closed even if a hook leaves the flag alone.
void CloseTargetWindow() {
  if (!TargetWindowOn) return;
  PlayViewSound("KEYPRESS");
  if (ViewHooks.closeTargetWindow) ViewHooks.closeTargetWindow();
  TargetWindowOn = 0;
}

// A window opened by hand shows the locked target, or the player when there is no lock.
void ToggleTargetWindow() {
  PlayViewSound("KEYPRESS");
  if (TargetWindowOn) {
    if (ViewHooks.closeTargetWindow) ViewHooks.closeTargetWindow();
    TargetWindowOn = 0;
    return;
  }
  OpenTargetWindow();
  TargetWindowSubject = LockedTarget ? LockedTarget : PlayerEntity;
}

void ToggleCockpit3D() {
  const int32_t mode = MainMode();
  if (!IsCockpitMode(mode)) return;
  // The flag is changed before the switch because LookSide reads it. From a side panel, LookSide
  // now takes its 3D branch and turns the head to the same side.
  Cockpit3DOn = !Cockpit3DOn;
  switch (mode) {
    case ViewLeftPanel: if (Cockpit3DOn) LookSide(LeftSide); break;
    case ViewRightPanel: if (Cockpit3DOn) LookSide(RightSide); break;
    case ViewBackPanel: if (Cockpit3DOn) LookSide(BackSide); break;
    case ViewCockpit:
    case ViewForwardNoCockpit: {
      // Splits the circle into quarters, with the limits at 45, 135, 225 and 315 degrees. A yaw of
      // 1.0 counts as right, 3.0 as back and 4.0 as left, and the rest as ahead. The view thus
      // stays on the side the pilot was looking to.
      const float y = HeadYaw;
      if (y >= 5.49777f || y <= 0.7854f) SetCockpitViewMode();
      else if (y >= 3.92698f) LookSide(LeftSide);
      else if (y >= 2.35619f) LookSide(BackSide);
      else LookSide(RightSide);
      break;
    }
    default: break;  // the front panel: only the flag changes
  }
}

void NextAirSubject(int view, SimEntity*& slot) {
  SubjectKeySound(view);
  // The cockpit views do not step through subjects. The key sound has been played by then.
  if (IsCockpitMode(ViewRecords[view].mode)) return;
  if (view == 0) CameraDistance = DefaultCameraDistance;
  ViewRecords[view].previousValid = 0;
  const std::vector<SimEntity*> list = AllEntities();
  const size_t n = list.size();
  if (n) {
    // A subject that is not in the list gives n as well, so it is treated like null. With 4
    // objects and the subject at 2 the order is 3, 0, 1, 2. If nothing fits, the slot keeps its
    // value.
    const size_t at = slot ? IndexOf(list, slot) : n;  // null: the walk starts at the first
    for (size_t k = 1; k <= n; ++k) {
      SimEntity* e = list[at == n ? k - 1 : (at + k) % n];
      if (e->Category() == CategoryAircraft && InVisualRange(e, PlayerEntity)) {
        slot = e;
        break;
      }
    }
  }
  NewFlyBy(view);
  if (view == 0) AfterSubjectChange();
}

// Leaves null in `slot` when nothing is found, so its callers keep the old subject and put it
// back.
void NextGroundSubject(int view, SimEntity*& slot) {
  StartSubjectStep(view);
  std::vector<SimEntity*> list;
  for (SimEntity* e = FirstVehicle(); e; e = NextVehicle()) list.push_back(e);
  if (list.empty()) {
    CloseTargetWindow();
    ShowViewStatus("Ground Target Not Found");
    slot = nullptr;
    return;
  }
  // Has to come before IsDeer, which reads the object's subtype and could otherwise read one that
  // has been removed.
  if (!Registered(slot)) slot = nullptr;
  const bool startedOnDeer = IsDeer(slot);
  const size_t n = list.size();
  // A subject that is not a vehicle, such as an aircraft, is not in this list, and the walk then
  // begins with the first vehicle.
  const size_t at = slot ? IndexOf(list, slot) : n;
  SimEntity* taken = nullptr;
  // At most 2000 steps and one wrap: every object once, the start last.
  for (size_t k = 1; k <= n && k <= 2000; ++k) {
    SimEntity* e = list[at == n ? k - 1 : (at + k) % n];
    if (!InVisualRange(e, PlayerEntity)) continue;
    // From one deer the walk does not stop at another, so a herd is passed with a single press. Of
    // the other objects, one that is neither vehicle nor parachute is taken only with damage above
    // 100.
    if (IsDeer(e) ? !startedOnDeer
                  : (e->Category() == CategoryVehicle || IsParachute(e) || DamageOf(e) > 100.0f)) {
      taken = e;
      break;
    }
  }
  slot = taken;
  if (!taken) return;
  NewFlyBy(view);
  if (view == 0 && taken != PlayerEntity) AfterSubjectChange();
}

// Goes to a structure of another town, or to one that belongs to no town. If the registry is empty
// the player becomes the subject.
void NextCitySubject(int view, SimEntity*& slot) {
  if (view == 0 || TargetWindowOn) PlayViewSound("KEYPRESS");
  if (view == 0) CameraDistance = DefaultCameraDistance;
  ViewRecords[view].previousValid = 0;
  if (!Registered(slot)) slot = nullptr;
  // Taken before the walk, as the town to leave. For null or anything but a structure it is the
  // "None" text, so every named town counts as different.
  char current[32];
  TownOf(slot, current);
  const std::vector<SimEntity*> list = AllEntities();
  const size_t n = list.size();
  if (!n) {
    slot = PlayerEntity;
    return;
  }
  const size_t at = slot ? IndexOf(list, slot) : n;
  // Twice round the list back to its start object, then it stays there.
  for (size_t k = 1; k <= 2 * n; ++k) {
    SimEntity* e = list[at == n ? (k - 1) % n : (at + k) % n];
    auto* s = dynamic_cast<StructureEntity*>(e);
    if (!s || !InVisualRange(e, PlayerEntity)) continue;
    char town[32];
    std::memcpy(town, s->cityName, sizeof town);
    town[sizeof town - 1] = 0;
    const bool noCity = std::strstr(town, "No City") != nullptr;
    // Passes over the rest of the present town, so each press reaches a new one. Structures
    // without a town are not compared and are visited one by one.
    if (!noCity && EqualNoCase(town, current)) continue;
    // A named town is seen from 320, a single structure from 80.
    if (view == 0) CameraDistance = noCity ? 80.0f : 320.0f;
    CameraPitchControl = 6.07f;
    slot = e;
    if (view == 0 && e != PlayerEntity) AfterSubjectChange();
    return;
  }
  // No other place was found, so the subject is the one the walk started from, or the first object
  // if there was none.
  slot = at == n ? list[0] : list[at];
  if (view == 0 && slot != PlayerEntity) AfterSubjectChange();
}

// Keeps the lock and the subject apart while the track view looks at the target, since an object
// cannot be viewed from itself. It reads ViewSubject and moves LockedTarget if needed.
void AfterSubjectChange() {
  if (MainMode() == ViewTrack && LookAtTarget) {
    std::vector<SimEntity*> air;
    for (SimEntity* e = FirstAircraft(); e; e = NextAircraft()) air.push_back(e);
    const size_t n = air.size();
    const size_t at = IndexOf(air, LockedTarget);
    SimEntity* next = nullptr;
    // Reached when the lock is not an aircraft. It is kept as long as it is not the new subject.
    if (at == n && LockedTarget && LockedTarget != ViewSubject) {
      next = LockedTarget;  // a ground or structure lock the new subject does not take
    } else {
      // From the locked aircraft (from the top for another lock), the old
      // lock itself last.
      for (size_t k = 1; k <= n; ++k) {
        SimEntity* e = air[at == n ? k - 1 : (at + k) % n];
        // With three aircraft, the lock at 0 and the subject at 1, index 1 is refused and 2
        // becomes the lock.
        if (e != ViewSubject) {
          next = e;
          break;
        }
      }
    }
    if (next) {
      LockedTarget = next;
    } else {
      // The subject is the only aircraft left to look at, so there is nothing to lock and both
      // looking modes end.
      LockedTarget = nullptr;
      Padlock = false;
      LookAtTarget = false;
    }
  }
  if (ViewCommandHooks.setEditSelection) ViewCommandHooks.setEditSelection(ViewSubject);
  if (MainMode() != ViewCockpit) Padlock = false;
}

// Exchanges the two cameras with their subjects. Viewport and field of view are not exchanged, so
// each view keeps its place and size on the screen. Cockpit views cannot be moved into the window.
void SwapMainAndTargetViews() {
  if (IsCockpitMode(MainMode()) || !TargetWindowOn) return;
  // The sound belongs to the old main subject, so it is stopped before the subjects change places.
  if (MainMode() == ViewFlyBy && ViewHooks.stopFlyBySound) ViewHooks.stopFlyBySound(ViewSubject);
  ViewRecord& a = ViewRecords[0];
  ViewRecord& b = ViewRecords[1];
  auto swap = [](auto& x, auto& y) {
    auto t = x;
    x = y;
    y = t;
  };
  swap(a.mode, b.mode);
  swap(a.heading, b.heading);
  swap(a.pitch, b.pitch);
  swap(a.roll, b.roll);
  for (int i = 0; i < 3; ++i) {
    swap(a.position[i], b.position[i]);
    swap(a.velocity[i], b.velocity[i]);
    swap(a.previousPosition[i], b.previousPosition[i]);
  }
  swap(a.previousValid, b.previousValid);
  swap(a.timer, b.timer);
  swap(a.previousMode, b.previousMode);
  swap(a.flyByKind, b.flyByKind);
  swap(ViewSubject, TargetWindowSubject);
}

void ShowDefaultPopUps() {
  PlayViewSound("KEYPRESS");
  UpdatePopups();
  int32_t* k = PopupKinds();
  k[0] = Settings.PopUp1;
  k[1] = Settings.PopUp2;
  k[2] = Settings.PopUp3;
  // The kinds are set even for a destroyed instrument, and one message covers all three slots.
  if (PopupDestroyed(1) || PopupDestroyed(2) || PopupDestroyed(3)) ShowViewStatus("Instrument Destroyed");
}

// Steps one slot through the kinds 0 to 6, where 0 is empty. A slot number outside 1..3 is
// ignored, as it is used as an index.
void CyclePopUpSlot(int slot) {
  if (slot < 1 || slot > 3) return;
  PlayViewSound("KEYPRESS");
  int32_t* kinds = PopupKinds();
  int32_t& kind = kinds[slot - 1];
  kind = (kind + 1) % 7;
  if (kind == 0) return;
  // No two slots show the same instrument. With kinds {2, 3, 0}, slot 1 goes from 2 to 3, finds it
  // in slot 2 and ends at 4. With {5, 6, 0} it passes 6 and ends empty at 0, which may be shared.
  auto shownElsewhere = [&] {
    for (int i = 0; i < 3; ++i)
      if (i != slot - 1 && kinds[i] == kind) return true;
    return false;
  };
  while (kind != 0 && shownElsewhere()) kind = (kind + 1) % 7;
  if (PopupDestroyed(slot)) ShowViewStatus("Instrument Destroyed");
  UpdatePopups();
}

void HandleViewCommand(int key, int shift, int ctrl, int alt) {
  // During the fly-in and while a cinema runs, all view commands are ignored and no key is tested.
  if (MainMode() == ViewFlyIn) return;
  if (ViewHooks.cinemaRunning && ViewHooks.cinemaRunning()) return;
  // Each command is tested on its own and not as an alternative to the last, so one call can carry
  // out several, in the order given here.
  auto match = [&](int id) { return MatchCommandKey(id, key, shift, ctrl, alt) != 0; };
  if (match(CmdResetSeat) && MainMode() == ViewCockpit && ViewCommandHooks.resetSeatOffsets)
    ViewCommandHooks.resetSeatOffsets();
  if (match(CmdTrackView)) SelectTrackView();
  if (match(CmdDropView)) DropView(0);
  if (match(CmdWeaponView)) WeaponView();
  if (match(CmdDropViewRep)) DropView(1);
  if (match(CmdDropViewPerm)) DropView(2);
  if (match(CmdChaseView)) ChaseView();
  if (match(CmdSnapViewHatSel)) {
    Settings.SnapViewHat = !Settings.SnapViewHat;
    ShowViewStatus(Settings.SnapViewHat ? "Hat Is In Snap View Mode" : "Hat Is In Pan Mode");
  }
  if (match(CmdLockHead)) ToggleVisualTracking();
  if (match(CmdLabelToggle)) {
    PlayViewSound("KEYPRESS");
    LabelsOn = !LabelsOn;
  }
  if (match(CmdToggleStickyKeys)) {
    PlayViewSound("KEYPRESS");
    Settings.UseStickyViewKeys = !Settings.UseStickyViewKeys;
    ShowViewStatus(Settings.UseStickyViewKeys ? "Snap Views Off" : "Snap Views On");
  }
  if (match(CmdSecond3DWindow)) ToggleTargetWindow();
  if (match(CmdShiftSecondWindow)) ShiftSecondWindow();
  if (match(CmdSwapViews)) SwapMainAndTargetViews();
  if (match(CmdNextAirEntity)) {
    if (MainMode() != ViewTrack) SetTrackView();
    NextAirSubject(0, ViewSubject);
  }
  if (match(CmdNextGroundEntity)) NextMainSubject(NextGroundSubject);
  if (match(CmdNextCulturalEntity) && MainMode() != ViewFlyBy) NextMainSubject(NextCitySubject);
  if (match(CmdNextAirEntityExtra)) NextAirSubject(1, TargetWindowSubject);
  if (match(CmdNextGroundEntityExtra)) {
    // NextGroundSubject clears the slot when it finds nothing. The old subject is put back so that
    // the window still has one.
    SimEntity* old = TargetWindowSubject;
    NextGroundSubject(1, TargetWindowSubject);
    if (!TargetWindowSubject) TargetWindowSubject = old;
  }
  if (match(CmdNextCulturalEntityExtra)) NextCitySubject(1, TargetWindowSubject);
  // The rest act only while the player's pilot is aboard; their keys are
  // still tested so that a release clears their latch.
  const bool active = PilotActive();
  // The key is tested before `active`, because the other order would skip the test whenever the
  // pilot is not active.
  auto act = [&](int id) { return match(id) && active; };
  if (act(CmdBailOut)) StartBailOut();
  // Once the closest target is chosen, the next and previous keys are not tested, so the same key
  // press cannot step off it again.
  if (act(CmdClosestOfType)) {
    SelectClosestOfType();
  } else {
    if (act(CmdNextVisibleTarget)) SelectNextOfType();
    if (act(CmdPrevVisibleTarget)) SelectPrevOfType();
  }
  if (act(CmdDeselectTarget)) ClearTargetLock();
  if (act(CmdCentralTarget)) CentralTarget();
  struct Cycle {
    int id, targetClass, side;
  };
  static const Cycle cycles[] = {
      {CmdAirTarget, TargetAir, TargetEnemy},
      {CmdGroundTarget, TargetGround, TargetEnemy},
      {CmdStructralTarget, TargetStructure, TargetEnemy},
      {CmdFriendlyAirTarget, TargetAir, TargetFriendly},
      {CmdFriendlyGroundTarget, TargetGround, TargetFriendly},
      {CmdFriendlyStructralTarget, TargetStructure, TargetFriendly},
  };
  // Passing 0 for `reselect` keeps a lock that already has this class and side, so these keys
  // choose a kind of target and do not step through it.
  for (const Cycle& c : cycles)
    if (act(c.id)) CycleTarget(c.targetClass, c.side, 0, 0);
  if (act(CmdPlayerToWingman)) SetPlayerToWingmanView();
  if (act(CmdPlayerToTarget)) LookAtView(1.15f, 0);
  if (act(CmdTargetToPlayer)) LookAtView(1.0f, 1);
  if (act(CmdLeftView)) LookSide(LeftSide);
  if (act(CmdRightView)) LookSide(RightSide);
  if (act(CmdBackView)) LookSide(BackSide);
  if (act(CmdVirtualView)) SetCockpitViewMode();
  if (act(CmdCockpitToggle)) ToggleCockpit3D();
  if (act(CmdPopUpInstruments)) CyclePopUpSlot(1);
  if (act(CmdPopUpInstruments2)) CyclePopUpSlot(2);
  if (act(CmdPopUpInstruments3)) CyclePopUpSlot(3);
  if (act(CmdNoPopUps)) NoPopUps();
  if (act(CmdAllPopUps)) ShowDefaultPopUps();
  if (act(CmdSavePopUps)) SavePopUps();
}

// Fills only the slots that are still empty, so a hook installed earlier keeps its place and a
// second call changes nothing. The small functions read the view globals when they are called, and
// so always give the current subject and lock.
void InstallViewCommands() {
  if (!ViewHooks.statusLine) ViewHooks.statusLine = StatusLine3s;
  if (!ViewHooks.closeTargetWindow) ViewHooks.closeTargetWindow = ShutTargetWindow;
  // What the registry asks of the views when it removes an object, and
  // what the flight and the pilots read of the lock.
  if (!EntityHooks.mainViewSubject) EntityHooks.mainViewSubject = [] { return ViewSubject; };
  if (!EntityHooks.setMainViewSubject) EntityHooks.setMainViewSubject = [](SimEntity* e) { ViewSubject = e; };
  if (!EntityHooks.setTrackView) EntityHooks.setTrackView = SetTrackView;
  if (!EntityHooks.setFixedPointView) EntityHooks.setFixedPointView = SetFixedPointView;
  if (!EntityHooks.lockedTarget) EntityHooks.lockedTarget = [] { return LockedTarget; };
  if (!EntityHooks.clearTargetLock) EntityHooks.clearTargetLock = ClearTargetLock;
  if (!EntityHooks.targetWindowSubject) EntityHooks.targetWindowSubject = [] { return TargetWindowSubject; };
  if (!EntityHooks.targetWindowOpen) EntityHooks.targetWindowOpen = [] { return int(TargetWindowOn); };
  if (!EntityHooks.toggleTargetWindow) EntityHooks.toggleTargetWindow = ToggleTargetWindow;
  // The message log keeps clear of the pop-up instruments and of the
  // target window in the lower right.
  if (!TextLayerHooks.popupSlotInUse)
    TextLayerHooks.popupSlotInUse = [](int slot) { return slot >= 1 && slot <= 3 && PopupKinds()[slot - 1] != 0 ? 1 : 0; };
  // Answers 1 only for an open window in placement 0. In the upper corners the window does not
  // stand in the way of the log.
  if (!TextLayerHooks.targetWindowLowerRight)
    TextLayerHooks.targetWindowLowerRight = [] { return TargetWindowOn && TargetWindowPlacement == 0 ? 1 : 0; };
}
