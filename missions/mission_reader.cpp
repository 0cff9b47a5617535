/*
 * Holds the cinema state, with both flags zero at the start.
 */
#include "missions/mission_reader.h"

CinemaStateRecord CinemaState = {};
