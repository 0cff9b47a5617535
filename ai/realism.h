// Realism values kept around a network game.
//
// The network host and join screens call SaveRealismSettings before the
// host's values replace the player's; EndFlight calls RestoreRealismSettings
// after the game. Only the ten realism values come back; everything else
// changed meanwhile (call sign and the like) stays.
#pragma once

#include <cstdint>

struct RealismSettings {
  int32_t UnlimitedFuel;
  int32_t UnlimitedGuns;
  int32_t UnlimitedWeapons;
  int32_t PlayerRevive;
  float GunneryDifficulty;
  int32_t Invulnerable;
  int32_t Flak;
  int32_t MidAirCollision;
  int32_t EnemyCollisionOnly;
  int32_t FlightModelLevel;
};

void SaveRealismSettings();
// Puts back the values of the last SaveRealismSettings; nothing happens when
// none was taken.
void RestoreRealismSettings();
