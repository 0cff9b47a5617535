// The voice data builders: the phrase list, the assembler of voice-script
// sources into compiled scripts (".vo") and the writer of the radio sample
// index ("voicesounds.bin"). Layouts of both outputs: audio/radio/voice_script.h.
//
// Phrase list (one phrase a line, numbered from 0 in file order; "//" starts
// a comment):
//   <name> <sample stem> "<caption>" ["<spoken text>"]
// The stem names the phrase's sample for every voice ("#L" the voice letter,
// "#P" the speaker's channel); the caption is what the message log shows
// (an empty caption shows nothing); the spoken text defaults to the caption.
// A stem "-" gives the phrase no sample (its caption only).
//
// Script source:
//   sub <name> ... end        a subroutine (numbered in order of appearance)
//   main ... end              the main list (exactly one)
// Statements: sound <arg> | delay <arg> | error <arg> | random <arg> <arg> |
//   call <sub> <arg>... | switch <arg> <cases> end | pick <prefix> <arg>
// Cases: case <cmp> <value>... (cmp: > < == >= <= !=; several values give
//   one case each, sharing the body) | case always. A case's body runs to the
//   next case or the switch's end.
// "pick p x" speaks the phrase named p<x> for every such phrase of the list.
// Arguments: a number, a phrase name (its number), $1..$9 (the parameters),
//   $channel, $nation, or (random a b) / (call sub args...) for a result.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct VoicePhrase {
  std::string name;
  std::string stem;
  std::string caption;
  std::string spoken;
};

// Reads a phrase list; false with a message ("line 3: ...") in *error.
bool ParsePhraseList(const std::string& text, std::vector<VoicePhrase>* out, std::string* error);
// The bytes of voicesounds.bin for the phrases.
std::vector<uint8_t> BuildSampleIndex(const std::vector<VoicePhrase>& phrases);
// Assembles a script source against the phrase list; false with a message.
bool AssembleVoiceScript(const std::string& source, const std::vector<VoicePhrase>& phrases,
                         std::vector<uint8_t>* out, std::string* error);
