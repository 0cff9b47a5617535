// Propellers: every engine of a propeller aircraft has solid blades (shown
// standing or turning slowly), a damaged version, and a disc drawn as a
// translucent spinning texture at speed. These routines choose the version
// per pass, turn the blades and the disc, and draw the disc.
//
// Each engine keeps its own blade and disc angle, advanced once per frame
// by the frame's step (the rates are degrees per 1/30 s), so the look of a
// propeller depends neither on how many passes pose it nor on the frame
// rate, and the engines of one aircraft turn independently.
#pragma once

class SimEntity;
struct ModelNode;

// The blade and disc angles of an engine (0 for other entities).
float PropBladeAngle(SimEntity* aircraft, int engine);
float PropDiscAngle(SimEntity* aircraft, int engine);
// The disc's angle change per 1/30 s at an rpm.
float PropDiscRate(float rpm);

// Node animation of the blade nodes: direction 1 turns by +angle, 0 by
// 22 - angle.
void PropAnimateBlades(SimEntity* aircraft, ModelNode* node, int engine, int direction);
void PropAnimateEffect(SimEntity* aircraft, ModelNode* node, int engine, int direction);
int PropChooseSolid(void** out, SimEntity* aircraft, int engine);
int PropChooseDamaged(void** out, SimEntity* aircraft, int engine);
int PropChooseBlurred(void** out, SimEntity* aircraft, int engine);
// Draws the disc from the node's first mesh; 1 (the walk draws nothing more).
int PropDrawEffectDisc(SimEntity* aircraft, ModelNode* node, int engine, int blades, int allied);
