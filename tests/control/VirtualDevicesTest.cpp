// Devices the PCs and the front panel add and remove by hand ("AD", "RD", "RD#"), and the existing-elements
// file that records the board's elements.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "accessories/ManualExtDev.h"
#include "control/PanelRig.h"
#include "files/LanguageFiles.h"
#include "files/StartupFiles.h"
#include "model/GasIndicator.h"
#include "model/Vaporizer.h"
#include "params/ChoiceLists.h"
#include "params/ParamAccess.h"
#include "protocol/DevTextNames.h"
#include "regulation/Regulator.h"
#include "services/RemoveList.h"
#include "ui/MenuTree.h"

namespace virtual_devices_test {

using panel_rig::Drain;
using panel_rig::Has;

// These are parameter numbers of the null-type element as the tests use them: kAD adds a device of
// the kind its value names, kRD removes the device at a list position, and kRDName reads the name
// at a position.
constexpr uint32_t kAD = 16;
constexpr uint32_t kRD = 17;
constexpr uint32_t kRDName = 35;
// Writing this confirms the configuration, as ConfirmedConfigurationReadsBackWhole checks.
constexpr uint32_t kCCC = 53;
// Source of a first PC's writes; the panel's own writes use panel_rig::kFromPanel and give the
// kind as a byte instead of text.
constexpr ParamSource kPc = 1;

// Adds to the panel rig the device names, remove list and card file system that adding, removing
// and the existing-elements file need.
class VirtualDevicesTest : public panel_rig::PanelRig {
protected:
    void SetUp() override {
        PanelRig::SetUp();
        // Gives the language table the texts that device names are built from, so a first virtual
        // tap comes out as "VTap-1" and a gas indicator as "GasInd-1", or "GI-1" on the panel.
        LoadLanguageText(UnitLanguageTable(), "[STRINGS]\n415=VTap\n476=Manual\n458=GasInd\n459=GI\n");
        RegisterDevTextNames(devNames);
        panel.Wiring().devNames = &devNames;
        panel.Wiring().removeList = &removeList;
        // Without a file system SaveExistElements fails, as SaveWithoutCardOrModelReportsFailure
        // shows on a bare panel.
        panel.Wiring().fileSystem = files.get();
    }

    // The text is the kind: "0" a virtual tap, "1" a manual device, "2" a gas indicator, "4" an
    // injector with its in-port.
    void AddFromPc(const std::string& text) { SetParametr(panel, TYPE_NULL, 0, kAD, 0, ParamValue::Text(text), kPc); }
    void RemoveFromPc(const std::string& text) {
        // The text is a position in the virtual-device list, counted from 0; a removal shifts the
        // later devices down by one.
        SetParametr(panel, TYPE_NULL, 0, kRD, 0, ParamValue::Text(text), kPc);
    }
    std::string DevName(uint32_t position) {
        // Starts with text no check expects, so a "0" for a missing position must come from the
        // call itself.
        std::string out = "stale";
        return GetParametr(panel, TYPE_NULL, 0, kRDName, position, out, kPc);
    }
    uint32_t VirtualTaps() {
        uint32_t n = 0;
        for (uint16_t i = 0; i < chrom.GetTapsCount(); ++i) {
            n += chrom.GetTap(i)->GetVirtualType() == TAP_VIRTUAL ? 1 : 0;
        }
        return n;
    }
    std::string FileText(const std::string& unitPath) {
        std::ifstream in(root.string() + unitPath);
        std::stringstream text;
        // A missing file leaves the text empty, which the emptiness checks rely on.
        text << in.rdbuf();
        return text.str();
    }
    void WriteFile(const std::string& unitPath, const std::string& text) {
        std::filesystem::create_directories(root.string() + "/mnt/mmc/Archs");
        std::ofstream(root.string() + unitPath) << text;
    }

    RemoveList removeList;
    NameDictionary devNames;
};

TEST_F(VirtualDevicesTest, PcAddsVirtualTapsUpToSix) {
    Drain(panel);
    AddFromPc("0");
    ASSERT_EQ(chrom.GetTapsCount(), 1);
    CTap* first = chrom.GetTap(0);
    EXPECT_EQ(first->GetName(), "VTap-1");
    EXPECT_EQ(first->GetPanelName(), "VTap-1");
    EXPECT_EQ(first->GetVirtualType(), TAP_VIRTUAL);
    EXPECT_EQ(first->GetPhysicalNumber(), 200);
    const auto changes = Drain(panel);
    // Adding queues a change 163 for the new tap and one for the list name at position 0.
    EXPECT_TRUE(Has(changes, 0, first->GetUniqueNumber(), 163, 0));
    EXPECT_TRUE(Has(changes, TYPE_NULL, 0, kRDName, 0));
    EXPECT_TRUE(console.Contains("Parametr TYPE_NULL_ADD_DEVICE "));

    // One tap and six more requests make seven, yet the count stops at six: the seventh is
    // refused, and the sixth is "VTap-6".
    for (int i = 0; i < 6; ++i) {
        AddFromPc("0");
    }
    EXPECT_EQ(VirtualTaps(), 6u);
    EXPECT_EQ(chrom.GetTap(5)->GetName(), "VTap-6");
}

TEST_F(VirtualDevicesTest, PanelByteOneMakesWhatThePcsZeroMakes) {
    // The panel names the kind as a byte counted from 1, the PCs as text counted from 0.
    SetParametr(panel, TYPE_NULL, 0, kAD, 0, ParamValue::Byte(1), panel_rig::kFromPanel);
    ASSERT_EQ(VirtualTaps(), 1u);
    EXPECT_EQ(chrom.GetTap(0)->GetName(), "VTap-1");
}

TEST_F(VirtualDevicesTest, UnknownKindMakesNothingButStillAnnouncesTheList) {
    const uint32_t before = chrom.GetElementsCount();
    Drain(panel);
    // 256 + 1 would be a virtual tap if the kind were cut to a byte.
    for (const char* text : {"6", "-1", "256", "99999999999"}) {
        // "-1" and "99999999999" lie outside the kinds too, the second beyond 32 bits; none of the
        // four adds an element.
        AddFromPc(text);
    }
    EXPECT_EQ(chrom.GetElementsCount(), before);
    EXPECT_EQ(panel.AddDevice(0), 0u);
    EXPECT_TRUE(Has(Drain(panel), TYPE_NULL, 0, kRDName, 0));
}

TEST_F(VirtualDevicesTest, AtMostThreeManualDevicesWithoutSerialPorts) {
    for (int i = 0; i < 4; ++i) {
        AddFromPc("1");
    }
    ASSERT_EQ(chrom.GetManualExtDevsCount(), 3);
    for (uint8_t n = 0; n < 3; ++n) {
        CExtDev* device = chrom.GetExtDev(n);
        EXPECT_EQ(device->GetName(), "Manual " + std::to_string(n + 1));
        EXPECT_EQ(device->GetVirtualNumber(), n);
        // Ports count down from 255, so n = 0, 1, 2 get 255, 254, 253.
        EXPECT_EQ(device->GetPortNumber(), 255 - n);
        EXPECT_NE(dynamic_cast<CManualExtDev*>(device), nullptr);
    }
}

TEST_F(VirtualDevicesTest, GasIndicatorsTakeTheirKindsNames) {
    AddFromPc("2");
    ASSERT_EQ(chrom.GetGasIndicatorsCount(), 1);
    CGasIndicator* indicator = chrom.GetGasIndicator(0);
    EXPECT_EQ(indicator->GetSubType(), CGasIndicator::kSubTypeIndicator);
    // The gas indicator takes virtual type 3 and the indicator subtype, its PC name from one text
    // and its panel name from the short one.
    EXPECT_EQ(indicator->GetVirtualType(), 3);
    EXPECT_EQ(indicator->GetName(), "GasInd-1");
    EXPECT_EQ(indicator->GetPanelName(), "GI-1");
}

TEST_F(VirtualDevicesTest, InPortFeedingAnInjectorStaysUntilTheInjectorIsGone) {
    auto* vaporizer = panel_rig::Make<CVaporizer>(TYPE_VAP);
    chrom.AddVaporizer(vaporizer);
    AddFromPc("4");  // an injector, with the in-port it needs
    ASSERT_EQ(chrom.GetInjectorsCount(), 1);
    ASSERT_EQ(chrom.GetInPortsCount(), 1);
    CInPort* inPort = chrom.GetInPort(0);
    // Linking the in-port to the vaporizer and putting the vaporizer in channel 0 lets the
    // injector's removal be seen taking it out.
    inPort->SetVaporizer(vaporizer);
    Channel(0).AddElement(vaporizer);
    ASSERT_EQ(panel.GetVirtualDevCount(), 2);

    RemoveFromPc("1");  // the in-port
    // The in-port still feeds the injector, so it stays, nothing goes to the remove list and no
    // message is posted.
    EXPECT_EQ(chrom.GetInPortsCount(), 1);
    EXPECT_EQ(removeList.Size(), 0u);
    EXPECT_EQ(panel_rig::DrainMessages(messages).size(), 0u);

    // Message numbers put the component number in the high 16 bits and the kind's code in the low
    // ones: component 1 gives 65536 + 5 = 65541.
    const uint32_t injectorMessage = (uint32_t{chrom.GetInjector(0)->GetCompNumber()} << 16) + 5;
    RemoveFromPc("0");  // the injector: its in-port's vaporizer leaves the channel
    EXPECT_EQ(chrom.GetInjectorsCount(), 0);
    EXPECT_FALSE(Channel(0).HasElement(vaporizer));
    EXPECT_EQ(inPort->GetVaporizer(), vaporizer);
    RemoveFromPc("0");  // now the in-port
    // With the injector gone, the in-port moved to position 0 and is removed; each removal posted
    // one message of source 18 and code 1401.
    EXPECT_EQ(chrom.GetInPortsCount(), 0);
    EXPECT_EQ(removeList.Size(), 2u);
    const auto posted = panel_rig::DrainMessages(messages);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].source, 18u);
    EXPECT_EQ(posted[0].code, 1401u);
    EXPECT_EQ(posted[0].number, injectorMessage);
    EXPECT_EQ(posted[1].number & 0xFF, 6u);
}

TEST_F(VirtualDevicesTest, RemovalOfNothingStillAnnouncesTheList) {
    AddFromPc("0");
    Drain(panel);
    RemoveFromPc("-1");
    EXPECT_EQ(VirtualTaps(), 1u);
    EXPECT_TRUE(Has(Drain(panel), TYPE_NULL, 0, kRDName, 0));
    RemoveFromPc("5");  // a position the list does not have
    EXPECT_EQ(VirtualTaps(), 1u);
    RemoveFromPc("256");  // not position 0 cut to a byte
    EXPECT_EQ(VirtualTaps(), 1u);
    EXPECT_TRUE(console.Contains("devNum = 5\n"));
    EXPECT_TRUE(console.Contains("CPANEL: ERROR REMOVE DEVICE - DEVICE NULL"));
    EXPECT_EQ(removeList.Size(), 0u);
}

TEST_F(VirtualDevicesTest, ListNamesAreShortNameAndNumber) {
    AddFromPc("0");
    AddFromPc("1");
    ASSERT_EQ(panel.GetVirtualDevCount(), 2);
    // Taps are listed as "MV" and ext devices as "ED", followed by their component number;
    // positions past the end read "0".
    EXPECT_EQ(DevName(0), "MV" + std::to_string(chrom.GetTap(0)->GetCompNumber()));
    EXPECT_EQ(DevName(1), "ED" + std::to_string(chrom.GetExtDev(0)->GetCompNumber()));
    EXPECT_EQ(DevName(2), "0");
    EXPECT_EQ(DevName(256), "0");  // not position 0 cut to a byte
    EXPECT_EQ(DevName(100000), "0");
    // The panel's list shows the same names after "none", and "--" where no device stands.
    EXPECT_EQ(GetParamChoice(panel, TYPE_NULL, 0, kRD, kChoiceReqCount, 0, 0, 0), "3");
    // Choice 0 is "none", so the count of three is none plus two devices, and choice 1 shows the
    // device at list position 0.
    EXPECT_EQ(GetParamChoice(panel, TYPE_NULL, 0, kRD, kChoiceReqText, 0, 1, 0), DevName(0));
    // Choice 3 would be a third device, which does not exist; 257 is not choice 1 cut to a byte.
    EXPECT_EQ(GetParamChoice(panel, TYPE_NULL, 0, kRD, kChoiceReqText, 0, 3, 0), "--");
    EXPECT_EQ(GetParamChoice(panel, TYPE_NULL, 0, kRD, kChoiceReqText, 0, 257, 0), "--");
}

TEST_F(VirtualDevicesTest, RemovedTapLeavesNoLinkBehind) {
    AddFromPc("0");
    AddFromPc("1");
    auto* manual = dynamic_cast<CManualExtDev*>(chrom.GetExtDev(0));
    ASSERT_NE(manual, nullptr);
    // The manual device holds the tap, so removing the tap must clear that pointer.
    manual->SetTap(chrom.GetTap(0));
    RemoveFromPc("0");
    EXPECT_EQ(VirtualTaps(), 0u);
    EXPECT_EQ(manual->GetTap(), nullptr);
    EXPECT_EQ(removeList.Size(), 1u);
}

// ---- the existing-elements file ----

constexpr const char* kExistFile = "/mnt/mmc/Archs/4.ini";

TEST_F(VirtualDevicesTest, OnlyBoardTapsAreRecorded) {
    auto* boardTap = panel_rig::Make<CTap>(TYPE_TAP);
    chrom.AddTap(boardTap);
    boardTap->SetPhysicalNumber(3);
    AddFromPc("0");
    ASSERT_TRUE(panel.SaveExistElements());
    const std::string text = FileText(kExistFile);
    // The file opens with an [ARCH] section naming itself; the first and last [TAP] being the same
    // shows there is only one.
    EXPECT_EQ(text.rfind("[ARCH]\nName=4.ini\n\n", 0), 0u) << text;
    EXPECT_NE(text.find("[TAP]\nCompNumber=4\n\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("[TAP]"), text.rfind("[TAP]")) << text;
}

TEST_F(VirtualDevicesTest, ReaderLooksElementsUpByKindSubtypeAndNumber) {
    auto* tcd = panel_rig::Make<CDetector>(TYPE_DET, 5);
    chrom.AddDetector(tcd);
    auto* fid = panel_rig::Make<CDetector>(TYPE_DET, 0);
    chrom.AddDetector(fid);
    ASSERT_EQ(tcd->GetCompNumber(), 1);
    ASSERT_EQ(fid->GetCompNumber(), 1);
    // Subtype 5 number 1 is the TCD; a number without a subtype line before it is a subtype-0 detector;
    // thermostat 7 and a TCD 2 are gone.
    WriteFile(kExistFile,
              "[ARCH]\nName=4.ini\n\n[DETECTOR]\nSubType=5\nCompNumber=1\n\n[DETECTOR]\nCompNumber=1\n\n"
              "[DETECTOR]\nSubType=5\nCompNumber=2\n\n[THERMOSTAT]\nCompNumber=7\n\n[ELSE]\nCompNumber=1\n");
    // Found elements lose their new flag; recorded ones with no match are listed as lost in file
    // order, [ELSE] not among them.
    ReadExistElements(*files, chrom, panel);
    EXPECT_FALSE(tcd->IsNew());
    EXPECT_FALSE(fid->IsNew());
    ASSERT_EQ(panel.Records().GetLostElementsCount(), 2);
    EXPECT_EQ(panel.Records().GetLostElement(0).Name, "TCD");
    EXPECT_EQ(panel.Records().GetLostElement(0).Number, 2);
    EXPECT_EQ(panel.Records().GetLostElement(1).Name, "T");
    EXPECT_EQ(panel.Records().GetLostElement(1).Number, 7);
    EXPECT_TRUE(console.Contains("ReadExistElements: Finished\n"));
}

TEST_F(VirtualDevicesTest, LostKindsWithoutAShortNameAreNotListed) {
    // Subtype 77 has no short name, so the lost detector is dropped instead of being listed
    // nameless.
    WriteFile(kExistFile, "[DETECTOR]\nSubType=77\nCompNumber=1\n");
    ReadExistElements(*files, chrom, panel);
    EXPECT_EQ(panel.Records().GetLostElementsCount(), 0);
}

TEST_F(VirtualDevicesTest, ConfirmedConfigurationReadsBackWhole) {
    auto* boardTap = panel_rig::Make<CTap>(TYPE_TAP);
    chrom.AddTap(boardTap);
    auto* thermostat = panel_rig::Make<CThermostat>(TYPE_THERM);
    chrom.AddThermostat(thermostat);
    auto* detector = panel_rig::Make<CDetector>(TYPE_DET, 5);
    chrom.AddDetector(detector);
    auto* regulator = panel_rig::Make<CRegulator>(TYPE_REG);
    chrom.AddRegulator(regulator);
    panel.Records().AddLostElement("T", 9, 0);
    // Confirming with empty text clears the lost element recorded just before and writes the file.
    SetParametr(panel, TYPE_NULL, 0, kCCC, 0, ParamValue::Text(""), kPc);
    EXPECT_EQ(panel.Records().GetLostElementsCount(), 0);
    ASSERT_FALSE(FileText(kExistFile).empty());

    // The same unit starting again finds every recorded element and loses none.
    CChromatograph fresh;
    fresh.AddTap(panel_rig::Make<CTap>(TYPE_TAP));
    auto* freshThermostat = panel_rig::Make<CThermostat>(TYPE_THERM);
    fresh.AddThermostat(freshThermostat);
    auto* freshDetector = panel_rig::Make<CDetector>(TYPE_DET, 5);
    fresh.AddDetector(freshDetector);
    auto* freshRegulator = panel_rig::Make<CRegulator>(TYPE_REG);
    fresh.AddRegulator(freshRegulator);
    // A fresh model with the same kinds of element stands for the unit after a restart; each one
    // read back is no longer new.
    ReadExistElements(*files, fresh, panel);
    EXPECT_FALSE(fresh.GetTap(0)->IsNew());
    EXPECT_FALSE(freshThermostat->IsNew());
    EXPECT_FALSE(freshDetector->IsNew());
    EXPECT_FALSE(freshRegulator->IsNew());
    EXPECT_EQ(panel.Records().GetLostElementsCount(), 0);
}

TEST_F(VirtualDevicesTest, SaveWithoutCardOrModelReportsFailure) {
    CPanel bare;
    EXPECT_FALSE(bare.SaveExistElements());
    bare.Wiring().fileSystem = files.get();
    // With a card but no model to read, the save still fails and logs that the data is empty.
    EXPECT_FALSE(bare.SaveExistElements());
    EXPECT_TRUE(console.Contains("SaveExistElements don't saved: Data empty\n"));
}

TEST_F(VirtualDevicesTest, ConfirmedUnitSavesTheFileOnceAtPowerOff) {
    panel.Records().SetSaveExistOnPowerOff(1);
    board->SetPowerButton(true);
    MenuTree menu;
    // Three passes with the button held still write the file only once.
    for (int pass = 0; pass < 3; ++pass) {
        panel.PowerButtonProcessing(menu);
    }
    EXPECT_EQ(panel_rig::CountOf(console, "SaveExistElements:RUN\n"), 1u);
    EXPECT_FALSE(FileText(kExistFile).empty());
}

}  // namespace virtual_devices_test
