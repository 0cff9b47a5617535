// A picture of the edit mode over the sample dogfight, drawn headless
// through the OpenGL back end by the program's own flight frame: the track
// view with a selected aircraft in its sphere and the help lines;
// compared with a reviewed reference picture of our own,
// tests/data/missions/edit_mode.png (VARNHOLD_WRITE_REFERENCES=<folder>
// writes the frame as <folder>/../missions/edit_mode.ppm).
#include "gx/opengl/GXOpenGL.h"
#include "tests/gx_opengl/gl_fixture.h"
#include "tests/gui/editmode/edit_mode_fixture.h"
#include "tests/support/game_folder.h"

namespace {

using namespace editmode_test;

class EditModePicture : public EditModeFlight {
 protected:
  void SetUp() override {
    EditModeFlight::SetUp();
    // The OpenGL context in place of the recording one, over every archive
    // of the game folder.
    GXShutdown(&gx_);
    for (int api = 0; api < 3; ++api) GXUnregisterBackEnd(api);
    GXResetDeviceTable();
    GXRegisterOpenGL();
    GXResetDeviceTable();
    gx_ = GXC{};
    ASSERT_GT(MountResources(gametest::GameFolderPattern(VARNHOLD_GAME_DIR, "*.sqi").c_str()), 0);
    ASSERT_EQ(GXInit(&gx_, gxtest::Allocate, gxtest::Free, gametest::LoadGameFile, gxtest::FreeFile,
                     gxtest::Reserved, nullptr, GXApiOpenGL, 0, Width, Height, 16, 16, nullptr),
              1);
  }
};

TEST_F(EditModePicture, TheEditModeOverTheFlightMatchesItsReferencePicture) {
  Start("dogfight.mis");
  EnterByKeys();
  ASSERT_EQ(EditModeState.active, 1);
  Hold(KeyCode::LeftCtrl, true);
  Hold(KeyCode::LeftShift, true);
  Key(KeyCode::H, ModLeftCtrl | ModLeftShift);
  Hold(KeyCode::LeftCtrl, false);
  Hold(KeyCode::LeftShift, false);
  ASSERT_EQ(EditModeState.helpShown, 1);
  // A second aircraft of the mission in front of the camera, selected.
  SimEntity* other = OtherAircraft();
  ASSERT_TRUE(other);
  InFront(other, 10.0f);
  EditModeState.selection = other;
  Frame();
  Frame();
  float px = 0, py = 0;
  ASSERT_TRUE(EditProjectPoint(other->position, &px, &py));
  gltest::ExpectMatchesReference("../missions/edit_mode", gltest::ReadFrame(&gx_, 0), Width, Height, 8, 300);
}

}  // namespace
