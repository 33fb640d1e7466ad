// Settings under which no database can be opened: one clear line, and nothing is lost when they are put right.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "faults/faults.h"
#include "system/rows.h"

namespace fs = std::filesystem;

static constexpr char SETTINGS[] = "/etc/nubo/platform.conf";

static Texts SmallBatch()
{
    for (const char *name : {"a.srt", "b.srt", "c.m3u"})
        FileWrite(std::string("/volume1/video/") + name, "");
    FileWrite("/volume1/photo/Trip/a.jpg", "no picture");
    return {"A:/volume1/video", "A:/volume1/photo/Trip"};
}

static std::string RowsOf(const Texts &lines)
{
    BatchEnd(BatchBegin(lines));
    std::string rows = RowsDump();
    EXPECT_NE(rows, "");
    return rows;
}

TEST(SettingsFaults, ConnectionsThatAreRefused)
{
    static const struct {
        const char *setting, *message;
        bool needs_server;
    } cases[] = {
        {"database = host=/nowhere dbname=nubo", "cannot be opened: no connection: ", false},
        {"database = no=such=option", "the connection string is not understood: ", false},
        {"database = postgresql://[::1", "the connection string is not understood: ", false},
        {"database = abacus", "no such engine: abacus", false},
        {"database = host=/nowhere password=secret",
         "everybody can read the password in /etc/nubo/platform.conf", false},
        {"database = postgresql://me:secret@host/nubo", "everybody can read the password", false},
        {"database = host=/run/postgresql user=postgres dbname=nope", "database \"nope\" does not exist", true},
        {"database = host=/run/postgresql user=nobody dbname=postgres", "role \"nobody\" does not exist", true},
        {"database = host=/run/postgresql dbname=postgres\nbox = Box'; drop", "a box's name is up to 50", true},
    };
    Texts lines = SmallBatch();
    std::string rows = RowsOf(lines);
    for (const auto &c : cases) {
        if (c.needs_server && !OnServer())
            continue;
        SCOPED_TRACE(c.setting);
        DatabasesRemove();
        SettingsAdd(std::string("database_wait = 0\n") + c.setting + "\n");
        BatchEnd(BatchBegin(lines));
        EXPECT_TRUE(LogHas(c.message)) << testing::PrintToString(LibraryLog());
        for (const std::string &line : RawLog())
            EXPECT_EQ(line.find("secret"), std::string::npos) << line;
        SettingsRestore();
        ExpectNothingLost(rows);
    }
}

TEST(SettingsFaults, WrongPassword)
{
    if (!OnServer())
        GTEST_SKIP() << "files have no password";
    Texts lines = SmallBatch();
    std::string rows = RowsOf(lines);
    DatabasesRemove();
    SettingsAdd(
        "database_wait = 0\ndatabase = host=/run/postgresql user=locked dbname=postgres password=wrong\n");
    ASSERT_EQ(chmod(SETTINGS, 0600), 0);
    BatchEnd(BatchBegin(lines));
    EXPECT_TRUE(LogHas("password authentication failed for user \"locked\""));
    SettingsRestore();
    ExpectNothingLost(rows);
}

// Rows must not go to the standard engine because nobody could read which one is meant. That where the changes are to
// be noted is unknown too does not lose them: it is the standard place then.
TEST(SettingsFaults, SettingsThatCannotBeRead)
{
    Texts lines = SmallBatch();
    std::string rows = RowsOf(lines);
    for (bool folder : {true, false}) {
        SCOPED_TRACE(folder);
        DatabasesRemove();
        std::string kept = std::string(SETTINGS) + ".kept";
        fs::rename(SETTINGS, kept);
        folder ? (void)fs::create_directory(SETTINGS) : fs::create_symlink(SETTINGS, SETTINGS);
        BatchEnd(BatchBegin(lines));
        EXPECT_TRUE(LogHas(std::string("cannot be opened: ") + SETTINGS +
                           (folder ? ": Is a directory" : ": Too many levels of symbolic links")));
        EXPECT_FALSE(Exists("/var/lib/nubo/media.db"));
        fs::remove(SETTINGS);
        fs::rename(kept, SETTINGS);
        ExpectNothingLost(rows);
    }
}
