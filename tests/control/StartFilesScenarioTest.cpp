// The whole unit started on a card whose architecture and configuration files cannot be read and whose log
// files are pipes: it starts and listens, says which files it could not read and shows them on the panel, again
// at the next start, and the saves that follow leave the user's files beside the new ones.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/TextUtils.h"
#include "control/MainRoutine.h"
#include "control/SimUnitRig.h"
#include "instrument/Panel.h"
#include "params/ParamValue.h"
#include "platform/sim/SimPlatform.h"
#include "ui/KeyBoard.h"
#include "ui/Menu2.h"

namespace start_files_scenario_test {
namespace {

constexpr uint32_t kInstrumentClass = 10;
constexpr uint32_t kSaveConfigCommand = 8;         // "SC"
constexpr uint32_t kSaveArchitectureCommand = 12;  // "SA"
constexpr ParamSource kFirstPc = 1;

std::string HostText(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> LineTitles(CMenu2& screen) {
    std::vector<std::string> lines;
    for (uint8_t i = 0; i < screen.GetChildCount(); ++i) {
        lines.push_back(DisplayToUtf8(screen.GetChild(i)->GetTitle()));
    }
    return lines;
}

}  // namespace

TEST(StartFilesScenario, UnreadableFilesAreShownAtEachStartAndKeptAsideAndPipesInPlaceOfTheLogsDoNotHoldTheStart) {
    std::string randomBytes;
    std::mt19937 random(92);
    for (int i = 0; i < 2048; ++i) {
        randomBytes.push_back(static_cast<char>(random() & 0xFF));
    }
    simunit::Card card;
    const std::string& root = card.Path();
    ASSERT_FALSE(root.empty());
    for (const char* dir : {"/mnt/mmc/Archs", "/mnt/mmc/CONFIGS", "/mnt/mmc/Logs"}) {
        std::filesystem::create_directories(root + dir);
    }
    std::ofstream(root + "/mnt/mmc/Archs/1.ini", std::ios::binary) << randomBytes;
    std::ofstream(root + "/mnt/mmc/CONFIGS/1.ini", std::ios::binary) << "";
    for (const char* log : {"/mnt/mmc/Logs/Action.log", "/mnt/mmc/Logs/Bus.log"}) {
        ASSERT_EQ(::mkfifo((root + log).c_str(), 0664), 0);
    }
    simunit::SimUnitOptions options;
    options.dataDir = root;
    // The panel shows both files under its read error, in the language file's words.
    const auto showsBoth = [](simunit::SimUnitRig& unit) {
        CKeyBoard& keyboard = *unit.Routine().GetKeyBoard();
        ASSERT_TRUE(unit.RunUntil(
            [&] { return DisplayToUtf8(keyboard.GetCurrMenu()->GetTitle()) == "Ошибка чтения"; }, 5));
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        EXPECT_EQ(LineTitles(*keyboard.GetCurrMenu()), (std::vector<std::string>{"Archs/1.ini", "CONFIGS/1.ini"}));
    };
    {
        simunit::SimUnitRig unit(options);
        ASSERT_TRUE(unit.Start());
        pcclient::StreamClient pc = unit.ConnectTcpPc(120);
        ASSERT_TRUE(pc.Connected());
        for (const char* log : {"/mnt/mmc/Logs/Action.log", "/mnt/mmc/Logs/Bus.log"}) {
            EXPECT_TRUE(unit.Console().Contains(std::string(log) + " is no plain file: the log is not kept\n"));
        }
        EXPECT_TRUE(unit.Console().Contains("/mnt/mmc/Archs/1.ini cannot be read (no section of its own): the unit "
                                            "runs on its defaults; the file is kept as /mnt/mmc/Archs/1.bad\n"));
        EXPECT_TRUE(unit.Console().Contains("/mnt/mmc/CONFIGS/1.ini cannot be read (empty): the unit runs on its "
                                            "defaults; the file is kept as /mnt/mmc/CONFIGS/1.bad\n"));
        showsBoth(unit);
    }

    // The next start on the same card, before any save, names them again.
    simunit::SimUnitRig unit(options);
    ASSERT_TRUE(unit.Start());
    pcclient::StreamClient pc = unit.ConnectTcpPc(120);
    ASSERT_TRUE(pc.Connected());
    EXPECT_TRUE(unit.Console().Contains("/mnt/mmc/Archs/1.ini was set aside earlier as unreadable and is kept as "
                                        "/mnt/mmc/Archs/1.bad: the unit runs on its defaults\n"));
    EXPECT_TRUE(unit.Console().Contains("/mnt/mmc/CONFIGS/1.ini was set aside earlier as unreadable and is kept as "
                                        "/mnt/mmc/CONFIGS/1.bad: the unit runs on its defaults\n"));
    showsBoth(unit);
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        CPanel& panel = unit.Unit().panel;
        panel.Status().SetCommandResult(0);
        panel.RunCommand(kInstrumentClass, 0, kSaveArchitectureCommand, 0, kFirstPc);
        panel.RunCommand(kInstrumentClass, 0, kSaveConfigCommand, 0, kFirstPc);
    }
    // The saves write what the unit runs on; the user's files stay beside them as they were.
    ASSERT_TRUE(unit.RunUntil(
        [&] {
            return HostText(root + "/mnt/mmc/Archs/1.ini").find("[CHROM]") != std::string::npos &&
                   HostText(root + "/mnt/mmc/CONFIGS/1.ini").find("[CONFIG]") != std::string::npos;
        },
        10));
    EXPECT_EQ(HostText(root + "/mnt/mmc/Archs/1.bad"), randomBytes);
    EXPECT_TRUE(std::filesystem::exists(root + "/mnt/mmc/CONFIGS/1.bad"));
    EXPECT_EQ(HostText(root + "/mnt/mmc/CONFIGS/1.bad"), "");
}

}  // namespace start_files_scenario_test
