#pragma once
// Force-feedback device: effects described in a neutral record, played on an
// SDL haptic device. A recording device stands in where there is no hardware
// (tests); without any device the game's effect calls simply fail.

#include <string>
#include <vector>

enum ForceEffectType : int {
    ForceConstant = 1,
    ForceSine,
    ForceSquare,
    ForceTriangle,
    ForceSawUp,
    ForceSawDown,
    ForceRamp,
    ForceSpring,
    ForceDamper,
};

// Type-specific parameters: the part an effect may change while it plays.
struct ForceTypeParams {
    int magnitude;    // -10000..10000: constant, periodic
    int offset;       // periodic centre, spring centre
    int periodMs;     // periodic
    int phase;        // periodic, hundredths of a degree
    int rampStart;    // ramp
    int rampEnd;      // ramp
    int coefficient;  // spring, damper: -10000..10000
    int saturation;   // spring, damper: 0..10000
    int deadband;     // spring, damper: 0..10000
};

struct ForceEffectDesc {
    int type;        // ForceEffectType
    int lengthMs;    // -1 plays until stopped
    int delayMs;
    int gain;        // 0..10000
    int axes;        // bit 0 x, bit 1 y
    int direction;   // hundredths of a degree
    int attackMs, attackLevel, fadeMs, fadeLevel; // envelope, levels 0..10000
    ForceTypeParams params;
};

class ForceDevice {
public:
    virtual ~ForceDevice() = default;
    virtual int HasForceFeedback() = 0;
    virtual int Acquire() = 0;
    virtual void Unacquire() = 0;
    virtual int SetGain(int gain) = 0;          // 0..10000
    virtual int SetAutocenter(int on) = 0;
    virtual int CreateEffect(const ForceEffectDesc& desc) = 0; // handle >= 0, or -1
    virtual int UpdateEffect(int handle, const ForceEffectDesc& desc) = 0;
    virtual int StartEffect(int handle, int iterations) = 0;
    virtual int StopEffect(int handle) = 0;
    virtual void DestroyEffect(int handle) = 0;
};

// Opens the first joystick with force feedback, else the first joystick of
// any kind (a device without force feedback); null when there is none.
ForceDevice* OpenForceDevice();

// Keeps every effect and every call in memory; the state tests look at.
class RecordingForceDevice : public ForceDevice {
public:
    struct Effect {
        ForceEffectDesc desc;
        bool alive = true;
        bool playing = false;
        int starts = 0;
        int updates = 0;
    };
    int hasForceFeedback = 1;
    int acquired = 0;
    int gain = 10000;
    int autocenter = 1;
    int failCreate = 0;  // > 0: that many further CreateEffect calls fail
    std::vector<Effect> effects;
    std::vector<std::string> calls;

    int HasForceFeedback() override { return hasForceFeedback; }
    int Acquire() override { acquired = 1; calls.push_back("Acquire"); return 1; }
    void Unacquire() override { acquired = 0; calls.push_back("Unacquire"); }
    int SetGain(int g) override;
    int SetAutocenter(int on) override;
    int CreateEffect(const ForceEffectDesc& desc) override;
    int UpdateEffect(int handle, const ForceEffectDesc& desc) override;
    int StartEffect(int handle, int iterations) override;
    int StopEffect(int handle) override;
    void DestroyEffect(int handle) override;
    int LiveEffects() const;
};
