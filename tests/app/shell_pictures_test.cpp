// The shell's rooms as the sample game folder paints them, through the
// program's wiring: the info room of the first start, the war-room
// panorama, the war-room desk with its lamps dark and one lit, and the
// shortcut screen, each against a reviewed picture.
#include <cstdlib>

#include "tests/app/shell_session.h"
#include "tests/support/game_folder.h"

namespace {

using namespace shelltest;

class ShellPictures : public ShellSession {
 protected:
  void MountRooms() override {
    ASSERT_GE(MountResources(gametest::GameFolderPattern(VARNHOLD_GAME_DIR, "ui.sqi").c_str()), 1);
    // The GUI's fonts stand loose in the game folder's UI folder.
    std::filesystem::create_directory_symlink(std::filesystem::path(VARNHOLD_GAME_DIR) / "UI", root_ / "UI");
  }
  // The front buffer against the reference; VARNHOLD_WRITE_REFERENCES=<folder>
  // writes what was shown there.
  static void ExpectPicture(const std::string& name) {
    if (const char* out = std::getenv("VARNHOLD_WRITE_REFERENCES"))
      dd::WriteSurfacePng(FrontEndDisplay.primary, std::string(out) + "/" + name);
    int w = 0, h = 0;
    const std::vector<uint8_t> ref = guitest::ReferencePictureRgb("gui/" + name, &w, &h);
    ASSERT_EQ(w, 800) << "no reference picture at " << guitest::ReferencePicturePath("gui/" + name);
    EXPECT_LE(guitest::DifferingPixels(dd::SurfaceRGB(FrontEndDisplay.primary), ref, 24), 200) << name;
  }
};

TEST_F(ShellPictures, TheInfoRoomTheWarRoomAndTheShortcutScreen) {
  Pass();
  Pass();
  ASSERT_EQ(State(), ShellRoomInfo);
  ExpectPicture("shell_info_room.png");
  ShellRequestState(ShellRoomWarPanorama);
  Pass();
  Pass();
  ASSERT_EQ(State(), ShellRoomWarPanorama);
  EXPECT_EQ(ShellState.scroll, 1600);  // where the mouse (x 400) points on the 4000 pixels
  ExpectPicture("shell_war_room.png");
  ASSERT_NO_FATAL_FAILURE(OpenShortcuts());
  Pass();
  Pass();
  ExpectPicture("shell_shortcuts.png");
}

// The desk's lamps stand beside the labels they light for, never over
// them: the top of the Single Mission label, which a lamp used to cover,
// is shown and lights the lamp, and a click there (through the mouse's
// events) opens the war-room panorama.
TEST_F(ShellPictures, TheWarRoomDeskShowsEveryLabelWholeAndLightsTheLampOfThePointedOne) {
  Pass();
  Pass();
  ShellRequestState(ShellRoomWarDesk);
  SetMousePosition(795, 595, 0);
  Pass();
  Pass();
  ASSERT_EQ(State(), ShellRoomWarDesk);
  ExpectPicture("shell_war_desk.png");
  SetMousePosition(150, 203, 0);
  Pass();
  Pass();
  ExpectPicture("shell_war_desk_lit.png");
  Click(150, 203);
  Pass();
  EXPECT_EQ(State(), ShellRoomWarPanorama);
}

}  // namespace
