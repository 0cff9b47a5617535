// Effects project "forcefeedback.ifr", a text file of our own:
//   effect <Name>          starts an effect; a name may appear more than once
//                          (the slot then plays all of them)
//   <key> <value> ...      its parameters, one per line:
//     type     constant | sine | square | triangle | sawup | sawdown | ramp |
//              spring | damper
//     length   ms, -1 until stopped     delay     ms
//     gain     0..10000                  axes      x | y | xy
//     direction hundredths of a degree
//     attack   <ms> <level>              fade      <ms> <level>
//     magnitude, offset, period (ms), phase, rampstart, rampend,
//     coefficient, saturation, deadband (levels 0..10000, signed where it
//     makes sense)
//   end                    closes the effect
// "//" starts a comment. Unknown keys and malformed values are skipped.
#include "core/input/force_feedback.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/text/file_helpers.h"
#include "core/text/settings.h"
#include "core/text/text_reader.h"
#include "core/base/strings.h"

// Both objects are created and deleted together by StartForceFeedback and StopForceFeedback. They
// exist even when no stick was found, so a non-null pointer does not mean effects can play;
// ForceFeedbackReady tells that.
ForceFeedbackStick* TheForceStick = nullptr;
ForceFeedbackEffects* TheForceEffects = nullptr;

namespace {

// Null makes ForceFeedbackStick::Open use OpenForceDevice.
ForceDeviceOpener gOpener = nullptr;
std::string gProjectPath;


// Accepts a word only when all of it is a decimal number within a million either way: "250"
// passes, "250ms" and an empty word fail. On failure *out keeps its value.
bool ParseInt(const char* word, int* out) {
    if (!word || !*word) return false;
    char* end = nullptr;
    long v = std::strtol(word, &end, 10);
    // strtol returns the limits of long on overflow, so the range test rejects those too and the
    // cast below cannot lose digits.
    if (*end || v < -1000000 || v > 1000000) return false;
    *out = static_cast<int>(v);
    return true;
}

int TypeByName(const char* name) {
    static const struct { const char* name; int type; } kTypes[] = {
        {"constant", ForceConstant}, {"sine", ForceSine}, {"square", ForceSquare},
        {"triangle", ForceTriangle}, {"sawup", ForceSawUp}, {"sawdown", ForceSawDown},
        {"ramp", ForceRamp}, {"spring", ForceSpring}, {"damper", ForceDamper}};
    for (const auto& t : kTypes)
        if (EqualNoCase(name, t.name)) return t.type;
    // SetProperty takes 0 as no match and keeps the type the effect already has.
    return 0;
}

// What an effect plays as when the project gives only its name: a constant force of 100 ms at full
// gain. The axes are bits, 1 for x and 2 for y, so 3 drives both.
ForceEffectDesc DefaultDesc() {
    ForceEffectDesc d{};
    d.type = ForceConstant;
    d.lengthMs = 100;
    d.gain = 10000;
    d.axes = 3;
    return d;
}

// The next word of the reader's current line, empty when the line is used up.
void LineWord(TextReader& reader, char* out, size_t size) {
    // Cleared first, so that callers get an empty string rather than old text when the line has no
    // more words.
    out[0] = 0;
    if (reader.tokenizer.position >= 0) reader.tokenizer.NextToken(out, size);
}

// Applies one parameter line to d. The keys that take words or two numbers are handled first, and
// what remains must be a single number; a line that does not parse leaves d as it was.
void SetProperty(ForceEffectDesc& d, const char* key, TextReader& reader) {
    char value[64];
    LineWord(reader, value, sizeof value);
    int n = 0;
    if (EqualNoCase(key, "type")) {
        if (int t = TypeByName(value)) d.type = t;
    } else if (EqualNoCase(key, "axes")) {
        if (EqualNoCase(value, "x")) d.axes = 1;
        else if (EqualNoCase(value, "y")) d.axes = 2;
        else if (EqualNoCase(value, "xy")) d.axes = 3;
    } else if (EqualNoCase(key, "attack") || EqualNoCase(key, "fade")) {
        char level[64];
        LineWord(reader, level, sizeof level);
        int ms = 0, lv = 0;
        // Time and level are stored together or not at all: "attack 50 8000" sets both, "attack
        // 50" changes nothing.
        if (ParseInt(value, &ms) && ParseInt(level, &lv)) {
            if (EqualNoCase(key, "attack")) d.attackMs = ms, d.attackLevel = lv;
            else d.fadeMs = ms, d.fadeLevel = lv;
        }
    } else if (ParseInt(value, &n)) {
        // Cannot be static like kTypes, because the pointers lead into the d of this call.
        struct { const char* key; int* field; } const fields[] = {
            {"length", &d.lengthMs}, {"delay", &d.delayMs}, {"gain", &d.gain},
            {"direction", &d.direction}, {"magnitude", &d.params.magnitude},
            {"offset", &d.params.offset}, {"period", &d.params.periodMs},
            {"phase", &d.params.phase}, {"rampstart", &d.params.rampStart},
            {"rampend", &d.params.rampEnd}, {"coefficient", &d.params.coefficient},
            {"saturation", &d.params.saturation}, {"deadband", &d.params.deadband}};
        for (const auto& f : fields)
            if (EqualNoCase(key, f.key)) *f.field = n;
    }
}

// A path set by SetForceFeedbackProjectPath wins. Otherwise the file name is joined to the program
// folder without adding a separator, so the folder has to end in one; if the folder is not
// available, the bare name is relative to the current directory.
std::string ProjectPath() {
    if (!gProjectPath.empty()) return gProjectPath;
    char folder[FILE_PATH_MAX];
    if (!GetProgramFolder(folder, sizeof folder)) return "forcefeedback.ifr";
    return std::string(folder) + "forcefeedback.ifr";
}

}  // namespace

int LoadForceEffectProject(const char* path, ForceEffectProject* project) {
    // Cleared before the file is opened, so a failed load leaves an empty project and not the
    // previous one.
    project->effects.clear();
    TextReader reader;
    if (!path || !reader.Open(path, 1)) return 0;
    char word[Tokenizer::DefaultTokenSize];
    // True while current is an effect still being collected; parameter lines outside an effect are
    // skipped.
    bool open = false;
    ForceEffectProject::Named current;
    while (reader.NextLine() == 1) {
        LineWord(reader, word, sizeof word);
        if (EqualNoCase(word, "effect")) {
            // A missing "end" is tolerated: the next "effect" closes the one before it, and the
            // end of the file closes the last.
            if (open) project->effects.push_back(current);
            char name[64];
            LineWord(reader, name, sizeof name);
            // An effect without a name stays closed, so its parameter lines are not added to
            // anything.
            open = name[0] != 0;
            current = ForceEffectProject::Named{name, DefaultDesc()};
        } else if (EqualNoCase(word, "end")) {
            if (open) project->effects.push_back(current);
            open = false;
        } else if (open) {
            SetProperty(current.desc, word, reader);
        }
    }
    if (open) project->effects.push_back(current);
    reader.Close();
    return project->effects.empty() ? 0 : 1;
}

ForceFeedbackStick::~ForceFeedbackStick() { Release(); }

// Unacquires before the device is destroyed, and only if Open had acquired it. A second call finds
// nothing to do, which lets both Open and the destructor call it.
void ForceFeedbackStick::Release() {
    if (device_ && acquired) device_->Unacquire();
    device_.reset();
    acquired = 0;
}

int ForceFeedbackStick::Open() {
    Release();
    ForceDevice* device = gOpener ? gOpener() : OpenForceDevice();
    if (!device) return 0;
    // The stick owns the device from here on, so an opener must return an object that may be
    // deleted.
    device_.reset(device);
    if (!device_->Acquire()) {
        device_.reset();
        return 0;
    }
    acquired = 1;
    return 1;
}

int ForceFeedbackStick::SetGain(int percent) {
    if (!device_) return 0;
    percent = std::clamp(percent, 0, 100);
    // Percent becomes the 0..10000 scale of the device: 75 gives 7500.
    int accepted = device_->SetGain(percent * 100);
    // Rebuilds the slots from the project, so changes made by the effects' own SetGain and
    // SetParams are lost and the springs start again. The return value reports only whether the
    // device took the gain.
    StartForceFeedbackEffects();
    return accepted ? 1 : 0;
}

ForceFeedbackEffects::~ForceFeedbackEffects() {
    ReleaseEffects();
    project_.reset();
}

int ForceFeedbackEffects::LoadProject(const char* file, ForceDevice* device) {
    if (!device) return 0;
    // Read into a new object first, so a project that fails to load leaves the current one and its
    // slots in place.
    auto project = std::make_unique<ForceEffectProject>();
    if (!LoadForceEffectProject(file, project.get())) return 0;
    ReleaseEffects();
    project_ = std::move(project);
    return 1;
}

void ForceFeedbackEffects::ReleaseSlot(Slot& s) {
    // The handles are destroyed on the device that made them, which therefore must still exist.
    if (s.device)
        for (int h : s.handles) s.device->DestroyEffect(h);
    s.handles.clear();
    s.device = nullptr;
}

// Fills a slot with every project effect of that name, ignoring case. It is all or nothing: if the
// second of three entries fails, the first is destroyed again and the slot ends up empty.
int ForceFeedbackEffects::CreateEffects(const char* name, ForceDevice* device, int slot) {
    if (!device || !project_ || !name || slot < 0 || slot >= FFSlotCount) return 0;
    Slot& s = slots_[slot];
    ReleaseSlot(s);
    // Set before the loop because ReleaseSlot needs it to destroy the handles made before a
    // failure.
    s.device = device;
    for (const ForceEffectProject::Named& e : project_->effects) {
        if (!EqualNoCase(e.name.c_str(), name)) continue;
        int handle = device->CreateEffect(e.desc);
        if (handle < 0) {
            ReleaseSlot(s);
            return 0;
        }
        // Only the first effect's description is kept, since SetGain and SetParams update the
        // first handle alone.
        if (s.handles.empty()) s.desc = e.desc;
        s.handles.push_back(handle);
    }
    if (s.handles.empty()) {
        s.device = nullptr;
        return 0;
    }
    return 1;
}

void ForceFeedbackEffects::ReleaseEffects() {
    for (Slot& s : slots_) ReleaseSlot(s);
}

// The common gate of the slot calls: a slot returned here has at least one handle and its device,
// so handles[0] may be used without another test.
ForceFeedbackEffects::Slot* ForceFeedbackEffects::Held(int slot) {
    if (slot < 0 || slot >= FFSlotCount || slots_[slot].handles.empty()) return nullptr;
    return &slots_[slot];
}

// Stops at the first effect that fails to start; those before it keep playing. The device passed
// in must be the one the slot was created on, as the handles belong to it.
int ForceFeedbackEffects::StartSlot(ForceDevice* device, int slot) {
    Slot* s = Held(slot);
    if (!s || !device) return 0;
    for (int h : s->handles)
        if (!device->StartEffect(h, 1)) return 0;
    return 1;
}

int ForceFeedbackEffects::StartEffect(ForceDevice* device, int slot) {
    Slot* s = Held(slot);
    if (!s || !device) return 0;
    return device->StartEffect(s->handles[0], 1) ? 1 : 0;
}

int ForceFeedbackEffects::StopSlot(int slot) {
    Slot* s = Held(slot);
    if (!s) return 0;
    int ok = 1;
    // Goes on after a failure, unlike StartSlot, so each effect is told to stop.
    for (int h : s->handles) ok &= s->device->StopEffect(h) ? 1 : 0;
    return ok;
}

int ForceFeedbackEffects::SetGain(int gain, int slot) {
    Slot* s = Held(slot);
    if (!s) return 0;
    s->desc.gain = std::clamp(gain, 0, 100) * 100;
    return s->device->UpdateEffect(s->handles[0], s->desc) ? 1 : 0;
}

int ForceFeedbackEffects::SetParams(int length, const void* data, int slot) {
    Slot* s = Held(slot);
    if (!s || !data || length <= 0 || length > static_cast<int>(sizeof(ForceTypeParams))) return 0;
    // A length below the full size replaces only the leading bytes; the parameters after them keep
    // their values.
    std::memcpy(&s->desc.params, data, static_cast<size_t>(length));
    return s->device->UpdateEffect(s->handles[0], s->desc) ? 1 : 0;
}

int ForceFeedbackEffects::SlotEffectCount(int slot) const {
    if (slot < 0 || slot >= FFSlotCount) return 0;
    return static_cast<int>(slots_[slot].handles.size());
}

void SetForceDeviceOpener(ForceDeviceOpener opener) { gOpener = opener; }
// Null becomes empty because a std::string must not be assigned a null pointer.
void SetForceFeedbackProjectPath(const char* path) { gProjectPath = path ? path : ""; }

void StartForceFeedback() {
    StopForceFeedback();
    TheForceStick = new ForceFeedbackStick;
    TheForceEffects = new ForceFeedbackEffects;
    if (!TheForceStick->Open()) return;
    ForceDevice* device = TheForceStick->GetDevice();
    if (device->HasForceFeedback()) {
        TheForceStick->usable = 1;
        // The gain comes first, so no effect is created (and no spring pulls
        // the stick) before a flight starts them.
        TheForceStick->SetGain(Settings.FFGain);
        // The load result is not needed: without a project CreateEffects returns 0 and the slots
        // stay empty.
        std::string path = ProjectPath();
        TheForceEffects->LoadProject(path.c_str(), device);
        device->SetAutocenter(0);
    } else {
        TheForceStick->usable = 0;
    }
}

void StopForceFeedback() {
    delete TheForceEffects;  // effects first: they live on the stick's device
    TheForceEffects = nullptr;
    delete TheForceStick;
    TheForceStick = nullptr;
}

// Releases all slots, then creates each one by its effect name. A name the project lacks leaves
// just that slot empty. Only the two springs start here; the others wait for StartForceSlot.
void StartForceFeedbackEffects() {
    if (!TheForceEffects || !TheForceStick) return;
    ForceDevice* device = TheForceStick->GetDevice();
    TheForceEffects->ReleaseEffects();
    static const struct { int slot; const char* name; bool start; } kSlots[] = {
        {FFSlotGuns, "Guns", false}, {FFSlotCannon, "Cannon", false},
        {FFSlotXSpring, "XAxisSpring", true}, {FFSlotYSpring, "YAxisSpring", true},
        {FFSlotStall, "Stall", false}, {FFSlotXCollision, "XCollision", false},
        {FFSlotYCollision, "YCollision", false}, {FFSlotBigCollision, "BigCollision", false},
        {FFSlotEngine, "Engine", false}};
    for (const auto& s : kSlots)
        if (TheForceEffects->CreateEffects(s.name, device, s.slot) && s.start)
            TheForceEffects->StartSlot(device, s.slot);
}

// Says nothing about single slots: one without effects is caught later by Held.
int ForceFeedbackReady() { return TheForceStick && TheForceStick->usable && TheForceEffects ? 1 : 0; }

int StartForceSlot(int slot) {
    if (!ForceFeedbackReady()) return 0;
    return TheForceEffects->StartSlot(TheForceStick->GetDevice(), slot);
}

int StopForceSlot(int slot) { return ForceFeedbackReady() ? TheForceEffects->StopSlot(slot) : 0; }
