// The chat window: an output edit with the last lines of the history and a
// one-line input whose text goes to the other players.
#include <cstring>

#include "audio/effect_table.h"
#include "core/base/memory_pools.h"
#include "gui/controls/label_panel.h"
#include "gui/controls/text_edit.h"
#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_fonts.h"
#include "gui/network/chat_history.h"
#include "gui/network/lobby_session.h"
#include "gui/network/net_screens.h"

namespace {

// The chat window created last. ChatWindowAddLine falls back on it when given no window.
GUIWindow* Current = nullptr;

ChatHistory* HistoryOf(GUIWindow* w) { return reinterpret_cast<ChatHistory*>(w->userSlots[1]); }

}  // namespace

GUIWindow* ChatWindowCurrent() { return GUIIsLive(Current) ? Current : nullptr; }

GUIWindow* ChatWindowCreate(GUIWindow* parent, const gdi::Rect& rect, int briefing) {
  GUIWindow* w = GUICreateWindow(parent, rect, GUISkinProc, 0, 2, briefing ? "chatBkgrnd.BMP" : "bkgrndwindow.BMP", 1);
  if (!w) return nullptr;
  Current = w;
  GUIWindowProc old = GUISetWindowProc(w, ChatWindowProc);
  // Slot 0 keeps the skin procedure for passing messages on; slot 1 owns the history, which
  // ChatWindowProc deletes when the window is destroyed.
  GUISetUserSlot(w, 0, reinterpret_cast<uintptr_t>(old));
  auto* history = new ChatHistory;
  ChatHistoryInit(history, ChatLines);
  GUISetUserSlot(w, 1, reinterpret_cast<uintptr_t>(history));
  gdi::Rect borders{};
  GUIGetFrameBorders(w, &borders);
  const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
  const int32_t h = GUIGetFontHeight(1);
  // The input is h - 2 high and the output ends where it begins. In a plain window 120 high with a
  // bottom border of 10 and a font height of 16, the input spans 96 to 110 and the output stops at
  // 96.
  const int32_t inputBottom = briefing ? height - 30 : height - borders.bottom;
  const int32_t top = briefing ? 10 : borders.top;
  GUIWindow* input = GUICreateTextEdit(w, {borders.left, inputBottom - (h - 2), width - borders.right, inputBottom},
                                       "chatinput.bmp", ChatInputId, GUIEDIT_ONELINE);
  if (input) GUISendMessage(input, GUIMSG_SETLIMIT, 46, 0);
  GUICreateTextEdit(w, {borders.left, top, width - borders.right, inputBottom - (h - 2)}, "chatoutput1.bmp",
                    ChatOutputId, GUIEDIT_READONLY);
  return w;
}

// A null window means the current one. The result is 1 only when a line was added with a nonzero
// sound, so 0 does not mean that the line was lost.
int ChatWindowAddLine(GUIWindow* window, const char* text, int sound) {
  if (!window) window = ChatWindowCurrent();
  if (!window || !GUIIsLive(window)) return 0;
  ChatHistory* history = HistoryOf(window);
  if (!history) return 0;
  ChatHistoryAdd(history, text);
  if (NetScreenSlots.textShown) NetScreenSlots.textShown("Chat", text && text[0] ? text : " ");
  if (GUIWindow* out = GUIFindWindow(window, ChatOutputId)) {
    out->SetText(history->joined);
    GUITextEditSetTopLine(out, ChatHistoryFirstVisible(history));
  }
  if (sound == MpChatBeep && GUIPlayEffect) GUIPlayEffect(CHAT_BEEP);
  if (sound == MpChatError && GUIPlayEffect) GUIPlayEffect(CHAT_ERROR);
  return sound ? 1 : 0;
}

int32_t ChatWindowProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (!GUIIsLive(w)) return 0;
  auto old = reinterpret_cast<GUIWindowProc>(w->userSlots[0]);
  if (msg == GUIMSG_EDITDONE && static_cast<int32_t>(b) == ChatInputId) {
    GUIWindow* input = GUIFindWindow(w, ChatInputId);
    if (input && input->text && input->text[0]) {
      // The text must be sent before the input is cleared. It is not added to the history here.
      net_send_chat(input->text);
      input->SetText("");
    }
  }
  // The slot is zeroed so that a late ChatWindowAddLine finds no history. Current is cleared only
  // if it still names this window, since a newer chat window may have taken its place.
  if (msg == GUIMSG_DESTROYING) {
    delete HistoryOf(w);
    w->userSlots[1] = 0;
    if (Current == w) Current = nullptr;
  }
  return old ? old(w, msg, a, b) : w->HandleMessage(msg, a, b);
}
