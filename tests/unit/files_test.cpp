// The file services and the DOS file layer under them: outcomes, names, case, the data folder.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <vector>

#include "app/app_state.h"
#include "platform/dos.h"
#include "platform/machine/exits.h"
#include "platform/memory.h"
#include "support/file_bytes.h"
#include "support/files.h"
#include "support/test_machine.h"

namespace {

// The stream is a temporary, so it is closed when this statement ends and the bytes can be read
// back on the next line. A file already there is emptied first. This goes straight to the host's
// file system, past the DOS layer, so a name keeps the exact case it is given here.
void write_host_file(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary) << bytes;
}

// Counts the DOS calls the program makes.
struct DosCounter final : Frontend {
    int dos_calls = 0;
    // The comparison gives 0 or 1, so calls of other kinds leave the count as it was.
    void on_call(CallKind kind) override { dos_calls += kind == CallKind::dos; }
};

// One five-byte file is followed through its whole life: 3 bytes, then the 2 that remain, then the
// end, a seek back, a close, and use after the close.
TEST(Files, ReadOutcomes)
{
    TestMachine m;
    write_host_file(m.dir() / "DATA.BIN", "hello");
    const FileResult f = file_open("DATA.BIN", 0x20);
    ASSERT_FALSE(f.failed);
    std::uint8_t buf[16] = {};
    ReadResult r = file_read_data(f.handle, buf, 3);
    EXPECT_EQ(r.outcome, ReadOutcome::data);
    EXPECT_EQ(r.bytes_read, 3);
    r = file_read(f.handle, 0x2000, 0, 100);  // fewer than asked is still data
    EXPECT_EQ(r.outcome, ReadOutcome::data);
    EXPECT_EQ(r.bytes_read, 2);
    EXPECT_EQ(peek8(0x2000, 0), 'l');
    EXPECT_EQ(peek8(0x2000, 1), 'o');
    // The position is now 5, the file's length. Nothing read for a count above zero is its own
    // outcome, at_end, and is not a failure.
    r = file_read(f.handle, 0x2000, 0, 100);
    EXPECT_EQ(r.outcome, ReadOutcome::at_end);
    EXPECT_FALSE(r.failed);
    // file_seek and file_close return true when they fail, so EXPECT_FALSE means success here and
    // below. Offset 1 is counted from the start of the file: the next byte read is the 'e' of
    // "hello".
    EXPECT_FALSE(file_seek(f.handle, 1));
    r = file_read_data(f.handle, buf, 1);
    EXPECT_EQ(buf[0], 'e');
    EXPECT_FALSE(file_close(f.handle));
    r = file_read_data(f.handle, buf, 1);
    EXPECT_EQ(r.outcome, ReadOutcome::failed) << "a closed handle is a DOS error";
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.bytes_read, 0);
    // The handle was given up by the first close, so a second close reports an error.
    EXPECT_TRUE(file_close(f.handle));
}

TEST(Files, CountsOfZeroMakeNoDosCall)
{
    TestMachine m;
    DosCounter counter;
    m->attach_frontend(&counter);
    // No file was opened as handle 99. The request still succeeds, because a count of zero is
    // answered before the handle is looked at by DOS.
    const ReadResult r = file_read(99, 0x2000, 0, 0);
    const WriteResult w = file_write(99, 0x2000, 0, 0);
    EXPECT_EQ(r.outcome, ReadOutcome::data);
    EXPECT_EQ(r.bytes_read, 0);
    EXPECT_EQ(w.outcome, WriteOutcome::complete);
    EXPECT_EQ(counter.dos_calls, 0);
    // The counter is declared after the machine and so is destroyed before it. Detaching it here
    // keeps the machine from holding a pointer to an object that is gone.
    m->attach_frontend(nullptr);
}

// A complete, a short and a failed write go to the same handle in turn. The existing file of 1000
// bytes must come through all of them unchanged, since what was written is not whole.
TEST(Files, WriteOutcomesAndAnIncompleteFileLeavesTheOldOneWhole)
{
    TestMachine m;
    write_host_file(m.dir() / "OUT.PCX", std::string(1000, 'x'));
    FileResult f = file_create("OUT.PCX");
    ASSERT_FALSE(f.failed);
    mem_fill(0x2000, 0, 0xAB, 10);
    EXPECT_EQ(file_write(f.handle, 0x2000, 0, 10).outcome, WriteOutcome::complete);
    // With room for 4 bytes, a write of 10 stores 4 and is a short write. DOS reports that as a
    // count and not as an error, so failed stays false.
    m->files.faults().disk_free_bytes = 4;
    const WriteResult s = file_write(f.handle, 0x2000, 0, 10);
    EXPECT_EQ(s.outcome, WriteOutcome::short_write);
    EXPECT_EQ(s.bytes_written, 4);
    EXPECT_FALSE(s.failed);
    // The limit is lifted first, so that the next write fails through the injected fault and not
    // for want of space.
    m->files.faults().disk_free_bytes.reset();
    // 0 makes the very next write fail, although two writes have been made before it.
    m->files.faults().fail_write_number = 0;
    const WriteResult e = file_write_data(f.handle, "abc", 3);
    EXPECT_EQ(e.outcome, WriteOutcome::failed);
    EXPECT_TRUE(e.failed);
    EXPECT_EQ(e.bytes_written, 0);
    // The close itself succeeds even though the file is thrown away: the loss was already reported
    // by the writes.
    EXPECT_FALSE(file_close(f.handle));
    EXPECT_EQ(read_file(m.dir() / "OUT.PCX"), std::string(1000, 'x'));
}

TEST(Files, OpenModeIsMaskedBeforeDos3)
{
    // Mode 0x20 asks for "deny write" sharing, which DOS 2 does not know and refuses as an
    // invalid access code; the file services pass only the access bits to DOS 2.
    for (std::uint8_t major : {2, 3, 6}) {
        TestMachine m({.dos_major = major});
        write_host_file(m.dir() / "X.DAT", "1");
        const FileResult f = file_open("X.DAT", 0x20);
        EXPECT_FALSE(f.failed) << int(major);
        if (!f.failed) file_close(f.handle);
        // The same mode goes directly to the DOS layer here, without the masking, so only version
        // 2 refuses it. This shows that the success above comes from the file services.
        EXPECT_EQ(dos_open("X.DAT", 0x20).failed, major < 3) << int(major);
        // 0x23 is the sharing request 0x20 with access 3 in its low bits. Masking off the sharing
        // part leaves the 3, so the open is refused under each of the three versions.
        EXPECT_TRUE(file_open("X.DAT", 0x23).failed) << "access 3 is invalid";
    }
}

TEST(DosNames, OnlyDos83NamesInTheCurrentDirectory)
{
    TestMachine m;
    // The list covers paths and drive letters, device names with and without an extension and in
    // small letters, parts longer than eight and three, a second dot, an empty base or name, and
    // characters DOS does not take in a name.
    const char* refused[] = {"../X.PCX", "A/B.PCX", "A\\B.PCX", "C:X.PCX", "NUL.PCX",
                             "nul",      "CON.TGA", "COM1.PCX", "A.B.PCX", "TOOLONGNAME.PCX",
                             "A.PCXX",   ".PCX",    "",         "A B.PCX", "A*.PCX",
                             "A?.PCX",   "A+B.PCX", "A=B.PCX",  "A[B.PCX", "A|B.PCX",
                             "A\"B.PCX", "A<B.PCX", "A;B.PCX",  "A,B.PCX"};
    for (const char* name : refused) {
        const FileResult f = file_create(name);
        EXPECT_TRUE(f.failed) << "'" << name << "'";
    }
    int files = 0;
    // The iterator also gives hidden entries, so a temporary file left behind by a refused create
    // would be counted too.
    for (auto& e : std::filesystem::directory_iterator(m.dir())) (void)e, ++files;
    EXPECT_EQ(files, 0) << "nothing is written anywhere";
    // "../X.PCX" would have landed in the parent folder, which the count above does not cover.
    EXPECT_FALSE(std::filesystem::exists(m.dir().parent_path() / "X.PCX"));

    // These go up to the limits: "_~!#$%&'.()-" has exactly eight characters before the dot and
    // three after it. An extension is not required, and digits alone will do.
    const char* accepted[] = {"ABC.PCX",    "ABCDEFGH.TGA", "A",         "A.B",
                              "CAT000.PCX", "_~!#$%&'.()-", "@^`{}.PCX", "1.2"};
    for (const char* name : accepted) {
        const FileResult f = file_create(name);
        EXPECT_FALSE(f.failed) << "'" << name << "'";
        if (!f.failed) file_close(f.handle);
    }
}

TEST(DosNames, MatchingIgnoresCaseAndCreateKeepsTheExistingName)
{
    TestMachine m;
    write_host_file(m.dir() / "abc.pcx", "old contents");
    const FileResult f = file_open("ABC.PCX", 0);
    ASSERT_FALSE(f.failed);
    std::uint8_t b = 0;
    file_read_data(f.handle, &b, 1);
    EXPECT_EQ(b, 'o');
    file_close(f.handle);

    // This is a third spelling, neither the one on disk nor all capitals. The new contents must
    // still replace the file abc.pcx and leave its name as it is.
    const FileResult c = file_create("Abc.Pcx");
    ASSERT_FALSE(c.failed);
    file_write_data(c.handle, "new", 3);
    file_close(c.handle);
    EXPECT_EQ(read_file(m.dir() / "abc.pcx"), "new");
    // On a host whose names are case-sensitive, a create that ignored the existing entry would
    // have left a second file under this name.
    EXPECT_FALSE(std::filesystem::exists(m.dir() / "ABC.PCX"));

    const FileResult n = file_create("new.pcx");
    ASSERT_FALSE(n.failed);
    // The close has to come before the check, because a new file gets its name only when it is
    // closed.
    file_close(n.handle);
    EXPECT_TRUE(std::filesystem::exists(m.dir() / "NEW.PCX")) << "DOS stores names in capitals";
}

TEST(DosNames, ReadOnlyOpenFallsBackToTheDataFolder)
{
    const auto data = std::filesystem::temp_directory_path() / "frameget-test-data-folder";
    std::filesystem::create_directories(data);
    write_host_file(data / "FRAMEGET.MNU", "data folder");
    {
        TestMachine m({.data_dir = data});
        const FileResult r = file_open("frameget.mnu", 0x20);
        EXPECT_FALSE(r.failed);
        if (!r.failed) file_close(r.handle);
        // 0x22 asks for read and write access. The data folder has the file, but it serves
        // read-only opens alone, so nothing can be changed there.
        EXPECT_TRUE(file_open("FRAMEGET.MNU", 0x22).failed)
            << "read-write opens stay in the current directory";
        // The name was missed in this directory a moment ago. The file put here now must be
        // noticed by the same machine, not hidden by the earlier miss.
        write_host_file(m.dir() / "FRAMEGET.MNU", "here");
        const FileResult h = file_open("FRAMEGET.MNU", 0x20);
        char c = 0;
        file_read_data(h.handle, &c, 1);
        EXPECT_EQ(c, 'h') << "the current directory comes first";
        file_close(h.handle);
    }
    std::filesystem::remove_all(data);
}

// The data files come from one place: both from the current directory when either is
// there (in any case of its name), both from the data folder otherwise. Other names fall
// back on their own.
TEST(DosNames, TheDataFilesComeFromOneFolderAsASet)
{
    const auto data = std::filesystem::temp_directory_path() / "frameget-test-data-set";
    std::filesystem::create_directories(data);
    for (const char* name : {"FRAMEGET.MNU", "FRAMEGET.GLB", "OTHER.DAT"})
        write_host_file(data / name, "d");
    struct Case {
        std::vector<std::string> here;  // files in the current directory
        char mnu, glb, other;           // where each open lands: 'h' here, 'd' data, '-' none
    };
    // In the second and third cases one data file is here and its partner is not, so the partner's
    // open fails even though the data folder has it. OTHER.DAT is not named in data_files, so it
    // is looked up by itself each time.
    const Case cases[] = {
        {{}, 'd', 'd', 'd'},
        {{"FRAMEGET.MNU"}, 'h', '-', 'd'},
        {{"frameget.glb"}, '-', 'h', 'd'},
        {{"FRAMEGET.MNU", "FRAMEGET.GLB"}, 'h', 'h', 'd'},
        {{"OTHER.DAT"}, 'd', 'd', 'h'},
    };
    for (const auto& c : cases) {
        TestMachine m({.data_dir = data, .data_files = {"FRAMEGET.MNU", "FRAMEGET.GLB"}});
        for (const auto& name : c.here) write_host_file(m.dir() / name, "h");
        // Every file holds a single byte that tells its folder, 'h' or 'd', so the byte read shows
        // which copy was opened. '-' stands for a failed open.
        auto where = [](const char* name) {
            const FileResult r = file_open(name, 0x20);
            if (r.failed) return '-';
            char byte = 0;
            file_read_data(r.handle, &byte, 1);
            file_close(r.handle);
            return byte;
        };
        const std::string label = c.here.empty() ? "nothing here" : c.here.front();
        EXPECT_EQ(where("FRAMEGET.MNU"), c.mnu) << label;
        EXPECT_EQ(where("FRAMEGET.GLB"), c.glb) << label;
        EXPECT_EQ(where("OTHER.DAT"), c.other) << label;
    }
    std::filesystem::remove_all(data);
}

// DOS by default gives a program twenty handles, and five of them are taken by the standard
// devices, which leaves fifteen for files.
TEST(DosNames, HandlesRunOutAfterFifteenOpenFiles)
{
    TestMachine m;
    std::vector<std::uint16_t> handles;
    for (int i = 0; i < 15; ++i) {
        const std::string name = "F" + std::to_string(i) + ".DAT";
        const FileResult f = file_create(name.c_str());
        ASSERT_FALSE(f.failed) << i;
        handles.push_back(f.handle);
    }
    EXPECT_TRUE(file_create("ONEMORE.DAT").failed);
    // One close frees one handle, and the name refused just before can then be created.
    file_close(handles.back());
    EXPECT_FALSE(file_create("ONEMORE.DAT").failed);
}

// Every name in the folder, hidden ones included.
std::set<std::string> names_in(const std::filesystem::path& dir)
{
    // A directory is iterated in no fixed order. A set makes two snapshots of a folder comparable
    // with ==.
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// Each fault is tried with and without an old file of the name. Eight bytes are written well, then
// the fault is set, and a second write and the close follow, so a failure always finds part of the
// picture already written.
TEST(DosWriteBeside, ANameChangesOnlyAtCloseAndOnlyForACompleteFile)
{
    enum class Fault { none, short_write, failed_write, failed_close };
    struct Case {
        bool old_file;
        Fault fault;
        std::string want;  // what the name holds after the close; empty: no file of that name
        bool close_fails, saved;
    };
    const std::string old_bytes = "old picture";
    const Case cases[] = {
        {false, Fault::none,
         "abcdefgh"
         "abcdefgh",
         false, true},
        // A cut picture never stands under a new name.
        {false, Fault::short_write, "", false, false},
        {false, Fault::failed_write, "", false, false},
        {false, Fault::failed_close, "", true, false},
        {true, Fault::none,
         "abcdefgh"
         "abcdefgh",
         false, true},
        {true, Fault::short_write, old_bytes, false, false},
        {true, Fault::failed_write, old_bytes, false, false},
        {true, Fault::failed_close, old_bytes, true, false},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.old_file) + "/" + std::to_string(int(c.fault));
        TestMachine m;
        std::vector<std::filesystem::path> saved;
        m->files.set_saved_observer([&](const std::filesystem::path& p) { saved.push_back(p); });
        // The old file is in small letters and is created over in capitals, so the checks below
        // also show that the replacement keeps the spelling on disk.
        if (c.old_file) write_host_file(m.dir() / "pic.pcx", old_bytes);
        const FileResult f = file_create("PIC.PCX");
        ASSERT_FALSE(f.failed) << what;
        EXPECT_FALSE(file_write_data(f.handle, "abcdefgh", 8).failed) << what;
        // While it is written the name keeps what it had, and a DOS open finds that.
        if (c.old_file) {
            EXPECT_EQ(read_file(m.dir() / "pic.pcx"), old_bytes) << what;
            const FileResult r = file_open("PIC.PCX", 0);
            EXPECT_FALSE(r.failed) << what;
            file_close(r.handle);
        } else {
            EXPECT_TRUE(file_open("PIC.PCX", 0).failed) << what;
        }
        // Two of the next eight bytes fit, which makes the second write short after a complete
        // first one.
        if (c.fault == Fault::short_write) m->files.faults().disk_free_bytes = 2;
        if (c.fault == Fault::failed_write) m->files.faults().fail_write_number = 0;
        if (c.fault == Fault::failed_close) m->files.faults().fail_close = true;
        // The result is not checked, as it differs from case to case. What counts is the state
        // after the close.
        file_write_data(f.handle, "abcdefgh", 8);
        // Only a fault in the close itself makes it fail. After a short or failed write it
        // succeeds and still drops the file.
        EXPECT_EQ(file_close(f.handle), c.close_fails) << what;
        const std::filesystem::path name = m.dir() / (c.old_file ? "pic.pcx" : "PIC.PCX");
        EXPECT_EQ(std::filesystem::exists(name), !c.want.empty()) << what;
        // Where no file is wanted, this relies on read_file giving an empty string for a name that
        // does not exist.
        EXPECT_EQ(read_file(name), c.want) << what;
        EXPECT_EQ(names_in(m.dir()).size(), c.want.empty() ? 0u : 1u)
            << what << ": nothing is left beside it";
        // The handle is released even when the close reports a failure.
        EXPECT_EQ(m->files.open_count(), 0) << what;
        // This has to stop the test when it fails, because saved[0] is read below.
        ASSERT_EQ(saved.size(), c.saved ? 1u : 0u) << what;
        if (c.saved) {
            EXPECT_EQ(saved[0], m.dir() / (c.old_file ? "pic.pcx" : "PIC.PCX")) << what;
        }
    }
}

TEST(DosWriteBeside, FilesLeftOpenWhenTheRunEndsLeaveNoTrace)
{
    TestMachine m;
    write_host_file(m.dir() / "KEEP.PCX", "old");
    {
        // A run ended here (a signal): the DOS layer goes with both files open.
        DosFiles files(m.dir(), {});
        DosError e{};
        const std::uint16_t a = files.create("KEEP.PCX", 0, e);
        const std::uint16_t b = files.create("NEW.PCX", 0, e);
        files.write(a, reinterpret_cast<const std::uint8_t*>("partial"), 7, e);
        files.write(b, reinterpret_cast<const std::uint8_t*>("partial"), 7, e);
        // The three names are KEEP.PCX and one temporary file for each open handle. NEW.PCX itself
        // does not exist yet.
        EXPECT_EQ(names_in(m.dir()).size(), 3u) << "two hidden files beside the old one";
    }
    // The destructor ran at the brace above with neither handle closed. It must delete the
    // temporary files and not put them in place.
    EXPECT_EQ(names_in(m.dir()), std::set<std::string>{"KEEP.PCX"});
    EXPECT_EQ(read_file(m.dir() / "KEEP.PCX"), "old");
}

// The new bytes are written to a separate file, whose mode would by itself come from the defaults
// for new files. The old file's 0600 has to be carried over, or a private picture could become
// readable by others.
TEST(DosWriteBeside, AReplacedFileKeepsItsMode)
{
    TestMachine m;
    write_host_file(m.dir() / "MINE.PCX", "old");
    std::filesystem::permissions(m.dir() / "MINE.PCX", std::filesystem::perms(0600));
    const FileResult f = file_create("MINE.PCX");
    ASSERT_FALSE(f.failed);
    file_write_data(f.handle, "new", 3);
    EXPECT_FALSE(file_close(f.handle));
    EXPECT_EQ(read_file(m.dir() / "MINE.PCX"), "new");
    EXPECT_EQ(std::filesystem::status(m.dir() / "MINE.PCX").permissions(),
              std::filesystem::perms(0600));
}

TEST(DosWriteBeside, AReadOnlyFileIsNotReplaced)
{
    TestMachine m;
    write_host_file(m.dir() / "KEPT.PCX", "old");
    std::filesystem::permissions(m.dir() / "KEPT.PCX", std::filesystem::perms(0444));
    std::filesystem::permissions(m.dir(), std::filesystem::perms(0777));  // a new file could go in
    // Root may write any file: the DOS layer is then tried as an ordinary user, in a child.
    const pid_t child = ::fork();
    // The child leaves through _exit on each path, so it runs no destructors or exit handlers of
    // the test program and does not write out its buffered output a second time.
    if (child == 0) {
        // The group is given up before the user, because a process that is no longer root may not
        // change its group. Exit code 2 sets a failure here apart from 1, where the create did not
        // give access_denied.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        DosFiles files(m.dir(), {});
        DosError e{};
        files.create("KEPT.PCX", 0, e);
        ::_exit(e == DosError::access_denied ? 0 : 1);
    }
    // If waitpid fails, the status stays -1. Its low seven bits are all set, so WIFEXITED is false
    // and the assertion below stops the test.
    int status = -1;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 2) << "could not become an ordinary user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "DOS refuses to create over a read-only file";
    EXPECT_EQ(read_file(m.dir() / "KEPT.PCX"), "old");
}

// Makes a FIFO, a directory, a socket, links and (as root) a device under a name.
bool make_entry(const std::filesystem::path& p, const std::string& kind)
{
    if (kind == "fifo") return ::mkfifo(p.c_str(), 0644) == 0;
    if (kind == "directory") return std::filesystem::create_directory(p);
    if (kind == "link to a file") {
        // The link's target is a second entry in the same folder, so that folder holds two names.
        write_host_file(p.parent_path() / "target", "target");
        std::filesystem::create_symlink(p.parent_path() / "target", p);
        return true;
    }
    if (kind == "dangling link") {
        std::filesystem::create_symlink(p.parent_path() / "nowhere", p);
        return true;
    }
    if (kind == "link to a device") {
        std::filesystem::create_symlink("/dev/null", p);
        return true;
    }
    if (kind == "device") return ::mknod(p.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;
    if (kind == "socket") {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", p.c_str());
        // Binding creates the entry in the file system, and closing the descriptor does not remove
        // it. If no socket was obtained, the bind fails and false is returned.
        const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        return ok;
    }
    return false;
}

TEST(DosOnlyRegularFiles, AnythingElseUnderTheNameIsRefusedWithoutWaiting)
{
    struct Case {
        const char* kind;
        bool readable;  // a link to a regular file is read as that file
    };
    const Case cases[] = {
        {"fifo", false},         {"directory", false},        {"socket", false},
        {"device", false},       {"link to a device", false}, {"dangling link", false},
        {"link to a file", true}};
    for (const Case& c : cases) {
        TestMachine m;
        const auto p = m.dir() / "THING.PCX";
        if (!make_entry(p, c.kind)) {
            // The failure is recorded, but the loop goes on so the other kinds are still tried.
            ADD_FAILURE() << c.kind << ": could not be made here";
            continue;
        }
        const auto before = names_in(m.dir());
        // A FIFO without a reader or writer would block a plain open for ever.
        const FileResult created = file_create("thing.pcx");
        // This holds for the link to a regular file as well: it may be read through, but a create
        // does not replace it or write to its target.
        EXPECT_TRUE(created.failed) << c.kind;
        const FileResult opened = file_open("THING.PCX", 0);
        EXPECT_EQ(opened.failed, !c.readable) << c.kind;
        if (!opened.failed) file_close(opened.handle);
        EXPECT_TRUE(file_open("THING.PCX", 2).failed) << c.kind << ": never written through";
        // The same names as before means that the refused create left no temporary file and that
        // the entry itself was not removed.
        EXPECT_EQ(names_in(m.dir()), before) << c.kind;
        EXPECT_EQ(m->files.open_count(), 0) << c.kind;
        if (c.readable) {
            EXPECT_EQ(read_file(m.dir() / "target"), "target");
        }
    }
}

TEST(DosOnlyRegularFiles, ADataFileThatIsAFifoHereIsPassedOverForTheDataFolder)
{
    const auto data = std::filesystem::temp_directory_path() / "frameget-test-fifo-data";
    std::filesystem::create_directories(data);
    write_host_file(data / "FRAMEGET.MNU", "data folder");
    {
        TestMachine m({.data_dir = data});
        // A regular file of this name would win over the data folder. The FIFO must count as no
        // file at all, so the open reaches the copy whose first byte is 'd'.
        ASSERT_EQ(::mkfifo((m.dir() / "FRAMEGET.MNU").c_str(), 0644), 0);
        const FileResult r = file_open("FRAMEGET.MNU", 0x20);
        ASSERT_FALSE(r.failed);
        char c = 0;
        file_read_data(r.handle, &c, 1);
        EXPECT_EQ(c, 'd');
        file_close(r.handle);
    }
    std::filesystem::remove_all(data);
}

}  // namespace

// Each file the program could not write whole is told once, with the name it gave and why;
// a complete save is not told.
TEST(DosFailureTold, OnceForEachPictureNotWrittenWhole)
{
    enum class Fault { none, short_write, failed_write, failed_close };
    struct Case {
        const char* name;
        Fault fault;
        const char* told;  // nullptr: nothing told
    };
    // A device name counts even with an extension. The two bad names are refused at the create, so
    // they are told without a single write.
    const Case cases[] = {
        {"PIC.PCX", Fault::none, nullptr},
        {"CON.PCX", Fault::none, "CON.PCX: the name of a DOS device, not a file"},
        {"A B.PCX", Fault::none, "A B.PCX: not a DOS file name"},
        {"PIC.PCX", Fault::short_write, "PIC.PCX: the disk is full"},
        {"PIC.PCX", Fault::failed_write, "PIC.PCX: write fault"},
        {"PIC.PCX", Fault::failed_close, "PIC.PCX: the file could not be closed"},
    };
    for (const Case& c : cases) {
        TestMachine m;
        std::vector<std::string> told;
        m->files.set_failed_observer([&](const std::string& name, const std::string& why) {
            told.push_back(name + ": " + why);
        });
        // Five bytes are fewer than one write of eight, so the first write is already short and
        // the limit still holds for the two after it.
        if (c.fault == Fault::short_write) m->files.faults().disk_free_bytes = 5;
        // Writes are counted from 0, so 1 lets the first through and fails the second. The third
        // must add no further message.
        if (c.fault == Fault::failed_write) m->files.faults().fail_write_number = 1;
        if (c.fault == Fault::failed_close) m->files.faults().fail_close = true;
        const FileResult f = file_create(c.name);
        if (!f.failed) {
            // Three writes: a fault is told at the first that fails, not again.
            for (int i = 0; i < 3; ++i) file_write_data(f.handle, "abcdefgh", 8);
            file_close(f.handle);
        }
        // The size is checked with an assertion that ends the test, since told[0] is read next.
        ASSERT_EQ(told.size(), c.told ? 1u : 0u) << c.name << " " << int(c.fault);
        if (c.told) {
            EXPECT_EQ(told[0], c.told);
        }
    }
}

// A save on its own is flushed as it is put in place; saves less than a second of machine
// time apart (a sequence) are not, and their file system is synced once a second has gone
// by without one, at the top of a polling loop, or when the DOS layer closes down.
TEST(DosWriteBeside, SavesInARunAreSyncedOnceTheRunIsOver)
{
    TestMachine m;
    const auto save_at = [&](double seconds, const char* name) {
        // The time is absolute, in ticks of pit_input_hz from the machine's start. The steps below
        // are therefore listed in rising order.
        m->clock().advance_to(static_cast<std::uint64_t>(seconds * pit_input_hz));
        const FileResult f = file_create(name);
        // ASSERT_FALSE returns from the lambda only, which works because the lambda returns
        // nothing. The loop that called it carries on.
        ASSERT_FALSE(f.failed) << name;
        file_write_data(f.handle, "picture", 7);
        EXPECT_FALSE(file_close(f.handle)) << name;
    };
    struct Step {
        double at_s;
        const char* save;  // nullptr: only the polling loop's question
        bool pending_after;
    };
    // SEQ001 comes 0.15 s after SEQ000, so its flush is put off and the sync stays pending. The
    // last save is at 3.3 s: at 4.2 s the gap is still under a second, at 4.31 s it is 1.01 s and
    // the sync is made.
    const Step steps[] = {
        {0.0, "ONE.PCX", false},     // on its own: flushed at once
        {3.0, "SEQ000.PCX", false},  // the first of a run looks like one on its own
        {3.15, "SEQ001.PCX", true}, {3.3, "SEQ002.PCX", true},
        {4.2, nullptr, true},    // 0.9 s after the last: the run may go on
        {4.31, nullptr, false},  // over: synced
        {9.0, "TWO.PCX", false},
    };
    for (const Step& s : steps) {
        if (s.save) {
            save_at(s.at_s, s.save);
        } else {
            m->clock().advance_to(static_cast<std::uint64_t>(s.at_s * pit_input_hz));
            m->files.sync_if_run_over();
        }
        EXPECT_EQ(m->files.sync_pending(), s.pending_after) << "at " << s.at_s << " s";
    }
    // Putting off the sync affects only when the data reaches the disk. Each file is complete
    // under its name either way.
    for (const char* name : {"ONE.PCX", "SEQ000.PCX", "SEQ001.PCX", "SEQ002.PCX", "TWO.PCX"})
        EXPECT_EQ(read_file(m.dir() / name), "picture") << name;
}
