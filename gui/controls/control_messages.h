// The messages of the scroll bar, the text edit and the list controls: what
// screens send them and what they report to their owners.
#pragma once
#include <cstdint>

#include "gui/toolkit/gui_window.h"

enum GUIControlMsg : uint32_t {
  GUIMSG_ADDITEM = 9,       // a = GUIListItem*
  GUIMSG_DELETEITEM = 10,   // a = index
  GUIMSG_SELCHANGE = 11,    // a = index (-1 none), b = control id (to the parent)
  GUIMSG_SETSEL = 12,       // a = index or -1
  GUIMSG_GETSEL = 13,
  GUIMSG_GETCOUNT = 14,
  GUIMSG_GETITEM = 15,      // a = index, b = GUIListItem* out
  GUIMSG_EDITDONE = 17,     // b = the edit's id (to the parent)
  GUIMSG_EDITKEY = 20,      // a = uint32_t* key word (mods << 16 | scan), b = the edit's id
  GUIMSG_SETLIMIT = 21,     // a = maximum length of a one-line edit
  GUIMSG_SETITEMTEXT = 22,  // a = text, b = index
  GUIMSG_GETTEXT = 23,      // a = char* buffer, b = its size (-1 unlimited)
  GUIMSG_SETDATA = 0x1000,  // scroll bar: a = minimum, b = maximum; pop-up list: a = item list
  GUIMSG_SETPOS = 0x1002,
  GUIMSG_GETPOS = 0x1003,   // a = int32_t* out
  GUIMSG_SCROLLLINEUP = 0x1004,
  GUIMSG_SCROLLLINEDOWN = 0x1005,
  GUIMSG_SCROLLPAGEUP = 0x1006,
  GUIMSG_SCROLLPAGEDOWN = 0x1007,
  GUIMSG_SCROLLTHUMBTRACK = 0x1008,
  GUIMSG_SCROLLTHUMBDONE = 0x1009,
  GUIMSG_MENUCOMMAND = 0x12000,  // a = menu id, b = item id
};

// Sound effects of the controls (ids of the effect table).
enum : int32_t {
  GUISOUND_MOUSEDOWN = 3,
  GUISOUND_SWITCH = 10,
  GUISOUND_SLIDER = 11,
};
inline void GUIControlSound(int32_t effect) {
  if (GUIPlayEffect) GUIPlayEffect(effect);
}
