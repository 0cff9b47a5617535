// The load and save mission dialog: its controls, the list fillers, the
// folder walk on the dialog's own folder and the confirmation with its
// boxes.
//
// The file type list's text is "description(pattern)"; its second data word
// is the index of the pattern in the dialog's own table (a pointer does not
// fit the word), which lives exactly as long as the dialog.
#include "gui/dialogs/mission_file_dialog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/text/file_helpers.h"
#include "gui/controls/dialogs.h"
#include "gui/controls/drop_list.h"
#include "gui/controls/hotspot_button.h"
#include "gui/controls/label_panel.h"
#include "gui/controls/list_box.h"
#include "gui/controls/text_edit.h"
#include "gui/toolkit/gui_driver.h"
#include "platform/win/files.h"

// Lets the player pick a mission file and hands the answer back in the caller's request.
// RunMissionFileDialog builds the controls, fills them in an order where each step reads what the
// earlier ones set, and runs the dialog modally; MissionFileDialogProc then routes selections to
// OnSelection and the OK button to Confirm. The texts of the folder and name edits are the real
// state: the file and folder lists are rebuilt from them after a change. The remembered folder and
// name carry over from one accepted dialog to the next.
char RememberedMissionFolder[260] = {};
char RememberedMissionFileName[64] = {};
char SavedCurrentFolder[260] = {};
// Can be replaced by another root source. It fills at most capacity entries and returns their
// number; the first entry becomes the default root, and a null pointer means no roots.
int (*MissionDialogRoots)(char roots[][260], int capacity) = MissionDialogDefaultRoots;

namespace {

constexpr int32_t kMaxRoots = 8;
constexpr int32_t kSaveNameLimit = 20;
constexpr int32_t kKeyEnter = 0x1C, kKeyEscape = 0x01;
const char kErrorTitle[] = "File Dialog Error";
const char kWarningTitle[] = "File Dialog Warning";

// Made in RunMissionFileDialog and deleted when the dialog is destroyed. An item's data2 indexes
// patterns, so entries must not be removed or reordered while the type list is filled.
struct DialogState {
  std::vector<std::string> patterns;  // of the file type items
  std::vector<std::string> roots;     // the drive roots in their natural order
};

// Slot 1 borrows the caller's request; it has to outlive the dialog, which never frees it.
MissionFileRequest* RequestOf(GUIWindow* d) { return reinterpret_cast<MissionFileRequest*>(d->userSlots[1]); }
DialogState* StateOf(GUIWindow* d) { return reinterpret_cast<DialogState*>(d->userSlots[2]); }
// Slot 0 holds the procedure that was in place before MissionFileDialogProc, for messages passed
// on.
GUIWindowProc PreviousProc(GUIWindow* d) { return reinterpret_cast<GUIWindowProc>(d->userSlots[0]); }
bool Loading(GUIWindow* d) { return (RequestOf(d)->flags & MissionFileLoad) != 0; }

const char* TextOf(GUIWindow* w) { return w && w->text ? w->text : ""; }
GUIWindow* Control(GUIWindow* d, int32_t id) { return GUIFindWindow(d, id); }
const char* ControlText(GUIWindow* d, int32_t id) { return TextOf(Control(d, id)); }
void SetControlText(GUIWindow* d, int32_t id, const char* text) {
  if (GUIWindow* w = Control(d, id)) w->SetText(text);
}

int32_t Count(GUIWindow* list) { return GUISendMessage(list, GUIMSG_GETCOUNT, 0, 0); }
// A missing list counts as having no selection; callers treat any negative index that way.
int32_t Selected(GUIWindow* list) { return list ? GUISendMessage(list, GUIMSG_GETSEL, 0, 0) : -1; }
GUIListItem Item(GUIWindow* list, int32_t index) {
  // Zeroed first, so a request the list does not fill in yields an empty item, not stray memory.
  GUIListItem item{};
  GUISendMessage(list, GUIMSG_GETITEM, uintptr_t(uint32_t(index)), reinterpret_cast<uintptr_t>(&item));
  return item;
}
void AddItem(GUIWindow* list, const char* text, int32_t data2) {
  GUIListItem item{};
  GUIListSetText(&item, text);
  item.data2 = data2;
  GUISendMessage(list, GUIMSG_ADDITEM, reinterpret_cast<uintptr_t>(&item), 0);
}
void Empty(GUIWindow* list) {
  while (list && Count(list) > 0) GUISendMessage(list, GUIMSG_DELETEITEM, 0, 0);
}

// The folder text with one backslash at its end.
std::string WithBackslash(const char* folder) {
  // "C:\Maps" becomes "C:\Maps\", a text already ending in a backslash is left alone, and an empty
  // text becomes "\".
  std::string s(folder);
  if (s.empty() || s.back() != '\\') s += '\\';
  return s;
}

bool SameTextNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  // The casts matter: tolower is undefined for negative char values, which letters above 127 can
  // be.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
  return true;
}

bool IsFolder(const std::string& path) {
  const uint32_t attributes = WinGetFileAttributes(path.c_str());
  // The failure value is ruled out first, because its bits could otherwise pass for the directory
  // flag.
  return attributes != WIN_INVALID_ATTRIBUTES && (attributes & WIN_ATTR_DIRECTORY);
}

// A folder reached from `folder` by the step `name` ("..", a sub-folder, or
// a root when folder is empty): the canonical text without a trailing
// backslash (except at a drive root), or "" when it is no folder one can
// enter or the text would not fit.
std::string Walk(const char* folder, const char* name) {
  // From "C:\Games\Maps" the step ".." gives "C:\Games\Maps\..\", which normalizes to "C:\Games\"
  // and comes back as "C:\Games". An empty name simply tests whether the folder itself can be
  // entered.
  std::string joined = folder[0] ? WithBackslash(folder) + name : std::string(name);
  joined = WithBackslash(joined.c_str());
  // The limit is tested before the copy, so the buffer never gets a cut path that might name some
  // other folder.
  if (joined.size() >= FILE_PATH_MAX) return {};
  char buffer[FILE_PATH_MAX];
  std::snprintf(buffer, sizeof buffer, "%s", joined.c_str());
  NormalizePath(buffer);
  std::string result(buffer);
  // "C:\" keeps its backslash; every other folder is shown without one.
  if (result.size() > 3 && result.back() == '\\') result.pop_back();
  if (result.empty() || !IsFolder(result)) return {};
  return result;
}

// The pattern of the selected file type, "*.*" without one.
std::string SelectedPattern(GUIWindow* d) {
  GUIWindow* types = Control(d, MissionDialogTypes);
  const int32_t index = Selected(types);
  DialogState* s = StateOf(d);
  if (index < 0 || !s) return "*.*";
  const GUIListItem item = Item(types, index);
  // The index comes from the list item, so it is checked against the table before use.
  if (item.data2 < 0 || size_t(item.data2) >= s->patterns.size()) return "*.*";
  return s->patterns[size_t(item.data2)];
}

// Opening step 6, also after a change of file type.
void SetNameFromType(GUIWindow* d) {
  // A remembered name wins over the pattern, even after a change of type. The file list still
  // follows the new type, because RefreshFileDialogLists uses the selected pattern when the name
  // has no wildcard.
  if (Selected(Control(d, MissionDialogTypes)) >= 0)
    SetControlText(d, MissionDialogName,
                   RememberedMissionFileName[0] ? RememberedMissionFileName : SelectedPattern(d).c_str());
  else
    SetControlText(d, MissionDialogName, "*.*");
}

void CreateControls(GUIWindow* d) {
  const bool load = Loading(d);
  GUICreateStudLabel(d, {40, 40, 460, 56}, load ? "load mission" : "save mission", -1);
  GUICreateStudLabel(d, {0, 50, 500, 70}, std::string(49, '_').c_str(), -1);
  GUICreateStudLabel(d, {40, 76, 220, 96}, "folder", -1);
  GUICreateStudLabel(d, {280, 76, 460, 96}, "file", -1);
  GUICreateDropList(d, {40, 98, 215, 122}, MissionDialogDrives, GUILIST_SORT_NOCASE);
  GUICreateDropList(d, {280, 98, 455, 122}, MissionDialogTypes, GUILIST_SORT_CASE);
  GUICreateListBox(d, {40, 124, 220, 324}, MissionDialogFolders, GUILIST_SORT_NOCASE);
  GUICreateListBox(d, {280, 124, 460, 324}, MissionDialogFiles, GUILIST_SORT_NOCASE);
  // The style joins one-line, read-only and path ellipsis: the folder changes only through the
  // lists. The name edit below is read-only too when loading, so a name to load comes from the
  // file list, while saving lets the player type one.
  GUICreateTextEdit(d, {40, 330, 220, 352}, "EDITCTRL.BMP", MissionDialogFolder, 0xb1000);
  GUIWindow* name =
      GUICreateTextEdit(d, {280, 330, 460, 352}, "EDITCTRL.BMP", MissionDialogName, load ? 0x31000u : 0x11000u);
  if (name && !load) GUISendMessage(name, GUIMSG_SETLIMIT, kSaveNameLimit, 0);
  GUIWindow* ok = GUICreateMaskButton(d, {230, 200, 270, 250}, MissionDialogOk, 0x4002, load ? "LOAD" : "SAVE",
                                      "ButBlk.bmp");
  GUIWindow* cancel = GUICreateMaskButton(d, {230, 260, 270, 310}, MissionDialogCancel, 0x4002, "CANCEL", "ButRed.bmp");
  const GUIColors colours{0xFFFFFF, 0xFFFFFF, 0x808080, 0, 0};
  if (ok) {
    // Enter and Escape act as the two buttons, whose commands arrive in MissionFileDialogProc.
    ok->accelKey = kKeyEnter;
    ok->accelMods = 0;
    ok->SetColors(colours);
  }
  if (cancel) {
    cancel->accelKey = kKeyEscape;
    cancel->accelMods = 0;
    cancel->SetColors(colours);
  }
}

// The starting folder of opening step 4.
void SetStartFolder(GUIWindow* d) {
  const MissionFileRequest* r = RequestOf(d);
  char folder[FILE_PATH_MAX] = {};
  // The folder of the last accepted dialog comes first, then the caller's, then the program
  // folder. If none is found the text stays empty and FillDriveList falls back to the default
  // root.
  if (RememberedMissionFolder[0]) {
    std::snprintf(folder, sizeof folder, "%s", RememberedMissionFolder);
  } else if (r->flags & MissionFileHasFolder) {
    std::snprintf(folder, sizeof folder, "%s", r->initialFolder);
  } else if (!GetProgramFolder(folder, sizeof folder)) {
    folder[0] = 0;
  }
  SetControlText(d, MissionDialogFolder, folder);
}

void Close(GUIWindow* d) { GUICloseDialog(d); }

int32_t Box(const char* title, const char* b1, const char* b2, const std::string& text) {
  return GUIMessageBox(title, b1, b2, nullptr, text.c_str());
}

// A file name a player typed must name one file in the shown folder: no
// separator, no drive and not a folder step.
bool IsBareName(const char* name) {
  // Confirm also runs the whole path through IsValidFileName, which therefore has to accept
  // backslashes and drive colons; in a bare name they are refused here.
  if (!IsValidFileName(name)) return false;
  if (std::strchr(name, '\\') || std::strchr(name, ':')) return false;
  return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

// Checks the folder and name, asks before replacing a file, and only then fills the request and
// closes. Each refusal returns with the dialog still open, so the player can correct the name.
void Confirm(GUIWindow* d) {
  MissionFileRequest* r = RequestOf(d);
  const std::string folder = ControlText(d, MissionDialogFolder);
  const std::string name = ControlText(d, MissionDialogName);
  const std::string path = WithBackslash(folder.c_str()) + name;
  // Cleared first, so every early return below leaves the request unaccepted.
  r->accepted = 0;
  if (name.empty()) {
    Box(kErrorTitle, "OK", nullptr, "Please enter a file name !");
    return;
  }
  if (!IsValidFileName(path.c_str()) || !IsBareName(name.c_str())) {
    Box(kErrorTitle, "OK", nullptr, name + " is not a valid filename !");
    return;
  }
  // The comparisons include the terminating zero: with 64 bytes for the remembered name, 63
  // characters pass and 64 are refused. Nothing is cut short further down.
  if (path.size() >= sizeof r->path || name.size() >= sizeof RememberedMissionFileName) {
    Box(kErrorTitle, "OK", nullptr, name + " is too long a path !");
    return;
  }
  if (Loading(d)) {
    if (!FileExists(path.c_str())) {
      Box(kErrorTitle, "OK", nullptr, name + " does not exist !");
      return;
    }
  } else if (FileExists(path.c_str())) {
    // The first button answers 1; any other answer keeps the existing file.
    if (Box(kWarningTitle, "Yes", "No", name + " already exists! Replace existing file?") != 1) return;
    if (IsFileReadOnly(path.c_str())) {
      if (Box(kWarningTitle, "Yes", "No", name + " is write protected! Proceed?") != 1) return;
      // The write protection is lifted only after both questions were answered with Yes.
      SetFileReadOnly(path.c_str(), 0);
    }
  }
  // The dialog may have gone while a box was open; then neither the request nor the remembered
  // texts are touched.
  if (!GUIIsLive(d)) return;
  std::snprintf(r->path, sizeof r->path, "%s", path.c_str());
  r->accepted = 1;
  std::snprintf(RememberedMissionFileName, sizeof RememberedMissionFileName, "%s", name.c_str());
  std::snprintf(RememberedMissionFolder, sizeof RememberedMissionFolder, "%s", folder.c_str());
  Close(d);
}

void OnSelection(GUIWindow* d, int32_t index, int32_t id) {
  MissionFileRequest* r = RequestOf(d);
  switch (id) {
    case MissionDialogTypes:
      // The name is set before the refresh, because the refresh reads its pattern from the name
      // edit first.
      SetNameFromType(d);
      RefreshFileDialogLists(d);
      break;
    case MissionDialogFiles:
      SetControlText(d, MissionDialogName, Item(Control(d, MissionDialogFiles), index).text);
      break;
    case MissionDialogFolders: {
      const GUIListItem item = Item(Control(d, MissionDialogFolders), index);
      // Walk refuses a folder that cannot be entered, and the shown folder and lists then stay as
      // they were.
      const std::string next = Walk(ControlText(d, MissionDialogFolder), item.text);
      if (next.empty()) break;  // not enterable: nothing changes
      SetControlText(d, MissionDialogFolder, next.c_str());
      RefreshFileDialogLists(d);
      break;
    }
    case MissionDialogDrives: {
      // While FillDriveList selects the root that fits the current folder, this keeps the
      // selection from replacing that folder with the bare root.
      if (r->flags & MissionFileSelectingDrive) break;
      const GUIListItem item = Item(Control(d, MissionDialogDrives), index);
      // Walk only tests the root here; the item's own text goes into the edit, with its trailing
      // backslash if it has one.
      const std::string root = Walk("", item.text);
      if (root.empty()) break;
      SetControlText(d, MissionDialogFolder, item.text);
      RefreshFileDialogLists(d);
      break;
    }
    default:
      break;
  }
}

}  // namespace

int MissionDialogDefaultRoots(char roots[][260], int capacity) {
  int n = 0;
  // Adds a root with its trailing backslash unless the table is full, the text is too long or the
  // same root is already there in any letter case. A current folder of "C:\" thus makes the last
  // add below do nothing.
  auto add = [&](std::string root) {
    if (root.empty() || n >= capacity) return;
    root = WithBackslash(root.c_str());
    if (root.size() >= 260) return;
    for (int i = 0; i < n; ++i)
      if (SameTextNoCase(roots[i], root)) return;
    std::snprintf(roots[n++], 260, "%s", root.c_str());
  };
  char game[FILE_PATH_MAX] = {};
  if (WinGetCurrentDirectory(game, sizeof game)) add(game);
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    std::string w = "C:" + std::string(home);
    for (char& c : w)
      if (c == '/') c = '\\';
    add(w);
  }
  add("C:\\");
  return n;
}

void FillFileTypeList(GUIWindow* d) {
  const MissionFileRequest* r = RequestOf(d);
  DialogState* s = StateOf(d);
  GUIWindow* types = Control(d, MissionDialogTypes);
  if (!types || !s) return;
  auto add = [&](const std::string& description, const std::string& pattern) {
    // The pattern is stored before the item is added, so its index is the new size less one.
    s->patterns.push_back(pattern);
    AddItem(types, (description + "(" + pattern + ")").c_str(), int32_t(s->patterns.size() - 1));
  };
  if (r->flags & MissionFileHasFilters) {
    std::vector<std::string> tokens;
    std::string token;
    // "Missions,*.mis,All,*.*" gives the items "Missions(*.mis)" and "All(*.*)". An empty token
    // between two commas is kept, so the pairs stay in step; a description left without a pattern
    // at the end is dropped.
    for (const char* p = r->filters; *p; ++p) {
      if (*p == ',') {
        tokens.push_back(token);
        token.clear();
      } else {
        token += *p;
      }
    }
    if (!token.empty()) tokens.push_back(token);
    for (size_t i = 0; i + 1 < tokens.size(); i += 2) add(tokens[i], tokens[i + 1]);
  } else {
    add("All Files", "*.*");
  }
  if (Count(types) > 0) GUISendMessage(types, GUIMSG_SETSEL, 0, 0);
}

void FillDriveList(GUIWindow* d) {
  MissionFileRequest* r = RequestOf(d);
  DialogState* s = StateOf(d);
  GUIWindow* drives = Control(d, MissionDialogDrives);
  if (!drives || !s) return;
  char roots[kMaxRoots][260] = {};
  const int n = MissionDialogRoots ? MissionDialogRoots(roots, kMaxRoots) : 0;
  s->roots.clear();
  for (int i = 0; i < n; ++i) {
    s->roots.push_back(roots[i]);
    AddItem(drives, roots[i], 0);
  }
  if (s->roots.empty()) return;
  // The default is the game folder, the first root; its place in the sorted list.
  int32_t fallback = 0;
  // The list sorts its items, so the default root is looked up by text instead of taken as item 0.
  for (int32_t i = 0; i < Count(drives); ++i)
    if (SameTextNoCase(Item(drives, i).text, s->roots.front())) fallback = i;
  // The root the folder stands under: the longest that begins it.
  const std::string folder = WithBackslash(ControlText(d, MissionDialogFolder));
  int32_t match = -1;
  size_t matchLength = 0;
  if (ControlText(d, MissionDialogFolder)[0])
    for (int32_t i = Count(drives) - 1; i >= 0; --i) {
      // With roots "C:\" and "C:\Games\", the folder "C:\Games\Maps\" matches both and the longer
      // one, 9 characters against 3, wins. The closing backslash keeps "C:\Games2\" from matching
      // "C:\Games\".
      const std::string root = Item(drives, i).text;
      if (root.size() <= folder.size() && root.size() > matchLength &&
          SameTextNoCase(folder.substr(0, root.size()), root)) {
        match = i;
        matchLength = root.size();
      }
    }
  // The empty step makes Walk check that the folder still exists; a matching root alone is not
  // enough.
  if (match >= 0 && !Walk(ControlText(d, MissionDialogFolder), "").empty()) {
    r->flags |= MissionFileSelectingDrive;
    GUISendMessage(drives, GUIMSG_SETSEL, uintptr_t(uint32_t(match)), 0);
    // Cleared straight after the selection, or later choices by the player would be ignored in
    // OnSelection.
    r->flags &= ~MissionFileSelectingDrive;
    return;
  }
  // A folder under no root, a folder that is not there, or none: the
  // default root, as if the player had chosen it.
  GUISendMessage(drives, GUIMSG_SETSEL, uintptr_t(uint32_t(fallback)), 0);
}

void RefreshFileDialogLists(GUIWindow* d) {
  GUIWindow* files = Control(d, MissionDialogFiles);
  GUIWindow* folders = Control(d, MissionDialogFolders);
  Empty(files);
  Empty(folders);
  const std::string folder = WithBackslash(ControlText(d, MissionDialogFolder));
  const char* typed = ControlText(d, MissionDialogName);
  // A typed wildcard such as "a*.mis" overrides the file type; a plain name leaves the type's
  // pattern in force.
  std::string pattern = HasWildcard(typed) ? std::string(typed) : SelectedPattern(d);
  // "*.*" names every entry, with or without a point, as players expect.
  if (pattern == "*.*") pattern = "*";
  WinFindData found{};
  if (WinFindHandle* h = WinFindFirstFile((folder + pattern).c_str(), &found)) {
    do {
      if (!(found.attributes & WIN_ATTR_DIRECTORY)) AddItem(files, found.name, 0);
    } while (WinFindNextFile(h, &found));
    WinFindClose(h);
  }
  // Folders are searched for with "*", not the pattern, so they stay reachable whatever the file
  // type is. "." is left out, while ".." stays as the way up.
  if (WinFindHandle* h = WinFindFirstFile((folder + "*").c_str(), &found)) {
    do {
      if ((found.attributes & WIN_ATTR_DIRECTORY) && std::strcmp(found.name, ".") != 0) AddItem(folders, found.name, 0);
    } while (WinFindNextFile(h, &found));
    WinFindClose(h);
  }
}

void RunMissionFileDialog(GUIWindow* parent, MissionFileRequest* request) {
  if (!request) return;
  if (!WinGetCurrentDirectory(SavedCurrentFolder, sizeof SavedCurrentFolder)) SavedCurrentFolder[0] = 0;
  GUIWindow* d =
      GUICreateDialog(500, 400, nullptr, parent ? parent : GUIGetRootWindow(), GUIDialogProc, -1, 0);
  if (!d) return;
  // The procedure is swapped before the controls are made, so their messages already arrive in
  // MissionFileDialogProc.
  d->userSlots[0] = reinterpret_cast<uintptr_t>(GUISetWindowProc(d, MissionFileDialogProc));
  GUISetUserSlot(d, 1, reinterpret_cast<uintptr_t>(request));
  GUISetUserSlot(d, 2, reinterpret_cast<uintptr_t>(new DialogState));
  CreateControls(d);
  // The order matters: the name needs the selected type, the drive list needs the starting folder,
  // and the refresh needs both the folder and the name.
  FillFileTypeList(d);
  SetStartFolder(d);
  FillDriveList(d);
  SetNameFromType(d);
  RefreshFileDialogLists(d);
  GUIRunModal(d);
}

int32_t MissionFileDialogProc(GUIWindow* d, uint32_t msg, uintptr_t a, uintptr_t b) {
  const GUIWindowProc previous = PreviousProc(d);
  auto passOn = [&] { return previous ? previous(d, msg, a, b) : d->HandleMessage(msg, a, b); };
  switch (msg) {
    case GUIMSG_QUERYCLOSE:
      return 1;
    case GUIMSG_DESTROYING:
      // The type list's pattern table goes with the dialog.
      if (GUIWindow* types = Control(d, MissionDialogTypes)) Empty(types);
      delete StateOf(d);
      d->userSlots[2] = 0;
      return passOn();
    case GUIMSG_SELCHANGE:
      // The words are read as signed 32-bit numbers, so 0xFFFFFFFF is -1, a cleared selection,
      // which needs no action.
      if (int32_t(uint32_t(a)) != -1 && RequestOf(d)) OnSelection(d, int32_t(uint32_t(a)), int32_t(uint32_t(b)));
      return 0;
    case GUIMSG_EDITDONE:
      // Ending the name edit rebuilds the lists only for a wildcard; a plain name waits for the OK
      // button.
      if (int32_t(uint32_t(b)) == MissionDialogName && HasWildcard(ControlText(d, MissionDialogName)))
        RefreshFileDialogLists(d);
      return 0;
    case GUIMSG_COMMAND:
      if (int32_t(uint32_t(a)) == MissionDialogOk) {
        Confirm(d);
      } else if (int32_t(uint32_t(a)) == MissionDialogCancel) {
        // Cancel clears the path as well, so no earlier path is left in the request.
        RequestOf(d)->accepted = 0;
        RequestOf(d)->path[0] = 0;
        Close(d);
      }
      return 0;
    default:
      return passOn();
  }
}
