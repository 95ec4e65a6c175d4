// The kept directory listing: case-blind lookups as a fresh read of the directory gives
// them, after changes made by others and after our own.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/machine/dir_listing.h"
#include "support/run_frameget.h"

namespace fs = std::filesystem;

namespace {

void touch(const fs::path& p)
{
    std::ofstream(p) << "x";
}

// Past any coarse timestamp step, so another's change cannot share our read's stamp.
void let_time_pass()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
}

}  // namespace

TEST(DirListing, FindsCaseBlindAndRegularOnlyPassesOverOthers)
{
    ScratchDir dir;
    touch(dir / "Menu.Pcx");
    fs::create_directory(dir / "SUB.PCX");
    DirectoryListing listing(dir.path());
    ASSERT_TRUE(listing.find("MENU.PCX", true).has_value());
    EXPECT_EQ(listing.find("menu.pcx", true)->filename(), "Menu.Pcx");
    EXPECT_FALSE(listing.find("SUB.PCX", true).has_value());
    EXPECT_TRUE(listing.find("SUB.PCX", false).has_value());
    EXPECT_FALSE(listing.find("NONE.PCX", false).has_value());
}

TEST(DirListing, SeesWhatOthersMadeOrRemovedSinceItWasRead)
{
    ScratchDir dir;
    touch(dir / "KEEP.TXT");
    DirectoryListing listing(dir.path());
    EXPECT_FALSE(listing.find("NEW.TXT", false).has_value());
    let_time_pass();
    touch(dir / "new.txt");
    EXPECT_TRUE(listing.find("NEW.TXT", false).has_value());
    let_time_pass();
    fs::remove(dir / "KEEP.TXT");
    EXPECT_FALSE(listing.find("KEEP.TXT", false).has_value());
}

TEST(DirListing, OurOwnChangeKeepsItUnlessAnotherCameFirst)
{
    ScratchDir dir;
    DirectoryListing listing(dir.path());
    EXPECT_FALSE(listing.find("A.PCX", false).has_value());

    // Ours: the name we made is found.
    let_time_pass();
    auto before = listing.stamp();
    touch(dir / "A.PCX");
    listing.changed_by_us(before, "A.PCX");
    EXPECT_TRUE(listing.find("a.pcx", false).has_value());

    // Another's change before ours: the listing is read again and shows both.
    let_time_pass();
    touch(dir / "other.pcx");
    let_time_pass();
    before = listing.stamp();
    touch(dir / "B.PCX");
    listing.changed_by_us(before, "B.PCX");
    EXPECT_TRUE(listing.find("OTHER.PCX", false).has_value());
    EXPECT_TRUE(listing.find("B.PCX", false).has_value());
}

// A file made beside a name and renamed into it: looked at once when done, and a lookup
// between the two steps reads the directory again, so nothing another made is missed.
TEST(DirListing, AChangeInTwoStepsKeepsItAndALookupBetweenReadsAgain)
{
    ScratchDir dir;
    DirectoryListing listing(dir.path());
    EXPECT_FALSE(listing.find("A.PCX", false).has_value());
    let_time_pass();
    listing.own_change_begun(listing.last_seen());
    EXPECT_TRUE(listing.own_change_pending());
    touch(dir / ".A.PCX.part");
    fs::rename(dir / ".A.PCX.part", dir / "A.PCX");
    listing.own_change_done("A.PCX");
    EXPECT_FALSE(listing.own_change_pending());
    EXPECT_TRUE(listing.find("a.pcx", false).has_value());
    let_time_pass();
    touch(dir / "later.pcx");  // another's, after ours: seen
    EXPECT_TRUE(listing.find("LATER.PCX", false).has_value());

    // Another's change while ours is under way, looked up before ours is done.
    let_time_pass();
    listing.own_change_begun(listing.last_seen());
    touch(dir / ".B.PCX.part");
    touch(dir / "other.pcx");
    EXPECT_TRUE(listing.find("OTHER.PCX", false).has_value());
    EXPECT_FALSE(listing.own_change_pending()) << "read again: the change is no longer ours alone";

    // Begun from a stamp the listing was not read at: read again at the next lookup.
    let_time_pass();
    const auto stale = listing.last_seen();
    touch(dir / "third.pcx");
    EXPECT_TRUE(listing.find("THIRD.PCX", false).has_value());
    listing.own_change_begun(stale);
    EXPECT_FALSE(listing.own_change_pending());
    EXPECT_TRUE(listing.find("OTHER.PCX", false).has_value());
}
