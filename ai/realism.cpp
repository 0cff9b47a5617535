// Realism values kept around a network game.
#include "ai/realism.h"

#include "core/text/settings.h"

namespace {
// Copies ten realism fields of the global Settings into one static record and later writes them
// back, with a flag telling whether the record was ever filled.
RealismSettings SavedRealism;
bool HaveSavedRealism = false;
}  // namespace

// There is one slot, not a stack: a second save overwrites the first. A new field needs a line
// here, in the restore and in the struct.
void SaveRealismSettings() {
  SavedRealism.UnlimitedFuel = Settings.UnlimitedFuel;
  SavedRealism.UnlimitedGuns = Settings.UnlimitedGuns;
  SavedRealism.UnlimitedWeapons = Settings.UnlimitedWeapons;
  SavedRealism.PlayerRevive = Settings.PlayerRevive;
  SavedRealism.GunneryDifficulty = Settings.GunneryDifficulty;
  SavedRealism.Invulnerable = Settings.Invulnerable;
  SavedRealism.Flak = Settings.Flak;
  SavedRealism.MidAirCollision = Settings.MidAirCollision;
  SavedRealism.EnemyCollisionOnly = Settings.EnemyCollisionOnly;
  SavedRealism.FlightModelLevel = Settings.FlightModelLevel;
  HaveSavedRealism = true;
}

void RestoreRealismSettings() {
  // Without a save the record is still zero-initialised, and copying it would set
  // GunneryDifficulty to 0.0, for example. The flag stays set afterwards, so a repeated restore
  // writes the same values again.
  if (!HaveSavedRealism) return;
  Settings.UnlimitedFuel = SavedRealism.UnlimitedFuel;
  Settings.UnlimitedGuns = SavedRealism.UnlimitedGuns;
  Settings.UnlimitedWeapons = SavedRealism.UnlimitedWeapons;
  Settings.PlayerRevive = SavedRealism.PlayerRevive;
  Settings.GunneryDifficulty = SavedRealism.GunneryDifficulty;
  Settings.Invulnerable = SavedRealism.Invulnerable;
  Settings.Flak = SavedRealism.Flak;
  Settings.MidAirCollision = SavedRealism.MidAirCollision;
  Settings.EnemyCollisionOnly = SavedRealism.EnemyCollisionOnly;
  Settings.FlightModelLevel = SavedRealism.FlightModelLevel;
}
