// The 3D set-up screen: page 1 chooses the graphics device among those the
// graphics library found, page 2 the z-buffer preference and the screen size
// and depth of the flight display. Each page change builds the dialog anew
// from the pending values, which carry the choices across pages until OK
// writes them.
#include <cstdio>
#include <cstring>

#include "core/text/settings.h"
#include "gui/controls/list_box.h"
#include "gui/options/options.h"
#include "gui/options/options_screens.h"
#include "gui/toolkit/gui_cdib.h"
#include "gx/GXContext.h"

namespace {

// Runs a two-page dialog whose windows and pending values sit in the single gSetup.
// ThreeDSetupOpen seeds the pending values from Settings and builds page 1; from there
// ThreeDSetupProc answers the buttons, calling ThreeDSetupReadPage to copy list selections into
// gSetup.pending and ThreeDSetupBuildPage to turn them back into selections. A page must be read
// before its dialog is destroyed, because its lists go with it. Page 2 depends on pending.chosen,
// which page 1 sets and which picks the device whose modes are listed.
constexpr int32_t kKeyEscape = 1, kKeyEnter = 28, kKeyDefault = 30;
constexpr const char* kSpeed = "speed over accuracy";
constexpr const char* kAccuracy = "accuracy over speed";

// Kept between openings: the devices found and their list items.
GXDeviceInfo gDevices[GXMaxDevices];
int gDeviceCount = 0;

struct Pending {
  int32_t api, device, width, height, depth, zDepth;
  int32_t chosen;  // position of the chosen device in gDevices
};

struct SetupScreen {
  GUIWindow* background = nullptr;
  GUIWindow* header = nullptr;
  GUIWindow* dialog = nullptr;
  GUIWindow* deviceList = nullptr;
  GUIWindow* zList = nullptr;
  GUIWindow* modeList = nullptr;
  Pending pending{};
} gSetup;

GUIWindow* MakeList(GUIWindow* dialog, const gdi::Rect& r) {
  return GUICreateWindow(dialog, r, GUIListBoxProc, 0, 0, nullptr, 1);
}

void Add(GUIWindow* list, const char* text, int32_t data1) {
  GUIListItem item{};
  GUIListSetText(&item, text);
  item.data1 = data1;
  GUISendMessage(list, GUIMSG_ADDITEM, reinterpret_cast<uintptr_t>(&item), 0);
}

// Fails on a dead list, an empty one or a row out of range, and then leaves *item as it was. With
// minusOneIsFirst a list without a selection counts as having row 0 selected; the count check
// after it still turns an empty list away.
bool Selected(GUIWindow* list, GUIListItem* item, bool minusOneIsFirst) {
  if (!GUIIsLive(list)) return false;
  int32_t sel = GUISendMessage(list, GUIMSG_GETSEL, 0, 0);
  if (sel < 0 && minusOneIsFirst) sel = 0;
  if (sel < 0 || sel >= GUISendMessage(list, GUIMSG_GETCOUNT, 0, 0)) return false;
  GUISendMessage(list, GUIMSG_GETITEM, uint32_t(sel), reinterpret_cast<uintptr_t>(item));
  return true;
}

// Null when no devices were found, since chosen 0 is then not below gDeviceCount.
const GXDeviceInfo* Chosen() {
  const int32_t c = gSetup.pending.chosen;
  return c >= 0 && c < gDeviceCount ? &gDevices[c] : nullptr;
}

// Takes the last Glide device, else the last Direct3D one, else position 0. The second loop
// overrides the first: Direct3D, Glide, Direct3D gives 2 and then 1.
int32_t PreferredDevice() {
  int32_t pick = 0;
  for (int i = 0; i < gDeviceCount; ++i)
    if (gDevices[i].api == GXApiDirect3D) pick = i;
  for (int i = 0; i < gDeviceCount; ++i)
    if (gDevices[i].api == GXApiGlide) pick = i;
  return pick;
}

// The later pass wins here too: 640x480 at 16 bits, else 640x480 at any depth, else mode 0. With
// 640x480x16, 640x480x32 and 800x600x16 the first pass picks 1 and the second 0.
int32_t PreferredMode() {
  const GXDeviceInfo* d = Chosen();
  int32_t pick = 0;
  if (!d) return 0;
  for (int i = 0; i < d->modeCount; ++i)
    if (d->modes[i].width == 640 && d->modes[i].height == 480) pick = i;
  for (int i = 0; i < d->modeCount; ++i)
    if (d->modes[i].width == 640 && d->modes[i].height == 480 && d->modes[i].depth == 16) pick = i;
  return pick;
}

}  // namespace

GUIWindow* ThreeDSetupOpen(GUIWindow* window) {
  OptionsScreenIndex = Options3DSetupScreen;
  gSetup = {};
  // Enumerating into a local array means that a failed call leaves the earlier devices and count
  // in place.
  GXDeviceInfo found[GXMaxDevices];
  int count = 0;
  if (GXEnumDevices(found, &count, GXMaxDevices)) {
    std::memcpy(gDevices, found, sizeof found);
    gDeviceCount = count;
  }
  // Filled by position, so the order has to match the fields of Pending.
  gSetup.pending = {Settings.API, Settings.Device, Settings.Width, Settings.Height, Settings.ColorDepth,
                    Settings.ZBufferDepth, 0};
  gSetup.background = GUICreateWindow(window, {0, 0, 800, 600}, GUISkinProc, 51, GUISTYLE_FRAME, "OptionBkgrnd.bmp", 1);
  if (!gSetup.background) return nullptr;
  gSetup.header = OptionsCreateHeader(gSetup.background);
  if (!ThreeDSetupBuildPage(gSetup.background, 1)) return nullptr;
  return gSetup.background;
}

int32_t ThreeDSetupBuildPage(GUIWindow* background, int32_t page) {
  GUIWindow* d = GUICreateWindow(background, {100, 150, 700, 490}, GUISkinProc, -1, GUISTYLE_TRANSPARENT,
                                 "optionDialog.bmp", 1);
  gSetup.dialog = d;
  gSetup.deviceList = gSetup.zList = gSetup.modeList = nullptr;
  if (!d) return 0;
  // Slot 0 keeps the earlier procedure for OptionsChain; slot 1 keeps the page number, which
  // ThreeDSetupProc reads back.
  d->userSlots[0] = reinterpret_cast<uintptr_t>(GUISetWindowProc(d, ThreeDSetupProc));
  d->userSlots[1] = uintptr_t(page);
  GUIWindow* ok = OptionsCreateButton(d, {500, 240, 560, 300}, OptionsOkId, "OK", "ButBlk.bmp", kKeyEnter);
  OptionsCreateButton(d, {420, 240, 480, 300}, OptionsCancelId, "CANCEL", "ButRed.bmp", kKeyEscape);
  OptionsCreateButton(d, {340, 240, 400, 300}, OptionsDefaultId, "DEFAULT", "ButGrn.bmp", kKeyDefault);
  Pending& p = gSetup.pending;
  if (page == 1) {
    OptionsCreateButton(d, {340, 160, 400, 220}, OptionsNextId, "NEXT", "ButBrn.bmp", 0);
    // OK is disabled here, so a new device is confirmed from page 2, where its own modes are
    // offered.
    if (ok) ok->SetState(GUISTATE_DISABLED, 1);
    if (!OptionsCreateLabel(d, {100, 40, 300, 60}, "driver", -1, 0)) return 0;
    if (!(gSetup.deviceList = MakeList(d, {100, 60, 300, 230}))) return 0;
    int32_t selection = 0;
    for (int32_t i = 0; i < gDeviceCount; ++i) {
      Add(gSetup.deviceList, gDevices[i].name, i);
      // Without a match row 0 stays selected. Rows are added in array order, so i serves as both
      // row and array position.
      if (gDevices[i].api == p.api && gDevices[i].index == p.device) selection = i;
    }
    p.chosen = selection;
    GUISendMessage(gSetup.deviceList, GUIMSG_SETSEL, uint32_t(selection), 0);
    return 1;
  }
  OptionsCreateButton(d, {340, 160, 400, 220}, OptionsPreviousId, "PREVIOUS", "ButBrn.bmp", 0);
  if (!OptionsCreateLabel(d, {85, 190, 315, 210}, "z-buffer preference", -1, 0)) return 0;
  if (!(gSetup.zList = MakeList(d, {100, 210, 300, 280}))) return 0;
  Add(gSetup.zList, kSpeed, 0);
  Add(gSetup.zList, kAccuracy, 1);
  // Any depth but 16 shows as accuracy, and reading the page then stores 32: a pending 24 becomes
  // 32.
  GUISendMessage(gSetup.zList, GUIMSG_SETSEL, p.zDepth == 16 ? 0 : 1, 0);
  if (!OptionsCreateLabel(d, {100, 40, 300, 60}, "screen size", -1, 0)) return 0;
  if (!(gSetup.modeList = MakeList(d, {100, 60, 300, 180}))) return 0;
  int32_t selection = 0;
  if (const GXDeviceInfo* dev = Chosen()) {
    for (int32_t i = 0; i < dev->modeCount; ++i) {
      const GXDisplayMode& m = dev->modes[i];
      char text[128];
      std::snprintf(text, sizeof text, "%dx%d %s (%d bit) ", m.width, m.height, m.depth == 16 ? "Hi Color" : "True Color",
                    m.depth);
      Add(gSetup.modeList, text, i);
      // After a change of device the pending mode may not be among the new ones; row 0 is then
      // selected.
      if (m.width == p.width && m.height == p.height && m.depth == p.depth) selection = i;
    }
  }
  GUISendMessage(gSetup.modeList, GUIMSG_SETSEL, uint32_t(selection), 0);
  return 1;
}

int32_t ThreeDSetupReadPage(int32_t page) {
  Pending& p = gSetup.pending;
  GUIListItem item{};
  if (page == 1) {
    if (!Selected(gSetup.deviceList, &item, true)) return 0;
    p.chosen = item.data1;
    if (const GXDeviceInfo* d = Chosen()) {
      p.api = d->api;
      p.device = d->index;
    }
    return 1;
  }
  if (page != 2) return 1;
  if (!Selected(gSetup.zList, &item, false)) return 0;
  // The choice is told by its text, so the items must be added with these same constants.
  if (std::strcmp(item.text, kSpeed) == 0)
    p.zDepth = 16;
  else if (std::strcmp(item.text, kAccuracy) == 0)
    p.zDepth = 32;
  else
    return 0;
  // A failure from here on keeps the old size and colour depth, though zDepth has already been
  // updated.
  if (!Selected(gSetup.modeList, &item, false)) return 0;
  const GXDeviceInfo* d = Chosen();
  if (!d || item.data1 < 0 || item.data1 >= d->modeCount) return 0;
  p.width = d->modes[item.data1].width;
  p.height = d->modes[item.data1].height;
  p.depth = d->modes[item.data1].depth;
  return 1;
}

int32_t ThreeDSetupProc(GUIWindow* dialog, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg != GUIMSG_COMMAND) return OptionsChain(dialog, msg, a, b);
  const int32_t page = int32_t(dialog->userSlots[1]);
  GUIWindow* background = gSetup.background;
  switch (int32_t(a)) {
    case OptionsCancelId:
      OptionsCloseScreen(&gSetup.header, &gSetup.background);
      break;
    case OptionsOkId: {
      // Read before closing, while the lists are still live. If the read fails, the values pending
      // so far are the ones written.
      ThreeDSetupReadPage(page);
      OptionsCloseScreen(&gSetup.header, &gSetup.background);
      const Pending& p = gSetup.pending;
      Settings.API = p.api;
      Settings.Device = p.device;
      Settings.Width = p.width;
      Settings.Height = p.height;
      Settings.ColorDepth = p.depth;
      Settings.ZBufferDepth = p.zDepth;
      OptionsSaveAndReload();
      break;
    }
    case OptionsNextId:
    case OptionsPreviousId: {
      ThreeDSetupReadPage(a == OptionsNextId ? 1 : 2);
      // dialog must not be touched after this; the new page is built on background.
      dialog->Destroy(1);
      ThreeDSetupBuildPage(background, a == OptionsNextId ? 2 : 1);
      break;
    }
    case OptionsDefaultId:
      if (page == 1) {
        // DEFAULT moves only the selections; the pending values follow when the page is next read.
        if (GUIIsLive(gSetup.deviceList)) GUISendMessage(gSetup.deviceList, GUIMSG_SETSEL, uint32_t(PreferredDevice()), 0);
      } else if (page == 2) {
        if (GUIIsLive(gSetup.modeList)) GUISendMessage(gSetup.modeList, GUIMSG_SETSEL, uint32_t(PreferredMode()), 0);
        if (GUIIsLive(gSetup.zList)) GUISendMessage(gSetup.zList, GUIMSG_SETSEL, 0, 0);
      }
      break;
    default:
      return OptionsChain(dialog, msg, a, b);
  }
  return 0;
}
