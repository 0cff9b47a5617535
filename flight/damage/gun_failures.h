// Gun failures and the loss of guns and stores with the parts that carry
// them, and the announcements of the player's failed guns.
//
// A gun's damage climbs through working (below 100), failed (200, not yet
// announced) and announced (500, never touched again); only a repair sets
// it back to 0.
#pragma once

#include <cstdint>

#include "flight/damage/damage_services.h"

class AircraftEntity;

constexpr float GunFailed = 200.0f;
constexpr float GunAnnounced = 500.0f;
constexpr uint32_t GunReportColour = 0xff00af00;

// The game clock at the last ResetGunReportClock: failures of lost parts
// are announced only 3 s or more after it.
extern float LastGunReportTime;
void ResetGunReportClock();

void DamageGun(AircraftEntity* a, int32_t gunId, float amount);
// Fails a working gun: its ammunition leaves its group's total once, and
// it waits at 200 for the announcement.
void DisableGun(AircraftEntity* a, int32_t gunId);
void LoseStoreAtHardpoint(AircraftEntity* a, int32_t hardpointNode);
// The guns and stores of a lost part; 1 when guns were disabled.
int LoseArmamentWithPart(AircraftEntity* a, DamagePartCode code);
int LoseLeftWingRootArmament(AircraftEntity* a);
int LoseRightWingRootArmament(AircraftEntity* a);
int LoseLeftWingTipArmament(AircraftEntity* a);
int LoseRightWingTipArmament(AircraftEntity* a);
int LoseNoseArmament(AircraftEntity* a);
// Announces the player's failed guns: mode 0 destroyed, 1 jammed, else
// disabled.
void ReportGunFailure(AircraftEntity* a, int mode);

int GunReportKind(const AircraftEntity* a, int32_t gunId);
char* GunKindName(char* buffer, int kind);  // buffer of 32 or more
char* CountWord(char* buffer, int n);       // buffer of 8 or more
