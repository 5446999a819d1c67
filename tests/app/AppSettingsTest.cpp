// The settings files and paths: the program's [GAMESET] round trip, the skin file's choice and colours.

#include "client/VeskApp.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/ReplayFileType.h"
#include "app/services/MachineIdentity.h"
#include "platform/base/File.h"
#include "platform/base/FileStamp.h"
#include "platform/base/Path.h"
#include "platform/base/Profile.h"

namespace {

// The result of the read is not looked at, so a file that could not be read shows up as missing
// text in the caller's own checks.
std::string ReadText(const std::string& posix)
{
    std::vector<uint8_t> bytes;
    ReadAllBytesPosix(posix, bytes, 1 << 20);
    return std::string(bytes.begin(), bytes.end());
}

TEST(AppSettingsTest, MissingSettingsReadAsDefaultsAndAllSevenAreWrittenAtExit)
{
    CVeskApp app;
    ::DeleteFile(app.GetAppIniPath());
    // The file is deleted before this call, so the values checked next can only be the defaults.
    app.LoadGameSet();
    EXPECT_EQ(app.GetGameSettings().nSortType, 9);
    EXPECT_EQ(app.GetGameSettings().nMusic, 0);
    // Music is moved away from its default of 0, so the 1 found later in the file and in the
    // second application must come from the save.
    app.GetGameSettings().nMusic = 1;
    app.SaveGameSet();
    // The raw text is searched instead of asking for each key, because a read with a default could
    // hide a key that was never written.
    const std::string text = ReadText(GetProgramFolderPosix() + "/Vesk.ini");
    for (const char* key : {"SoundEffect=0", "Music=1", "RejectKanPaiAsk=0", "RejectPassSound=0", "SortType=9",
                            "RejectStartSound=0", "RejectDialect=0"})
        EXPECT_NE(text.find(key), std::string::npos) << key;
    CVeskApp again;
    again.LoadGameSet();
    EXPECT_EQ(again.GetGameSettings().nMusic, 1);
}

TEST(AppSettingsTest, TheSkinFileAndItsColours)
{
    const std::string program = GetProgramFolder();
    ::CreateDirectory((program + "skins").c_str(), nullptr);
    // The two files give different colours for the same key, so the colour alone tells which file
    // an application has read.
    WritePrivateProfileString("CommColors", "AdvText", "1 2 3", (program + "skins\\skin.ini").c_str());
    WritePrivateProfileString("CommColors", "AdvText", "255 0 0", (program + "other.ini").c_str());
    const std::string ini = program + "Vesk.ini";
    // The settings first name a file that does not exist; the application must then fall back to
    // skins\skin.ini.
    WritePrivateProfileString("SKIN", "Path", (program + "missing.ini").c_str(), ini.c_str());
    {
        CVeskApp app;
        EXPECT_STREQ(app.GetSkinIniPath(), (program + "skins\\skin.ini").c_str());
        // The text lists red, green and blue, while the value holds red in its lowest byte: "1 2
        // 3" becomes 0x030201.
        EXPECT_EQ(app.GetAdvTextColor(), 0x030201u);
        // The test writes only AdvText, so this is the value the background colour has when the
        // skin does not give one.
        EXPECT_EQ(app.GetAdvBkColor(), 0xE5F1E1u);
    }
    WritePrivateProfileString("SKIN", "Path", (program + "other.ini").c_str(), ini.c_str());
    {
        CVeskApp app;
        // Pure red, "255 0 0", is 0x0000FF in this byte order. The skins folder still has its
        // file, so this also shows that a named file that exists comes first.
        EXPECT_EQ(app.GetAdvTextColor(), 0x0000FFu);
    }
    ::DeleteFile((program + "skins\\skin.ini").c_str());
    // A null value removes the key. With the folder's skin file gone too, there is no skin left:
    // the path is empty and the header colour is the built-in one.
    WritePrivateProfileString("SKIN", "Path", nullptr, ini.c_str());
    CVeskApp app;
    EXPECT_STREQ(app.GetSkinIniPath(), "");
    EXPECT_EQ(app.GetAdvHeaderColor(), 0x355808u);
}

TEST(AppSettingsTest, EachApplicationFindsTheSkinFileAsItIsThen)
{
    // The settings files and folders read are kept between applications (as if written long ago): each new
    // application still finds what changed since the last one, whoever changed it.
    FileStamp::SetClockAheadForTesting(10 * FileStamp::STAMP_SETTLE_NS);
    // The clock shift is shared by the whole process, so a destructor takes it back however the
    // test is left.
    struct Restore {
        ~Restore() { FileStamp::SetClockAheadForTesting(0); }
    } restore;
    const std::string program = GetProgramFolderPosix();
    std::filesystem::remove_all(program + "skins");
    std::filesystem::remove(program + "Vesk.ini");
    // Writing through a plain stream goes around the profile functions, as a change by another
    // program would. The stream is a temporary, so the file is closed before the next application
    // is made.
    const auto put = [](const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    };
    EXPECT_STREQ(CVeskApp().GetSkinIniPath(), "");
    // The folder and file are made with capitals while the expected path is in small letters: the
    // lookup ignores case, and the path keeps the application's own spelling.
    std::filesystem::create_directory(program + "Skins");
    put(program + "Skins/Skin.ini", "[CommColors]\r\nAdvText=1 2 3\r\n");
    {
        CVeskApp app;
        EXPECT_STREQ(app.GetSkinIniPath(), (GetProgramFolder() + "skins\\skin.ini").c_str());
        EXPECT_EQ(app.GetAdvTextColor(), 0x030201u);
    }
    // The new text is exactly as long as the old, so the file's size alone would not show the
    // change.
    put(program + "Skins/Skin.ini", "[CommColors]\r\nAdvText=4 5 6\r\n");
    EXPECT_EQ(CVeskApp().GetAdvTextColor(), 0x060504u) << "rewritten in place";
    put(program + "other.ini", "[CommColors]\r\nAdvText=7 8 9\r\n");
    // Skins/Skin.ini is still there with 4 5 6, so reading 7 8 9 proves that the new settings file
    // was noticed and comes first.
    put(program + "Vesk.ini", "[SKIN]\r\nPath=" + GetProgramFolder() + "other.ini\r\n");
    EXPECT_EQ(CVeskApp().GetAdvTextColor(), 0x090807u) << "the program's settings name another";
    // Both sources go at once; leaving either would still give the last application a skin.
    std::filesystem::remove(program + "Vesk.ini");
    std::filesystem::remove(program + "Skins/Skin.ini");
    EXPECT_STREQ(CVeskApp().GetSkinIniPath(), "");
    std::filesystem::remove_all(program + "Skins");
    std::filesystem::remove(program + "other.ini");
}

// The program's settings file gives an application both its skin file and whether it plays a tournament, as the
// file is when the application is made.
TEST(AppSettingsTest, TheSkinAndTheTournamentModeComeFromTheSettingsAsTheyAre)
{
    const std::string program = GetProgramFolder();
    const std::string ini = program + "Vesk.ini";
    const std::string other = program + "other.ini";
    ::DeleteFile((program + "skins\\skin.ini").c_str());
    WritePrivateProfileString("CommColors", "AdvText", "7 8 9", other.c_str());
    // Each row gives the skin name and the mode text to write, null meaning that the key is left
    // out, and then whether a skin and a tournament are expected. Any number but 0 turns the mode
    // on, so "12" and "-1" do; "x" is no number and leaves it off, as a missing key does.
    const struct {
        const char* skin;
        const char* match;
        bool bSkin;
        bool bMatch;
    } cases[] = {
        {"other.ini", "1", true, true}, {"other.ini", "0", true, false}, {nullptr, "12", false, true},
        {"missing.ini", nullptr, false, false}, {nullptr, "-1", false, true}, {"other.ini", "x", true, false},
    };
    for (const auto& c : cases) {
        ::DeleteFile(ini.c_str());
        // The settings file has just been deleted, so a key that this row leaves out cannot
        // survive from the row before.
        if (c.skin) WritePrivateProfileString("SKIN", "Path", (program + c.skin).c_str(), ini.c_str());
        if (c.match) WritePrivateProfileString("Test", "IsMatch", c.match, ini.c_str());
        CVeskApp app;
        const std::string label = std::string(c.skin ? c.skin : "no skin") + ", " + (c.match ? c.match : "no mode");
        EXPECT_STREQ(app.GetSkinIniPath(), c.bSkin ? other.c_str() : "") << label;
        // The text "7 8 9" gives 0x090807; without a skin the text colour is 0.
        EXPECT_EQ(app.GetAdvTextColor(), c.bSkin ? 0x090807u : 0u) << label;
        // A BOOL may be true with a value other than 1, so it is reduced to a bool before the
        // comparison.
        EXPECT_EQ(app.IsMatch() != FALSE, c.bMatch) << label;
    }
    ::DeleteFile(ini.c_str());
    ::DeleteFile(other.c_str());
}

TEST(AppSettingsTest, PathsOfThePlatformFolder)
{
    CVeskApp app;
    const std::string platform = GetPlatformDir();
    EXPECT_STREQ(app.GetHallIniPath(), (platform + "GameHall.ini").c_str());
    EXPECT_STREQ(app.GetCharacterDir(3), (platform + "Share\\Image\\Character\\3\\").c_str());
    const CString temp = app.GetTempDir();
    // The folder must really exist once the application has handed out its path; a well-formed
    // name is not enough.
    EXPECT_NE(::GetFileAttributes(temp), INVALID_FILE_ATTRIBUTES);
}

// An application works the platform folder out once, from the identity file as the hall left it: each path in it
// is the one the identity file names then, at every use.
TEST(AppSettingsTest, AnApplicationsPathsInThePlatformFolderFollowTheIdentityFileAsItWas)
{
    const std::string file = GetMachineIdentityFile();
    // The cases are no entry at all, a rooted path with a folder outside ASCII, a drive path
    // without an extension, and a bare file name with no folder to take.
    const char* const EXE_PATHS[] = {nullptr, "\\opt\\平台\\hall.exe", "D:\\games\\hall\\vesk-hall", "hall.exe"};
    for (const char* exe : EXE_PATHS) {
        WritePrivateProfileString("SYSTEM", "ExePath", exe, file.c_str());
        CVeskApp app;
        // The user number is set after the application was made, so the user data path must take
        // it in when asked, although the platform folder is already settled.
        app.GetSession().Data().cmd.nUserId = 4321;
        const std::string platform = GetPlatformDir();
        // The second round asks for the same paths again, so an answer kept from the first use has
        // to be as right as a fresh one.
        for (int use = 0; use < 2; ++use) {
            const std::string why = std::string(exe ? exe : "no ExePath") + ", use " + std::to_string(use);
            EXPECT_STREQ(app.GetHallIniPath(), (platform + "GameHall.ini").c_str()) << why;
            EXPECT_STREQ(app.GetPortraitDir(), (platform + "Share\\Image\\portrait\\").c_str()) << why;
            // The character number goes into the path unchecked, negative or not. The order mixes
            // short and long numbers, and INT_MIN is the longest with its sign and ten digits.
            for (int n : {0, 3, 17, -1, INT_MAX, INT_MIN})
                EXPECT_STREQ(app.GetCharacterDir(n),
                             (platform + "Share\\Image\\Character\\" + std::to_string(n) + "\\").c_str())
                    << why;
            EXPECT_STREQ(app.GetUserDataPath(), (platform + "users\\4321.dat").c_str()) << why;
        }
    }
    // The entry is removed so that later tests do not find the last path of the list.
    WritePrivateProfileString("SYSTEM", "ExePath", nullptr, file.c_str());
}

TEST(ReplayFileTypeTest, WrittenOnceAndRewrittenOnlyWhenDifferent)
{
    // The result counts the files written, so this needs a data folder that has none of them yet.
    // The same call again finds nothing to change and gives 0.
    EXPECT_EQ(WriteReplayFileType("\\opt\\platform\\"), 3);
    EXPECT_EQ(WriteReplayFileType("\\opt\\platform\\"), 0);
    const std::string desktop = ReadText(GetXdgDataHome() + "/" + REPLAY_DESKTOP_FILE);
    // The platform folder comes in with backslashes and must stand in the Exec line as a POSIX
    // path.
    EXPECT_NE(desktop.find("Exec=/opt/platform/Tapeview.exe %f"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("MimeType=application/x-zrreplay;"), std::string::npos);
    const std::string mime = ReadText(GetXdgDataHome() + "/" + REPLAY_MIME_FILE);
    EXPECT_NE(mime.find("<glob pattern=\"*.zrrep\"/>"), std::string::npos);
    // Another folder changes only one of the three files, so just that one is written again.
    EXPECT_EQ(WriteReplayFileType("\\srv\\other\\"), 1);
}

// The application writes the type on a thread of its own: the files are whole once it is waited for, and an
// application that ends at once still leaves them written.
TEST(ReplayFileTypeTest, TheApplicationsRegistrationIsWrittenByItsEnd)
{
    const char* old = std::getenv("XDG_DATA_HOME");
    // The value is copied because setenv may invalidate the pointer from getenv. Later the pointer
    // only tells whether the variable was set at all.
    const std::string saved = old ? old : "";
    for (const bool bWaited : {true, false}) {
        // mkdtemp writes the real name over the X characters, so it needs a writable array, made
        // anew in each round.
        char folder[] = "/tmp/vesk-xdg-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        // The variable must be set before the application exists, so that its thread finds the new
        // folder.
        setenv("XDG_DATA_HOME", folder, 1);
        {
            CVeskApp app;
            app.RegisterReplayFileType();
            // In the second round nobody waits, and only the end of the enclosing block, where the
            // application is destroyed, can make sure that the files are complete.
            if (bWaited) app.WaitReplayFileType();
        }
        const std::string desktop = ReadText(std::string(folder) + "/" + REPLAY_DESKTOP_FILE);
        EXPECT_NE(desktop.find("MimeType=application/x-zrreplay;"), std::string::npos) << bWaited;
        EXPECT_NE(ReadText(std::string(folder) + "/" + REPLAY_MIME_FILE).find("*.zrrep"), std::string::npos);
        EXPECT_NE(ReadText(std::string(folder) + "/" + REPLAY_MIMEAPPS_FILE).find("application/x-zrreplay="),
                  std::string::npos);
        std::system(("rm -rf '" + std::string(folder) + "'").c_str());
    }
    // A variable that was set but empty is put back as empty; one that was not set is removed
    // again.
    if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
}

} // namespace
