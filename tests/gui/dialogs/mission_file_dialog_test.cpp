// The load and save mission dialog on a folder tree of the test's own, run
// headless through its modal loop with scripted input: folder walking,
// file types and patterns, the confirmation boxes, the remembered folder
// and name, bad and long names, and a picture of the dialog compared with
// a reviewed reference of our own, tests/data/missions/mission_file_dialog.png
// (VARNHOLD_WRITE_REFERENCES=<folder> writes it anew). The process's
// current folder never changes.
#include "gui/dialogs/mission_file_dialog.h"

#include <sys/stat.h>

#include <functional>

#include "core/text/file_helpers.h"
#include "gui/controls/dialogs.h"
#include "gui/controls/list_box.h"
#include "gui/controls/text_edit.h"
#include "platform/ddraw/surface_ops.h"
#include "platform/win/files.h"
#include "tests/gui/controls/controls_fixture.h"

namespace {

using namespace guitest;
namespace fs = std::filesystem;

std::string Windows(const fs::path& p) {
  std::string s = "C:" + p.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

struct BoxSeen {
  std::string title, text;
};

class MissionDialog : public Controls {
 protected:
  void SetUp() override {
    Controls::SetUp();
    ScrollSkin();
    std::vector<Cell> cells;
    for (int row = 0; row < 4; ++row) {
      const std::vector<Cell> r = FrameCells(row, 8);
      cells.insert(cells.end(), r.begin(), r.end());
    }
    cells.insert(cells.end(), {{"HIGH", 8, 8}, {"LOW", 8, 8}, {"LOW3", 8, 8}, {"ARW1", 16, 16}, {"ARW2", 16, 16}});
    for (const char* s : {"listbox.BMP", "listbutton.BMP", "EDITCTRL.BMP", "textsinglelin.BMP", "dialog.BMP"})
      Skin(s, cells);
    for (const char* b : {"ButBlk.bmp", "ButRed.bmp"}) Skin(b, {{"NORM", 40, 50}, {"SEL", 40, 50}, {"DIS", 40, 50}});
    Mount();
    StartDisplay();
    OpenScreen();
    // The tree: missions with two mission files, a text file, a folder whose
    // name matches the pattern and a sub-folder with one more mission.
    tree = root_ / "tree";
    fs::create_directories(tree / "missions" / "sub.mis");
    fs::create_directories(tree / "missions" / "campaign");
    for (const char* f : {"missions/alpha.mis", "missions/Bravo.MIS", "missions/notes.txt", "missions/campaign/c1.mis"})
      std::ofstream(tree / f) << "x";
    missions = Windows(tree / "missions");
    Roots = {Windows(tree) + "\\", "C:\\"};
    MissionDialogRoots = [](char roots[][260], int capacity) {
      int n = 0;
      for (const std::string& r : Roots)
        if (n < capacity) std::snprintf(roots[n++], 260, "%s", r.c_str());
      return n;
    };
    RememberedMissionFolder[0] = RememberedMissionFileName[0] = 0;
    startFolder = fs::current_path();
    script.clear();
    boxes.clear();
    cwdMoved = false;
    frames = 0;
    GUIDriverServices.pollInput = Poll;
    GUIDriverServices.pumpMessages = [] { return ++frames > 2000 ? 1 : 0; };
  }
  void TearDown() override {
    MissionDialogRoots = MissionDialogDefaultRoots;
    EXPECT_EQ(fs::current_path(), startFolder);
    Controls::TearDown();
  }

  // Every frame of a modal loop: the folder is checked, a new box noted,
  // and the next step of the script run.
  static void Poll() {
    if (fs::current_path() != startFolder) cwdMoved = true;
    GUIWindow* box = GUIMessageBoxNow.box;
    if (GUIIsLive(box) && box != lastBox) {
      lastBox = box;
      GUIWindow* label = GUIFindWindow(box, 0);
      boxes.push_back({box->text ? box->text : "", label && label->text ? label->text : ""});
    }
    if (!script.empty()) {
      auto step = script.front();
      script.erase(script.begin());
      step();
    }
  }
  static GUIWindow* Dialog() {
    for (auto it = GUIModalStack.rbegin(); it != GUIModalStack.rend(); ++it)
      if (GUIIsLive(*it) && (*it)->proc == MissionFileDialogProc) return *it;
    return nullptr;
  }
  static GUIWindow* Ctl(int32_t id) { return Dialog() ? GUIFindWindow(Dialog(), id) : nullptr; }
  static std::string Text(int32_t id) {
    GUIWindow* w = Ctl(id);
    return w && w->text ? w->text : "";
  }
  static std::vector<std::string> Items(int32_t id) {
    std::vector<std::string> out;
    GUIWindow* list = Ctl(id);
    if (!list) return out;
    for (int32_t i = 0; i < GUISendMessage(list, GUIMSG_GETCOUNT, 0, 0); ++i) {
      GUIListItem item{};
      GUISendMessage(list, GUIMSG_GETITEM, uintptr_t(i), reinterpret_cast<uintptr_t>(&item));
      out.push_back(item.text);
    }
    return out;
  }
  // Script steps.
  static void Then(std::function<void()> step) { script.push_back(std::move(step)); }
  static void Pick(int32_t id, const std::string& text) {
    Then([id, text] {
      const std::vector<std::string> items = Items(id);
      auto it = std::find(items.begin(), items.end(), text);
      ASSERT_NE(it, items.end()) << text;
      GUISendMessage(Ctl(id), GUIMSG_SETSEL, uintptr_t(it - items.begin()), 0);
    });
  }
  static void Press(int scan) {
    Then([scan] {
      PushKey(scan, 0, true);
      PushKey(scan, 0, false);
    });
  }
  // A click into the name edit, then the keys of the text.
  static void TypeName(const std::string& keys, bool clear = true) {
    Then([clear] {
      GUIWindow* edit = Ctl(MissionDialogName);
      ASSERT_TRUE(edit);
      if (clear) edit->SetText("");
      PushMouse(1, edit->rect.left + 4, edit->rect.top + 4);
      PushMouse(2, edit->rect.left + 4, edit->rect.top + 4);
    });
    for (char c : keys)
      Then([c] {
        const bool star = c == '*';
        PushKey(star ? 9 : ScanOf(char(std::tolower(uint8_t(c)))), (star || std::isupper(uint8_t(c))) ? 0x100 : 0, true);
        PushKey(star ? 9 : ScanOf(char(std::tolower(uint8_t(c)))), 0, false);
      });
  }
  static void Check(std::function<void()> check) { Then(std::move(check)); }

  MissionFileRequest Request(uint32_t flags, const char* filters = "MissionFiles,*.MIS") {
    MissionFileRequest r;
    r.flags = flags;
    std::snprintf(r.filters, sizeof r.filters, "%s", filters);
    std::snprintf(r.initialFolder, sizeof r.initialFolder, "%s", missions.c_str());
    r.accepted = -7;
    return r;
  }
  void Run(MissionFileRequest* r) {
    lastBox = nullptr;
    RunMissionFileDialog(nullptr, r);
    EXPECT_FALSE(Dialog());
    EXPECT_TRUE(script.empty()) << script.size() << " steps were not run";
    EXPECT_FALSE(cwdMoved);
  }

  fs::path tree;
  std::string missions;
  static inline fs::path startFolder;
  static inline std::vector<std::string> Roots;
  static inline std::vector<std::function<void()>> script;
  static inline std::vector<BoxSeen> boxes;
  static inline GUIWindow* lastBox = nullptr;
  static inline bool cwdMoved = false;
  static inline int frames = 0;
};

TEST_F(MissionDialog, LoadingWalksFoldersListsMatchingFilesAndHandsBackTheFullPath) {
  MissionFileRequest r = Request(13);
  const std::string m = missions;
  Check([m] {
    EXPECT_EQ(Text(MissionDialogFolder), m);
    EXPECT_EQ(Text(MissionDialogName), "*.MIS");
    EXPECT_EQ(Items(MissionDialogTypes), std::vector<std::string>{"MissionFiles(*.MIS)"});
    // Files match the pattern without regard to case; a folder named like
    // a mission is no file; ".." is listed, "." is not.
    EXPECT_EQ(Items(MissionDialogFiles), (std::vector<std::string>{"alpha.mis", "Bravo.MIS"}));
    EXPECT_EQ(Items(MissionDialogFolders), (std::vector<std::string>{"..", "campaign", "sub.mis"}));
    // The starting folder stands under the first root, which is shown.
    GUIWindow* drives = Ctl(MissionDialogDrives);
    EXPECT_GE(GUISendMessage(drives, GUIMSG_GETSEL, 0, 0), 0);
  });
  Pick(MissionDialogFolders, "campaign");
  Check([m] {
    EXPECT_EQ(Text(MissionDialogFolder), m + "\\campaign");
    EXPECT_EQ(Items(MissionDialogFiles), std::vector<std::string>{"c1.mis"});
  });
  Pick(MissionDialogFolders, "..");
  Check([m] { EXPECT_EQ(Text(MissionDialogFolder), m); });
  Pick(MissionDialogFiles, "Bravo.MIS");
  Check([] { EXPECT_EQ(Text(MissionDialogName), "Bravo.MIS"); });
  Press(0x1C);  // Enter presses LOAD
  Run(&r);
  EXPECT_EQ(r.accepted, 1);
  EXPECT_EQ(std::string(r.path), missions + "\\Bravo.MIS");
  EXPECT_EQ(std::string(RememberedMissionFolder), missions);
  EXPECT_EQ(std::string(RememberedMissionFileName), "Bravo.MIS");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MissionDialog, TheSecondUseOpensOnTheRememberedFolderAndKeepsTheRememberedName) {
  std::snprintf(RememberedMissionFolder, sizeof RememberedMissionFolder, "%s\\campaign", missions.c_str());
  std::snprintf(RememberedMissionFileName, sizeof RememberedMissionFileName, "c1.mis");
  MissionFileRequest r = Request(13, "MissionFiles,*.MIS,Notes,*.TXT");
  const std::string m = missions;
  Check([m] {
    EXPECT_EQ(Text(MissionDialogFolder), m + "\\campaign");
    EXPECT_EQ(Text(MissionDialogName), "c1.mis");
    // Sorted by text with case: "MissionFiles" before "Notes".
    EXPECT_EQ(Items(MissionDialogTypes), (std::vector<std::string>{"MissionFiles(*.MIS)", "Notes(*.TXT)"}));
  });
  Pick(MissionDialogFolders, "..");
  Pick(MissionDialogTypes, "Notes(*.TXT)");
  Check([] {
    EXPECT_EQ(Text(MissionDialogName), "c1.mis");
    EXPECT_EQ(Items(MissionDialogFiles), std::vector<std::string>{"notes.txt"});
  });
  Press(0x01);  // Escape presses CANCEL
  Run(&r);
  EXPECT_EQ(r.accepted, 0);
  EXPECT_STREQ(r.path, "");
  EXPECT_EQ(std::string(RememberedMissionFileName), "c1.mis");
}

TEST_F(MissionDialog, WithoutFileTypesEveryFileIsListedUnderAllFiles) {
  MissionFileRequest r = Request(9);  // no filters
  Check([] {
    EXPECT_EQ(Items(MissionDialogTypes), std::vector<std::string>{"All Files(*.*)"});
    EXPECT_EQ(Items(MissionDialogFiles), (std::vector<std::string>{"alpha.mis", "Bravo.MIS", "notes.txt"}));
  });
  Press(0x01);
  Run(&r);
  EXPECT_EQ(r.accepted, 0);
}

// A starting folder under no root, or one that is not there, gives way to
// the first root; choosing a root shows it, and none of it moves the
// process's folder.
TEST_F(MissionDialog, AFolderUnderNoRootStartsAtTheFirstRootAndRootsCanBeChosen) {
  const std::string first = Roots[0];
  for (const char* start : {"missions", "C:\\no\\such\\folder"}) {
    SCOPED_TRACE(start);
    MissionFileRequest r = Request(13);
    std::snprintf(r.initialFolder, sizeof r.initialFolder, "%s", start);
    Check([first] {
      EXPECT_EQ(Text(MissionDialogFolder), first);
      EXPECT_EQ(Items(MissionDialogFolders), (std::vector<std::string>{"..", "missions"}));
    });
    Pick(MissionDialogDrives, "C:\\");
    Check([] {
      EXPECT_EQ(Text(MissionDialogFolder), "C:\\");
      const std::vector<std::string> folders = Items(MissionDialogFolders);
      EXPECT_NE(std::find(folders.begin(), folders.end(), "tmp"), folders.end());
    });
    Press(0x01);
    Run(&r);
  }
}

TEST_F(MissionDialog, SavingAsksBeforeReplacingAndBeforeWritingOverAReadOnlyFile) {
  const std::string m = missions;
  // A new name is taken at once.
  {
    MissionFileRequest r = Request(14);
    TypeName("new.mis");
    Press(0x1C);
    Run(&r);
    EXPECT_EQ(r.accepted, 1);
    EXPECT_EQ(std::string(r.path), m + "\\new.mis");
    EXPECT_TRUE(boxes.empty());
  }
  // An existing one: "No" keeps the dialog open, "Yes" confirms.
  {
    boxes.clear();
    MissionFileRequest r = Request(14);
    TypeName("alpha.mis");
    Press(0x1C);
    Press(0x01);  // No
    Check([] { EXPECT_TRUE(Dialog()); });
    Press(0x1C);
    Press(0x1C);  // Yes
    Run(&r);
    EXPECT_EQ(r.accepted, 1);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title, "file dialog warning");
    EXPECT_EQ(boxes[0].text, "alpha.mis already exists! Replace existing file?");
  }
  // A read-only one: both questions; "Yes" clears the attribute.
  {
    boxes.clear();
    const std::string path = m + "\\alpha.mis";
    ASSERT_EQ(SetFileReadOnly(path.c_str(), 1), 1);
    MissionFileRequest r = Request(14);
    TypeName("alpha.mis");
    Press(0x1C);
    Press(0x1C);  // replace: Yes
    Press(0x01);  // write protected: No
    Press(0x1C);
    Press(0x1C);
    Press(0x1C);  // both Yes
    Run(&r);
    EXPECT_EQ(r.accepted, 1);
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[1].text, "alpha.mis is write protected! Proceed?");
    EXPECT_FALSE(IsFileReadOnly(path.c_str()));
  }
}

TEST_F(MissionDialog, ATypedPatternListsItsFilesAndIsNoFileName) {
  MissionFileRequest r = Request(14, "Notes,*.TXT");
  TypeName("*.MIS");
  Press(0x1C);  // leaves the edit (the list follows the pattern) and presses SAVE
  Check([] { EXPECT_EQ(Items(MissionDialogFiles), (std::vector<std::string>{"alpha.mis", "Bravo.MIS"})); });
  Press(0x1C);  // OK on the error box
  Press(0x01);
  Run(&r);
  EXPECT_EQ(r.accepted, 0);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes[0].title, "file dialog error");
  EXPECT_EQ(boxes[0].text, "*.MIS is not a valid filename !");
}

// A name is one file of the shown folder: a folder step or a separator
// typed into it is refused like any other bad name, an empty one asks for
// a name, and the edit takes at most 20 characters, which are kept whole.
TEST_F(MissionDialog, NamesThatLeaveTheFolderOrAreEmptyAreRefusedAndLongOnesAreCut) {
  struct Case {
    const char* typed;
    const char* message;
  };
  const Case cases[] = {{"..", ".. is not a valid filename !"},
                        {"../x.mis", "../x.mis is not a valid filename !"},
                        {"", "Please enter a file name !"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    boxes.clear();
    MissionFileRequest r = Request(14);
    TypeName(c.typed);
    Press(0x1C);
    Press(0x1C);
    Press(0x01);
    Run(&r);
    EXPECT_EQ(r.accepted, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.message);
  }
  // A backslash cannot be typed through the keys the fixture knows: set it.
  {
    boxes.clear();
    MissionFileRequest r = Request(14);
    Check([] { Ctl(MissionDialogName)->SetText("..\\escape.mis"); });
    Press(0x1C);
    Press(0x1C);
    Press(0x01);
    Run(&r);
    EXPECT_EQ(r.accepted, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "..\\escape.mis is not a valid filename !");
    EXPECT_FALSE(fs::exists(tree / "escape.mis"));
  }
  MissionFileRequest r = Request(14);
  TypeName("abcdefghijklmnopqrstuvwxyz");
  Press(0x1C);
  Run(&r);
  EXPECT_EQ(r.accepted, 1);
  EXPECT_EQ(std::string(RememberedMissionFileName), "abcdefghijklmnopqrst");
  EXPECT_EQ(std::string(r.path), missions + "\\abcdefghijklmnopqrst");
}

// A file name of 63 characters is remembered whole; one of 64 does not fit
// the remembered name and is refused with a message rather than cut.
TEST_F(MissionDialog, LoadingKeepsNamesAtTheLimitWholeAndRefusesLongerOnes) {
  const std::string fits(59, 'f'), over(60, 'o');
  std::ofstream(tree / "missions" / (fits + ".mis")) << "x";
  std::ofstream(tree / "missions" / (over + ".mis")) << "x";
  {
    MissionFileRequest r = Request(13);
    Pick(MissionDialogFiles, over + ".mis");
    Press(0x1C);
    Press(0x1C);  // OK on the box
    Pick(MissionDialogFiles, fits + ".mis");
    Press(0x1C);
    Run(&r);
    EXPECT_EQ(r.accepted, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, over + ".mis is too long a path !");
    EXPECT_EQ(std::string(RememberedMissionFileName), fits + ".mis");
  }
  // A file gone between the choice and LOAD.
  boxes.clear();
  MissionFileRequest r = Request(13);
  Pick(MissionDialogFiles, "alpha.mis");
  const fs::path alpha = tree / "missions" / "alpha.mis";
  Check([alpha] { fs::remove(alpha); });
  Press(0x1C);
  Press(0x1C);
  Press(0x01);
  Run(&r);
  EXPECT_EQ(r.accepted, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "alpha.mis does not exist !");
}

TEST_F(MissionDialog, TheDialogMatchesItsReferencePicture) {
  // The picture shows the folder: a tree of a fixed name.
  const fs::path fixed = fs::temp_directory_path() / "vh_mission_dialog_picture";
  fs::remove_all(fixed);
  fs::create_directories(fixed / "missions" / "campaign");
  for (const char* f : {"missions/alpha.mis", "missions/Bravo.MIS", "missions/dawn patrol.mis"})
    std::ofstream(fixed / f) << "x";
  Roots = {Windows(fixed) + "\\", "C:\\"};
  MissionFileRequest r = Request(14);
  std::snprintf(r.initialFolder, sizeof r.initialFolder, "%s", Windows(fixed / "missions").c_str());
  std::vector<uint8_t> shot;
  static std::vector<uint8_t>* out = &shot;
  Pick(MissionDialogFiles, "alpha.mis");
  Then([] {});
  Then([] {});
  Check([] {
    *out = dd::SurfaceRGB(FrontEndDisplay.primary);
    if (const char* folder = std::getenv("VARNHOLD_WRITE_REFERENCES"))
      dd::WriteSurfacePng(FrontEndDisplay.primary, std::string(folder) + "/mission_file_dialog.png");
  });
  Press(0x01);
  Run(&r);
  fs::remove_all(fixed);
  ASSERT_FALSE(shot.empty());
  int w = 0, h = 0;
  const std::vector<uint8_t> ref = ReferencePictureRgb("missions/mission_file_dialog.png", &w, &h);
  ASSERT_EQ(w, 800) << "no reference picture at " << ReferencePicturePath("missions/mission_file_dialog.png");
  ASSERT_EQ(h, 600);
  EXPECT_LE(DifferingPixels(shot, ref, 8), 80);
}

}  // namespace
