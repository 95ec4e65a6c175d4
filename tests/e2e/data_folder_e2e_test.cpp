// The default data folder as the user meets it: found relative to the program, installed
// or in a build tree, and never a path of the machine that built it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/run_frameget.h"

namespace fs = std::filesystem;

namespace {

struct Layout {
    const char* name;
    const char* program;  // where the copy of frameget goes, under a fresh root
    const char* data;     // where its data folder goes ("" for none)
    bool data_as_link;    // the data folder is a link, as in the build tree
    int status;
};

}  // namespace

TEST(DataFolderE2E, FoundRelativeToTheProgram)
{
    const Layout layouts[] = {
        {"installed prefix", "bin/frameget", "share/frameget", false, 0},
        {"build tree", "frameget", "data", true, 0},
        {"installed prefix, data reached through a link", "bin/frameget", "share/frameget", true,
         0},
        // A copy with no data folder of its own finds none, not the building machine's.
        {"program alone", "bin/frameget", "", false, 1},
        {"build-tree name under bin/..", "bin/frameget", "data", false, 1},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        ScratchDir root, cwd;
        const fs::path program = root / layout.program;
        fs::create_directories(program.parent_path());
        fs::copy_file(FRAMEGET_BINARY, program);
        if (*layout.data) {
            const fs::path data = root / layout.data;
            const fs::path files = layout.data_as_link ? root / "sources-data" : data;
            fs::create_directories(files);
            fs::create_directories(data.parent_path());
            for (const char* name : {"FRAMEGET.MNU", "FRAMEGET.GLB"})
                fs::copy_file(fs::path(FRAMEGET_DATA_DIR) / name, files / name);
            if (layout.data_as_link) fs::create_directory_symlink(files, data);
        }
        {
            std::ofstream(cwd / "script.txt") << "wait 300ms\nkey esc\nwait 200ms\n";
        }
        const FramegetRun run =
            run_frameget_at(program, cwd, {"--headless", "--script=script.txt"});
        EXPECT_EQ(run.status, layout.status) << run.stderr_text;
        if (layout.status == 1) {
            EXPECT_NE(run.stderr_text.find("** File FRAMEGET.MNU not found! **"), std::string::npos)
                << run.stderr_text;
        }
    }
}
