/*
 * Plays effects described in neutral records on an SDL haptic device, or records them in memory.
 * Opening looks for a joystick with haptics and wraps it in a device that owns both SDL handles.
 * Each create or update converts the whole record into SDL's effect union, and the handle from
 * creation then drives start, stop and destroy. The recording device follows the same handle
 * scheme with plain vector indices and logs the calls it accepts as text.
 */
#include "platform/input/force_device.h"

#include <SDL.h>

#include <algorithm>
#include <string>

namespace {

// Saturates instead of wrapping: 70000 becomes 65535 and -5 becomes 0, where a bare cast would
// give an unrelated value.
Uint16 ClampU16(int v) { return static_cast<Uint16>(std::clamp(v, 0, 65535)); }
// The range is symmetric, so full force is equally strong both ways and -32768 is never produced.
Sint16 ClampS16(int v) { return static_cast<Sint16>(std::clamp(v, -32767, 32767)); }
// Levels of the game's effect records are 0..10000; SDL's are 16-bit.
int Scale(int level) { return static_cast<int>(static_cast<long>(level) * 32767 / 10000); }
// A negative length means play until stopped. Lengths are 32-bit in SDL, unlike delays and
// envelope times, which are clamped to 65535 ms.
Uint32 Length(int ms) { return ms < 0 ? SDL_HAPTIC_INFINITY : static_cast<Uint32>(ms); }

SDL_HapticEffect ToSdl(const ForceEffectDesc& d) {
    SDL_HapticEffect e;
    // The effect is a union, so it is cleared as a whole first; fields that a branch leaves alone
    // then reach SDL as zero.
    SDL_memset(&e, 0, sizeof e);
    SDL_HapticDirection dir;
    SDL_memset(&dir, 0, sizeof dir);
    dir.type = SDL_HAPTIC_POLAR;
    // Both sides count in hundredths of a degree, so the value passes unscaled; a polar direction
    // uses the first element only.
    dir.dir[0] = d.direction;
    const ForceTypeParams& p = d.params;
    switch (d.type) {
    case ForceConstant:
        e.type = SDL_HAPTIC_CONSTANT;
        e.constant.direction = dir;
        e.constant.length = Length(d.lengthMs);
        e.constant.delay = ClampU16(d.delayMs);
        // Magnitude keeps its sign: 5000 scales to 16383 and -10000 to -32767. Envelope levels are
        // unsigned, so a negative one ends up as 0.
        e.constant.level = ClampS16(Scale(p.magnitude));
        e.constant.attack_length = ClampU16(d.attackMs);
        e.constant.attack_level = ClampU16(Scale(d.attackLevel));
        e.constant.fade_length = ClampU16(d.fadeMs);
        e.constant.fade_level = ClampU16(Scale(d.fadeLevel));
        break;
    case ForceSine: case ForceSquare: case ForceTriangle: case ForceSawUp: case ForceSawDown:
        e.type = d.type == ForceSine ? SDL_HAPTIC_SINE
               : d.type == ForceTriangle ? SDL_HAPTIC_TRIANGLE
               : d.type == ForceSawUp ? SDL_HAPTIC_SAWTOOTHUP
               : d.type == ForceSawDown ? SDL_HAPTIC_SAWTOOTHDOWN
               : SDL_HAPTIC_SINE; // SDL2 has no square wave; a sine stands in
        e.periodic.direction = dir;
        e.periodic.length = Length(d.lengthMs);
        e.periodic.delay = ClampU16(d.delayMs);
        e.periodic.period = ClampU16(p.periodMs);
        e.periodic.magnitude = ClampS16(Scale(p.magnitude));
        e.periodic.offset = ClampS16(Scale(p.offset));
        e.periodic.phase = ClampU16(p.phase);
        e.periodic.attack_length = ClampU16(d.attackMs);
        e.periodic.attack_level = ClampU16(Scale(d.attackLevel));
        e.periodic.fade_length = ClampU16(d.fadeMs);
        e.periodic.fade_level = ClampU16(Scale(d.fadeLevel));
        break;
    case ForceRamp:
        e.type = SDL_HAPTIC_RAMP;
        e.ramp.direction = dir;
        e.ramp.length = Length(d.lengthMs);
        e.ramp.delay = ClampU16(d.delayMs);
        e.ramp.start = ClampS16(Scale(p.rampStart));
        e.ramp.end = ClampS16(Scale(p.rampEnd));
        break;
    // Conditions: a damper stays a damper, and any type not matched above becomes a spring. They
    // carry no direction, as the axis bits select where they act.
    default: {
        e.type = d.type == ForceDamper ? SDL_HAPTIC_DAMPER : SDL_HAPTIC_SPRING;
        e.condition.length = Length(d.lengthMs);
        e.condition.delay = ClampU16(d.delayMs);
        for (int axis = 0; axis < 2; ++axis) {
            // An axis whose bit is clear keeps its zero coefficients and so exerts no force. With
            // axes = 2 only index 1, the y axis, is filled.
            if (!(d.axes & (1 << axis))) continue;
            // Saturation and deadband are unsigned and span twice the signed range, hence the
            // doubling: 10000 becomes 32767 * 2 = 65534. Left and right get the same value, so the
            // effect is symmetric about its centre.
            e.condition.right_sat[axis] = e.condition.left_sat[axis] = ClampU16(Scale(p.saturation) * 2);
            e.condition.right_coeff[axis] = e.condition.left_coeff[axis] = ClampS16(Scale(p.coefficient));
            e.condition.deadband[axis] = ClampU16(Scale(p.deadband) * 2);
            e.condition.center[axis] = ClampS16(Scale(p.offset));
        }
        break;
    }
    }
    return e;
}

// Takes ownership of both handles. The haptic handle may be null for a joystick without force
// feedback; the effect calls then report failure.
class SdlForceDevice : public ForceDevice {
public:
    SdlForceDevice(SDL_Haptic* haptic, SDL_Joystick* joystick) : haptic_(haptic), joystick_(joystick) {}
    ~SdlForceDevice() override {
        // The haptic handle was opened from the joystick, so it is closed first.
        if (haptic_) SDL_HapticClose(haptic_);
        if (joystick_) SDL_JoystickClose(joystick_);
    }
    int HasForceFeedback() override { return haptic_ != nullptr; }
    int Acquire() override { return 1; }
    void Unacquire() override {
        // Stops playback only; the effects stay created and their handles can be started again.
        if (haptic_) SDL_HapticStopAll(haptic_);
    }
    int SetGain(int gain) override {
        if (!haptic_ || !(SDL_HapticQuery(haptic_) & SDL_HAPTIC_GAIN)) return 0;
        // SDL's gain runs 0..100, so 10000 becomes 100 and the division drops the rest: 5050 gives
        // 50.
        return SDL_HapticSetGain(haptic_, std::clamp(gain, 0, 10000) / 100) == 0;
    }
    int SetAutocenter(int on) override {
        if (!haptic_ || !(SDL_HapticQuery(haptic_) & SDL_HAPTIC_AUTOCENTER)) return 0;
        // The flag becomes all or nothing, as SDL would accept any strength between 0 and 100.
        return SDL_HapticSetAutocenter(haptic_, on ? 100 : 0) == 0;
    }
    int CreateEffect(const ForceEffectDesc& desc) override {
        if (!haptic_) return -1;
        SDL_HapticEffect e = ToSdl(desc);
        return SDL_HapticNewEffect(haptic_, &e);
    }
    int UpdateEffect(int handle, const ForceEffectDesc& desc) override {
        if (!haptic_) return 0;
        // The full record is converted again, so the caller passes every field and not just the
        // changed ones. SDL does not allow an update to change the effect's type.
        SDL_HapticEffect e = ToSdl(desc);
        return SDL_HapticUpdateEffect(haptic_, handle, &e) == 0;
    }
    int StartEffect(int handle, int iterations) override {
        // An iteration count of -1 turns into SDL_HAPTIC_INFINITY through the unsigned cast and
        // repeats until stopped.
        return haptic_ && SDL_HapticRunEffect(haptic_, handle, static_cast<Uint32>(iterations)) == 0;
    }
    int StopEffect(int handle) override { return haptic_ && SDL_HapticStopEffect(haptic_, handle) == 0; }
    void DestroyEffect(int handle) override {
        if (haptic_) SDL_HapticDestroyEffect(haptic_, handle);
    }

private:
    SDL_Haptic* haptic_;
    SDL_Joystick* joystick_;
};

}  // namespace

// The joystick subsystem must already be running, otherwise the result is null. The device is
// allocated with new and belongs to the caller.
ForceDevice* OpenForceDevice() {
    if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return nullptr;
    int count = SDL_NumJoysticks();
    if (SDL_WasInit(SDL_INIT_HAPTIC)) {
        for (int i = 0; i < count; ++i) {
            SDL_Joystick* js = SDL_JoystickOpen(i);
            if (!js) continue;
            // Compared with 1 because SDL returns -1 on error, which a plain truth test would take
            // for yes.
            if (SDL_JoystickIsHaptic(js) == 1) {
                // On success the joystick stays open and passes to the device, which closes it
                // later.
                if (SDL_Haptic* h = SDL_HapticOpenFromJoystick(js)) return new SdlForceDevice(h, js);
            }
            SDL_JoystickClose(js);
        }
    }
    if (count > 0) {
        // The search closed every joystick it did not use, so the first one is opened afresh here.
        if (SDL_Joystick* js = SDL_JoystickOpen(0)) return new SdlForceDevice(nullptr, js);
    }
    return nullptr;
}

int RecordingForceDevice::SetGain(int g) {
    // Clamped before it is stored and logged, so a request for 12000 is recorded as 10000.
    gain = std::clamp(g, 0, 10000);
    calls.push_back("SetGain " + std::to_string(gain));
    return 1;
}

int RecordingForceDevice::SetAutocenter(int on) {
    autocenter = on;
    calls.push_back("SetAutocenter " + std::to_string(on));
    return 1;
}

int RecordingForceDevice::CreateEffect(const ForceEffectDesc& desc) {
    // A forced failure uses up one count, adds no effect and leaves no entry in the call log.
    if (failCreate > 0) {
        --failCreate;
        return -1;
    }
    effects.push_back(Effect{desc});
    calls.push_back("Create " + std::to_string(effects.size() - 1));
    // The handle is the index in effects. Entries are never erased here, so earlier handles keep
    // their meaning.
    return static_cast<int>(effects.size() - 1);
}

int RecordingForceDevice::UpdateEffect(int handle, const ForceEffectDesc& desc) {
    // An unknown or destroyed handle is refused before anything is counted or logged.
    if (handle < 0 || handle >= static_cast<int>(effects.size()) || !effects[handle].alive) return 0;
    effects[handle].desc = desc;
    ++effects[handle].updates;
    calls.push_back("Update " + std::to_string(handle));
    return 1;
}

int RecordingForceDevice::StartEffect(int handle, int iterations) {
    if (handle < 0 || handle >= static_cast<int>(effects.size()) || !effects[handle].alive) return 0;
    effects[handle].playing = true;
    // Counts every accepted start, including one on an effect that is already playing.
    ++effects[handle].starts;
    calls.push_back("Start " + std::to_string(handle) + " " + std::to_string(iterations));
    return 1;
}

int RecordingForceDevice::StopEffect(int handle) {
    if (handle < 0 || handle >= static_cast<int>(effects.size()) || !effects[handle].alive) return 0;
    effects[handle].playing = false;
    calls.push_back("Stop " + std::to_string(handle));
    return 1;
}

void RecordingForceDevice::DestroyEffect(int handle) {
    if (handle < 0 || handle >= static_cast<int>(effects.size())) return;
    // The entry is only marked dead: erasing it would shift later handles, and its counters remain
    // readable.
    effects[handle].alive = false;
    effects[handle].playing = false;
    calls.push_back("Destroy " + std::to_string(handle));
}

int RecordingForceDevice::LiveEffects() const {
    int n = 0;
    for (const Effect& e : effects) n += e.alive;
    return n;
}
