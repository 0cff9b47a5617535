/*
 * Runs one pass of input: UpdateInput polls the devices, turns joystick buttons into commands in
 * flight, then empties the GUI queue into the chat entry, the command handlers or the mouse words.
 * The chat entry is a small state machine in ChatEntry: BeginChatEntry opens it, ChatEntryKey
 * first takes a recipient and then the text, and Enter hands the line to SendChat. The rest of the
 * game is reached through TheInputServices, whose unset queries count as 0. Polling has to come
 * before dispatch in a pass, because the handlers test the freshly read key and button state.
 */
#include "core/input/input_update.h"

#include <cstdio>
#include <cstring>

#include "core/input/force_feedback.h"
#include "core/input/joystick.h"
#include "core/input/key_commands.h"
#include "core/input/key_map.h"
#include "core/input/keyboard.h"
#include "core/input/mouse.h"
#include "core/input/input_queue.h"
#include "core/base/net_interface.h"
#include "platform/input/key_codes.h"

// The recipient starts as all players, so Enter on the first recipient list, which means the last
// recipient, already has a valid answer.
ChatEntryState ChatEntry = {0, 0, ChatToAll, 0, {0}, 0};
int MouseHeldButtons = 0;
int MousePassButtons = 0;
int CinemaSkipCount = 0;

namespace {

int Ask(int (*query)()) { return query ? query() : 0; }

// Text, length and recipient stay as they are: SendChat calls this first and still reads them, and
// the recipient serves the next chat as the last one.
void EndChat() {
    ChatEntry.active = 0;
    ChatEntry.recipientChosen = 0;
    ChatEntry.sending = 0;
}

void ClearText() {
    ChatEntry.text[0] = 0;
    ChatEntry.length = 0;
}

void Print(const char* text, int x, int y) {
    if (TheInputServices.printAt) TheInputServices.printAt(text, x, y);
}

// The n-th (0-based) present player slot, -1 when there are fewer.
int NthPresentSlot(const NetPlayerList& players, int n) {
    // n drops only at present slots: with presentMask 1011 in binary and n = 2, slots 0 and 1 use
    // it up and slot 3 is returned.
    for (int slot = 0; slot < NetMaxPlayers; ++slot)
        if (players.presentMask & (1u << slot))
            if (n-- == 0) return slot;
    return -1;
}

void Post(const unsigned char* payload, int destination) {
    if (TheInputServices.postWorldEvent)
        TheInputServices.postWorldEvent(ChatEventCode, payload, ChatEventLength, destination);
}

void SendChat(const NetPlayerList& players) {
    EndChat();
    if (ChatEntry.length > 0) {
        // The buffer starts zeroed: the entity id fills bytes 0 to 3 and the text follows from
        // byte 4. At most 99 characters go into the 128 bytes left, so the text always ends in a
        // zero byte.
        unsigned char payload[ChatEventLength] = {};
        int id = Ask(TheInputServices.playerEntityId);
        std::memcpy(payload, &id, 4);
        std::memcpy(payload + 4, ChatEntry.text, static_cast<size_t>(ChatEntry.length));
        int side = Ask(TheInputServices.playerSide);
        switch (ChatEntry.recipient) {
        case ChatToAll: Post(payload, -1); break;
        case ChatToFriendly:
        case ChatToEnemy:
            for (int slot = 0; slot < NetMaxPlayers; ++slot) {
                if (!(players.presentMask & (1u << slot))) continue;
                // A slot gets the message when being on the player's side agrees with having
                // chosen friendly players: with ChatToEnemy a slot of another side gives false ==
                // false and is sent to.
                bool same = players.sides[slot] == side;
                if (same == (ChatEntry.recipient == ChatToFriendly)) Post(payload, slot);
            }
            break;
        case ChatToTarget: {
            const char* name = TheInputServices.targetName ? TheInputServices.targetName() : nullptr;
            if (!name) break;
            for (int slot = 0; slot < NetMaxPlayers; ++slot) {
                if (!(players.presentMask & (1u << slot))) continue;
                if (std::strncmp(players.names[slot], name, NetPlayerNameLength) == 0) {
                    // The target is fixed to its slot from here on, so a later Enter in the
                    // recipient list reaches the same slot even when another target is selected.
                    ChatEntry.recipient = slot;
                    Post(payload, slot);
                    break;
                }
            }
            break;
        }
        default:
            if (ChatEntry.recipient >= 0 && ChatEntry.recipient < NetMaxPlayers) Post(payload, ChatEntry.recipient);
            break;
        }
    }
    ClearText();
}

void DrawChat(const NetPlayerList& players) {
    if (!ChatEntry.recipientChosen) {
        int step = Ask(TheInputServices.fontHeight) + 2;
        int y = 20;
        auto line = [&](const char* text) { Print(text, 5, y); y += step; };
        line("Send message to: ");
        line("F1 - Friendly Players");
        line("F2 - All Players");
        line("F3 - Enemy Players");
        if (Ask(TheInputServices.targetIsAircraft)) line("F4 - Targeted Player");
        // Counts in slot order over the present players, the same order NthPresentSlot uses, so
        // the number shown is the function key that picks the player.
        int number = 5;
        for (int slot = 0; slot < NetMaxPlayers; ++slot) {
            if (!(players.presentMask & (1u << slot))) continue;
            char name[NetPlayerNameLength + 1];
            std::memcpy(name, players.names[slot], NetPlayerNameLength);
            name[NetPlayerNameLength] = 0;
            char text[64];
            std::snprintf(text, sizeof text, "F%d - %s", number++, name);
            line(text);
        }
        line("ENTER - Last recipient");
        ClearText();
    } else if (!ChatEntry.sending) {
        char text[128];
        std::snprintf(text, sizeof text, "Message: %s", ChatEntry.text);
        Print(text, 5, 20);
    }
}

// Whether the keystroke is bound to the in-flight menu or one of the quit
// commands. It reads the bindings without touching their press latches, so
// the handlers still see the press.
bool WayOutKey(int key, int shift, int ctrl, int alt) {
    if (key == 0) return false;
    for (int id : {CmdInFlightMenu, CmdQuitFlight, CmdQuitToWindows}) {
        const KeyBinding& b = KeyBindings[id];
        for (int i = 0; i < b.count && i < KeystrokesPerBinding; ++i) {
            const Keystroke& k = b.keys[i];
            if (k.key == key && k.shift == (shift != 0) && k.ctrl == (ctrl != 0) && k.alt == (alt != 0)) return true;
        }
    }
    return false;
}

}  // namespace

int ChatEntryActive() { return ChatEntry.active; }

void BeginChatEntry() {
    ChatEntry.active = 1;
    ChatEntry.recipientChosen = 0;
    ChatEntry.sending = 0;
    ClearText();
}

// Works in two stages on recipientChosen. The first key that names a valid recipient only sets it;
// the keys after that edit the text. The player list is fetched anew for each key, and the chat
// closes when there is none.
void ChatEntryKey(int key, int shift) {
    if (!ChatEntry.active || key == 0) return;
    NetPlayerList players;
    if (!NetGetPlayerList(&players)) {
        EndChat();
        return;
    }
    if (!ChatEntry.recipientChosen) {
        int chosen = 0;
        switch (key) {
        case KeyCode::F1: ChatEntry.recipient = ChatToFriendly; chosen = 1; break;
        case KeyCode::F2: ChatEntry.recipient = ChatToAll; chosen = 1; break;
        case KeyCode::F3: ChatEntry.recipient = ChatToEnemy; chosen = 1; break;
        case KeyCode::F4:
            if (Ask(TheInputServices.targetIsAircraft)) ChatEntry.recipient = ChatToTarget, chosen = 1;
            break;
        case KeyCode::F5: case KeyCode::F6: case KeyCode::F7: case KeyCode::F8:
        case KeyCode::F9: case KeyCode::F10: case KeyCode::F11: {
            // F11 is set apart because its code does not follow that of F10. F7 gives n = 2, the
            // third present player.
            int n = key == KeyCode::F11 ? 6 : key - KeyCode::F5;
            int slot = NthPresentSlot(players, n);
            if (slot >= 0) ChatEntry.recipient = slot;
            ChatEntry.recipientChosen = slot >= 0;
            return;
        }
        case KeyCode::Enter:
            // The last recipient is taken again unless it was the target and the present target is
            // no aircraft.
            chosen = !(ChatEntry.recipient == ChatToTarget && !Ask(TheInputServices.targetIsAircraft));
            break;
        case KeyCode::Escape: case KeyCode::Grave: EndChat(); return;
        default: return;
        }
        ChatEntry.recipientChosen = chosen;
        return;
    }
    switch (key) {
    case KeyCode::F1: case KeyCode::F2: case KeyCode::F3: case KeyCode::F4: case KeyCode::F5:
    case KeyCode::F6: case KeyCode::F7: case KeyCode::F8: case KeyCode::F9: case KeyCode::F10:
    case KeyCode::F11:
        return;
    case KeyCode::Backspace:
        if (ChatEntry.length > 0) ChatEntry.text[--ChatEntry.length] = 0;
        return;
    case KeyCode::Escape: case KeyCode::Grave:
        EndChat();
        ClearText();
        return;
    case KeyCode::Enter:
        ChatEntry.sending = 1;
        SendChat(players);
        return;
    default: {
        int c = KeyToCharacter(key, shift ? ModLeftShift : 0);
        // Keys without a character add nothing (no NUL enters the text).
        if (c == 0 || c == '\r' || ChatEntry.length >= ChatMaxLength) return;
        // length is at most 98 here, so the character goes to index 98 at the latest and the
        // terminator to index 99, the last of text.
        ChatEntry.text[ChatEntry.length++] = static_cast<char>(c);
        ChatEntry.text[ChatEntry.length] = 0;
        return;
    }
    }
}

void UpdateInput() {
    PollKeyboard();
    PollMouse();

    JoystickStateRecord& js = GetJoystickState();
    bool joystick = Joysticks.presentMask != 0;
    if (joystick) {
        PollJoysticks();
        ReadJoystickAxes(&js.x, &js.y, &js.throttle, &js.rudder);
        js.hat = ReadJoystickHat();
        ReadJoystickButtons();
        js.buttons = static_cast<int>(Joysticks.buttons);
    }

    int mode = Ask(TheInputServices.currentMode);
    if (mode == ModeFlight) {
        // Has to run before the loop: FindJoystickButtonCommand and JoystickButtonState read the
        // phases it sets.
        UpdateJoystickButtons(js);
        for (int button = 1; button <= 8; ++button) {
            int id = FindJoystickButtonCommand(button);
            if (joystick && JoystickButtonState(button)) {
                // The two fire commands are repeated in each pass while the button is down; other
                // commands go through FireCommand, whose latch lets them fire once per press.
                if (id == CmdFireMainGun || id == CmdFireSecondaryWeapon)
                    FireHeldCommand(id);
                else if (id)
                    FireCommand(id);
            } else if (id) {
                KeyBindings[id].joyLatch = 0;
            }
        }
        if (TheInputServices.drawPlayerAmmoTexts) TheInputServices.drawPlayerAmmoTexts();
    }

    ShellLastKey = 0;
    MousePassButtons = 0;
    // Leaves before the queue is read, so the events stay there for the open screen.
    if (mode == ModeGuiScreen) return;

    NetPlayerList players;
    if (ChatEntry.active) {
        if (NetGetPlayerList(&players))
            DrawChat(players);
        else
            EndChat();
    }

    bool player = Ask(TheInputServices.playerPresent) != 0;
    // Without a joystick nothing else in this function brings the stick axes back to centre; the
    // throttle is left alone and keeps its value.
    if (!joystick && player && Ask(TheInputServices.playerPilotActive)) js.x = js.y = js.rudder = 0;
    if (!ChatEntry.active && player && !Ask(TheInputServices.cinemaRunning) &&
        TheInputServices.handleHeldFlightCommands)
        TheInputServices.handleHeldFlightCommands();
    if (Ask(TheInputServices.editModeOn) || InFlightMenuOpen) return;

    GUIInputEvent e;
    while (GUIPopInputEvent(&e)) {
        if (e.kind == GUIInputKey) {
            // A release becomes key 0, the form in which ChatEntryKey, WayOutKey and the handlers
            // take it.
            int key = (e.code & KeyEventDown) ? (e.code & 0xFF) : 0;
            int shift = e.code & ModShift, ctrl = e.code & ModCtrl, alt = e.code & ModAlt;
            if (mode == ModeShell) {
                // Only a press names the key: a release in the same frame
                // must not wipe a short tap out.
                if (key) ShellLastKey = key;
                continue;
            }
            if (mode == ModeGuiScreen) continue;
            if (TheInputServices.editModeKey) TheInputServices.editModeKey(key, shift, ctrl, alt);
            bool cinema = Ask(TheInputServices.cinemaRunning) != 0;
            if (cinema && Ask(TheInputServices.cinemaSkippable) &&
                (key == KeyCode::Space || key == KeyCode::Enter) && TheInputServices.cinemaSeconds &&
                TheInputServices.cinemaSeconds() >= 2.0f) {
                if (TheInputServices.leaveCinema) TheInputServices.leaveCinema();
                ++CinemaSkipCount;
                // The key that ended the cinema goes on as a release, so it cannot also type into
                // the chat or fire a command bound to Space or Enter.
                key = 0;
            }
            if (ChatEntry.active) {
                ChatEntryKey(key, shift);
            } else if (TheInputServices.handleCommandKey) {
                // Every flight can be left: without a player aircraft (a
                // cinema, a mission that placed none) the menu and quit
                // keys still reach the handlers, with the releases that
                // free their latches.
                if ((player && !cinema) || key == 0 || WayOutKey(key, shift, ctrl, alt))
                    TheInputServices.handleCommandKey(key, shift, ctrl, alt);
            }
        } else if (e.kind == GUIInputMouse) {
            switch (e.code) {
            // MouseHeldButtons follows presses and releases across passes, while MousePassButtons
            // collects only presses and restarts at 0 each pass, so a click shorter than a pass
            // still shows.
            case 1: MouseHeldButtons |= 1; MousePassButtons |= 1; break;
            case 2: MouseHeldButtons &= ~1; break;
            case 3: MouseHeldButtons |= 2; MousePassButtons |= 2; break;
            case 4: MouseHeldButtons &= ~2; break;
            case 5: MousePassButtons |= 4; break;
            case 7: MousePassButtons |= 8; break;
            default: break;
            }
        }
    }
}

void SetInputDevicesActive(int active) {
    // PollJoystick reads no device while this is 0, so the joystick values stand still in the
    // background.
    InputAppActive = active ? 1 : 0;
    ForceDevice* device = TheForceStick ? TheForceStick->GetDevice() : nullptr;
    if (!active) {
        UnacquireKeyboardDevice();
        UnacquireMouseDevice();
        if (device && TheForceStick->acquired) {
            device->Unacquire();
            TheForceStick->acquired = 0;
        }
        return;
    }
    // The keyboard and mouse acquire again on their next poll.
    if (device && !TheForceStick->acquired) TheForceStick->acquired = device->Acquire() ? 1 : 0;
    ResetKeyboardState();
}
