// Ground models: vehicles and guns with their wrecks, buildings and bridges
// with their destroyed versions, trees; and the cockpit models of the
// P-51 family. Sizes come from each model's parameter file.
#pragma once

#include "tools/modelgen/mesh.h"
#include "tools/modelgen/params.h"

namespace modelgen {

// kind "tank", "truck" or "flak"; the wreck is burnt, with its turret or
// mount knocked askew.
Model BuildVehicle(const Params& p, bool wreck);
// kind "building" or "bridge" (style "stone", "mixed" or "wood").
Model BuildStructure(const Params& p, bool destroyed);
// A conifer; level 0 is the most detailed.
Model BuildTree(const Params& p, int level);

// The cockpit shape family: the full cockpit (detail 0) or its plain
// version (1), intact or damaged; an instrument inset holding the given
// needles; the gunsight and the padlock arrow.
Model BuildCockpit(const Params& p, int detail, bool damaged);
// An instrument inset of a family (its type word, as "type" of the cockpit
// file names it): the gauge about the origin.
Model BuildInset(const std::string& type, const std::string& rootName, const std::vector<std::string>& needles);
Model BuildSight();
Model BuildArrow();

}  // namespace modelgen
