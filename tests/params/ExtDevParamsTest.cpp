// The accessories' parameter dispatch: kinds and their classes, the change marks, the rows every kind shares,
// the hex data rows and the value forms the kinds' tables are written in.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "accessories/ALS.h"
#include "accessories/AVS.h"
#include "model/LangStringNumbers.h"
#include "model/LangStrings.h"
#include "params/ExtDevRows.h"
#include "params/ExtDevParamsRig.h"

namespace {

// Row numbers of the accessory parameters under test; 1019 and 1020 are the two hex data rows,
// which the tests below expect to behave alike on a sampler.
constexpr uint32_t kExtLastVial = 1003;
constexpr uint32_t kExtVersion = 365;
constexpr uint32_t kHexData = 1019;
constexpr uint32_t kHexDataPlain = 1020;

class ExtDevParamsTest : public ExtDevParamsRig {
protected:
    // The records waiting for the device, oldest first.
    std::vector<PeripheralCadr> Queued(CExtDev& device) {
        std::vector<PeripheralCadr> records;
        while (device.GetDataToSendCount() > 0) {
            PeripheralCadr record{};
            records.push_back(device.PeekDataToSend(record));
            device.PopDataToSend();
        }
        return records;
    }
};

TEST_F(ExtDevParamsTest, MethodRowWritesTheAddressedCopyAndMarksOnlyTheUnitsWorkingValues) {
    struct Case {
        uint32_t addrClass;
        uint8_t slot;
        bool marks;
    };
    // Each class writes its own method slot, since the class numbers used here equal the slot
    // numbers; only the working slot raises the method change mark.
    const Case cases[] = {
        {METHOD_SLOT_WORK, METHOD_SLOT_WORK, true},
        {METHOD_SLOT_COMP1, METHOD_SLOT_COMP1, false},
        {METHOD_SLOT_COMP2, METHOD_SLOT_COMP2, false},  // PC connection 1, source 2
        {METHOD_SLOT_COMP3, METHOD_SLOT_COMP3, false},
        {METHOD_SLOT_NEW, METHOD_SLOT_NEW, false},
        {METHOD_SLOT_CURR, METHOD_SLOT_CURR, false},
    };
    for (const Case& c : cases) {
        // A fresh sampler for each case, on a port numbered after its class, so one case's write
        // never shows in the next.
        auto* sampler = AddDevice<CALS>(EXT_DEV_AS, static_cast<uint8_t>(c.addrClass));
        Set(*sampler, kExtLastVial, "7", c.addrClass);
        for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
            EXPECT_EQ(sampler->GetMethod(slot)->GetLastVial(), slot == c.slot ? 7 : 0)
                << "class " << c.addrClass << " slot " << int(slot);
        }
        // A write to any copy other than the working values leaves the method mark clear, and the
        // config mark stays clear in every case.
        EXPECT_EQ(sampler->IsMethodChanged(), c.marks) << "class " << c.addrClass;
        EXPECT_FALSE(sampler->IsConfigChanged());
        EXPECT_EQ(Get(*sampler, kExtLastVial, c.addrClass), "7");
    }
}

TEST_F(ExtDevParamsTest, MarkIsMadeWhetherOrNotTheTextParses) {
    auto* sampler = AddDevice<CALS>(EXT_DEV_AS);
    Set(*sampler, 1007, "nan");  // "RinseTime~"
    // The text "nan" stores nothing, so the rinse time stays 0, yet the method change mark is
    // raised anyway.
    EXPECT_EQ(sampler->GetMethod(0)->GetRinseTime().Get(), 0u);
    EXPECT_TRUE(sampler->IsMethodChanged());
}

TEST_F(ExtDevParamsTest, RowsEveryKindShares) {
    // Walks every kind from EXT_DEV_AS to EXT_DEV_ED, each on its own port; rows 1400 and 1401
    // read 1 except on EXT_DEV_ED, the manual kind, which reads 0.
    for (uint16_t kind = EXT_DEV_AS; kind <= EXT_DEV_ED; ++kind) {
        auto* device = AddDevice(kind, static_cast<uint8_t>(kind));
        const bool manual = kind == EXT_DEV_ED;
        EXPECT_EQ(Get(*device, 1400), manual ? "0" : "1") << kind;
        EXPECT_EQ(Get(*device, 1401), manual ? "0" : "1") << kind;
        const bool errorNumber = kind == EXT_DEV_DES || kind == EXT_DEV_HS || kind == EXT_DEV_CHB;
        // Row 1800 echoes its sub as the error number for the DES, HS and CHB kinds only, so sub 7
        // reads "7" there and "0" elsewhere.
        EXPECT_EQ(Get(*device, 1800, 0, 7), errorNumber ? "7" : "0") << kind;
        // An unknown row reads "0" rather than the "stale" text the rig's Get starts from.
        EXPECT_EQ(Get(*device, 9999), "0") << kind;
        // The no-version language text comes back for every kind except PYR, BON, PRL and ED,
        // which read "0".
        const bool version = kind != EXT_DEV_PYR && kind != EXT_DEV_BON && kind != EXT_DEV_PRL && kind != EXT_DEV_ED;
        EXPECT_EQ(Get(*device, kExtVersion), version ? GetLangString(kLangNoVersion, 0) : "0") << kind;
    }
    // Each kind answers its own notices only.
    auto* sampler = AddDevice(EXT_DEV_AS, 20);
    auto* headspace = AddDevice(EXT_DEV_HSS, 21);
    // Row 1706 is answered by the sampler and row 1727 by the headspace; the other kind reads "0"
    // for it.
    EXPECT_EQ(Get(*sampler, 1706), "1");
    EXPECT_EQ(Get(*headspace, 1706), "0");
    EXPECT_EQ(Get(*headspace, 1727), "1");
}

TEST_F(ExtDevParamsTest, VersionIsTheReportedTextOrLanguageString) {
    auto* headspace = AddDevice<CAVS>(EXT_DEV_HSS);
    EXPECT_EQ(Get(*headspace, kExtVersion), GetLangString(kLangNoVersion, 0));
    EXPECT_NE(Get(*headspace, kExtVersion), "0");  // answered, not left as the caller's default
    headspace->SetVersion("HS 2.07");
    EXPECT_EQ(Get(*headspace, kExtVersion), "HS 2.07");
}

TEST_F(ExtDevParamsTest, UnknownKindAndDeviceOfAnotherClassAnswerNoRow) {
    // For this unknown kind a hex write queues nothing, and even the shared row 1401 and the
    // version read "0".
    auto* unknown = AddDevice(13);
    Set(*unknown, kHexData, "0A0B");
    EXPECT_EQ(unknown->GetDataToSendCount(), 0u);
    EXPECT_EQ(Get(*unknown, 1401), "0");
    EXPECT_EQ(Get(*unknown, kExtVersion), "0");

    // A device made for a kind without being of its class answers the shared rows alone.
    auto* plain = AddDevice(EXT_DEV_AS, 1);
    // A plain CExtDev made with the sampler kind ignores the sampler's rows: the last-vial write
    // neither marks nor stores, and the hex write queues nothing.
    Set(*plain, kExtLastVial, "7");
    Set(*plain, kHexData, "0A0B");
    EXPECT_FALSE(plain->IsMethodChanged());
    EXPECT_EQ(plain->GetDataToSendCount(), 0u);
    EXPECT_EQ(Get(*plain, kExtLastVial), "0");
    EXPECT_EQ(Get(*plain, 1401), "1");
}

TEST_F(ExtDevParamsTest, HexDataBecomesOneDataRecordWithTheConsoleLine) {
    for (uint16_t kind : {EXT_DEV_AS, EXT_DEV_ASD}) {
        for (uint32_t param : {kHexData, kHexDataPlain}) {
            console.Clear();
            // The port is 2*kind for row 1019 and 2*kind+1 for row 1020, so the four devices made
            // in this loop never share a port.
            auto* sampler = AddDevice<CALS>(kind, static_cast<uint8_t>(param - kHexData + 2 * kind));
            Set(*sampler, param, "0A0B");
            const std::vector<PeripheralCadr> records = Queued(*sampler);
            ASSERT_EQ(records.size(), 1u) << kind << " " << param;
            // "0A0B" decodes to two bytes; the record is a leading 4 followed by 0x0A and 0x0B, so
            // its length is 3, the number the console line prints.
            EXPECT_EQ(records[0].Length, 3);
            EXPECT_EQ(records[0].Data[0], 4);
            EXPECT_EQ(records[0].Data[1], 0x0A);
            EXPECT_EQ(records[0].Data[2], 0x0B);
            EXPECT_EQ(console.Text(), "02:03.04 CPanel AddDataToDevice len = 3\n");
            EXPECT_FALSE(sampler->IsMethodChanged());  // neither hex row marks on a sampler
        }
    }
}

TEST_F(ExtDevParamsTest, HexDataThatCannotBeARecordQueuesAndPrintsNothing) {
    auto* sampler = AddDevice<CALS>(EXT_DEV_AS);
    // 508 hex digits are 254 bytes; adding "FF" makes 255 bytes, one too many for the length byte
    // with the leading 4, while adding "F" leaves an odd digit count, as "0A0" has.
    const std::string longest(508, 'F');
    for (const std::string& text : {std::string("0A0"), longest + "FF", longest + "F"}) {
        console.Clear();
        Set(*sampler, kHexDataPlain, text.c_str());
        EXPECT_EQ(sampler->GetDataToSendCount(), 0u) << text.size();
        EXPECT_EQ(console.Text(), "") << text.size();
    }
    // 254 bytes still fit the length byte.
    Set(*sampler, kHexDataPlain, longest.c_str());
    const std::vector<PeripheralCadr> records = Queued(*sampler);
    ASSERT_EQ(records.size(), 1u);
    // 254 data bytes plus the leading 4 give the length 255, and Data[254] is the last decoded
    // byte.
    EXPECT_EQ(records[0].Length, 255);
    EXPECT_EQ(records[0].Data[254], 0xFF);
}

TEST_F(ExtDevParamsTest, FullSendQueueDropsTheRecordAfterTheConsoleLine) {
    auto* sampler = AddDevice<CALS>(EXT_DEV_AS);
    // Twenty one-byte writes fill the sampler's send queue; the next write still prints its
    // console line but its record is dropped, so 20 records remain and the last is still an "01"
    // record.
    for (int i = 0; i < 20; ++i) {
        Set(*sampler, kHexData, "01");
    }
    console.Clear();
    Set(*sampler, kHexData, "0A0B");
    EXPECT_EQ(console.Text(), "02:03.04 CPanel AddDataToDevice len = 3\n");
    const std::vector<PeripheralCadr> records = Queued(*sampler);
    ASSERT_EQ(records.size(), 20u);
    EXPECT_EQ(records.back().Data[1], 0x01);
}

// Value forms ---------------------------------------------------------------------------------------------------

TEST(ExtDevValueForms, SecondsAndWholeMinutes) {
    struct Case {
        const char* text;
        std::optional<uint32_t> seconds;
        uint32_t wholeMinutes;
    };
    // Seconds are stored in hundredths: "12.34" becomes 1234, and as whole minutes 12 times 6000
    // gives 72000. Both forms cap at 10000000 and 600000000, that is 100000 seconds and 100000
    // minutes, so "250000" lands on the cap.
    const Case cases[] = {
        {"12.34", 1234, 72000},
        {"250000", 10000000, 600000000},
        {"100000", 10000000, 600000000},
        {"-5", 0, 0},               // a negative time is no time
        {"abc", 0, 0},              // what atoi and atof make of it
        {"nan", std::nullopt, 0},   // never a stored time
        {"99999999999", 10000000, 600000000},  // 64 bits and the cap keep the product whole
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SecondsToTimeCount(ParamValue::Text(c.text)), c.seconds) << c.text;
        EXPECT_EQ(WholeMinutesToTimeCount(ParamValue::Text(c.text)), c.wholeMinutes) << c.text;
    }
    std::string out;
    EXPECT_EQ(FormatTimeInSeconds(out, TimeValue(1234)), "12.34");
    EXPECT_EQ(FormatTimeInSeconds(out, TimeValue(10000000)), "100000");
    // 545999 hundredths are 90.9998 minutes; the whole-minute text drops the fraction, giving
    // "90".
    EXPECT_EQ(FormatTimeInWholeMinutes(out, TimeValue(540000 + 5999)), "90");

    TimeValue kept(700);
    SetTimeInSeconds(kept, ParamValue::Text("inf"));
    EXPECT_EQ(kept.Get(), 700u);
}

TEST(ExtDevValueForms, BytesAndTenths) {
    // A byte at or above the limit in the second argument becomes the fallback in the third: 3
    // stays 3, 4 becomes 0 and 200 becomes 3.
    EXPECT_EQ(ExtByteForm(ParamValue::Byte(3), 4, 0), 3);
    EXPECT_EQ(ExtByteForm(ParamValue::Byte(4), 4, 0), 0);
    EXPECT_EQ(ExtByteForm(ParamValue::Byte(200), 4, 3), 3);
    // 300 taken as a byte wraps to 300 minus 256, which is 44.
    EXPECT_EQ(static_cast<uint8_t>(ExtIntegerForm(ParamValue::Text("300"))), 44);
    // Tenths truncate toward zero: -12.57 is -125.7 tenths, kept as -125, while "inf" gives no
    // value.
    EXPECT_EQ(ExtTenthsForm(ParamValue::Text("-12.57")), -125);
    EXPECT_EQ(ExtTenthsForm(ParamValue::Text("inf")), std::nullopt);
    std::string out;
    EXPECT_EQ(FormatExtTenthsCount(out, -125), "-12.5");
    EXPECT_EQ(FormatExtTenths(out, 46.4f), "46.4");
}

}  // namespace
