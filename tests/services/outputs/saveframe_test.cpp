/*
 * Calls the frame writer and the save directory checks directly, without running the scope.
 * save_frame returns the number it used, or 0 with the reason in error. check_save_dir judges a
 * path without touching the disk, and make_save_dir then creates it. Scratch directories hold the
 * files that force a number to be skipped or a path to be refused.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "formats/table.h"
#include "services/outputs/saveframe.h"
#include "support/pngread.h"

namespace velkor::test {
namespace {

using plat::Framebuffer;
using plat::FrameColumns;

// A frame with something in every corner and a pattern that tells rows apart.
Framebuffer sample_frame() {
    Framebuffer fb;
    // The trace stays within rows 67 to 194 and jumps 7 rows from column to column until it wraps:
    // x = 18 gives row 68, x = 19 gives row 189.
    for (int x = 0; x < 640; ++x) fb.set(x, 194 - (x * 7) % 128, true);
    fb.set(0, 0, true);
    fb.set(639, 0, true);
    fb.set(0, 199, true);
    fb.set(639, 199, true);
    return fb;
}

TEST(SaveFrame, NumbersCountUpAndNeverOverwrite) {
    TempDir d;
    Framebuffer fb = sample_frame();
    uint8_t codes[640] = {};
    FrameColumns cols{codes, 0, 100, 2.4f};
    // Someone else's file holds number 2 (only its CSV): it stays untouched.
    {
        std::FILE* f = std::fopen(d.file("scope-0002.csv").c_str(), "w");
        std::fputs("mine\n", f);
        std::fclose(f);
    }
    std::string error;
    EXPECT_EQ(plat::save_frame(plat::linked_formats(), d.path(), fb, cols, 1, error), 1) << error;
    // One file is enough to make a number taken. The first call used 1 and the CSV above blocks 2,
    // so this one must return 3.
    EXPECT_EQ(plat::save_frame(plat::linked_formats(), d.path(), fb, cols, 1, error), 3) << error;
    EXPECT_TRUE(d.has("scope-0001.png") && d.has("scope-0001.csv"));
    EXPECT_TRUE(d.has("scope-0003.png") && d.has("scope-0003.csv"));
    // A PNG under number 2 would pair this frame with another's CSV.
    EXPECT_FALSE(d.has("scope-0002.png"));
    EXPECT_EQ(read_lines(d.file("scope-0002.csv")), std::vector<std::string>{"mine"});
}

TEST(SaveFrame, DirectoryGoneSaysWhy) {
    TempDir d;
    std::string gone = d.file("gone");
    uint8_t codes[640] = {};
    std::string error;
    EXPECT_EQ(plat::save_frame(plat::linked_formats(), gone, Framebuffer{}, FrameColumns{codes, 0, 100, 2.4f}, 1, error), 0);
    EXPECT_NE(error.find(gone + "/scope-0001.png"), std::string::npos) << error;
    // The reason has to be a single line, since it is shown as one message.
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

TEST(SaveDir, MustBeAWritableDirectoryOrOneLevelMissingFromOne) {
    TempDir d;
    std::string error;
    EXPECT_TRUE(plat::check_save_dir(d.path(), error)) << error;

    // Missing: checked without a change on disk, then made.
    EXPECT_TRUE(plat::check_save_dir(d.file("new"), error)) << error;
    // The check alone must leave nothing behind, so a run that is refused for another reason makes
    // no directory.
    EXPECT_FALSE(std::filesystem::exists(d.file("new")));
    EXPECT_TRUE(plat::make_save_dir(d.file("new"), error)) << error;
    EXPECT_TRUE(std::filesystem::is_directory(d.file("new")));
    EXPECT_TRUE(plat::make_save_dir(d.file("new"), error)) << "already there is fine";

    // Only the last level may be missing. With two missing, the message names the parent, as that
    // is what stands in the way.
    EXPECT_FALSE(plat::check_save_dir(d.file("missing/deeper"), error));
    EXPECT_EQ(error, "--save " + d.file("missing/deeper") + ": " + d.file("missing") + ": No such file or directory");

    // Opening for writing and closing at once leaves an empty regular file.
    std::fclose(std::fopen(d.file("plain").c_str(), "w"));
    EXPECT_FALSE(plat::check_save_dir(d.file("plain"), error));
    EXPECT_NE(error.find("not a directory"), std::string::npos);
    // Here the parent exists but is a file, so the system's reason changes from a missing entry to
    // "Not a directory".
    EXPECT_FALSE(plat::check_save_dir(d.file("plain/frames"), error));
    EXPECT_EQ(error, "--save " + d.file("plain/frames") + ": Not a directory");

    // Root may write whatever the mode says, so the refusal can be seen only as an ordinary user.
    // Mode 0500 allows listing and entering but no new files.
    if (geteuid() != 0) {
        mkdir(d.file("locked").c_str(), 0500);
        EXPECT_FALSE(plat::check_save_dir(d.file("locked"), error));
        EXPECT_NE(error.find("locked"), std::string::npos);
    }
}

}  // namespace
}  // namespace velkor::test
