/*
 * Runs the force-feedback layer on a recording device instead of a real stick. An opener function
 * supplies the device, StartForceFeedback opens it, and StartForceFeedbackEffects then fills the
 * effect slots from the project file. The opener and the project path must be set before the start
 * call, and the tests read the results back from the recorded effects.
 */
#include "core/input/force_feedback.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/text/settings.h"

namespace {

// The environment variable names the data folder if it is set. Otherwise the path is cut at the
// last "/core/" of this source file, so tests/core/input becomes tests/data/input, which needs the
// source tree in place at run time.
std::string ProjectFile() {
    if (const char* data = std::getenv("VARNHOLD_TEST_DATA")) return std::string(data) + "/input/forcefeedback.ifr";
    std::string here = __FILE__;
    return here.substr(0, here.rfind("/core/")) + "/data/input/forcefeedback.ifr";
}

RecordingForceDevice* gDevice = nullptr;
ForceDevice* OpenRecording() { return gDevice = new RecordingForceDevice; }
ForceDevice* OpenNothing() { return nullptr; }

class ForceFeedback : public ::testing::Test {
protected:
    void TearDown() override {
        // Stopping comes first, while the device is still in use; clearing gDevice afterwards
        // keeps the next test from reading an old one.
        StopForceFeedback();
        SetForceDeviceOpener(nullptr);
        SetForceFeedbackProjectPath(nullptr);
        gDevice = nullptr;
    }
};

TEST_F(ForceFeedback, ProjectNamesTheNineEffects) {
    ForceEffectProject project;
    ASSERT_EQ(LoadForceEffectProject(ProjectFile().c_str(), &project), 1);
    ASSERT_EQ(project.effects.size(), 10u);  // BigCollision twice
    EXPECT_EQ(project.effects[2].name, "XAxisSpring");
    EXPECT_EQ(project.effects[2].desc.type, ForceSpring);
    EXPECT_EQ(project.effects[2].desc.axes, 1);
    EXPECT_EQ(project.effects[2].desc.lengthMs, -1);
    EXPECT_EQ(project.effects[5].desc.fadeMs, 100);
    EXPECT_EQ(LoadForceEffectProject("/nonexistent/forcefeedback.ifr", &project), 0);
}

TEST_F(ForceFeedback, StartCreatesTheSlotsAndStartsTheSprings) {
    SetForceDeviceOpener(OpenRecording);
    SetForceFeedbackProjectPath(ProjectFile().c_str());
    Settings.FFGain = 50;
    StartForceFeedback();
    ASSERT_NE(gDevice, nullptr);
    EXPECT_EQ(TheForceStick->usable, 1);
    // The device counts gain in hundredths of a percent, so a setting of 50 arrives as 5000 and
    // full gain is 10000.
    EXPECT_EQ(gDevice->gain, 5000);
    EXPECT_EQ(gDevice->autocenter, 0);
    EXPECT_EQ(gDevice->LiveEffects(), 0);  // nothing plays before a flight
    StartForceFeedbackEffects();
    EXPECT_EQ(gDevice->LiveEffects(), 10);
    StartForceFeedbackEffects();           // again at the next flight: no effect leaks
    EXPECT_EQ(gDevice->LiveEffects(), 10);
    // The project holds two effects of this name and both go into one slot, so starting or
    // releasing the slot acts on the pair.
    EXPECT_EQ(TheForceEffects->SlotEffectCount(FFSlotBigCollision), 2);
    EXPECT_EQ(TheForceEffects->SlotEffectCount(4), 0);
    int playing = 0;
    for (const auto& e : gDevice->effects) playing += e.playing;
    EXPECT_EQ(playing, 2);  // the two stick springs

    ForceDevice* device = TheForceStick->GetDevice();
    EXPECT_EQ(TheForceEffects->StartSlot(device, FFSlotBigCollision), 1);
    EXPECT_EQ(TheForceEffects->SetGain(250, FFSlotGuns), 1);  // limited to 100 %
    ForceTypeParams params{};
    params.magnitude = 1234;
    EXPECT_EQ(TheForceEffects->SetParams(sizeof params, &params, FFSlotEngine), 1);
    // The size has to match the parameter block exactly; one byte more is refused.
    EXPECT_EQ(TheForceEffects->SetParams(sizeof params + 1, &params, FFSlotEngine), 0);
    EXPECT_EQ(TheForceEffects->StartSlot(device, 4), 0);  // the unused slot holds nothing
    bool sawGain = false, sawParams = false;
    for (const auto& e : gDevice->effects) {
        // The guns effect is recognised by its 30 ms period. The request for 250 must show up as
        // 10000, and a nonzero update count shows that the change reached the device.
        sawGain |= e.updates > 0 && e.desc.gain == 10000 && e.desc.params.periodMs == 30;
        sawParams |= e.desc.params.magnitude == 1234;
    }
    EXPECT_TRUE(sawGain);
    EXPECT_TRUE(sawParams);
}

TEST_F(ForceFeedback, FailedCreationReleasesTheSlot) {
    SetForceDeviceOpener(OpenRecording);
    SetForceFeedbackProjectPath(ProjectFile().c_str());
    StartForceFeedback();
    StartForceFeedbackEffects();
    gDevice->failCreate = 1;
    ForceDevice* device = TheForceStick->GetDevice();
    // The slot held two effects before this call. A failed creation leaves it empty and does not
    // bring the old ones back.
    EXPECT_EQ(TheForceEffects->CreateEffects("BigCollision", device, FFSlotBigCollision), 0);
    EXPECT_EQ(TheForceEffects->SlotEffectCount(FFSlotBigCollision), 0);
    EXPECT_EQ(TheForceEffects->CreateEffects("NoSuchEffect", device, FFSlotBigCollision), 0);
}

TEST_F(ForceFeedback, WithoutADeviceEveryCallFails) {
    SetForceDeviceOpener(OpenNothing);
    StartForceFeedback();
    ASSERT_NE(TheForceStick, nullptr);
    EXPECT_EQ(TheForceStick->GetDevice(), nullptr);
    EXPECT_EQ(TheForceStick->SetGain(50), 0);
    // TheForceEffects must exist after this call even with no device, since the loop below calls
    // through it.
    StartForceFeedbackEffects();
    for (int slot = 0; slot < FFSlotCount; ++slot) {
        EXPECT_EQ(TheForceEffects->StartSlot(nullptr, slot), 0);
        EXPECT_EQ(TheForceEffects->StartEffect(nullptr, slot), 0);
        EXPECT_EQ(TheForceEffects->StopSlot(slot), 0);
        EXPECT_EQ(TheForceEffects->SetGain(50, slot), 0);
    }
}

}  // namespace
