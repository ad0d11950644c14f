#include "platform/PathUtils.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/FileSystem.h"

TEST(PathExistsTest, ExistingOrCreatedDirectory) {
    // The unit's tree sits one level down in a scratch folder, so an escape would land where the test looks.
    char tmpl[] = "/tmp/pathexists-XXXXXX";
    const std::string scratch = ::mkdtemp(tmpl);
    const std::string root = scratch + "/unit";
    ASSERT_EQ(::mkdir(root.c_str(), 0775), 0);
    platform::DirectoryFileSystem files(root);
    const mode_t old = ::umask(0);
    EXPECT_TRUE(PathExists(files, "/"));
    EXPECT_TRUE(PathExists(files, "/Data"));
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat((root + "/Data").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0775u);
    EXPECT_TRUE(PathExists(files, "/Data/"));
    // No parent, or a path that leaves the unit's tree.
    EXPECT_FALSE(PathExists(files, "/missing/Data"));
    EXPECT_FALSE(PathExists(files, "/Data/../../x"));
    EXPECT_FALSE(std::filesystem::exists(scratch + "/x"));
    std::filesystem::remove_all(scratch);
}
