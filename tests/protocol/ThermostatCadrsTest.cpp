/*
 * Checks how a thermostat's configuration and method entries go into the frame. They go under the
 * enabled element it heats, with "THR" joined to each parameter name, and under the thermostat's
 * own "T" name when no enabled element is heated. EqualNumber stays under "T" in both cases. The
 * fixture uses heater 2, so the thermostat's entries read "T/3". The collect calls return the
 * number of entries the section stands for, and that number does not change when entries are left
 * out or the table is full.
 */
#include "protocol/ThermostatCadrs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CollectRig.h"
#include "bus/PowerModule.h"
#include "control/PanelBoardRig.h"
#include "model/Vaporizer.h"
#include "regulation/Detector.h"
#include "regulation/Thermostat.h"

namespace {

using collect_rig::Make;

constexpr uint16_t kThermPc = 2;

// "DevName/DevNumber/ParamName/letter#values" of each entry: what the frame shape tests compare.
std::vector<std::string> ThermShapes(const TextCadrTable& table) {
    std::vector<std::string> out;
    for (uint16_t i = 0; i < table.CadrCount(); ++i) {
        const TextCadr& c = table.Cadr(i);
        out.push_back(c.DevName + "/" + std::to_string(c.DevNumber) + "/" + c.ParamName + "/" + c.TypeLetter + "#" +
                      std::to_string(c.ValuesCount));
    }
    return out;
}

class ThermostatCadrsTest : public collect_rig::CollectRig {
protected:
    // A thermostat on heater channel 2 heating an enabled detector and a disabled vaporizer.
    void SetUp() override {
        CollectRig::SetUp();
        thermostat = Make<CThermostat>(TYPE_THERM);
        thermostat->SetHeaterNumber(2);
        chrom.AddThermostat(thermostat);
        detector = CreateDetector(DET_FID).release();
        chrom.AddDetector(detector);
        detector->SetThermostat(thermostat);
        auto* vaporizer = Make<CVaporizer>(TYPE_VAP);
        chrom.AddVaporizer(vaporizer);
        vaporizer->SetThermostat(thermostat);
        vaporizer->SetEnabled(0);
    }
    // The heated detector's prefix for each name.
    std::vector<std::string> UnderDetector(const std::vector<std::string>& rows) {
        std::vector<std::string> out;
        for (const std::string& row : rows) {
            const std::string heated = "FID/" + std::to_string(detector->GetCompNumber()) + "/THR";
            // A row starting with '/' belongs to the thermostat itself, heater 2 plus 1. Any other
            // row gets the detector's "THR" prefix.
            out.push_back(row[0] == '/' ? "T/3" + row : heated + row);
        }
        return out;
    }

    CThermostat* thermostat = nullptr;
    CDetector* detector = nullptr;
};

TEST_F(ThermostatCadrsTest, ConfigurationGoesOutUnderTheEnabledHeatedElementOnly) {
    const std::vector<std::string> cryoRows = {
        "CoolantType=/i#1", "LimitTemp=/f#1",  "MinTemp=/f#1",    "CritTemp=/f#1",    "CryoTimeout=/f#1",
        "CryoTimefault=/f#1", "CryoPrelaunch=/i#1", "CryoTimeOn=/i#1", "CryoTimeOff=/i#1",
    };
    struct Case {
        bool cryo;
        bool isNew;
    };
    // First a new thermostat without cryo, then an existing one with cryo, so that the New row and
    // the cryo rows are each tested present and absent. ThermHeatingType is expected twice.
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        ClearTextCadr(table);
        thermostat->SetCryo(c.cryo ? 1 : 0);
        if (!c.isNew) {
            thermostat->SetExist();
        }
        std::vector<std::string> rows = {
            "TempControlMode=/i#1", "MaxTemp=/f#1", "EnableHighMaxTemp=/i#1", "MinDestTemp=/f#1",
            "ThermHeatingType=/i#1", "BlowingTemp=/f#1", "ThermType=/i#1", "ThermPhysNumber=/i#1",
            "/EqualNumber=/i#1"};
        if (c.isNew) {
            rows.push_back("New/i#1");
        }
        rows.insert(rows.end(), {"HeaterPower=/i#1", "PowerLimit=/i#1", "ThermHeatingType=/i#1", "Cryo=/i#1"});
        if (c.cryo) {
            rows.insert(rows.end(), cryoRows.begin(), cryoRows.end());
        }
        rows.insert(rows.end(), {"AlarmCondition=/i#1", "IgnorePermit=/i#1", "CoolingSpeed=/f#1", "HeatingSpeed=/f#1"});

        const uint16_t count = CollectThermostatConfigCadr(panel, table, *thermostat, kThermPc);

        EXPECT_EQ(ThermShapes(table), UnderDetector(rows)) << c.cryo;
        // The count returned equals the number of rows in the frame.
        EXPECT_EQ(count, rows.size());
    }
}

TEST_F(ThermostatCadrsTest, EqualNumberIsTheHeatersThermostatNumberOnThePowerModule) {
    struct Case {
        bool powerModule;
        uint8_t heater;
        const char* value;
    };
    // Heater channels above 11 have no place on the module's table.
    const Case cases[] = {{true, 0, "2"}, {true, 12, "0"}, {false, 0, "-1"}, {false, 200, "0"}};
    for (const Case& c : cases) {
        boards.clear();
        if (c.powerModule) {
            // A power module with thermostat number 3 in its slot 0. Heater 0 then reads 2,
            // without a module it reads -1, and heaters 12 and 200 read 0.
            panel_rig::AddBoard<CPowerModule>(boards, kBoardPowerModule, 0x51).SetThermNumber(0, 3);
        }
        thermostat->SetHeaterNumber(c.heater);
        ClearTextCadr(table);
        CollectThermostatConfigCadr(panel, table, *thermostat, kThermPc);
        // Entry 8 is EqualNumber, whose device number is heater plus 1.
        ASSERT_EQ(table.Cadr(8).ParamName, "EqualNumber=");
        EXPECT_EQ(collect_rig::EntryAt(table, 8),
                  (collect_rig::Entry{"T", c.heater + 1, "EqualNumber=", "i", {c.value}}))
            << int(c.heater) << " " << c.powerModule;
    }
}

TEST_F(ThermostatCadrsTest, NothingEnabledHeatedLeavesTheOwnEntryAndTheSameCount) {
    const uint16_t withDetector = CollectThermostatConfigCadr(panel, table, *thermostat, kThermPc);
    ClearTextCadr(table);
    detector->SetEnabled(0);

    // With the detector disabled, only EqualNumber goes out under "T", yet the count stays the
    // same.
    EXPECT_EQ(CollectThermostatConfigCadr(panel, table, *thermostat, kThermPc), withDetector);
    EXPECT_EQ(ThermShapes(table), std::vector<std::string>{"T/3/EqualNumber=/i#1"});
    ClearTextCadr(table);
    // The method section still counts 3 but adds no entry.
    EXPECT_EQ(CollectThermostatMethodCadr(panel, table, *thermostat, kThermPc, METHOD_SLOT_WORK), 3);
    EXPECT_EQ(table.CadrCount(), 0);
}

TEST_F(ThermostatCadrsTest, MethodReadsTheSlotAskedFor) {
    thermostat->SetIsoThermsCount(METHOD_SLOT_COMP2, 2);
    thermostat->FindIsoTherm(METHOD_SLOT_COMP2, 0)->SetValue(120.0f);
    // The work slot's 40 degrees must not appear: only the COMP2 slot asked for is read.
    thermostat->FindIsoTherm(METHOD_SLOT_WORK, 0)->SetValue(40.0f);

    EXPECT_EQ(CollectThermostatMethodCadr(panel, table, *thermostat, kThermPc, METHOD_SLOT_COMP2), 3);

    // The isotherm entry carries 5 values.
    EXPECT_EQ(ThermShapes(table), UnderDetector({"CountIsoTherm~/i#1", "IsoTherm~/f#5", "Prelaunch~/i#1"}));
    EXPECT_EQ(table.Cadr(0).Values[0], "2");
    EXPECT_EQ(table.Cadr(1).Values[0].substr(0, 4), "120.");
    ClearTextCadr(table);

    // A slot beyond the programmes reads no other slot's steps: no isotherm entry, and one count less. (Only
    // the PC slots expand, so these go out under the thermostat itself.)
    EXPECT_EQ(CollectThermostatMethodCadr(panel, table, *thermostat, kThermPc, kMethodSlotCount), 2);
    EXPECT_EQ(ThermShapes(table), (std::vector<std::string>{"T/3/CountIsoTherm~/i#1", "T/3/Prelaunch~/i#1"}));
}

TEST_F(ThermostatCadrsTest, AFullTableKeepsTheCount) {
    const uint16_t withRoom = CollectThermostatConfigCadr(panel, table, *thermostat, kThermPc);
    ClearTextCadr(table);
    FillTable(kTextCadrCapacity - 3);

    EXPECT_EQ(CollectThermostatConfigCadr(panel, table, *thermostat, kThermPc), withRoom);
    EXPECT_EQ(table.CadrCount(), kTextCadrCapacity);
    // Three entries fit. The last of them is the third configuration row under the detector
    // prefix, and the count still matches the one with room.
    EXPECT_EQ(table.Cadr(kTextCadrCapacity - 1).ParamName, "THREnableHighMaxTemp=");
}

}  // namespace
