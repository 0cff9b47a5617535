// Entity model binding: the per-type callback names, sides and model files
// of the aircraft and vehicle types, and the binding routine.
#include "core/world/entity_models.h"

#include <cstring>
#include <iterator>
#include <string>
#include <unordered_map>

#include "core/world/entity.h"
#include "core/text/settings.h"
#include "core/resources/shape_cache.h"
#include "core/world/vehicle_motion.h"
#include "core/world/world_event_hooks.h"

namespace {

// Rows are found by subtype, so gaps such as 0x100D are allowed and take the fallback in
// BindAircraft. Callback names must match the registered names exactly, including case: the row
// for 0x100C draws with "SPITFIREDrawModel" but takes hits with "SpitfireApplyHit". The two files
// become the shadow models.
const EntityBindingRow AircraftRows[] = {
    {0x1000, "P51DrawModel", "P51AnimateNode", "P51ChooseNode", "P51DamageEffects", "P51ApplyHit", 1, 1, {"P51D.k7p", "P51D2.k7p"}},
    {0x1001, "P38DrawModel", "P38AnimateNode", "P38ChooseNode", "P38DamageEffects", "P38ApplyHit", 1, 1, {"P38D.k7p", "P38D2.k7p"}},
    {0x1002, "P47DrawModel", "P47AnimateNode", "P47ChooseNode", "P47DamageEffects", "P47ApplyHit", 1, 1, {"P47D.k7p", "P47D2.k7p"}},
    {0x1003, "BF109DrawModel", "BF109AnimateNode", "BF109ChooseNode", "BF109DamageEffects", "BF109ApplyHit", 1, 2, {"ME109D.k7p", "ME109D2.k7p"}},
    {0x1004, "ME262DrawModel", "ME262AnimateNode", "ME262ChooseNode", "ME262DamageEffects", "ME262ApplyHit", 1, 2, {"ME262D.k7p", "ME262D2.k7p"}},
    {0x1005, "FW190DrawModel", "FW190AnimateNode", "FW190ChooseNode", "FW190DamageEffects", "FW190ApplyHit", 1, 2, {"FW190D.k7p", "FW190D2.k7p"}},
    {0x1006, "B24DrawModel", "B24AnimateNode", "B24ChooseNode", "B24DamageEffects", "B24ApplyHit", 1, 1, {"B24D.k7p", nullptr}},
    {0x1007, "AR234DrawModel", "NoOp", "AR234ChooseNode", "AR234DamageEffects", "AR234ApplyHit", 1, 2, {"AR234D.k7p", nullptr}},
    {0x1008, "HE111DrawModel", "HE111AnimateNode", "HE111ChooseNode", "HE111DamageEffects", "HE111ApplyHit", 1, 2, {"HE111D.k7p", nullptr}},
    {0x1009, "JU88DrawModel", "JU88AnimateNode", "JU88ChooseNode", "JU88DamageEffects", "JU88ApplyHit", 1, 2, {"JU88D.k7p", nullptr}},
    {0x100A, "B17DrawModel", "B17AnimateNode", "B17ChooseNode", "B17DamageEffects", "B17ApplyHit", 1, 1, {"B17D.k7p", nullptr}},
    {0x100B, "B26DrawModel", "B26AnimateNode", "B26ChooseNode", "B26DamageEffects", "B26ApplyHit", 1, 1, {"B26D.k7p", nullptr}},
    {0x100C, "SPITFIREDrawModel", "SPITFIREAnimateNode", "SPITFIREChooseNode", "SPITFIREDamageEffects", "SpitfireApplyHit", 1, 1, {"spitfired.k7p", "spitd2.k7p"}},
    {0x100E, "C47DrawModel", "C47AnimateNode", "C47ChooseNode", "C47DamageEffects", "C47ApplyHit", 1, 1, {"C47D.k7p", nullptr}},
    {0x100F, "V1DrawModel", "NoOp", "V1ChooseNode", "V1DamageEffects", "V1ApplyHit", 1, 2, {"V1l1d.k7p", nullptr}},
};

// Vehicle rows: a null damage-effects name keeps the constructor's callback.
#define TANK "TankDrawModel", "TurretAnimateNode", "TankGunChooseNode", "TankDamageEffects", nullptr
#define ARTILLERY "ArtilleryDrawModel", "GunMountAnimateNode", "ArtilleryChooseNode", "ArtilleryDamageEffects", nullptr
#define FLAKGUN "FlakGunDrawModel", "FlakGunAnimateNode", "FlakGunChooseNode", "FlakGunDamageEffects", nullptr
// The first file is loaded as the damaged model; the second is not used for vehicles. The numbers
// before the files are the translucent flag and the side. A subtype without a row, such as 0x301E,
// keeps the default callbacks.
const EntityBindingRow VehicleRows[] = {
    {0x3000, TANK, 1, 2, {"DAMKINGTIGERL1.k7d", nullptr}},
    {0x3001, "JEEPDrawModel", "NoOp", "DefaultChooseNode", "JEEPDamageEffects", nullptr, 0, 1, {"JEEPD1.k7d", nullptr}},
    {0x3002, TANK, 1, 2, {"DAMPANZERL1.k7d", nullptr}},
    {0x3003, "DefaultDrawModel", "NoOp", "DefaultChooseNode", nullptr, nullptr, 0, 0, {"shermanm4a3d_1.k7d", nullptr}},
    {0x3004, "PANTHERDrawModel", "TurretAnimateNode", "TankGunChooseNode", "PANTHERDamageEffects", nullptr, 1, 2, {"DAMPANTHERl1.k7d", nullptr}},
    {0x3005, "PZKB1DrawModel", "PZKB1AnimateNode", "DefaultChooseNode", "PZKB1DamageEffects", nullptr, 0, 2, {"DAMPZKB1L1.k7d", nullptr}},
    {0x3006, TANK, 1, 1, {"shermanm4a3d_1.k7d", nullptr}},
    {0x3007, TANK, 1, 1, {"shermanm4a3d_1.k7d", nullptr}},
    {0x3008, TANK, 1, 1, {"stuartd_1.k7d", nullptr}},
    {0x3009, FLAKGUN, 1, 1, {"DAMALLIEDFLAKl1.k7d", nullptr}},
    {0x300A, "GMCTRUCKDrawModel", "NoOp", "DefaultChooseNode", "GMCTRUCKDamageEffects", nullptr, 0, 1, {"gmc1D_1.k7d", nullptr}},
    {0x300B, "M16DrawModel", "TurretAnimateNode", "M16ChooseNode", "M16DamageEffects", nullptr, 1, 1, {"DAMM3l1.k7d", nullptr}},
    {0x300C, "M3DrawModel", "TurretAnimateNode", "GunFlashChooseNode", "M3DamageEffects", nullptr, 1, 1, {"DAMM3l1.k7d", nullptr}},
    {0x300D, "SDKFZDrawModel", "GunPitchAnimateNode", "GunFlashChooseNode", "SDKFZDamageEffects", nullptr, 1, 2, {"RocketLaunchD_1.k7d", nullptr}},
    {0x300E, TANK, 1, 1, {"hellcatd_1.k7d", nullptr}},
    {0x300F, "PZKVDrawModel", "PZKB1AnimateNode", "DefaultChooseNode", "PZKVDamageEffects", nullptr, 0, 2, {"shermanm4a3d_1.k7d", nullptr}},
    {0x3010, TANK, 1, 2, {"DAMSTUG3l1.k7d", nullptr}},
    {0x3011, ARTILLERY, 1, 1, {"DAMUS105MMl1.k7d", nullptr}},
    {0x3012, ARTILLERY, 1, 1, {"DAMUS150MMl1.k7d", nullptr}},
    {0x3013, ARTILLERY, 1, 2, {"DAMAXIS105MMl1.k7d", nullptr}},
    {0x3014, ARTILLERY, 1, 2, {"DAMAXIS150MMl1.k7d", nullptr}},
    {0x3015, "AXISMOTODrawModel", "NoOp", "DefaultChooseNode", "AXISMOTODamageEffects", nullptr, 0, 2, {"motorcycleD_1.k7d", nullptr}},
    {0x3016, "WESPEDrawModel", "GunPitchAnimateNode", "TankGunChooseNode", "WESPEDamageEffects", nullptr, 1, 2, {"wespeD_1.k7d", nullptr}},
    {0x3017, "M40DrawModel", "TurretAnimateNode", "TankGunChooseNode", "M40DamageEffects", nullptr, 1, 1, {"M40D_1.k7d", nullptr}},
    {0x3018, "WRECKERDrawModel", "GunPitchAnimateNode", "DefaultChooseNode", "WRECKERDamageEffects", nullptr, 0, 2, {"wreckerD_1.k7d", nullptr}},
    {0x3019, "KUBELDrawModel", "NoOp", "DefaultChooseNode", "KUBELDamageEffects", nullptr, 0, 2, {"kubelwagond_1.k7d", nullptr}},
    {0x301A, "JAGPANZERIVDrawModel", "GunPitchAnimateNode", "JAGPANZERIVChooseNode", "JAGPANZERIVDamageEffects", nullptr, 1, 2, {"DAMJAGPANZERL1.k7d", nullptr}},
    {0x301B, "OPELDrawModel", "NoOp", "DefaultChooseNode", "OPELDamageEffects", nullptr, 0, 2, {"opelblitzd_1.k7d", nullptr}},
    {0x301C, "GMCSMALLDrawModel", "NoOp", "DefaultChooseNode", "GMCSMALLDamageEffects", nullptr, 0, 1, {"gmcsmallD_1.k7d", nullptr}},
    {0x301D, "HUMANRUNDrawModel", "NoOp", "DefaultChooseNode", nullptr, nullptr, 0, 0, {"shermanm4a3d_1.k7d", nullptr}},
    {0x301F, FLAKGUN, 1, 2, {"DAMAXISFLAKl1.k7d", nullptr}},
    {0x3020, "WHIRLWINDDrawModel", "GunMountAnimateNode", "WHIRLWINDChooseNode", "WHIRLWINDDamageEffects", nullptr, 1, 2, {"damwhirlwind.k7d", nullptr}},
    {0x3021, "W40DrawModel", "TurretAnimateNode", "GunFlashChooseNode", "W40DamageEffects", nullptr, 1, 2, {"RocketLaunchD_1.k7d", nullptr}},
    {0x3022, "KETTENDrawModel", "TurretAnimateNode", "DefaultChooseNode", "KETTENDamageEffects", nullptr, 0, 2, {"damkettenl1.k7d", nullptr}},
    {0x3023, "HORSEWAGONDrawModel", "TurretAnimateNode", "DefaultChooseNode", "HORSEWAGONDamageEffects", nullptr, 0, 2, {"damhorsewagonl1.k7d", nullptr}},
    {0x3024, "FlakGunDrawModel", "NoOp", "FlakGunChooseNode", "FlakGunDamageEffects", nullptr, 1, 2, {"FLAKTWRL1d.k7d", nullptr}},
    {0x3025, "HUMANGROUPDrawModel", "NoOp", "DefaultChooseNode", nullptr, nullptr, 0, 0, {"shermanm4a3d_1.k7d", nullptr}},
};
#undef TANK
#undef ARTILLERY
#undef FLAKGUN

// Each callback kind has its own map because the function types differ. A map is built on first
// use, so a registration made during static initialisation of another source file still finds it
// constructed.
std::unordered_map<std::string, DrawModelFn>& DrawFns() {
  static std::unordered_map<std::string, DrawModelFn> m;
  return m;
}
std::unordered_map<std::string, AnimateNodeFn>& AnimateFns() {
  static std::unordered_map<std::string, AnimateNodeFn> m;
  return m;
}
std::unordered_map<std::string, ChooseNodeFn>& ChooseFns() {
  static std::unordered_map<std::string, ChooseNodeFn> m;
  return m;
}
std::unordered_map<std::string, DamageEffectsFn>& DamageFns() {
  static std::unordered_map<std::string, DamageEffectsFn> m;
  return m;
}
std::unordered_map<std::string, AircraftHitFn>& HitFns() {
  static std::unordered_map<std::string, AircraftHitFn> m;
  return m;
}

// A null name, an unknown name and a name registered with a null function all give the fallback.
// find is used rather than [] so that a failed search adds no entry. Fn is deduced from the
// fallback too, so a null fallback must be cast to the callback type.
template <typename Fn>
Fn Lookup(std::unordered_map<std::string, Fn>& map, const char* name, Fn fallback) {
  if (!name) return fallback;
  auto it = map.find(name);
  return it != map.end() && it->second ? it->second : fallback;
}

// Tries the given name, then the registered "DefaultDrawModel", then NoOp, so the result is not
// null. An entity whose own draw function is unregistered is therefore still drawn by the default
// one where that exists.
DrawModelFn Draw(const char* name) {
  DrawModelFn noop = NoOp;
  if (name && std::strcmp(name, "DefaultDrawModel") != 0) {
    DrawModelFn fn = Lookup(DrawFns(), name, static_cast<DrawModelFn>(nullptr));
    if (fn) return fn;
  }
  return Lookup(DrawFns(), "DefaultDrawModel", noop);
}
// There is no default animation: an unregistered name ends directly at NoOp. "NoOp" in the tables
// works the same way, as it needs no registration.
AnimateNodeFn Animate(const char* name) { return Lookup(AnimateFns(), name, static_cast<AnimateNodeFn>(NoOp)); }
// The fallback has one more step than in Draw: the name, then the registered "DefaultChooseNode",
// then the hook in EntityHooks, then NoOp. The hook is read at each call, so a change affects
// later bindings only.
ChooseNodeFn Choose(const char* name) {
  ChooseNodeFn fallback = EntityHooks.defaultChooseNode ? EntityHooks.defaultChooseNode : static_cast<ChooseNodeFn>(NoOp);
  ChooseNodeFn def = Lookup(ChooseFns(), "DefaultChooseNode", fallback);
  return Lookup(ChooseFns(), name, def);
}

Shape* DefaultLoader(const char* name, float scale) { return LoadShape(name, scale); }
BindingShapeLoader Loader = DefaultLoader;

// A null or empty name gives null without calling the loader, so table rows may leave a file out.
Shape* Load(const char* name, float scale) { return name && name[0] && Loader ? Loader(name, scale) : nullptr; }

// Returns the first row with the subtype, or null, which callers must handle. The pointer refers
// to the static table and stays valid.
const EntityBindingRow* FindIn(const EntityBindingRow* rows, size_t count, int32_t subtype) {
  for (size_t i = 0; i < count; ++i)
    if (rows[i].subtype == subtype) return &rows[i];
  return nullptr;
}

// Sets only what aircraft and vehicles share; side, translucency, files and the hit handler are
// left to the caller. An unregistered damage-effects name keeps the callback the entity already
// has.
void ApplyRow(SimEntity* e, const EntityBindingRow& row) {
  e->drawModel = Draw(row.draw);
  e->animateNode = Animate(row.animate);
  e->chooseNode = Choose(row.choose);
  if (row.damageEffects) e->damageEffects = Lookup(DamageFns(), row.damageEffects, e->damageEffects);
}

// The ranges are inclusive at both ends. The gaps matter: 0x4014 and 0x4015 have draw functions of
// their own in BindEntityModel, while 0x400B to 0x400F keep the defaults.
bool IsFragment(int32_t s) {
  return (s >= 0x4006 && s <= 0x400A) || (s >= 0x4010 && s <= 0x4013) || (s >= 0x4018 && s <= 0x401D);
}

// Resets placement, motion, side, group membership and shadows for a fresh binding. It must run
// before the category step, which sets side and shadow models again. Model and callbacks are not
// touched here.
void ClearState(SimEntity* e) {
  e->side = 0;
  std::memset(e->position, 0, sizeof e->position);
  std::memset(e->motionScratch, 0, sizeof e->motionScratch);
  e->yaw = e->pitch = e->roll = 0;
  std::memset(e->velocity, 0, sizeof e->velocity);
  std::memset(e->rates, 0, sizeof e->rates);
  e->motionWords[3] = 0;
  e->flags = 0;
  e->groupNumber = 0;
  e->owningGroup = nullptr;
  e->shadowModel = nullptr;
  e->shadowModel2 = nullptr;
}

void BindVehicle(VehicleEntity* v, int32_t subtype, bool hasModel) {
  // Set before the table search, so a vehicle without a row still gets its motion routine.
  v->motion = VehicleMove;
  const EntityBindingRow* row = FindIn(VehicleRows, std::size(VehicleRows), subtype);
  if (!row) return;
  ApplyRow(v, *row);
  v->translucent = row->translucent;
  v->side = row->side;
  // The damaged model is loaded only for a type that names a normal model.
  if (hasModel) v->damagedModel = Load(row->files[0], ObjectScale);
  // The two initialisers run last, so the table row cannot overwrite what they set.
  if (subtype == 0x301D) InitRunningSoldier(v);
  if (subtype == 0x3025) InitTroopGroup(v);
}

// Also receives entities of categories the switch in BindEntityModel does not list. The object may
// therefore not be an AircraftEntity, and its own fields are set only when the cast succeeds.
void BindAircraft(SimEntity* e, int32_t subtype) {
  auto* a = dynamic_cast<AircraftEntity*>(e);
  if (a) a->fuelFactor = 1.0f;
  const EntityBindingRow* row = FindIn(AircraftRows, std::size(AircraftRows), subtype);
  // An unlisted subtype such as 0x100D gets the default callbacks, the P51 hit handler and side 1.
  // It loads no shadow models and stays non-translucent.
  if (!row) {
    e->drawModel = Draw("DefaultDrawModel");
    e->animateNode = Animate("NoOp");
    e->chooseNode = Choose("DefaultChooseNode");
    if (a) a->hitHandler = reinterpret_cast<void*>(Lookup(HitFns(), "P51ApplyHit", static_cast<AircraftHitFn>(nullptr)));
    e->side = 1;
    return;
  }
  ApplyRow(e, *row);
  // The handler is stored as a plain pointer, so code that calls it must cast it back to
  // AircraftHitFn. It is null when the name is not registered, and the caller has to allow for
  // that.
  if (a) a->hitHandler = reinterpret_cast<void*>(Lookup(HitFns(), row->hitHandler, static_cast<AircraftHitFn>(nullptr)));
  e->side = row->side;
  e->effectsWhenCulled = 1;
  e->translucent = 1;
  if (Settings.Shadows) {
    e->shadowModel = Load(row->files[0], ObjectScale);
    // Rows with a single file, such as the one for 0x1006, get a null second shadow model here.
    e->shadowModel2 = Load(row->files[1], ObjectScale);
  }
}

}  // namespace

// Registering a name again replaces the earlier function. Entities hold the function pointer
// itself, not the name, so those already bound keep the old one until they are bound again. The
// same holds for the other four registrations.
void RegisterDrawModel(const char* name, DrawModelFn fn) { DrawFns()[name] = fn; }
void RegisterAnimateNode(const char* name, AnimateNodeFn fn) { AnimateFns()[name] = fn; }
void RegisterChooseNode(const char* name, ChooseNodeFn fn) { ChooseFns()[name] = fn; }
void RegisterDamageEffects(const char* name, DamageEffectsFn fn) { DamageFns()[name] = fn; }
void RegisterHitHandler(const char* name, AircraftHitFn fn) { HitFns()[name] = fn; }

// Entities already bound keep their pointers. Later bindings find nothing by name and use the
// fallbacks until callbacks are registered again.
void ClearEntityCallbacks() {
  DrawFns().clear();
  AnimateFns().clear();
  ChooseFns().clear();
  DamageFns().clear();
  HitFns().clear();
}

// Replacing null with the default keeps the loader callable. The change applies to loads made from
// now on; models already bound stay.
void SetBindingShapeLoader(BindingShapeLoader loader) { Loader = loader ? loader : DefaultLoader; }

// Binds in a fixed order: optional reset, model, default callbacks, then the category's own
// settings, which overwrite the defaults. A nonzero `keepState` rebinds a live entity without
// losing its position, motion or group. An entity without a type is left unchanged.
void BindEntityModel(SimEntity* e, int keepState) {
  if (!e || !e->type) return;
  const int32_t category = e->type->category;
  const int32_t subtype = e->type->subtype;
  if (!keepState) ClearState(e);

  const bool hasModel = e->type->modelFile[0] != 0;
  // Shells and subtype 0x5006 skip the load even when their type names a model file, and their
  // model pointer stays as it was.
  if (hasModel && category != CategoryShell && subtype != 0x5006) {
    // Markers have their own scale, structures load at 1.0, and all other categories use
    // ObjectScale.
    float scale = category == CategoryMarker ? MarkerModelScale : category == CategoryStructure ? 1.0f : ObjectScale;
    e->model = Load(e->type->modelFile, scale);
  }

  // The defaults come first so that the branches below need to name only what differs. An effect
  // such as 0x4001, which matches no branch, ends with exactly these settings.
  e->drawModel = Draw("DefaultDrawModel");
  e->animateNode = Animate("NoOp");
  e->chooseNode = Choose("DefaultChooseNode");
  e->translucent = 0;

  switch (category) {
    case CategoryStructure:
      // Subtypes 0x2000, 0x2002 and 0x2004 draw as bridges; they still share the node chooser of
      // the other structures.
      e->drawModel = (subtype == 0x2000 || subtype == 0x2002 || subtype == 0x2004) ? Draw("BridgeDrawModel")
                                                                                   : Draw("StructureDrawModel");
      e->chooseNode = Choose("StructureChooseNode");
      break;
    case CategoryVehicle:
      // The category comes from the type, not from the object's class. If the object is not a
      // VehicleEntity, it keeps the defaults set above.
      if (auto* v = dynamic_cast<VehicleEntity*>(e)) BindVehicle(v, subtype, hasModel);
      break;
    case CategoryEffect:
      if (subtype == 0x4000) {
        e->drawModel = Draw("DrawFlakBurst");
        e->translucent = 1;
      } else if (subtype == 0x4005) {
        e->drawModel = Draw("LARGEPINEDrawModel");
      } else if (IsFragment(subtype)) {
        e->drawModel = Draw("FragmentDrawModel");
        e->chooseNode = Choose("FragmentChooseNode");
        e->animateNode = Animate("FragmentAnimateNode");
        // Fragments borrow the effects registered for the P47; without that registration the
        // current callback stays.
        e->damageEffects = Lookup(DamageFns(), "P47DamageEffects", e->damageEffects);
        e->effectsWhenCulled = 1;
      } else if (subtype == 0x4014) {
        e->drawModel = Draw("PARACHUTEDrawModel");
      } else if (subtype == 0x4015) {
        e->drawModel = Draw("DEERDrawModel");
      }
      break;
    case CategoryStore:
      // Subtypes 0x5000 to 0x5004 differ from the defaults only by a shadow, and all five share
      // one shadow model. 0x5005 and 0x5006 match neither branch.
      if (subtype >= 0x5000 && subtype <= 0x5004) {
        if (Settings.Shadows) e->shadowModel = Load("Bombshadow_1.K7D", ObjectScale);
      } else if (subtype == 0x5007 || subtype == 0x5008) {
        e->drawModel = Draw("RocketDrawModel");
        e->chooseNode = Choose("RocketChooseNode");
        e->damageEffects = Lookup(DamageFns(), "RocketDamageEffects", e->damageEffects);
        e->effectsWhenCulled = 1;
        e->translucent = 1;
      }
      break;
    // NoOp is assigned directly because Draw would return a registered default draw function, and
    // a group itself draws nothing.
    case CategoryGroup: e->drawModel = NoOp; break;
    case CategoryShell: e->drawModel = Draw("ShellDrawModel"); break;
    case CategoryMarker: e->drawModel = Draw("WaypointMarkerDrawModel"); break;
    // CategoryAircraft has no case of its own and arrives here, together with category numbers not
    // listed above.
    default: BindAircraft(e, subtype); break;
  }

  // Rebinding an aircraft rebuilds its flight model: the old one is freed before the new one is
  // set up, so the order of the two hooks matters. Either hook may be null. A fresh binding does
  // not set up the flight model here.
  if (keepState && category == CategoryAircraft) {
    auto* a = dynamic_cast<AircraftEntity*>(e);
    if (a && WorldEventHooks.freeFlightModel) WorldEventHooks.freeFlightModel(a);
    if (a && WorldEventHooks.initFlightModel) WorldEventHooks.initFlightModel(a);
    return;
  }
  // Done only on a fresh binding, so rebinding keeps the value the group has in the meantime. The
  // group information may be absent and is checked first.
  if (!keepState && category == CategoryGroup && subtype == 0x6000) {
    auto* g = dynamic_cast<GroupEntity*>(e);
    if (g && g->groupInfo) g->groupInfo[3] = 1;  // V formation
  }
}
