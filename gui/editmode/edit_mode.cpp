// The edit mode's state, entry and exit, window procedure, keys, mouse,
// picking through the picture's own matrices, per-frame drawing and the
// save of "testsave.mis".
#include "gui/editmode/edit_mode.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/input/key_commands.h"
#include "core/input/keyboard.h"
#include "core/input/mouse.h"
#include "core/resources/resource_manager.h"
#include "core/text/file_helpers.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "flight/model/attitude.h"
#include "gui/toolkit/gui_driver.h"
#include "gx/GXContext.h"
#include "gx/GXMath.h"
#include "gx/GXSphere.h"
#include "gx/GXState.h"
#include "missions/files/mission_records.h"
#include "missions/files/mission_writer.h"
#include "missions/session/session.h"
#include "missions/waypoints/waypoints.h"
#include "platform/input/key_codes.h"
#include "scene/commands/flight_commands.h"
#include "scene/frame/scene_frame.h"
#include "scene/text/text_layer.h"
#include "scene/views/views.h"
#include "scene/world/terrain.h"

// After a move: a ground object back on the ground with the ground's
// slope, a marker's route point follows it, an aircraft's attitude rebuilt.
static void SettleEditedEntity(SimEntity* entity);

// The in-flight command handler's entry: the window over the flight, the
// track view on the player, the selection the camera's target, paused.
static void EnterEditMode();

static SimEntity* PickEntityAt(int x, int y);

EditModeStateRecord EditModeState;
EditModeServices EditModeHooks;

namespace {

// Each mask covers two bits of the key message's second value. EditModeKey receives the masked
// bits, so a held key arrives as a nonzero number that need not be 1.
constexpr int kModShift = 0x300, kModCtrl = 0xC00, kModAlt = 0x3000;
// Radians for one key message, about 1.9 degrees.
constexpr float kTurn = 0.033f;

// The picture's matrices and viewport, kept after each frame's scene for
// the picking that the mouse does later in the frame.
struct SavedView {
  bool valid = false;
  GXMatrixStack model, view, projection;
  float viewport[6];
};
// Besides keeping the picture's view, this is the exchange place of SwapView: between the two
// calls it holds the context's own matrices, so a user must swap back before it returns.
SavedView gView;

uint32_t Now() {
  if (EditModeHooks.clock) return EditModeHooks.clock();
  return GUIClock ? GUIClock() : 0;
}

bool IsAircraft(const SimEntity* e) { return e && e->Category() == CategoryAircraft; }
bool IsVehicle(const SimEntity* e) { return e && e->Category() == CategoryVehicle; }
bool IsMarker(const SimEntity* e) { return dynamic_cast<const MarkerEntity*>(e) != nullptr; }

void Message(const char* text) {
  if (GameTextLayer) TextLayerAddMessage(GameTextLayer, text, EditMessageColour);
}

// Swaps the kept matrices into the context; a second call swaps them back.
void SwapView() {
  GXC* c = GXCurrent;
  std::swap(c->matrixStacks[GXStackModel], gView.model);
  std::swap(c->matrixStacks[GXStackView], gView.view);
  std::swap(c->matrixStacks[GXStackProjection], gView.projection);
  for (int i = 0; i < 6; ++i) std::swap(c->viewport[i], gView.viewport[i]);
  // The stacks were changed directly, so products worked out from the old matrices must not be
  // used again.
  c->validProducts = 0;
}

// A GUI point (800 x 600) in the picture's pixels.
void ToPicture(int x, int y, float* px, float* py) {
  // With a GUI width of 800 and a picture 1600 wide, x = 400 becomes 800. The fallbacks also keep
  // the division from meeting a zero size.
  const float w = GUIScreenWidth > 0 ? float(GUIScreenWidth) : 800.0f;
  const float h = GUIScreenHeight > 0 ? float(GUIScreenHeight) : 600.0f;
  *px = float(x) * float(GUIRendererWidth) / w;
  *py = float(y) * float(GUIRendererHeight) / h;
}

// The squared pixel distance of an entity drawn near (px, py) when it is a
// candidate, else a negative value.
float CandidateDistance(SimEntity* e, float px, float py) {
  const GXVec3 centre{e->position[0], e->position[1], e->position[2]};
  const float radius = e->Category() == CategoryStructure ? 800.0f : 18.0f;
  if (!GXSphereInView(&centre, radius)) return -1;
  GXVec4 in{centre.x, centre.y, centre.z, 1}, out{};
  if (!GXProjectWorldPoint(&out, &in)) return -1;
  float half = 0, halfH = 0;
  // The hit area is the screen size of a 10-unit sphere, the radius that DrawEditSelection draws.
  // With half = 20, a point 12 right and 9 below the centre gives 144 + 81 = 225, under 400, and
  // is a hit. A result of 0 is a hit in the very centre, so callers test for d2 >= 0.
  if (!GXSphereScreenExtent(&half, &halfH, &centre, 10.0f)) return -1;
  const float dx = out.x - px, dy = out.y - py, d2 = dx * dx + dy * dy;
  return d2 < half * half ? d2 : -1;
}

bool InMulti(const SimEntity* e) {
  for (SimEntity* s : EditModeState.multiSelection)
    if (s == e) return true;
  return false;
}

}  // namespace

void ResetEditSelection() { EditModeState.selection = nullptr; }
void ClearEditMultiSelection() {
  for (SimEntity*& s : EditModeState.multiSelection) s = nullptr;
}

// The flags are set before GUIOpen, so that messages sent while the window opens find the mode
// active. The selection starts as the camera's subject, which may be null.
void EnterEditMode() {
  EditModeState.active = 1;
  EditModeState.windowOpen = 1;
  EditModeState.popupMenu = nullptr;
  EditModeState.selection = ViewSubject;
  // The cursor starts under the pointer: in flight the mouse has only
  // turned the view, and the cursor built from its movements stands
  // wherever those left it.
  PlaceMouseAtPointer();
  GUIOpen(EditModeWindowProc, 1);
}

// Forgets the menus without destroying them and requests the close last, when the state already
// says that the mode is off. With menuBar null the next opening builds a new bar. The selection
// and the help and label switches are kept.
void LeaveEditMode() {
  EditModeState.active = 0;
  EditModeState.windowOpen = 0;
  EditModeState.popupMenu = nullptr;
  EditModeState.menuBar = nullptr;
  EditModeState.dragging = 0;
  EditModeState.clickTime = 0;
  FlightCommands.editMode = FlightCommands.editModeCompanion = 0;
  GUIRequestClose();
}

// The mode ends first, so the restart hook runs with the edit mode reported as off. After a
// successful SaveTestMission the hook is given testsave.mis, because the save changes
// CurrentMissionFile.
void LeaveEditModeAndRestart() {
  LeaveEditMode();
  if (EditModeHooks.restartMission) EditModeHooks.restartMission(CurrentMissionFile);
  TogglePause();
}

// Turns a move seen on the screen into x and z by the camera's yaw. A positive forward value comes
// towards the viewer: with yaw 0, lateral 3 and forward -5 add 3 to x and 5 to z. The entity is
// settled afterwards, because the ground under it has changed.
void ShiftEntityRelativeToCamera(SimEntity* e, int lateral, int forward) {
  if (!e) return;
  const float a = CameraYawControl, L = float(lateral), F = float(forward);
  e->position[0] += L * std::cos(a) - F * std::sin(a);
  e->position[2] += -L * std::sin(a) - F * std::cos(a);
  SettleEditedEntity(e);
}

void SettleEditedEntity(SimEntity* e) {
  if (!e) return;
  if (IsAircraft(e)) {
    ResetAttitudeQuaternion(e);
    return;
  }
  if (auto* m = dynamic_cast<MarkerEntity*>(e)) MarkerCopyPositionToRoutePoint(m);
  if (IsVehicle(e) || IsMarker(e) || e->Category() == CategoryStructure) {
    float n[3] = {0, 1, 0};
    // One call gives the height and fills n with the ground's normal for the slope. On level
    // ground n is (0, 1, 0): the pitch is 0 and the roll atan2(1, 0) - 1.5708, also about 0.
    e->position[1] = TerrainGetHeight(e->position, n, e->id);
    const float h = e->yaw;
    e->pitch = -std::atan2(n[0] * std::sin(h) + n[2] * std::cos(h), n[1]);
    e->roll = std::atan2(n[1], n[2] * std::sin(h) - n[0] * std::cos(h)) - 1.5708f;
    if (n[2] > 0) e->pitch = -e->pitch;
    // Copied again, because the height has been set since the first copy and the route point would
    // keep the old one.
    if (auto* m = dynamic_cast<MarkerEntity*>(e)) MarkerCopyPositionToRoutePoint(m);
  }
}

// Rotation and height act on e at once; a horizontal step is collected in F and L and goes through
// ShiftEntityRelativeToCamera at the end. It is 2 units, or 42 with Control. Vehicles take just
// yaw and horizontal moves, since the ground sets their height and slope.
void MoveEditedEntity(SimEntity* e, int key, int shift, int ctrl, int /*alt*/) {
  if (!e) return;
  const int step = ctrl ? 21 : 1;
  const bool vehicle = IsVehicle(e);
  int F = 0, L = 0;
  switch (key) {
    case KeyCode::Numpad8:
      if (shift) {
        if (!vehicle) e->pitch += kTurn;
      } else {
        F = -2 * step;
      }
      break;
    case KeyCode::Numpad2:
      if (shift) {
        if (!vehicle) e->pitch -= kTurn;
      } else {
        F = 2 * step;
      }
      break;
    case KeyCode::Numpad4:
      if (shift)
        e->yaw -= kTurn;
      else
        L = -2 * step;
      break;
    case KeyCode::Numpad6:
      if (shift)
        e->yaw += kTurn;
      else
        L = 2 * step;
      break;
    case KeyCode::Numpad9:
      if (!vehicle) {
        if (shift)
          e->roll += kTurn;
        else
          e->position[1] += float(step);
      }
      break;
    case KeyCode::Numpad3:
      if (!vehicle) {
        if (shift)
          e->roll -= kTurn;
        else
          e->position[1] -= float(step);
      }
      break;
    default:
      return;
  }
  // Needed for turns too: a vehicle on a slope gets a different pitch and roll when its yaw
  // changes.
  SettleEditedEntity(e);
  // The horizontal move is made once per key event, for every selected
  // entity, by the call for the selection.
  if ((F || L) && e == EditModeState.selection) {
    ShiftEntityRelativeToCamera(e, L, F);
    for (SimEntity* s : EditModeState.multiSelection)
      if (s && s != e) ShiftEntityRelativeToCamera(s, L, F);
  }
}

// The view and general commands get the key first, including the 0 that EditModeWindowProc sends
// on a key release; editing needs a real key. A horizontal step moves the multiple selection from
// inside MoveEditedEntity, so the later loop leaves those keys out.
void EditModeKey(int key, int shift, int ctrl, int alt) {
  if (!EditModeState.active) return;
  if (FlightCommandHooks.handleViewCommand) FlightCommandHooks.handleViewCommand(key, shift, ctrl, alt);
  HandleMiscCommand(key, shift, ctrl, alt);
  if (!key) return;
  // The horizontal moves of keypad keys go through the selection once; the
  // others act on each selected entity.
  SimEntity* sel = EditModeState.selection;
  if (sel) {
    MoveEditedEntity(sel, key, shift, ctrl, alt);
  } else {
    for (SimEntity* s : EditModeState.multiSelection) {
      if (!s) continue;
      // MoveEditedEntity makes the horizontal move when its entity is the selection, so this one
      // stands in for the length of the call.
      EditModeState.selection = s;  // the first selected one leads the move
      MoveEditedEntity(s, key, shift, ctrl, alt);
      EditModeState.selection = nullptr;
      break;
    }
  }
  for (SimEntity* s : EditModeState.multiSelection) {
    if (!s || s == sel) continue;
    const bool horizontal = !shift && (key == KeyCode::Numpad8 || key == KeyCode::Numpad2 ||
                                       key == KeyCode::Numpad4 || key == KeyCode::Numpad6);
    if (!horizontal) MoveEditedEntity(s, key, shift, ctrl, alt);
  }
  if (ctrl && key == KeyCode::A && IsVehicle(sel)) {
    if (auto* v = dynamic_cast<VehicleEntity*>(sel)) AddVehicleWaypoint(v->waypointSet, nullptr, -1, -1);
  }
  if (ctrl && shift && key == KeyCode::S) SaveTestMission();
  if (ctrl && shift && key == KeyCode::H) EditModeState.helpShown = !EditModeState.helpShown;
  if (key == KeyCode::B) {
    // Steps on from the marker the camera is on, or starts at the first one. When none is
    // returned, the camera keeps its subject.
    SimEntity* next = IsMarker(ViewSubject) ? MarkerEntityAfter(ViewSubject->id) : FirstMarkerEntity();
    if (next) ViewSubject = next;
  }
}

// Returns the candidate nearest to the point on the screen, or null. Markers are measured last,
// and on a tie the earlier entity stays, as d2 must be smaller to win. Without a saved view the
// context's present matrices are used.
SimEntity* PickEntityAt(int x, int y) {
  if (!GXCurrent) return nullptr;
  if (gView.valid) SwapView();
  float px = 0, py = 0;
  ToPicture(x, y, &px, &py);
  SimEntity* best = nullptr;
  float bound = 10000000.0f;
  auto consider = [&](SimEntity* e) {
    const float d2 = CandidateDistance(e, px, py);
    if (d2 >= 0 && d2 < bound) {
      bound = d2;
      best = e;
    }
  };
  for (SimEntity* e = FirstEntity(); e; e = NextEntity()) {
    const int32_t c = e->Category();
    if (c == CategoryAircraft || c == CategoryVehicle || c == CategoryStructure) consider(e);
  }
  for (SimEntity* e = FirstMarkerEntity(); e; e = NextMarkerEntity())
    if (!e->iconHidden) consider(e);
  if (gView.valid) SwapView();
  return best;
}

// Returns 0 and leaves both outputs alone without a context, a saved view or a successful
// projection. The second swap comes before the test of ok, so that a failure too gives the context
// its matrices back.
int EditProjectPoint(const float position[3], float* pictureX, float* pictureY) {
  if (!GXCurrent || !gView.valid) return 0;
  SwapView();
  GXVec4 in{position[0], position[1], position[2], 1}, out{};
  const int ok = GXProjectWorldPoint(&out, &in);
  SwapView();
  if (!ok) return 0;
  *pictureX = out.x;
  *pictureY = out.y;
  return 1;
}

SimEntity* PickEntityAtCursor() { return PickEntityAt(EditModeState.lastMouseX, EditModeState.lastMouseY); }

// The return value says whether a drag may start. A nonzero clickTime marks a press still open,
// and further presses are refused until a button release sets it to 0. A double click moves the
// camera and returns 0, so it starts no drag.
int SelectAtCursor() {
  EditModeStateRecord& s = EditModeState;
  if (s.clickTime) return 0;
  const uint32_t now = Now();
  // A clock reading of 0 is stored as 1, because 0 means that no press is open.
  s.clickTime = now ? now : 1;
  // The unsigned difference stays right when the clock wraps. Presses at 1000 and 1200 count as a
  // double click, presses at 1000 and 1250 do not.
  const bool doubleClick = s.lastClickTime && now - s.lastClickTime < 250;
  SimEntity* picked = PickEntityAtCursor();
  int result = 0;
  if (!picked) {
    s.clickTime = 0;
  } else if (doubleClick) {
    ViewSubject = picked;
  } else if (KeyDown(KeyCode::LeftCtrl) || KeyDown(KeyCode::RightCtrl)) {
    // An entity already selected is not added again, as DragEditSelection would move it once per
    // entry. With the slots full the click adds nothing but still allows a drag.
    if (picked != s.selection && !InMulti(picked))
      for (SimEntity*& slot : s.multiSelection)
        if (!slot) {
          slot = picked;
          break;
        }
    result = 1;
  } else {
    s.selection = picked;
    ClearEditMultiSelection();
    result = 1;
  }
  s.lastClickTime = now;
  return result;
}

void DragEditSelection(int dx, int dy) {
  // One pixel is one metre: right and into the screen.
  if (EditModeState.selection) ShiftEntityRelativeToCamera(EditModeState.selection, dx, dy);
  for (SimEntity* s : EditModeState.multiSelection)
    if (s && s != EditModeState.selection) ShiftEntityRelativeToCamera(s, dx, dy);
}

void DrawEditSelection() {
  auto sphere = [](SimEntity* e) {
    if (!e) return;
    uint32_t colour = EditSphereMarker;
    if (!IsMarker(e)) colour = (PlayerEntity && e->side == PlayerEntity->side) ? EditSphereOwnSide : EditSphereOtherSide;
    GXDrawColoredSphere(colour, e->position[0], e->position[1], e->position[2], 10.0f);
  };
  if (GXCurrent) {
    sphere(EditModeState.selection);
    for (SimEntity* s : EditModeState.multiSelection) sphere(s);
  }
  // A selected vehicle shows only the markers of its own path.
  if (auto* v = dynamic_cast<VehicleEntity*>(EditModeState.selection)) {
    // PickEntityAt and the labels skip hidden icons, so the points of other paths can be neither
    // picked nor labelled meanwhile.
    for (SimEntity* m = FirstMarkerEntity(); m; m = NextMarkerEntity()) m->iconHidden = 1;
    for (int i = 0; i < 100; ++i)
      if (VehicleWaypoint* p = VehiclePoint(v->waypointSet, i); p && p->marker) p->marker->iconHidden = 0;
  }
}

void DrawEditHelp() {
  if (!GameTextLayer) return;
  const int step = int(GameTextLayer->lineHeight) + 1;
  int k = 0;
  auto line = [&](const char* text, uint32_t colour) {
    TextLayerPrintAt(GameTextLayer, text, 20, 80 + k * step, colour, 0);
    ++k;
  };
  char text[128];
  line("In Dynamic Mission Edit Mode", EditTitleColour);
  std::snprintf(text, sizeof text, "Camera Yaw:   %3.4f", CameraYawControl);
  line(text, EditTitleColour);
  std::snprintf(text, sizeof text, "Camera Pitch: %3.4f", CameraPitchControl);
  line(text, EditTitleColour);
  std::snprintf(text, sizeof text, "Camera Dist: %3.4f", CameraDistance);
  line(text, EditTitleColour);
  if (!EditModeState.helpShown) return;
  static const char* const kHelp[] = {
      "Use the numeric keypad to move the entity", "8 - Move entity into the screen",
      "2 - Move entity away from the screen", "4 - Move entity to the left", "6 - Move entity to the right",
      "9 - Increase altitude", "3 - Decrease altitude", "Hold Shift and use numbers to rotate plane",
      "Hold Control to move 20 times faster", "Press +/- to zoom in and out",
      "Press N to move to the next entity (all normal VRN keys should work)",
      "Use the mouse to select visible entities, hold down control key for multiple select.",
      "Press Control+Shift+S to save to testsave.mis (warning! it will overwrite old file)",
      "Press ESC to leave Dynamic Mission Edit Mode", "Press Control+Shift+H to hide these instructions"};
  for (const char* h : kHelp)
    line(h, (std::strncmp(h, "Hold Shift", 10) == 0 || std::strncmp(h, "Use the mouse", 13) == 0) ? EditHelpRedColour
                                                                                                  : EditHelpColour);
}

// Copies the matrices and viewport whenever a context exists, then draws in a scene of its own
// while the mode is active. The copy must come before GXBeginScene and is written back after it,
// so that the spheres fit the flight picture whatever that call does to the stacks.
void UpdateEditMode() {
  if (GXCurrent) {
    GXC* c = GXCurrent;
    gView.model = c->matrixStacks[GXStackModel];
    gView.view = c->matrixStacks[GXStackView];
    gView.projection = c->matrixStacks[GXStackProjection];
    for (int i = 0; i < 6; ++i) gView.viewport[i] = c->viewport[i];
    gView.valid = true;
  }
  const bool scene = GXCurrent && EditModeState.active;
  if (scene) GXBeginScene(0, 0, GXCurrent->screenWidth - 1, GXCurrent->screenHeight - 1);
  if (scene) {
    // The spheres are drawn with the picture's matrices.
    GXC* c = GXCurrent;
    c->matrixStacks[GXStackModel] = gView.model;
    c->matrixStacks[GXStackView] = gView.view;
    c->matrixStacks[GXStackProjection] = gView.projection;
    c->validProducts = 0;
    GXSelectMatrixStack(GXStackModel);
  }
  if (EditModeState.active) {
    DrawEditSelection();
    DrawEditHelp();
  }
  if (EditModeState.windowOpen && EditModeState.labelsShown && GameTextLayer) {
    const float* eye = ViewRecords[0].position;
    for (SimEntity* e = FirstMarkerEntity(); e; e = NextMarkerEntity()) {
      auto* m = dynamic_cast<MarkerEntity*>(e);
      if (!m || m->iconHidden || !m->routePoint || m->owningGroup) continue;
      const float d[3] = {eye[0] - m->position[0], eye[1] - m->position[1], eye[2] - m->position[2]};
      const float dist = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      // The lower limit also keeps the divisions by dist below from meeting zero.
      if (dist < 8.0f || dist > 4000.0f || !GXCurrent) continue;
      // Moves the point 60 units along the line to the eye: for a marker 600 away the label is
      // projected from 540 away.
      GXVec4 in{m->position[0] + 60.0f * d[0] / dist, m->position[1] + 60.0f * d[1] / dist,
                m->position[2] + 60.0f * d[2] / dist, 1},
          out{};
      if (!GXProjectWorldPoint(&out, &in)) continue;
      char text[32];
      const int x = int(std::lround(out.x)), y = int(std::lround(out.y));
      // Sets are counted from 0 inside and from 1 on the screen, as in the popup.
      std::snprintf(text, sizeof text, "Set: %d", m->routePoint->set + 1);
      TextLayerPrintAt(GameTextLayer, text, x, y, EditTitleColour, 0);
      std::snprintf(text, sizeof text, "ID: %d", m->routePoint->pointNumber);
      TextLayerPrintAt(GameTextLayer, text, x, y + 12, EditTitleColour, 0);
    }
  }
  if (scene) GXEndScene();
}

int SaveTestMission() {
  char folder[FILE_PATH_MAX] = {}, file[FILE_PATH_MAX] = {};
  if (!ResolveDataPath("missions", folder, file)) folder[0] = 0;
  char path[2 * FILE_PATH_MAX];
  std::snprintf(path, sizeof path, "%smissions\\testsave.mis", folder);
  char text[400];
  char shown[FILE_PATH_MAX];
  if (!WriteMissionFile(path)) {
    std::snprintf(text, sizeof text, "Failed to open file handle for %s", PathForMessage(path, shown, sizeof shown));
    Message(text);
    return 0;
  }
  std::snprintf(text, sizeof text, "Mission saved to %s", PathForMessage(path, shown, sizeof shown));
  Message(text);
  // Changed after the file has been written, so a failed save leaves the mission that
  // LeaveEditModeAndRestart would start.
  std::snprintf(CurrentMissionFile, sizeof CurrentMissionFile, "%s", "testsave.mis");
  return 1;
}

// A left press picks and may start a drag, movement shifts the selection while the button is down,
// and the release ends both. A right press picks for the popup, whose choice comes back as a menu
// command. Keys go on to the window's own handler even after EditModeKey has used them.
int32_t EditModeWindowProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  EditModeStateRecord& s = EditModeState;
  // The casts through 32 bits keep the sign: -5 sent as 0xFFFFFFFB comes out as -5.
  const int x = int(int32_t(uint32_t(a))), y = int(int32_t(uint32_t(b)));
  switch (msg) {
    case GUIMSG_OPEN:
    case GUIMSG_CREATED:
      // Two messages lead here; the test keeps the second from building another bar over the
      // tables of a live one.
      if (!s.menuBar || !GUIIsLive(s.menuBar)) {
        w->style |= GUISTYLE_TRANSPARENT;
        CreateEditMenuBar(w);
        GUISetTimer(w, 250);
      }
      return 1;
    case GUIMSG_LBUTTONDOWN:
      CloseEditPopup();
      s.lastMouseX = x, s.lastMouseY = y;
      if (SelectAtCursor()) s.dragging = 1;
      return 1;
    case GUIMSG_MOUSEMOVE:
      if (s.dragging && (w->state & GUISTATE_LDOWN)) {
        DragEditSelection(x - s.lastMouseX, y - s.lastMouseY);
        // The last point moves along, so each message adds its own step and not the whole way from
        // the start again.
        s.lastMouseX = x, s.lastMouseY = y;
      }
      return 1;
    case GUIMSG_LBUTTONUP:
      s.clickTime = 0;
      s.dragging = 0;
      return 1;
    case GUIMSG_RBUTTONUP:
      s.clickTime = 0;
      return 1;
    case GUIMSG_RBUTTONDOWN: {
      CloseEditPopup();
      s.lastMouseX = x, s.lastMouseY = y;
      if (SimEntity* e = PickEntityAtCursor()) {
        // Kept apart from the selection, because the menu commands read it later, once the popup
        // has been answered.
        s.pickedEntity = e;
        OpenEditPopup(x, y);
      }
      return 1;
    }
    case GUIMSG_KEYDOWN: {
      const int key = int(a), mods = int(b);
      if (key == KeyCode::Escape) {
        LeaveEditMode();
        return 1;
      }
      if (key == KeyCode::NumpadMinus || key == KeyCode::NumpadPlus) return 1;
      EditModeKey(key, mods & kModShift, mods & kModCtrl, mods & kModAlt);
      return w->HandleMessage(msg, a, b);
    }
    case GUIMSG_KEYUP:
      EditModeKey(0, 0, 0, 0);
      return 1;
    case GUIMSG_MENUCOMMAND:
      if (HandleEditMenuCommand(int32_t(uint32_t(a)), int32_t(uint32_t(b)))) return 1;
      return w->HandleMessage(msg, a, b);
    default:
      return w->HandleMessage(msg, a, b);
  }
}

// Connects the mode to the rest of the program and must run before the mode can be opened, as
// EnterEditMode is reached through a hook. The lambdas read EditModeState when they are called, so
// nobody has to be told when active changes.
void InstallEditMode() {
  FlightCommandHooks.openEditModeWindow = EnterEditMode;
  TheInputServices.editModeOn = [] { return EditModeState.active; };
  TheInputServices.editModeKey = EditModeKey;
  ViewHooks.editMode = [] { return EditModeState.active; };
  SceneHooks.editMode = [] { return EditModeState.active; };
  MissionFileHooks.editModeActive = [] { return EditModeState.active; };
  // A new session forgets the entities of the last one.
  SessionSteps.resetEditSelection = ResetEditSelection;
  SessionSteps.clearEditMultiSelection = ClearEditMultiSelection;
}
