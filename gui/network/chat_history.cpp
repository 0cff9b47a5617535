/*
 * Keeps chat lines in fixed buffers reached through an array of pointers; adding a line reuses the
 * oldest buffer when full, then rebuilds the joined text.
 */
#include "gui/network/chat_history.h"

#include <cstdio>
#include <cstring>

void ChatHistoryInit(ChatHistory* h, int lines) {
  if (!h) return;
  std::memset(h, 0, sizeof *h);
  h->capacity = lines > 0 && lines <= ChatLines ? lines : ChatLines;
  h->lineLength = ChatLineLength;
  for (int i = 0; i < ChatLines; ++i) h->order[i] = h->buffers[i];
}

void ChatHistoryAdd(ChatHistory* h, const char* text) {
  if (!h) return;
  if (!text || !*text) text = " ";
  // With 16 lines held, order[1] to order[15] move down one place and the old order[0] becomes
  // order[15], ready to be overwritten.
  if (h->count >= h->capacity) {
    char* oldest = h->order[0];
    std::memmove(h->order, h->order + 1, sizeof(char*) * static_cast<size_t>(h->capacity - 1));
    h->order[h->capacity - 1] = oldest;
    h->count = h->capacity - 1;
  }
  std::snprintf(h->order[h->count], ChatLineLength + 1, "%s", text);
  ++h->count;
  size_t at = 0;
  for (int i = 0; i < h->count; ++i) {
    size_t n = std::strlen(h->order[i]);
    std::memcpy(h->joined + at, h->order[i], n);
    at += n;
    h->joined[at++] = '\n';
  }
  h->joined[at] = 0;
}

int ChatHistoryFirstVisible(const ChatHistory* h) {
  if (!h) return 0;
  return h->count - 3 > 0 ? h->count - 3 : 0;
}
