// Headless runs give the same files, screenshots and recordings to the byte as the
// release they were recorded from. The digests below were taken once from that release;
// any change in machine time, in the program's routines or in the writers shows here as a
// changed digest (the pattern camera moves, so a capture a few clocks early differs).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_frameget.h"
#include "support/screenshot.h"

namespace fs = std::filesystem;

namespace {

// One expected output: a file name relative to the run's folder and the digest that digest_of must
// give for it. The table's order is free, since each file is looked up by name.
struct Digest {
    const char* name;
    // Covers decoded pixels for a .png name and the whole file, headers included, for any other.
    std::uint64_t fnv1a;
};

// 64-bit FNV-1a over n bytes. It finds accidental differences, and its result depends on byte
// order as well as content. For n = 0 the loop is skipped and the starting value comes back, so an
// empty file still has a digest.
std::uint64_t fnv1a(const std::uint8_t* p, std::size_t n)
{
    std::uint64_t h = 0xcbf29ce484222325u;
    // The XOR must come before the multiplication; the reverse order is plain FNV-1 and gives
    // other digests. The product wraps modulo 2^64, which unsigned arithmetic defines. The single
    // byte 0x61 turns the low byte 0x25 into 0x44, and the product is 0xaf63dc4c8601ec8c.
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3u;
    return h;
}

// A PNG is compared by its pixels, so that the choice of compression stays free.
std::uint64_t digest_of(const fs::path& path)
{
    if (path.extension() == ".png") {
        const Shot shot = read_shot(path);
        // Only the colour bytes are hashed; the width and height do not enter the digest.
        return fnv1a(shot.rgb.data(), shot.rgb.size());
    }
    const std::string bytes = read_file(path);
    // The bytes are viewed as unsigned: where char is signed, a byte of 0x80 or more would be
    // sign-extended in the XOR and change the upper bits of the hash.
    return fnv1a(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Checks the folder both ways: the count catches files nobody expected, the loop catches missing
// or changed ones. As the names in want are distinct, an equal count with every name present means
// exactly that set. The checks do not stop at the first failure, so one run lists every file that
// differs.
void expect_outputs(const ScratchDir& dir, const std::vector<Digest>& want)
{
    std::vector<std::string> written;
    // The script is the run's input, placed in the same folder, so it is left out of the count.
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename() != "script.txt") written.push_back(e.path().filename());
    EXPECT_EQ(written.size(), want.size()) << "files written";
    for (const Digest& d : want) {
        const fs::path p = dir / d.name;
        if (!fs::exists(p)) {
            ADD_FAILURE() << d.name << " was not written";
            // A missing file is reported once, as missing, and not a second time as a differing
            // digest.
            continue;
        }
        EXPECT_EQ(digest_of(p), d.fnv1a) << d.name << " differs from the recorded run";
    }
}

}  // namespace

// Expects 43 files: 40 pictures, two screenshots and the sound recording.
TEST(GoldenOutputsE2E, PlainSequenceOfFortyPicturesWithSoundAndScreens)
{
    ScratchDir dir;
    // The live view, the prefix GOLD, then 40 captures 150 ms apart.
    std::string script = "wait 500ms\nclick left 24 72\nkey space\nwait 300ms\ntype gold\n"
                         "key enter\nwait 1s\n";
    // The pause is part of what was recorded: the pattern moves with machine time, so another
    // spacing would change the pictures. The presses give GOLD000 to GOLD039.
    for (int i = 0; i < 40; ++i) script += "key space\nwait 150ms\n";
    // The first Esc leaves the live view, so menu.png shows the menu; the second quits, and
    // exit.png is taken then.
    script += "wait 1s\nkey esc\nwait 1s\nscreenshot menu.png\nkey esc\nwait 2s\n";
    const FramegetRun run = run_frameget_script(
        dir, script, {"--record-audio=seq.wav", "--screenshot-at-exit=exit.png"});
    // Stops here if the run failed, so its own error text is not buried under dozens of digest
    // failures.
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    expect_outputs(dir,
                   {
                       {"GOLD000.PCX", 0xddb0066960d5f26eu}, {"GOLD001.PCX", 0xad1c30079c4cac43u},
                       {"GOLD002.PCX", 0x9cad7a877a75d6abu}, {"GOLD003.PCX", 0x16ef22239af00a90u},
                       {"GOLD004.PCX", 0x24f290b4bc36de43u}, {"GOLD005.PCX", 0x2debd3e0351e4277u},
                       {"GOLD006.PCX", 0x9bd7286816c2ec54u}, {"GOLD007.PCX", 0x612e9763f0bc25ffu},
                       {"GOLD008.PCX", 0x43283d0b0df675fbu}, {"GOLD009.PCX", 0xf070d57cabb96142u},
                       {"GOLD010.PCX", 0xbd6a0af2575f7d12u}, {"GOLD011.PCX", 0x341e218aa07491dbu},
                       {"GOLD012.PCX", 0xda8ffbfdddf4540fu}, {"GOLD013.PCX", 0x0ceb1dbd45d29444u},
                       {"GOLD014.PCX", 0x0b0ad89aeb7eb79fu}, {"GOLD015.PCX", 0x98bc3790434fe4f7u},
                       {"GOLD016.PCX", 0x5cc3cda112b5acdbu}, {"GOLD017.PCX", 0x9c74efb3adc437b2u},
                       {"GOLD018.PCX", 0x35c8dc4cd4dc3427u}, {"GOLD019.PCX", 0xd342bef967dc06f3u},
                       {"GOLD020.PCX", 0x4bc148efa81f964cu}, {"GOLD021.PCX", 0x0888d816d206710au},
                       {"GOLD022.PCX", 0x381976aa1df6b9b3u}, {"GOLD023.PCX", 0xe8c0d05e2bdd8a23u},
                       {"GOLD024.PCX", 0x288e252626f46e40u}, {"GOLD025.PCX", 0x672af927b7115373u},
                       {"GOLD026.PCX", 0xfe82d5758658cb3fu}, {"GOLD027.PCX", 0x929f1409f25e2b94u},
                       {"GOLD028.PCX", 0xd6e8f92393f4d77fu}, {"GOLD029.PCX", 0xfa0a2ebcb52dac67u},
                       {"GOLD030.PCX", 0xbf59793f46500e84u}, {"GOLD031.PCX", 0xaab794ffb5c7fa52u},
                       {"GOLD032.PCX", 0x074f94d4dbdf746fu}, {"GOLD033.PCX", 0xcaace734448b014bu},
                       {"GOLD034.PCX", 0x5c93a8b9ddd56804u}, {"GOLD035.PCX", 0xe7ec322c7c85dd47u},
                       {"GOLD036.PCX", 0xb1bcb084d8303a2fu}, {"GOLD037.PCX", 0x79a16a67490fc1d3u},
                       {"GOLD038.PCX", 0x963f3ff259c6b7b2u}, {"GOLD039.PCX", 0x82abd5e4c2066cbbu},
                       {"exit.png", 0x986c2388803694afu},    {"menu.png", 0x7d5c0f1334ae8a5fu},
                       {"seq.wav", 0x7fac67502bc8dcb9u},
                   });
}

// Takes both kinds of picture in one run, so the grey capture also shows that nothing from the
// colour capture before it leaks into the result.
TEST(GoldenOutputsE2E, ColourCaptureAndAMovedBrightenedGreyPicture)
{
    ScratchDir dir;
    // The click at 24 93 switches RGB on. One space opens the live view, the next starts the
    // colour capture, and three more take its passes, each after its filter is set: red, green,
    // blue. Clicking 24 93 again switches RGB off, so the second picture is saved as PCX, not TGA;
    // 24 108 switches the horizontal option. The move and the brightening come before the last
    // capture.
    const std::string script = "wait 500ms\n"
                               "click left 24 93\n"
                               "key space\n"
                               "wait 1s\n"
                               "key space\n"
                               "wait 300ms\n"
                               "filter red\n"
                               "key space\n"
                               "wait 1s\n"
                               "filter green\n"
                               "key space\n"
                               "wait 1s\n"
                               "filter blue\n"
                               "key space\n"
                               "wait 1s\n"
                               "screenshot live.png\n"
                               "key esc\n"
                               "wait 1s\n"
                               "click left 183 56\n"
                               "wait 300ms\n"
                               "type rgb\n"
                               "key enter\n"
                               "wait 1s\n"
                               "click left 24 93\n"
                               "wait 200ms\n"
                               "click left 24 108\n"
                               "key space\n"
                               "wait 1s\n"
                               "key left 3\n"
                               "key kp_plus 2\n"
                               "key space\n"
                               "wait 1s\n"
                               "key esc\n"
                               "wait 1s\n"
                               "click left 183 56\n"
                               "wait 300ms\n"
                               "type grey\n"
                               "key enter\n"
                               "wait 1s\n"
                               "key esc\n"
                               "wait 2s\n";
    const FramegetRun run = run_frameget_script(
        dir, script, {"--record-audio=rgb.wav", "--screenshot-at-exit=exit.png"});
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    // Neither picture name has a number, since these are single saves from the menu, not a
    // sequence.
    expect_outputs(dir, {
                            {"GREY.PCX", 0xb1903e438aea0a8bu},
                            {"RGB.TGA", 0x9d4ceb31d703c078u},
                            {"exit.png", 0xfc5287160bfd8f6fu},
                            {"live.png", 0x20c533763d33f469u},
                            {"rgb.wav", 0x97ebf655d000124du},
                        });
}
