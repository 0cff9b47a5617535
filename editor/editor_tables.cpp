#include "editor/editor_tables.h"

EditorFlightTableRecord EditorFlightTable = {};
