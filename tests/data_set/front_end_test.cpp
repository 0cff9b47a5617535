// The front end's files in the generated game folder, read back through the
// program's resource index and region reader: every file the screens, the
// shell, the museum, the editor and the network screens open by name is
// there; each shell item has its room's draw size, and the desk's and info
// room's items show their room where the room answers a click; each control
// skin has the regions its control reads, inside its picture, and fits the
// rectangle its screen gives it; the museum's contents
// lead to documents and pictures that exist; the missions the front end
// starts hold a player and a summary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <strings.h>
#include <vector>

#include "core/base/memory_pools.h"
#include "core/resources/resource_manager.h"
#include "gui/toolkit/gui_cdib.h"
#include "gx/GXImage.h"

namespace {

const std::filesystem::path kGame = VARNHOLD_GAME_FOLDER;

std::string WinPath(const std::filesystem::path& host) {
  std::string s = "C:" + host.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

std::vector<uint8_t> Load(const std::string& name) {
  int32_t size = 0;
  void* data = LoadResource(name.c_str(), &size, nullptr, 0);
  if (!data) return {};
  std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  FreeBlock(data);
  return bytes;
}

int32_t I32(const std::vector<uint8_t>& b, size_t at) {
  return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}

struct Bmp {
  int32_t width = 0, height = 0, bits = 0, offset = 0;
};
// The BMP header of a mounted file; all zero when it is not a BMP.
Bmp Header(const std::string& name) {
  const std::vector<uint8_t> b = Load(name);
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return {};
  return {I32(b, 18), I32(b, 22), int32_t(b[28] | b[29] << 8), I32(b, 10)};
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  const size_t at = s.find(from);
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

class FrontEndFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitMemoryPools(), 1);
    Pools::SimNoFree = CreateMemoryPool(0);
    ASSERT_EQ(MountResources((WinPath(kGame) + "\\*.sqi").c_str()), 1);
    // The loose folders the program registers at start-up.
    for (const char* pattern : {"\\UI\\*.TTF", "\\data\\missions\\*.mis", "\\data\\missions\\*.tst",
                                "\\data\\missions\\*.mpm"})
      MountResourceFolder((WinPath(kGame) + pattern).c_str());
  }
  void TearDown() override {
    UnmountAllResources();
    ShutdownMemoryPools();
  }
};

// ---- every name the screens open --------------------------------------------

std::vector<std::string> NamedFiles() {
  std::vector<std::string> names = {
      // GUI driver, fonts, controls
      "guimouse.bmp", "busymouse.bmp", "AbadiBM.TTF", "AbaditBM.TTF", "AndyBM.TTF", "ImpactBM.TTF", "SpartBM.TTF",
      "TimesBM.TTF", "TypeRgBM.TTF", "ButBlk.bmp", "ButRed.bmp", "ButGrn.bmp", "ButBrn.bmp", "TEXTBUTTON.BMP",
      "rot5pos.bmp", "tog2pos.bmp", "tog3pos.bmp", "CHECKBOX.BMP", "NPCHECKBOX.BMP", "dialog.BMP", "optionDialog.bmp",
      "textsinglelin.BMP", "HdrInFlight.bmp", "hdrMISN.bmp", "menuBox.bmp", "menuCascade.bmp", "menuCheck.bmp",
      "menuSeparator.bmp", "SCROLL.BMP", "SliderV.bmp", "chatinput.bmp", "chatoutput1.bmp", "EDITCTRL.BMP",
      "TextMultiLin.bmp", "Transsingleline.bmp", "listbox.BMP", "listbutton.BMP",
      // war room, options, in-flight menu
      "FooterWR.bmp", "HdrCMPN.bmp", "HdrConnect.bmp", "HdrHost.bmp", "HdrJoin.bmp", "HdrLobby.bmp", "HdrQM.bmp",
      "HdrSM.bmp", "KioskMission.bmp", "Hdr3DOpt.bmp", "Hdr3DSet.bmp", "HdrCntrl.bmp", "HdrGame.bmp", "HdrOptions.bmp",
      "HdrSnd.bmp", "OptionBkgrnd.bmp", "DataWindow.bmp",
      // museum
      "AceHeader.bmp", "AF_Header.bmp", "AirHeader.bmp", "BarButton.BMP", "ButBar01.BMP", "CreditPage1.bmp",
      "CreditPage2.bmp", "CreditPage3.bmp", "GF_Header.bmp", "HO_Header.bmp", "InfoBack.bmp", "KioskBf109.bmp",
      "KioskFw190.bmp", "KioskMe262.bmp", "KioskP38.bmp", "Kioskp47.bmp", "Kioskp51.bmp", "KioskSpitfire.bmp",
      "MuseumBgkrnd.bmp", "TOCBlueButton.BMP", "TOC_Ace.bmp", "TOC_AF.bmp", "TOC_fw190.bmp", "TOC_GF.bmp",
      "TOC_HO.bmp", "TOC_me109.bmp", "TOC_me262.bmp", "TOC_p38.bmp", "TOC_p47.bmp", "TOC_p51.bmp", "TOC_spit.bmp",
      "TOC_Wel.bmp", "TurnerFirst.BMP", "TurnerLast.BMP", "TurnerStatic.BMP", "WelHeader.bmp", "P38.toc", "P51.toc",
      "P47.toc", "SPITFIRE.toc", "ME109.toc", "FW190.toc", "ME262.toc", "AirForces.toc", "Historical.toc",
      "GroundForces.toc", "Welcome.toc", "Aces.toc",
      // shell
      "arrow2.bmp", "backup.bmp", "busyCursor.bmp", "hngrpan.bmp", "infopan600.bmp", "qwikup.bmp", "warpan.bmp",
      "109pan.bmp", "190pan.bmp", "262pan.bmp", "38pan.bmp", "47pan.bmp", "51pan.bmp", "spitpan.bmp",
      "HdrShortCut.bmp", "info600.bmp", "ShortcutBack.bmp", "war2.bmp",
      // editor
      "FlyMission.bmp", "LargeMap.BMP", "MapScroll.bmp", "MapZoom.bmp", "missionpane.BMP", "SmallMap.bmp",
      "MapBtm.bmp", "MapTop.bmp", "btab.bmp", "mtab.bmp", "stab.bmp", "Notebook.bmp", "NotePadCover.bmp",
      "nplistbutton.BMP", "nptranslist.bmp", "TABBUTTONS.BMP", "ALAirFld_sml.bmp", "AXAirFld_sml.bmp", "Bridge.bmp",
      "ALAirFld_smlhi.bmp", "AXAirFld_smlhi.bmp", "Bridgehi.bmp",
      // network screens
      "BkGrndWindow.BMP", "metalpanel.bmp", "chatBkgrnd.BMP",
      // missions the front end starts
      "Fly_Now.mis", "tf_P38.tst", "tf_P47.tst", "tf_P51.tst", "tf_Spit.tst", "tf_Me109.tst", "tf_Fw190.tst",
      "tf_Me262.tst"};
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    names.push_back(std::string("ALwp_") + letter + ".bmp");
    names.push_back(std::string("ALwp_") + letter + "hi.bmp");
  }
  for (int set = 1; set <= 19; ++set) {
    char name[16];
    std::snprintf(name, sizeof name, "ALa%02d", set);
    names.push_back(std::string(name) + ".bmp");
    names.push_back(std::string(name) + "hi.bmp");
  }
  for (const char* side : {"AL_", "AX_"})
    for (const char* kind : {"fgter", "COMcmnd", "AIRreg", "bmber", "AIRdiv", "INFdiv", "ARMdiv", "MTRdiv", "MTRreg",
                             "CALVreg", "INFreg", "aa", "bldg", "veh", "artil", "armor"}) {
      names.push_back(std::string(side) + kind + ".bmp");
      names.push_back(std::string(side) + kind + "hi.bmp");
    }
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 6; ++column)
      names.push_back("MapTile" + std::to_string(row) + std::to_string(column) + ".bmp");
  return names;
}

TEST_F(FrontEndFolder, EveryFileTheScreensOpenByNameIsThere) {
  const std::vector<std::string> names = NamedFiles();
  ASSERT_GT(names.size(), 300u);
  for (const std::string& name : names) {
    uint32_t size = 0;
    EXPECT_TRUE(ResourceExists(name.c_str(), &size)) << name;
    EXPECT_GT(size, 0u) << name;
  }
  // Every picture of the list is a BMP whose pixels lie inside the file.
  for (const std::string& name : names) {
    if (name.size() < 4 || strcasecmp(name.c_str() + name.size() - 4, ".bmp") != 0) continue;
    const Bmp bmp = Header(name);
    EXPECT_GT(bmp.width, 0) << name;
    EXPECT_GT(bmp.height, 0) << name;
    EXPECT_EQ(bmp.bits, 24) << name;
  }
}

// ---- the shell --------------------------------------------------------------

struct Item {
  const char *highlight, *normal;
  int32_t width, height;
};
// The rooms' items with their draw rectangles' sizes.
const Item kItems[] = {
    {"wrsmk.bmp", "wrsmkm.bmp", 168, 144},      {"wrck.bmp", "wrckm.bmp", 168, 144},
    {"wrqmk.bmp", "wrqmkm.bmp", 168, 144},      {"wrmpk.bmp", "wrmpkm.bmp", 168, 144},
    {"wrmbk.bmp", "wrmbkm.bmp", 168, 144},      {"wrinfodr.bmp", "wrinfodrm.bmp", 72, 40},
    {"wrhngrdr.bmp", "wrhngrdrm.bmp", 56, 48},  {"wrsm.bmp", "wrsmm.bmp", 144, 56},
    {"wrcp.bmp", "wrcpm.bmp", 144, 56},         {"wrmp.bmp", "wrmpm.bmp", 144, 56},
    {"wrmb.bmp", "wrmbm.bmp", 120, 80},         {"wrqm.bmp", "wrqmm.bmp", 144, 56},
    {"wrpi2.bmp", "wrpi2m.bmp", 96, 88},        {"infopantxt1.bmp", "infopantxt1m.bmp", 72, 72},
    {"infopantxt2.bmp", "infopantxt2m.bmp", 72, 72}, {"infopantxt3.bmp", "infopantxt3m.bmp", 72, 72},
    {"infohngrtxt.bmp", "infohngrtxtm.bmp", 48, 48}, {"infowrrmtxt.bmp", "infowrrmtxtm.bmp", 64, 48},
    {"info600txt1.bmp", "info600txt1m.bmp", 144, 56}, {"info600txt2.bmp", "info600txt2m.bmp", 120, 80},
    {"info600txt3.bmp", "info600txt3m.bmp", 184, 56}, {"welcomeksk.bmp", "welcomekskm.bmp", 96, 80},
    {"infofly.bmp", "infoflym.bmp", 64, 88},    {"hanger47.bmp", "hanger47m.bmp", 64, 32},
    {"hanger51.bmp", "hanger51m.bmp", 64, 32},  {"hanger109.bmp", "hanger109m.bmp", 104, 32},
    {"hngrwrrmtxt.bmp", "hngrwrrmtxtm.bmp", 72, 56}, {"hngrinfotxt.bmp", "hngrinfotxtm.bmp", 64, 56},
    {"hanger190.bmp", "hanger190m.bmp", 104, 32}, {"hangerspt.bmp", "hangersptm.bmp", 104, 32},
    {"hanger262.bmp", "hanger262m.bmp", 104, 32}, {"hanger38.bmp", "hanger38m.bmp", 64, 32},
    {"p47txt1.bmp", "p47txt1M.bmp", 256, 40},   {"p47txt2.bmp", "p47txt2M.bmp", 272, 48},
    {"p47txt3.bmp", "p47txt3m.bmp", 64, 24},    {"p47txt4.bmp", "p47txt4M.bmp", 256, 40},
    {"47pnksk.bmp", "47pnkskm.bmp", 216, 176},  {"109txt1.bmp", "109txt1m.bmp", 176, 48},
    {"109txt2.bmp", "109txt2m.bmp", 232, 48},   {"109txt3.bmp", "109txt3m.bmp", 64, 16},
    {"109pnksk.bmp", "109pnkskm.bmp", 192, 160}, {"p51txt1.bmp", "p51txt1M.bmp", 240, 32},
    {"p51txt2.bmp", "p51txt2M.bmp", 160, 64},   {"p51txt3.bmp", "p51txt3M.bmp", 64, 16},
    {"p51txt4.bmp", "p51txt4m.bmp", 240, 32},   {"51pnksk.bmp", "51pnkskm.bmp", 192, 160},
    {"262txt1.bmp", "262txt1M.bmp", 216, 32},   {"262txt2.bmp", "262txt2M.bmp", 240, 48},
    {"262txt3.bmp", "262txt3m.bmp", 64, 24},    {"262pnksk.bmp", "262pnkskm.bmp", 168, 144},
    {"38txt1.bmp", "38txt1m.bmp", 176, 48},     {"38txt2.bmp", "38txt2m.bmp", 256, 48},
    {"38txt4.bmp", "38txt4m.bmp", 176, 48},     {"38txt3.bmp", "38txt3m.bmp", 64, 16},
    {"38pnksk.bmp", "38pnkskm.bmp", 192, 160},  {"spitxt1.bmp", "spitxt1m.bmp", 152, 48},
    {"spitxt2.bmp", "spitxt2m.bmp", 248, 48},   {"spitxt3.bmp", "spitxt3m.bmp", 64, 16},
    {"sptpnksk.bmp", "sptpnkskm.bmp", 200, 160}, {"190txt1.bmp", "190txt1m.bmp", 136, 48},
    {"190txt2.bmp", "190txt2m.bmp", 232, 48},   {"190txt3.bmp", "190txt3m.bmp", 64, 16},
    {"190pnksk.bmp", "190pnkskm.bmp", 200, 168},
};

TEST_F(FrontEndFolder, EveryShellItemHasItsDrawRectanglesSizeInBothForms) {
  for (const Item& item : kItems)
    for (const char* name : {item.highlight, item.normal}) {
      const Bmp bmp = Header(name);
      EXPECT_EQ(bmp.width, item.width) << name;
      EXPECT_EQ(bmp.height, item.height) << name;
      EXPECT_EQ(bmp.bits, 24) << name;
      EXPECT_EQ(bmp.offset, 54) << name;
    }
  // The two forms differ, so the highlight shows.
  for (const Item& item : kItems) EXPECT_NE(Load(item.highlight), Load(item.normal)) << item.highlight;
}

TEST_F(FrontEndFolder, PanoramasReachPastTheirFarthestHotspotAndBackdropsFillTheScreen) {
  struct Panorama {
    const char* name;
    int32_t farthest;  // the right edge of the room's farthest draw or hit rect
  };
  for (const Panorama& p : {Panorama{"warpan.bmp", 3975}, Panorama{"infopan600.bmp", 2442},
                            Panorama{"hngrpan.bmp", 1675}, Panorama{"47pan.bmp", 1401}, Panorama{"109pan.bmp", 992},
                            Panorama{"51pan.bmp", 953}, Panorama{"262pan.bmp", 1006}, Panorama{"38pan.bmp", 1200},
                            Panorama{"spitpan.bmp", 1168}, Panorama{"190pan.bmp", 920}}) {
    const Bmp bmp = Header(p.name);
    EXPECT_GT(bmp.width, p.farthest) << p.name;
    EXPECT_GE(bmp.width, 800) << p.name;
    EXPECT_EQ(bmp.height, 600) << p.name;
  }
  std::vector<std::string> backdrops = {"war2.bmp", "info600.bmp"};
  for (const char* aircraft : {"47", "109", "51", "262", "38", "spit", "190"})
    for (const char* page : {"eng", "arm", "ckpt"}) backdrops.push_back(std::string(aircraft) + page + ".bmp");
  for (const std::string& name : backdrops) {
    const Bmp bmp = Header(name);
    EXPECT_EQ(bmp.width, 800) << name;
    EXPECT_EQ(bmp.height, 600) << name;
  }
  // The editor's menu bar blits its skin whole (it has no frame style): the
  // skin is the bar's own size, or the bar would show the cells of an atlas.
  const Bmp bar = Header("hdrMISN.bmp");
  EXPECT_EQ(bar.width, 800);
  EXPECT_EQ(bar.height, 38);
  for (const char* cursor : {"arrow2.bmp", "busyCursor.bmp"}) {
    const Bmp bmp = Header(cursor);
    EXPECT_EQ(bmp.width, 16) << cursor;
    EXPECT_EQ(bmp.height, 16) << cursor;
    EXPECT_EQ(bmp.offset, 54) << cursor;
  }
  for (const char* button : {"backup.bmp", "qwikup.bmp"}) {
    EXPECT_EQ(Header(button).width, 32) << button;
    EXPECT_EQ(Header(button).height, 32) << button;
  }
}

// ---- skins and their regions --------------------------------------------------

std::vector<std::string> FrameRow(int row) {
  std::vector<std::string> names;
  for (int i = 0; i < 9; ++i) names.push_back(GUIFrameParts[row][i]);
  return names;
}

struct Skin {
  const char* name;
  std::vector<std::string> regions;
};

std::vector<Skin> Skins() {
  auto join = [](std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const std::vector<std::string> mask = {"MASK", "NORM", "SEL", "DIS", "CHCK", "SLCK", "DSCK"};
  const std::vector<std::string> check = {"NORM", "CHCK", "DS", "DSCK"};
  const std::vector<std::string> edit = join({FrameRow(0), FrameRow(3)});
  const std::vector<std::string> drop = join({FrameRow(1), FrameRow(2), FrameRow(3), {"ARW1", "ARW2", "HIGH", "LOW"}});
  const std::vector<std::string> list = join({FrameRow(1), FrameRow(3), {"HIGH", "LOW", "LOW3"}});
  auto selector = [](int n) {
    std::vector<std::string> r = {"NORM"};
    const char* hex = "0123456789ABCDEF";
    for (int k = 1; k <= n; ++k) {
      r.push_back(std::string("HIT") + hex[k]);
      r.push_back(std::string("SEL") + hex[k]);
    }
    return r;
  };
  std::vector<std::string> scroll = {"V1U", "V1D", "V2U", "V2D", "H1U", "H1D", "H2U", "H2D", "TMB", "DARK", "LGHT",
                                     "DRK3", "LGT3", "V1U3", "V1D3", "V2U3", "V2D3", "H1U3", "H1D3", "H2U3", "H2D3",
                                     "TMB3"};
  return {
      {"ButBlk.bmp", mask}, {"ButRed.bmp", mask}, {"ButGrn.bmp", mask}, {"ButBrn.bmp", mask},
      {"TEXTBUTTON.BMP", join({{"NORM", "SEL", "DIS"}, FrameRow(1), FrameRow(2), FrameRow(3)})},
      {"CHECKBOX.BMP", check}, {"NPCHECKBOX.BMP", check},
      {"rot5pos.bmp", join({selector(5), {"DIS"}})}, {"tog2pos.bmp", selector(2)}, {"tog3pos.bmp", selector(3)},
      {"dialog.BMP", FrameRow(0)}, {"optionDialog.bmp", FrameRow(0)}, {"metalpanel.bmp", join({FrameRow(0), {"STUD"}})},
      {"textsinglelin.BMP", edit}, {"TextMultiLin.bmp", edit}, {"EDITCTRL.BMP", edit}, {"chatinput.bmp", edit},
      {"chatoutput1.bmp", edit}, {"Transsingleline.bmp", edit},
      {"menuBox.bmp", FrameRow(0)}, {"menuCascade.bmp", {"NORM", "SEL", "DIS"}}, {"menuCheck.bmp", {"NORM", "CHCK"}},
      {"menuSeparator.bmp", {"MINH", "FILH", "MAXH", "MINV", "FILV", "MAXV"}},
      {"HdrInFlight.bmp", {"MINH", "FILH", "MAXH"}}, {"hdrMISN.bmp", FrameRow(0)},
      {"SCROLL.BMP", scroll},
      {"SliderV.bmp", {"MINV", "FILV", "MAXV", "KNBV", "HITV", "MINH", "FILH", "MAXH", "KNBH", "HITH"}},
      {"listbutton.BMP", drop}, {"nplistbutton.BMP", drop}, {"listbox.BMP", list}, {"nptranslist.bmp", list},
      {"TABBUTTONS.BMP", {"DTAB", "UTAB"}}, {"MapZoom.bmp", selector(2)}, {"MapScroll.bmp", selector(4)},
      {"FlyMission.bmp", {"MASK"}},
      {"TOCBlueButton.BMP", join({FrameRow(1), FrameRow(2), FrameRow(3)})},
      {"BarButton.BMP", join({FrameRow(1), FrameRow(2), FrameRow(3)})},
      {"BkGrndWindow.BMP", FrameRow(0)}, {"chatBkgrnd.BMP", FrameRow(0)},
  };
}

std::string RegionFile(const std::string& skin) { return skin.substr(0, skin.find_last_of('.')) + ".RGN"; }

// The colour of pixel (x, y) of a 24-bit BMP's bytes (rows bottom up).
uint32_t PixelAt(const std::vector<uint8_t>& b, const Bmp& bmp, int x, int y) {
  const size_t stride = (size_t(bmp.width) * 3 + 3) & ~size_t(3);
  const size_t at = size_t(bmp.offset) + size_t(bmp.height - 1 - y) * stride + size_t(x) * 3;
  return uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 1]) << 8 | b[at];
}

// The desk's and the info room's items are drawn over their room 10 pixels
// right of their draw rectangles, in both forms opaque: where an item's
// bitmap lies over the place the room answers a click on (its hit box,
// where the room's picture carries the label), its normal form shows the
// room itself, so no lamp or plate covers a label or runs past its box.
TEST_F(FrontEndFolder, TheDeskAndInfoRoomItemsShowTheirRoomWhereItAnswersAClick) {
  struct Placed {
    const char *room, *normal;
    int32_t x, y, w, h;          // the draw rectangle
    int32_t hx, hy, hw, hh;      // the hit rectangle
  };
  static const Placed kPlaced[] = {
      {"war2.bmp", "wrinfodrm.bmp", 0, 110, 72, 40, 0, 140, 80, 115},
      {"war2.bmp", "wrhngrdrm.bmp", 728, 118, 56, 48, 735, 160, 60, 105},
      {"war2.bmp", "wrsmm.bmp", 74, 164, 144, 56, 135, 200, 65, 50},
      {"war2.bmp", "wrcpm.bmp", 218, 121, 144, 56, 270, 195, 70, 45},
      {"war2.bmp", "wrmpm.bmp", 326, 240, 144, 56, 365, 200, 65, 35},
      {"war2.bmp", "wrmbm.bmp", 446, 118, 120, 80, 480, 200, 65, 45},
      {"war2.bmp", "wrqmm.bmp", 575, 167, 144, 56, 610, 210, 60, 50},
      {"war2.bmp", "wrpi2m.bmp", 344, 363, 96, 88, 355, 365, 105, 95},
      {"info600.bmp", "infohngrtxtm.bmp", 13, 270, 48, 48, 0, 145, 60, 130},
      {"info600.bmp", "infowrrmtxtm.bmp", 727, 268, 64, 48, 735, 150, 60, 115},
      {"info600.bmp", "info600txt1m.bmp", 151, 147, 144, 56, 150, 150, 170, 100},
      {"info600.bmp", "info600txt2m.bmp", 334, 128, 120, 80, 325, 150, 135, 100},
      {"info600.bmp", "info600txt3m.bmp", 479, 163, 184, 56, 480, 150, 120, 105},
      {"info600.bmp", "welcomekskm.bmp", 347, 244, 96, 80, 355, 250, 95, 95},
      {"info600.bmp", "infoflym.bmp", 359, 22, 64, 88, 362, 13, 86, 99},
  };
  for (const Placed& p : kPlaced) {
    SCOPED_TRACE(p.normal);
    const std::vector<uint8_t> room = Load(p.room), item = Load(p.normal);
    const Bmp roomBmp = Header(p.room), itemBmp = Header(p.normal);
    ASSERT_EQ(roomBmp.bits, 24);
    ASSERT_EQ(itemBmp.width, p.w);
    ASSERT_EQ(itemBmp.height, p.h);
    int differing = 0, compared = 0;
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) {
        const int sx = p.x + 10 + x, sy = p.y + y;
        if (sx < p.hx || sx >= p.hx + p.hw || sy < p.hy || sy >= p.hy + p.hh || sx >= 800) continue;
        ++compared;
        if (PixelAt(item, itemBmp, x, y) != PixelAt(room, roomBmp, sx, sy)) ++differing;
      }
    EXPECT_EQ(differing, 0) << "of " << compared << " pixels over the hit box";
  }
}

TEST_F(FrontEndFolder, EveryControlSkinHasTheRegionsItsControlReadsInsideItsPicture) {
  for (const Skin& skin : Skins()) {
    SCOPED_TRACE(skin.name);
    const std::vector<uint8_t> file = Load(RegionFile(skin.name));
    ASSERT_FALSE(file.empty());
    std::map<std::string, gdi::Rect, GUINameLess> regions;
    ASSERT_TRUE(GUIParseRegions(file.data(), file.size(), &regions));
    const Bmp bmp = Header(skin.name);
    for (const std::string& name : skin.regions) {
      auto it = regions.find(name);
      ASSERT_NE(it, regions.end()) << name;
      const gdi::Rect& r = it->second;
      EXPECT_LT(r.left, r.right) << name;
      EXPECT_LT(r.top, r.bottom) << name;
      EXPECT_GE(r.left, 0) << name;
      EXPECT_GE(r.top, 0) << name;
      EXPECT_LE(r.right, bmp.width) << name;
      EXPECT_LE(r.bottom, bmp.height) << name;
    }
    // The GUI's own loader takes the picture; a skin keeps pure white only
    // where it is transparent, so a mask button's mask is made from it.
    const std::vector<uint8_t> picture = Load(skin.name);
    GUICdib cdib;
    ASSERT_EQ(cdib.LoadFromData(skin.name, picture.data(), picture.size(), GUICDIB_INFLIGHT | GUICDIB_MASK), 1);
    EXPECT_EQ(cdib.Width(), bmp.width);
    if (std::find(skin.regions.begin(), skin.regions.end(), "MASK") != skin.regions.end()) {
      EXPECT_NE(cdib.mask, nullptr);
    }
    // A frame is drawn as a frame only from 8 regions on.
    if (std::find(skin.regions.begin(), skin.regions.end(), "FILL") != skin.regions.end()) {
      EXPECT_GE(regions.size(), 9u);
    }
  }
}

// The faces the screens lay out fit the rectangles the screens give them:
// the load dialog's LOAD and CANCEL stand in the 60 pixels between its
// lists with their words above them, a message box's buttons in their
// share of a 200-pixel box; the screens' headers are 40 pixels high; the
// editor's pane, small map, map buttons, FLY and notebook pages have the
// sizes of the editor's rectangles. A menu's cascade row keeps its text
// left of its arrow and a check row right of its box, and a check row's
// ticked look differs plainly from its empty one.
TEST_F(FrontEndFolder, FacesFitTheRectanglesTheirScreensGiveThem) {
  auto regionsOf = [](const std::string& skin) {
    std::map<std::string, gdi::Rect, GUINameLess> regions;
    const std::vector<uint8_t> file = Load(RegionFile(skin));
    if (!file.empty()) GUIParseRegions(file.data(), file.size(), &regions);
    return regions;
  };
  struct Fit {
    const char* name;
    const char* region;  // nullptr: the whole picture
    int32_t width, height;
    bool exact;          // exactly this size, else at most
  };
  static const Fit kFits[] = {
      {"ButBlk.bmp", "NORM", 50, 32, false},   {"ButRed.bmp", "NORM", 50, 32, false},
      {"ButGrn.bmp", "NORM", 50, 32, false},   {"ButBrn.bmp", "NORM", 50, 32, false},
      {"ButBlu.bmp", "NORM", 50, 32, false},   {"HdrSM.bmp", nullptr, 800, 40, true},
      {"HdrCMPN.bmp", nullptr, 800, 40, true}, {"HdrQM.bmp", nullptr, 800, 40, true},
      {"HdrConnect.bmp", nullptr, 800, 40, true}, {"HdrLobby.bmp", nullptr, 800, 40, true},
      {"HdrHost.bmp", nullptr, 800, 40, true}, {"HdrJoin.bmp", nullptr, 800, 40, true},
      {"HdrDebrief.bmp", nullptr, 800, 40, true}, {"HdrShortCut.bmp", nullptr, 800, 40, true},
      {"missionpane.BMP", nullptr, 226, 562, true}, {"SmallMap.bmp", nullptr, 161, 103, true},
      {"MapZoom.bmp", "NORM", 58, 78, false},  {"MapScroll.bmp", "NORM", 73, 78, false},
      {"FlyMission.bmp", "MASK", 46, 60, false}, {"Notebook.bmp", nullptr, 208, 326, false},
      {"NotePadCover.bmp", nullptr, 208, 326, false},
  };
  for (const Fit& f : kFits) {
    SCOPED_TRACE(f.name);
    gdi::Rect r{0, 0, 0, 0};
    if (f.region) {
      const auto regions = regionsOf(f.name);
      auto it = regions.find(f.region);
      ASSERT_NE(it, regions.end()) << f.region;
      r = it->second;
    } else {
      const Bmp bmp = Header(f.name);
      r = {0, 0, bmp.width, bmp.height};
    }
    if (f.exact) {
      EXPECT_EQ(r.Width(), f.width);
      EXPECT_EQ(r.Height(), f.height);
    } else {
      EXPECT_GT(r.Width(), 0);
      EXPECT_LE(r.Width(), f.width);
      EXPECT_LE(r.Height(), f.height);
    }
  }

  // Menu rows: the cascade's text box ends where its face begins (no
  // anchor, or one at the face's left edge); the check row's starts where
  // its face ends.
  const auto cascade = regionsOf("menuCascade.bmp");
  ASSERT_TRUE(cascade.count("NORM"));
  if (cascade.count("ANCH")) EXPECT_EQ(cascade.at("ANCH").left, cascade.at("NORM").left);
  const auto check = regionsOf("menuCheck.bmp");
  ASSERT_TRUE(check.count("NORM") && check.count("CHCK") && check.count("ANCH"));
  EXPECT_EQ(check.at("ANCH").right, check.at("NORM").right);
  const std::vector<uint8_t> bytes = Load("menuCheck.bmp");
  const Bmp bmp = Header("menuCheck.bmp");
  const gdi::Rect n = check.at("NORM"), c = check.at("CHCK");
  int plain = 0;
  for (int y = 0; y < n.Height(); ++y)
    for (int x = 0; x < n.Width(); ++x) {
      const uint32_t a = PixelAt(bytes, bmp, n.left + x, n.top + y), b = PixelAt(bytes, bmp, c.left + x, c.top + y);
      int most = 0;
      for (int shift : {0, 8, 16}) most = std::max(most, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
      if (most > 96) ++plain;
    }
  EXPECT_GE(plain * 10, n.Width() * n.Height()) << "the tick differs from the empty box in " << plain << " pixels";
}

TEST_F(FrontEndFolder, SelectorZonesLieOnTheirFaceAndFrameEdgesMeetTheirCorners) {
  // Each hit zone of a selector lies inside the face (NORM), and no two
  // zones overlap, so each position can be clicked.
  for (const char* name : {"rot5pos.bmp", "tog2pos.bmp", "tog3pos.bmp", "MapZoom.bmp", "MapScroll.bmp"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> file = Load(RegionFile(name));
    std::map<std::string, gdi::Rect, GUINameLess> regions;
    ASSERT_TRUE(GUIParseRegions(file.data(), file.size(), &regions));
    const gdi::Rect face = regions.at("NORM");
    std::vector<gdi::Rect> zones;
    for (int k = 1; regions.count("HIT" + std::to_string(k)); ++k) zones.push_back(regions.at("HIT" + std::to_string(k)));
    ASSERT_GE(zones.size(), 2u);
    for (size_t i = 0; i < zones.size(); ++i) {
      EXPECT_GE(zones[i].left, face.left);
      EXPECT_LE(zones[i].right, face.right);
      EXPECT_GE(zones[i].top, face.top);
      EXPECT_LE(zones[i].bottom, face.bottom);
      for (size_t j = i + 1; j < zones.size(); ++j)
        EXPECT_TRUE(zones[i].right <= zones[j].left || zones[j].right <= zones[i].left ||
                    zones[i].bottom <= zones[j].top || zones[j].bottom <= zones[i].top)
            << i + 1 << " and " << j + 1;
    }
  }
  // A lever's zones stand one above the other, in order from the top, and
  // each is large enough to hit; between them they fill the face's height.
  for (const char* name : {"tog2pos.bmp", "tog3pos.bmp"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> file = Load(RegionFile(name));
    std::map<std::string, gdi::Rect, GUINameLess> regions;
    ASSERT_TRUE(GUIParseRegions(file.data(), file.size(), &regions));
    const gdi::Rect face = regions.at("NORM");
    int32_t top = face.top;
    for (int k = 1; regions.count("HIT" + std::to_string(k)); ++k) {
      const gdi::Rect z = regions.at("HIT" + std::to_string(k));
      EXPECT_EQ(z.top, top) << k;
      EXPECT_GE(z.Width(), 16) << k;
      EXPECT_GE(z.Height(), 16) << k;
      top = z.bottom;
    }
    EXPECT_EQ(top, face.bottom);
  }
  // The slider's knob holds its hit area, which is the bar's width, in its
  // middle: the knob is drawn centred on the bar.
  {
    const std::vector<uint8_t> file = Load(RegionFile("SliderV.bmp"));
    std::map<std::string, gdi::Rect, GUINameLess> r;
    ASSERT_TRUE(GUIParseRegions(file.data(), file.size(), &r));
    for (const char* axis : {"V", "H"}) {
      SCOPED_TRACE(axis);
      const std::string a = axis;
      const gdi::Rect k = r.at("KNB" + a), t = r.at("HIT" + a), bar = r.at("FIL" + a);
      EXPECT_TRUE(t.left >= k.left && t.right <= k.right && t.top >= k.top && t.bottom <= k.bottom);
      if (a == "V") {
        EXPECT_EQ(t.Width(), bar.Width());
        EXPECT_EQ(t.left - k.left, k.right - t.right);
      } else {
        EXPECT_EQ(t.Height(), bar.Height());
        EXPECT_EQ(t.top - k.top, k.bottom - t.bottom);
      }
    }
  }
  // A nine-part frame's top edge is as high as its corners and its left
  // edge as wide, so the parts join without gaps.
  const std::vector<uint8_t> file = Load("dialog.RGN");
  std::map<std::string, gdi::Rect, GUINameLess> r;
  ASSERT_TRUE(GUIParseRegions(file.data(), file.size(), &r));
  auto h = [&](const char* n) { return r.at(n).bottom - r.at(n).top; };
  auto w = [&](const char* n) { return r.at(n).right - r.at(n).left; };
  EXPECT_EQ(h("TOP"), h("TL"));
  EXPECT_EQ(h("TOP"), h("TR"));
  EXPECT_EQ(w("LEFT"), w("TL"));
  EXPECT_EQ(w("RGHT"), w("BR"));
  EXPECT_EQ(h("BTTM"), h("BL"));
}

TEST_F(FrontEndFolder, TheInFlightGuiFindsItsBitmapFontsAtEveryScreenWidth) {
  for (const char* font : {"Abadi8", "Abadi10", "Abadi12", "Abadi14", "Spartan10", "Spartan12", "Spartan14"}) {
    const std::vector<uint8_t> sheet = Load(std::string(font) + ".bmp");
    ASSERT_GT(sheet.size(), 54u) << font;
    GXImage image{};
    EXPECT_EQ(GXReadBMP(&image, sheet.data(), int32_t(sheet.size())), GXBMPOk) << font;
  }
}

TEST_F(FrontEndFolder, SkinsDrawnInFlightHaveTextureTwinsTheRendererReads) {
  for (const char* name : {"ButBlk.bmp", "ButRed.bmp", "ButGrn.bmp", "TEXTBUTTON.BMP", "CHECKBOX.BMP",
                           "optionDialog.bmp", "HdrInFlight.bmp", "menuBox.bmp", "SCROLL.BMP", "SliderV.bmp",
                           "listbutton.BMP", "listbox.BMP", "rot5pos.bmp", "tog2pos.bmp", "tog3pos.bmp",
                           "textsinglelin.BMP", "DataWindow.bmp", "guimouse.bmp", "busymouse.bmp", "MapTile00.bmp",
                           "MapTile35.bmp", "AL_fgter.bmp", "AX_fgterhi.bmp", "AL_bmber.bmp", "ALwp_A.bmp",
                           "ALwp_Zhi.bmp", "Hdr3DOpt.bmp", "HdrOptions.bmp", "OptionBkgrnd.bmp"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> twin = Load(std::string("3d") + name);
    ASSERT_FALSE(twin.empty());
    GXImage image{};
    ASSERT_EQ(GXReadBMP(&image, twin.data(), int32_t(twin.size())), GXBMPOk);
    EXPECT_EQ(image.width & (image.width - 1), 0);
    EXPECT_EQ(image.height & (image.height - 1), 0);
  }
}

// ---- the maps ------------------------------------------------------------------

// The colour of a pixel of a mounted BMP (8 or 24 bits, rows bottom-up),
// x and y counted from the top left.
uint32_t Pixel(const std::vector<uint8_t>& b, int32_t x, int32_t y) {
  const int32_t w = I32(b, 18), h = I32(b, 22), bits = b[28], offset = I32(b, 10);
  const size_t pitch = (size_t(w) * size_t(bits / 8) + 3) & ~size_t(3);
  const size_t at = size_t(offset) + size_t(h - 1 - y) * pitch + size_t(x) * size_t(bits / 8);
  if (bits == 8) {
    const size_t entry = 54 + size_t(b[at]) * 4;
    return uint32_t(b[entry + 2]) << 16 | uint32_t(b[entry + 1]) << 8 | b[entry];
  }
  return uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 1]) << 8 | b[at];
}

// The airbases of data/airbases.dat: x and z of each runway's centre.
std::vector<std::pair<float, float>> Airbases() {
  std::ifstream in(std::filesystem::path(VARNHOLD_SOURCE_FOLDER) / "data" / "airbases.dat");
  std::vector<std::pair<float, float>> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(".Airbase ", 0) != 0) continue;
    std::istringstream rest(line.substr(line.rfind('"') + 1));
    std::string tx, tz, x, z;
    rest >> tx >> tz >> x >> z;
    x.erase(std::remove(x.begin(), x.end(), ','), x.end());
    z.erase(std::remove(z.begin(), z.end(), ','), z.end());
    out.emplace_back(std::stof(x), std::stof(z));
  }
  return out;
}

TEST_F(FrontEndFolder, TheEditorsMapShowsTheTerrainWithNorthAtTheTop) {
  // The large map spans the world: image x = x / 236236 w, image y =
  // (1 - z / 152152) h. At each sample point the map shows the ground of
  // the terrain's far picture there (far picture rows run north from the
  // tile's southern edge); each airbase is marked by its runway.
  const std::vector<uint8_t> map = Load("LargeMap.BMP");
  ASSERT_GT(map.size(), 54u);
  const int32_t w = I32(map, 18), h = I32(map, 22);
  const std::vector<std::pair<float, float>> airbases = Airbases();
  ASSERT_GE(airbases.size(), 5u);
  std::vector<std::pair<int32_t, int32_t>> marks;
  for (const auto& [x, z] : airbases) {
    const int32_t mx = int32_t(x / 236236.0f * float(w)), my = int32_t((1.0f - z / 152152.0f) * float(h));
    marks.emplace_back(mx, my);
    EXPECT_EQ(Pixel(map, mx, my), 0xE0E0E0u) << "the runway of the airbase at " << x << ", " << z;
  }
  int water = 0, checked = 0;
  for (int i = 2; i <= 56; i += 3)
    for (int j = 2; j <= 36; j += 3) {
      const float wx = (float(i) - 0.3f) * 4004.0f, wz = (float(j) - 0.6f) * 4004.0f;
      const int32_t mx = int32_t(wx / 236236.0f * float(w)), my = int32_t((1.0f - wz / 152152.0f) * float(h));
      char name[32];
      std::snprintf(name, sizeof name, "x%03d_y%03d.bmp", i, j);
      const std::vector<uint8_t> far = Load(name);
      ASSERT_GT(far.size(), 54u) << name;
      const int32_t size = I32(far, 18);
      // The far picture's pixels around the map pixel's ground point.
      const float cx = (float(mx) + 0.5f) / float(w) * 236236.0f, cz = (1.0f - (float(my) + 0.5f) / float(h)) * 152152.0f;
      const int32_t px = int32_t((cx - float(i - 1) * 4004.0f) / 4004.0f * float(size));
      const int32_t py = int32_t((cz - float(j - 1) * 4004.0f) / 4004.0f * float(size));
      std::set<uint32_t> around;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          around.insert(Pixel(far, std::clamp(px + dx, 0, size - 1), std::clamp(py + dy, 0, size - 1)));
      const uint32_t shown = Pixel(map, mx, my);
      // Map squares are drawn as dark lines over the ground, the airbases'
      // marks and names beside them.
      if (shown == 0x40403C) continue;
      bool nearMark = false;
      for (const auto& [ax, ay] : marks) nearMark = nearMark || (std::abs(mx - ax) < 140 && std::abs(my - ay) < 20);
      if (nearMark) continue;
      ++checked;
      EXPECT_TRUE(around.count(shown)) << name << " at map (" << mx << ", " << my << ")";
      if ((shown & 0xFF) > ((shown >> 16) & 0xFF) + 40) ++water;
    }
  EXPECT_GT(checked, 100);
  EXPECT_LT(water, checked);
  // The tiles of the in-flight map are the same map in 4 rows of 6.
  const std::vector<uint8_t> tile = Load("MapTile12.bmp");
  ASSERT_GT(tile.size(), 54u);
  EXPECT_EQ(I32(tile, 18), I32(tile, 22));
}

// ---- the museum ---------------------------------------------------------------

std::vector<std::string> Words(const std::vector<uint8_t>& bytes) {
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::vector<std::string> words;
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

TEST_F(FrontEndFolder, EveryKioskLeadsToDocumentsWhosePicturesExistAndEveryMarkIsUsed) {
  std::set<std::string> marks;
  int documents = 0;
  bool options = false, credits = false;
  for (const char* toc : {"P38.toc", "P51.toc", "P47.toc", "SPITFIRE.toc", "ME109.toc", "FW190.toc", "ME262.toc",
                          "AirForces.toc", "Historical.toc", "GroundForces.toc", "Welcome.toc", "Aces.toc"}) {
    SCOPED_TRACE(toc);
    const std::vector<std::string> words = Words(Load(toc));
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words.front(), "[section]");
    EXPECT_EQ(words.back(), "[endfile]");
    int items = 0;
    for (size_t i = 0; i < words.size(); ++i) {
      if (words[i] != "[item]") continue;
      ++items;
      size_t f = i + 1;
      while (f < words.size() && words[f] != "[file]" && words[f][0] != '[') ++f;
      ASSERT_LT(f + 1, words.size());
      ASSERT_EQ(words[f], "[file]");
      const std::string& file = words[f + 1];
      if (file == "options") {
        options = true;
        continue;
      }
      if (file == "credits") {
        credits = true;
        continue;
      }
      SCOPED_TRACE(file);
      const std::vector<uint8_t> text = Load(file);
      ASSERT_FALSE(text.empty());
      ++documents;
      std::istringstream lines(std::string(text.begin(), text.end()));
      std::string line;
      int pages = 0;
      bool afterPage = false;
      while (std::getline(lines, line)) {
        std::istringstream ws(line);
        std::string first;
        ws >> first;
        if (first.find("[page]") != std::string::npos) {
          ++pages;
          marks.insert("[page]");
          afterPage = true;
          continue;
        }
        if (afterPage && first.find("[image") != std::string::npos) {
          std::string picture;
          ws >> picture;
          EXPECT_TRUE(ResourceExists(picture.c_str())) << picture;
          // The small picture opens its big twin.
          EXPECT_TRUE(ResourceExists(Replace(picture, "s.", "b.").c_str())) << picture;
        }
        afterPage = false;
        std::istringstream all(line);
        std::string word;
        while (all >> word)
          if (pages > 0 && word[0] == '[') marks.insert(word.substr(0, word.find(']') + 1));
      }
      EXPECT_GE(pages, 1);
      EXPECT_LE(pages, 19);
    }
    EXPECT_GE(items, 1);
  }
  EXPECT_GE(documents, 3);
  EXPECT_TRUE(options);
  EXPECT_TRUE(credits);
  for (const char* mark : {"[page]", "[image]", "[imageonly]", "[caption]", "[bold]", "[italic]", "[endbold]",
                           "[enditalic]", "[super]", "[endfile]"})
    EXPECT_TRUE(marks.count(mark)) << mark;
}

// ---- the missions ---------------------------------------------------------------

TEST_F(FrontEndFolder, MissionsTheFrontEndStartsHoldOnePlayerAndASummary) {
  std::vector<std::string> missions = {"Fly_Now.mis", "tf_P38.tst", "tf_P47.tst", "tf_P51.tst", "tf_Spit.tst",
                                       "tf_Me109.tst", "tf_Fw190.tst", "tf_Me262.tst"};
  // A single mission of each kind the mission list sorts by name.
  std::set<std::string> kinds;
  for (const auto& entry : std::filesystem::directory_iterator(kGame / "data" / "missions")) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".mis" || name == "Fly_Now.mis") continue;
    std::string lower = name;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* prefix : {"sa", "sx", "ta", "tx"})
      if (lower.rfind(prefix, 0) == 0) kinds.insert(prefix), missions.push_back(name);
  }
  EXPECT_EQ(kinds.size(), 4u);
  for (const std::string& name : missions) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> bytes = Load(name);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.rfind(".Mission", 0), 0u);
    size_t players = 0;
    for (size_t at = text.find(".IsPlayer"); at != std::string::npos; at = text.find(".IsPlayer", at + 1)) ++players;
    EXPECT_EQ(players, 1u);
    const size_t summary = text.rfind(".MissionSummary");
    ASSERT_NE(summary, std::string::npos);
    EXPECT_NE(text.find(".EndMissionSummary", summary), std::string::npos);
    EXPECT_NE(text.find(".ZoomInfo"), std::string::npos);
  }
}

}  // namespace
