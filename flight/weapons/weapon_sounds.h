// The sound effects the weapons play, by their ids in the effect table.
#pragma once

namespace weapon_sounds {
constexpr int TankGun = 43;
constexpr int LightAA = 44;
constexpr int HeavyAA = 45;
constexpr int BombDrop = 47;
constexpr int Ricochet = 48;
constexpr int HitVehicle = 59;
constexpr int MissBullet = 69;
constexpr int MissRocket = 74;
constexpr int ExplosionMed = 78;
constexpr int HumanDie = 83;
constexpr int EngineWeapon = 94;
constexpr int TankRelease = 112;
constexpr int Rocket = 121;
constexpr int Cannon = 124;
constexpr int BombRelease = 125;
constexpr int Guns = 126;
}  // namespace weapon_sounds
