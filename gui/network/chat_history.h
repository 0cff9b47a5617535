// The last lines of a game's chat and system messages, as a chat window
// shows them: 16 lines of at most 80 characters, oldest first. The line
// buffers rotate, so a line that drops out is not copied; the joined text
// (every line followed by a newline) is rebuilt on each line.
#pragma once

#include <cstdint>

enum : int { ChatLines = 16, ChatLineLength = 80 };

struct ChatHistory {
  int32_t capacity;
  int32_t count;
  int32_t lineLength;
  char buffers[ChatLines][ChatLineLength + 1];
  char* order[ChatLines];
  char joined[ChatLines * (ChatLineLength + 1) + 1];
};

void ChatHistoryInit(ChatHistory* history, int lines);
// Adds a line (an empty or missing text counts as " "), cut to 80 characters.
void ChatHistoryAdd(ChatHistory* history, const char* text);
// The first line to show so the newest three are in view.
int ChatHistoryFirstVisible(const ChatHistory* history);
