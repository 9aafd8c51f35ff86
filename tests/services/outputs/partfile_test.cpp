// Part files under a look that takes what no one holds for abandoned: a
// writer's file, once made, is never removed by the look.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "partfile.h"
#include "support/pngread.h"

namespace velkor::test {
namespace {

// Another run's look, as fast as it can: whatever it can lock and still
// finds under the name it removes, as a tidy does with a killed run's file.
TEST(PartFile, ALookInTheMomentAfterItsMakingNeverTakesIt) {
    TempDir d;
    int dir = open(d.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    std::atomic<bool> done{false};
    std::thread look([&] {
        while (!done) {
            int fd = plat::lock_abandoned(dir, "p");
            if (fd < 0) continue;
            unlinkat(dir, "p", 0);
            close(fd);
        }
    });
    int kept = 0;
    for (int i = 0; i < 3000; ++i) {
        int fd = plat::create_part(dir, "p", 0644);
        ASSERT_GE(fd, 0) << i;
        EXPECT_EQ(write(fd, "x", 1), 1);
        kept += plat::still_named(dir, "p", fd);
        unlinkat(dir, "p", 0);  // held: ours to remove
        close(fd);
    }
    done = true;
    look.join();
    close(dir);
    EXPECT_EQ(kept, 3000) << "each file stayed under its name while its writer held it";
}

}  // namespace
}  // namespace velkor::test
