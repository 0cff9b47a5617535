// The notebook's trigger pages: the trigger menu commands (create, edit,
// delete), the field lists of the Check and Action pages by kind, and the
// apply of the Info, Check and Action pages into the trigger's argument
// slots.
#pragma once

#include <cstdint>

struct NotebookPageValues;
struct NotebookSelection;
struct Trigger;
struct TriggerCondition;

constexpr int MaxEditorTriggers = 32;

enum TriggerMenuMessage : int32_t {
  TriggerCreate = 0x2601,
  TriggerEdit = 0x2640,
  TriggerDelete = 0x2680,
};
// Runs a trigger menu command on the selection: create (refused at 32
// triggers) names the new trigger "Trigger n" with the smallest free n;
// edit and delete take the trigger menu item id. 1 when something changed.
int TriggerMenuCommand(NotebookSelection& selection, int32_t message, int32_t itemId);

// The field ids shown on a page for a kind, in row order (0 a gap); the
// count, 0 for a kind without a list. Page base 96 Check, 112 Action,
// 128 Info.
int DynamicFieldList(int32_t pageBase, int32_t kind, int32_t* ids, int capacity);

void ApplyTriggerPage(const NotebookPageValues& page, NotebookSelection& selection);

// Distances of the closeness checks are kept squared, in the form the
// check reads (an integer for kind 27, a real for 29 and 30), computed
// without overflow: a distance beyond the integer form's reach is kept at
// its largest value.
void StoreTriggerDistance(TriggerCondition* condition, int slot, int32_t metres);
// The distance shown again (metres).
int32_t ShownTriggerDistance(const TriggerCondition* condition, int slot);
