#pragma once
// Force feedback: the stick device and the effect slots the flight model,
// weapons and collisions play. Effects come by name from the effects project
// "forcefeedback.ifr" in the program folder. Without a device or a project
// every effect call returns 0 and the game goes on.

#include <memory>
#include <string>
#include <vector>

#include "platform/input/force_device.h"

enum : int {
    FFSlotGuns = 0,
    FFSlotCannon = 1,
    FFSlotXSpring = 2,
    FFSlotYSpring = 3,
    FFSlotStall = 5,
    FFSlotXCollision = 6,
    FFSlotYCollision = 7,
    FFSlotBigCollision = 8,
    FFSlotEngine = 9,
    FFSlotCount = 10,
};

struct ForceEffectProject {
    struct Named {
        std::string name;
        ForceEffectDesc desc;
    };
    std::vector<Named> effects;
};

// Reads an effects project; 1 with at least one effect, else 0.
int LoadForceEffectProject(const char* path, ForceEffectProject* project);

class ForceFeedbackStick {
public:
    virtual ~ForceFeedbackStick();
    virtual ForceDevice* GetDevice() { return device_.get(); }
    int Open();
    int SetGain(int percent);
    void Release();

    int usable = 0;
    int acquired = 0;

private:
    std::unique_ptr<ForceDevice> device_;
};

class ForceFeedbackEffects {
public:
    virtual ~ForceFeedbackEffects();
    int LoadProject(const char* file, ForceDevice* device);
    int CreateEffects(const char* name, ForceDevice* device, int slot);
    void ReleaseEffects();
    int StartSlot(ForceDevice* device, int slot);
    int StartEffect(ForceDevice* device, int slot);
    int StopSlot(int slot);
    int SetGain(int gain, int slot);
    // Copies `length` bytes of ForceTypeParams into the slot's parameters and
    // applies them to its first effect; 0 when they do not fit.
    int SetParams(int length, const void* data, int slot);
    int SlotEffectCount(int slot) const;

private:
    struct Slot {
        std::vector<int> handles;
        ForceDevice* device = nullptr;
        ForceEffectDesc desc{};
    };
    Slot* Held(int slot);
    void ReleaseSlot(Slot& s);

    std::unique_ptr<ForceEffectProject> project_;
    Slot slots_[FFSlotCount];
};

extern ForceFeedbackStick* TheForceStick;
extern ForceFeedbackEffects* TheForceEffects;

// Where the stick's device comes from; null restores the SDL device.
using ForceDeviceOpener = ForceDevice* (*)();
void SetForceDeviceOpener(ForceDeviceOpener opener);
// The project file; empty restores the program folder's "forcefeedback.ifr".
void SetForceFeedbackProjectPath(const char* path);

// Creates both objects, opens the stick and loads the project when the
// device has force feedback (the start of InitJoysticks).
void StartForceFeedback();
void StopForceFeedback();
// (Re)creates every slot; starts the stick springs at once.
void StartForceFeedbackEffects();

// 1 while the stick has force feedback and its effects exist.
int ForceFeedbackReady();
// Starts (stops) every effect of a slot on the stick: 1, or 0 without force
// feedback or without effects in the slot. The settings that gate an effect
// are the caller's.
int StartForceSlot(int slot);
int StopForceSlot(int slot);
