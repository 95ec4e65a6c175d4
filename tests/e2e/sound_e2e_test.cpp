// The speaker's sound of a headless run, recorded with --record-audio and decoded by sox:
// what a user hears when a box is clicked and when a save fails.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/run_frameget.h"
#include "support/sound_analysis.h"

namespace {

constexpr double click_hz = 1'193'182.0 / 596;
constexpr double one_sample_ms = 1000.0 / 48'000;

}  // namespace

TEST(SoundE2E, ClickOnTheSingleBoxIsTenMillisecondsOfTwoKilohertz)
{
    if (!have_sox()) GTEST_SKIP() << "no sox";
    ScratchDir dir;
    const FramegetRun run = run_frameget_script(dir, "wait 500ms\nclick left 24 56\nwait 300ms\n",
                                                {"--source=none", "--record-audio=run.wav"});
    EXPECT_EQ(run.status, 75) << run.stderr_text;
    const auto samples = decode_with_sox(dir / "run.wav");
    ASSERT_FALSE(samples.empty()) << "sox could not read the recording";

    const auto heard = tones_heard(samples);
    ASSERT_EQ(heard.size(), 1u);
    // The click comes as the button is pressed (half a second in), within what the menu
    // takes to see it, and lasts 10 ms.
    EXPECT_GE(heard[0].start_s, 0.5);
    EXPECT_LE(heard[0].start_s, 0.52);
    EXPECT_NEAR(heard[0].length_ms, 10.0, 2 * one_sample_ms);
    const double f =
        frequency_between(samples, heard[0].start_s + 0.0005, heard[0].start_s + 0.0095);
    EXPECT_NEAR(f, click_hz, 5.0);
    // The recording lasts as long as the run: 0.5 s, the 50 ms click, 0.3 s.
    EXPECT_GE(samples.size() / 48'000.0, 0.85);

    // Virtual time: the same script records the same file, to the byte.
    ScratchDir again;
    run_frameget_script(again, "wait 500ms\nclick left 24 56\nwait 300ms\n",
                        {"--source=none", "--record-audio=run.wav"});
    EXPECT_EQ(read_file(dir / "run.wav"), read_file(again / "run.wav"));
}

TEST(SoundE2E, FailedSaveSoundsNineHundredThenFourHundredFiftyHertz)
{
    if (!have_sox()) GTEST_SKIP() << "no sox";
    ScratchDir dir;
    // A directory of the picture's name: the file cannot be created.
    std::filesystem::create_directory(dir / "A.PCX");
    const FramegetRun run = run_frameget_script(
        dir, "wait 500ms\nclick left 183 56\nwait 200ms\ntype A\nkey enter\nwait 2s\n",
        {"--source=none", "--record-audio=run.wav"});
    EXPECT_EQ(run.status, 75) << run.stderr_text;
    const auto samples = decode_with_sox(dir / "run.wav");
    ASSERT_FALSE(samples.empty()) << "sox could not read the recording";

    // The save box's click; then the accepted name's click, at once followed by the two
    // error tones, one stretch of sound.
    const auto heard = tones_heard(samples);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_NEAR(heard[0].length_ms, 10.0, 2 * one_sample_ms);
    const double at = heard[1].start_s;
    EXPECT_NEAR(frequency_between(samples, at + 0.0005, at + 0.0095), click_hz, 5.0);
    // Each error tone lasts between one and two ticks (54.9 to 109.9 ms).
    EXPECT_GT(heard[1].length_ms, 10 + 2 * 54.9);
    EXPECT_LE(heard[1].length_ms, 10 + 2 * 109.9 + 1);
    const double end = at + heard[1].length_ms / 1000;
    EXPECT_NEAR(frequency_between(samples, at + 0.011, at + 0.010 + 0.054), 1'193'182.0 / 1'325,
                1.0);
    EXPECT_NEAR(frequency_between(samples, end - 0.054, end - 0.001), 1'193'182.0 / 2'651, 1.0);
}
