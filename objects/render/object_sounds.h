// The sound effects the model code starts and stops, played through the
// core's sound slots (nothing without a sound layer).
#pragma once

class SimEntity;

enum ObjectSound : int {
  SoundCanopyOpen = 38,
  SoundCanopyClose = 39,
  SoundParachuteOpen = 40,
  SoundParachuteWind = 41,
  SoundJumpLanding = 42,
  SoundHumanDie = 83,
  SoundAnimalDie = 88,
  SoundGearWind = 91,
  SoundHumanWalk1 = 99,
  SoundHumanRun1 = 103,
  SoundUfo1 = 110,
  SoundUfo2 = 111,
  SoundGearOpen = 113,
  SoundGearShut = 114,
  SoundGearMove = 115,
  SoundGearLock = 116,
  SoundGearUnlock = 117,
};

void PlayObjectSound(int effect, SimEntity* entity, int loop);
void StopObjectSound(int effect, SimEntity* entity);
// Stops every voice on the entity.
void StopObjectSounds(SimEntity* entity);
