// The name tables of mission files and their look-ups.
#include <gtest/gtest.h>

#include "ai/brains/group_members.h"

#include "missions/files/mission_records.h"
#include "missions/files/mission_tables.h"

namespace {

TEST(MissionTables, LoadOutKeywordsAndNumbers) {
  EXPECT_EQ(LoadOutTable[LoadOutRowCount].keyword[0], 0);
  EXPECT_EQ(LoadOutByKeyword("P51_BOMBER_500LB", 0x1000), 33);
  EXPECT_EQ(LoadOutByKeyword("b17_bomber", 0x100A), 51);
  EXPECT_EQ(LoadOutByKeyword("B17_BOMBER", 0x1000), -1);  // not a P51 row
  EXPECT_EQ(LoadOutByKeyword("tank", 0x3001), 59);
  EXPECT_EQ(LoadOutByKeyword("None", 0x1000), -1);
  EXPECT_EQ(LoadOutByKeyword("", 0x1000), -1);
  EXPECT_STREQ(LoadOutKeyword(33), "P51_BOMBER_500LB");
  EXPECT_STREQ(LoadOutKeyword(40), "AR234_EMPTY");
  EXPECT_STREQ(LoadOutKeyword(59), "TANK");
  EXPECT_STREQ(LoadOutKeyword(-1), "NONE");
  for (int missing : {46, 49, 52, 55, 58, 60}) EXPECT_EQ(LoadOutKeyword(missing), nullptr) << missing;
}

TEST(MissionTables, FlightSquadronAndDivisionNames) {
  FlightInfo info{0, 7, 7, 0};
  int32_t side = 0;
  EXPECT_EQ(FlightIndexByName("yellow", &info, &side), 2);
  EXPECT_EQ(info.flightIndex, 2);
  EXPECT_EQ(side, 1);
  EXPECT_EQ(FlightIndexByName("Fourth", &info, &side), 3);
  EXPECT_EQ(side, 2);
  side = 5;
  EXPECT_EQ(FlightIndexByName("Green", &info, &side), -1);
  EXPECT_EQ(info.flightIndex, 3);  // nothing stored
  EXPECT_EQ(side, 5);
  EXPECT_EQ(SquadIndexByName("10", &info, &side), 9);
  EXPECT_EQ(info.squadronIndex, 9);
  EXPECT_EQ(side, 2);

  EXPECT_EQ(DivisionIndexByName("6th Abn Div (B)", &side), 0);
  EXPECT_EQ(side, 1);
  EXPECT_EQ(DivisionIndexByName("106TH INF DIV", &side), 32);
  EXPECT_EQ(DivisionIndexByName("560th VGD", &side), 27);
  EXPECT_EQ(side, 2);
  EXPECT_EQ(DivisionIndexByName(" ", &side), -1);  // the blank rows match nothing
  EXPECT_EQ(side, 0);
  int32_t index = 9;
  EXPECT_EQ(DivisionIndexAndSide("Lehr PzD", &index, &side), 7);
  EXPECT_EQ(index, 7);
  EXPECT_EQ(side, 2);
}

TEST(MissionTables, NationsActionsAndSkills) {
  EXPECT_EQ(NationByName("French"), 4);
  EXPECT_EQ(NationByName("american"), 1);
  EXPECT_EQ(NationByName("Polish"), -1);
  EXPECT_EQ(NationByName(""), -1);
  struct Word {
    const char* word;
    int32_t action;
  } words[] = {{"Continue", 0}, {"Takeoff", 0}, {"None", 0}, {"CAP", 1},      {"Escort", 2}, {"Land", 3},
               {"Strike", 4},   {"intercept", 4}, {"Armed", 5}, {"Transit", -1}, {"Recon", -1}};
  for (const Word& w : words) EXPECT_EQ(FlightActionByWord(w.word), w.action) << w.word;
  EXPECT_EQ(FindNameValue(SkillTable, 4, "veteran", -1), 50);
  EXPECT_EQ(FindNameValue(SpreadTable, 2, "Box Formation", -1), 2);
  EXPECT_EQ(FindNameRow(TargetClassNames, 9, "axis misc"), 8);
}

TEST(MissionTables, BoundedCopies) {
  char field[8];
  CopyField(field, sizeof field, "a very long text");
  EXPECT_STREQ(field, "a very ");
  CopyField(field, sizeof field, nullptr);
  EXPECT_STREQ(field, "");
  AppendWord(field, sizeof field, "one", 0);
  AppendWord(field, sizeof field, "two", 0);
  EXPECT_STREQ(field, "one two");
  AppendWord(field, sizeof field, "three", 0);  // full: nothing more
  EXPECT_STREQ(field, "one two");
  char notes[6] = "";
  AppendWord(notes, sizeof notes, "ab", 1);
  AppendWord(notes, sizeof notes, "cdef", 1);
  EXPECT_STREQ(notes, " ab c");
  // No room after the blank for a character of the word: no blank either, as
  // a text ending in one reads back without it.
  char cut[5] = "";
  AppendWord(cut, sizeof cut, "abc", 0);
  AppendWord(cut, sizeof cut, "de", 0);
  EXPECT_STREQ(cut, "abc");
  // A quoted token's blanks, tabs and line ends part words, one blank each.
  char words[32] = "";
  AppendWords(words, sizeof words, " The  bridge\tis\r\n", 0);
  AppendWords(words, sizeof words, "down", 0);
  AppendWords(words, sizeof words, " \t", 1);
  EXPECT_STREQ(words, "The bridge is down");
}

}  // namespace

// The division templates follow the mission files' name table: the
// airborne divisions, the armoured brigades, the armoured divisions and the
// infantry each get the template of their kind.
TEST(MissionTables, DivisionNamesChooseTheTemplateOfTheirKind) {
  struct Case {
    const char* name;
    const char* templateName;
  } cases[] = {
      {"6th Abn Div (B)", "A1"},   {"17th Abn Div", "A1"},   {"101st Abn Div", "A1"},
      {"29th Armd Bde (B)", "A2"}, {"33rd Armd Bde (B)", "A2"}, {"Grds Armd Div (B)", "A3"},
      {"11th Armd Div", "A3"},     {"1st Inf Div", "A4"},    {"106th Inf Div", "A4"},
      {"3rd FJD", "X1"},           {"Lehr PzD", "X4"},       {"560th VGD", "X6"},
  };
  for (const Case& c : cases) {
    int32_t side = 0;
    const int index = DivisionIndexByName(c.name, &side);
    ASSERT_GE(index, 0) << c.name;
    const char* t = DivisionTemplateName(side, index);
    ASSERT_NE(t, nullptr) << c.name;
    EXPECT_STREQ(t, c.templateName) << c.name;
  }
}
