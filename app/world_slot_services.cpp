#include "app/world_slot_services.h"

#include <cstdint>

#include "ai/pilot/pilot_brain.h"
#include "core/input/key_commands.h"
#include "core/world/entity.h"
#include "core/world/world_events.h"
#include "flight/damage/damage_services.h"
#include "objects/render/articulation.h"
#include "scene/text/text_layer.h"
#include "scene/views/views.h"

namespace {

// Status texts of the damage model stay up for three seconds.
constexpr float DamageStatusSeconds = 3.0f;

void AddLogMessage(const char* text, uint32_t colour) { TextLayerAddMessage(GameTextLayer, text, colour); }

}  // namespace

void InstallWorldSlotServices() {
  // The chat entry draws its recipient menu and message in the chat colour,
  // one text layer line apart.
  TheInputServices.printAt = [](const char* text, int x, int y) {
    TextLayerPrintAt(GameTextLayer, text, x, y, EventChatColour, 0);
  };
  TheInputServices.fontHeight = [] { return GameTextLayer ? static_cast<int>(GameTextLayer->lineHeight) : 0; };
  // The hat's snap views work in the views from the seat.
  TheInputServices.cockpitView = [] { return IsCockpitMode(ViewRecords[0].mode); };
  WorldEventHooks.addMessage = AddLogMessage;
  DamageHooks.addMessage = AddLogMessage;
  DamageHooks.setStatusText = [](int id) { SetStatusText(id, DamageStatusSeconds); };
  DamageHooks.modelHasNode = [](SimEntity* aircraft, int node) {
    return aircraft && aircraft->model && FindModelNode(aircraft->model, node) ? 1 : 0;
  };
  PilotHooks.statusLine = [](const char* text, float seconds) { TextLayerSetStatusLine(GameTextLayer, text, seconds); };
  InstallPilotBrainServices();
}
