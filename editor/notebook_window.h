// The controls of the property notebook's shown page: made from the page's
// field table when an object is selected, filled from it, read back and
// applied when the designer changes a field.
#pragma once

#include <cstdint>

#include "editor/notebook_apply.h"

class GUIWindow;

// The page of the selection (its kind and page) shown in the notebook:
// the old page's controls go, the new ones are made and filled.
void NotebookShowPage(GUIWindow* notebook, const NotebookSelection& selection);
// The shown page's controls as values.
NotebookPageValues NotebookReadPage();
// Applies the shown page to the selection, tells the editor screen (the
// notebook's parent) which object changed and shows the page again: the
// apply's result.
int NotebookApplyShownPage(GUIWindow* notebook, NotebookSelection& selection);
// 1 while a control of the shown page shows something else than the page
// was filled with (a text typed and not yet applied).
int NotebookPageChanged();
// The control of a field of the shown page (null when it has none).
GUIWindow* NotebookFieldControl(int32_t fieldId);
// 1 while a text field of the shown page has the keyboard (the keys typed
// belong to its text).
int NotebookTextFieldFocused();
// Enables or disables the shown page's controls; a page shown later
// keeps the state.
void NotebookEnablePage(int enable);
// The tabs of the shown kind are buttons with the commands NotebookTabId
// + index (0..4); a hidden tab stands for a plane the flight lacks.
constexpr int32_t NotebookTabId = 0x3010;
GUIWindow* NotebookTab(int32_t index);
// The record of the shown page dropped, its windows left alone: when the
// notebook goes (its windows go with it) and when a new one is made. The
// addresses of windows gone may hold another screen's windows by then, and
// showing the next page would destroy those.
void NotebookForgetShownPage();
// Chooses the row of a list field of the shown page whose value is given,
// adding a row (text, value) when it has none: 1 when the field exists.
int NotebookChooseValue(int32_t fieldId, int32_t value, const char* text);
