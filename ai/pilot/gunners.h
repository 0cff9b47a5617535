// Which guns of a computer-flown aircraft fire this frame: the turret
// stations of the bombers (each takes the nearest enemy in its sector,
// slews at 2 rad/s and fires in bursts on the blink toggles) and the fixed
// forward guns of the fighters (a small deflection and a fire chance that
// grows with skill). InstallGunners fills the pilot brain's gun slots.
#pragma once

#include <cstdint>

class PilotBrain;
struct GunNode;
struct TargetNode;

// Slews the turret toward the node (rest for a null node or id -1) and
// triggers or stops its gun: true when it fires.
bool AimTurret(PilotBrain* brain, GunNode* gun, float tolerance, const TargetNode* node);
// Deflects one forward gun toward the node; true when it fires.
bool AimFixedGun(PilotBrain* brain, GunNode* gun, TargetNode* node, float chance);
void RestGun(GunNode* gun);
// The player's gun assist: the gun deflects toward the brain's current
// target with the GunneryDifficulty chance when that target is in the list
// of `listKind` (0 enemy aircraft, 1 enemy vehicles; others do nothing), and
// rests otherwise.
void AimGunAtTarget(PilotBrain* brain, GunNode* gun, int listKind);
// Gun solution and deflection of every gun; true when any would fire.
bool AimForwardGuns(PilotBrain* brain, TargetNode* node);
// Fills or switches a target slot; true when the slot took a target.
bool PickTarget(PilotBrain* brain, int slot);
// The first enemy inside the widening forward cone within range, or -1.
int32_t FirstEnemyInForwardCone(PilotBrain* brain, float range);

void FighterGuns(PilotBrain* brain);
void ShortRangeFighterGuns(PilotBrain* brain);
// All turret stations of a B17, B24, B26, HE111 or JU88.
void BomberGunners(PilotBrain* brain);

// An angle folded into [-pi/2, pi/2] the way a pitch goes over the top.
float FoldHalfPi(float angle);

// Fills the pilot brain's gun slots and the weapons' gun assist.
void InstallGunners();
