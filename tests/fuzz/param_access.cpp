// Parameter set and get by address with any address, source and value a PC, the panel or a file may send,
// over an instrument with an element of every kind a parameter table serves: thermostats of several kinds
// (with a power module among the boards), regulators of one, two and three gas channels, valves, a door, taps
// of every kind, a gas indicator, single thermostats, detectors, vaporizers and in-ports of each type feeding
// injectors of both column types, and an accessory of every kind (also as a plain accessory of the kind).
// Reads always answer a short text without NUL; nothing reads past a value or writes outside a slot; no
// stored time exceeds 100000 minutes and no stored programme value, flow, set point or calibration point is
// NaN or infinite.
// Not 1000 inputs/s: each set and read looks its element up in a large instrument; libFuzzer counts all it covers.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "accessories/AGS.h"
#include "accessories/ALS.h"
#include "accessories/AVS.h"
#include "accessories/BON.h"
#include "accessories/Conditioner.h"
#include "accessories/CryoHub.h"
#include "accessories/DesorberPB.h"
#include "accessories/ExtDev.h"
#include "accessories/HydroSensor.h"
#include "accessories/ManualExtDev.h"
#include "accessories/Pyrolysis.h"
#include "accessories/PyrolysisPB.h"
#include "accessories/TDesorber.h"
#include "bus/Adapter.h"
#include "bus/PowerModule.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/ClockThread.h"
#include "model/Door.h"
#include "model/GasIndicator.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/MultiPosValve.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "params/ParamAccess.h"
#include "platform/BusDevice.h"
#include "platform/Mutex.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimThreads.h"
#include "regulation/Detector.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"
#include "model/MessageQueue.h"
#include "services/RemoveList.h"

namespace {

using fuzzsupport::Make;

// Input layout: class, number, param (two bytes), sub, source, form, then the value's bytes.
constexpr size_t kHeader = 8;
// Classes worth hitting, then a raw byte for anything else.
constexpr uint32_t kClasses[] = {0, 1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15, 16, 17, 18, 101};
// Element numbers below this are used as they come (every element of the instrument has one); a larger
// byte names a number no element has.
constexpr uint8_t kNumbersAsIs = 128;
// Sub bytes from this one on pick a large sub: a step or point index, a gas channel above a byte, a column
// of a calibration table.
constexpr uint8_t kFirstLargeSub = 200;
constexpr uint32_t kLargeSubs[] = {255,    256,    257,    511,    512,    513,    1000,   4095,
                                   65535,  65536,  65537,  131071, 131072, 131073, 196607, 196608,
                                   196609, 262144, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
// Parameters that some table serves, then a raw number. The first thirteen keep their places: the seeds
// written before the list grew name them by index.
// clang-format off
constexpr uint32_t kParams[] = {
    // Channels, the instrument and the first accessory rows
    89, 122, 191, 201, 202, 203, 204, 210, 213, 214, 215, 1389, 1429,
    // Thermostats and vaporizers
    123, 138, 155, 501, 502, 503, 504, 505, 507, 508, 509, 510, 613, 618, 619, 621, 628, 629, 630, 631, 632, 636, 638,
    639, 640, 641, 642, 643, 644, 645, 646, 647, 648, 649, 650, 651, 652, 653, 654, 655, 1530, 1531, 1532,
    // Gas channels
    457, 458, 459, 460, 461, 462, 463, 464, 465, 466, 467, 468, 469, 470, 471, 472, 474, 475, 490, 491, 492, 493, 494,
    661, 662, 663, 664, 665, 667, 668, 687, 688, 689, 691, 692, 695,
    // Regulators
    476, 477, 657, 673, 674, 675, 676, 677, 678, 686,
    // Injectors
    137, 139, 140, 143, 144, 156, 157, 160, 161, 169, 170, 175, 186, 254, 255, 260, 261, 262, 263, 264, 265, 266, 267,
    268, 269, 270, 271, 272, 273,
    // In-ports
    134, 141, 145, 158, 165, 166, 167, 194, 280, 281, 282, 283, 284, 285, 286, 287, 289, 290, 291, 292, 293, 294, 295,
    // Accessories
    142, 365, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013, 1014, 1015, 1016, 1017, 1018,
    1019, 1020, 1043, 1044, 1045, 1046, 1047, 1048, 1049, 1050, 1051, 1052, 1070, 1071, 1072, 1073, 1074, 1075, 1076,
    1077, 1078, 1079, 1080, 1081, 1082, 1083, 1084, 1085, 1086, 1087, 1088, 1089, 1090, 1091, 1092, 1093, 1094, 1095,
    1102, 1103, 1104, 1105, 1400, 1401, 1700, 1701, 1702, 1703, 1704, 1705, 1706, 1707, 1708, 1709, 1710, 1711, 1712,
    1713, 1714, 1715, 1716, 1717, 1718, 1719, 1720, 1721, 1722, 1723, 1724, 1725, 1726, 1727, 1728, 1729, 1730, 1731,
    1732, 1733, 1734, 1735, 1736, 1737, 1738, 1739, 1740, 1741, 1742, 1743, 1744, 1745, 1746, 1747, 1748, 1749, 1800,
    // Valves, doors, taps, gas indicators and single thermostats
    171, 172, 181, 190, 301, 302, 303, 353, 364, 366, 367, 401, 402, 403, 404, 421, 422, 1520, 1521, 1522,
    // Detectors
    72, 121, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 135, 136, 146, 147, 148, 149, 150, 151, 152, 153, 154,
    159, 164, 168, 173, 176, 177, 178, 179, 180, 182, 183, 184, 185, 187, 188, 751, 752, 753, 755, 756, 758, 1500,
    1501, 1540, 1541, 1542,
    // The other accessories
    1032, 1034, 1035, 1036, 1037, 1038, 1101, 1108, 1109, 1110, 1111, 1112, 1113, 1114, 1115, 1117, 1118, 1119, 1120,
    1121, 1130, 1131, 1132, 1133, 1136, 1137, 1142, 1143, 1145, 1146, 1147, 1148, 1149, 1150, 1158, 1159, 1160, 1161,
    1162, 1165, 1170, 1171, 1172, 1173, 1174, 1175, 1176, 1177, 1179, 1180, 1181, 1182, 1183, 1184, 1185, 1186, 1187,
    1208, 1209, 1210, 1211, 1220, 1221, 1222, 1223, 1224, 1225, 1226, 1227, 1228, 1229,
    // The instrument's own rows (class 10), boards, and the rows added with the virtual devices, the element
    // frames and the accessories' second tables
    5, 16, 17, 30, 31, 35, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 73, 74, 75, 76,
    77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 104,
    105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 174, 189, 192, 193, 211, 256, 257, 258, 259, 274, 275, 276,
    277, 278, 279, 288, 765, 775, 776, 777, 778, 779, 1021, 1022, 1023, 1024, 1025, 1026, 1027, 1028, 1029, 1030, 1031,
    1033, 1039, 1040, 1041, 1042, 1053, 1054, 1055, 1056, 1057, 1058, 1059, 1060, 1061, 1062, 1063, 1064, 1065, 1066,
    1067, 1068, 1069, 1096, 1097, 1098, 1099, 1100, 1106, 1107, 1116, 1122, 1123, 1124, 1125, 1126, 1127, 1128, 1129,
    1134, 1135, 1138, 1139, 1140, 1141, 1144, 1151, 1152, 1153, 1154, 1155, 1156, 1157, 1163, 1164, 1166, 1167, 1168,
    1169, 1178, 1188, 1189, 1190, 1191, 1192, 1193, 1194, 1195, 1196, 1197, 1198, 1199, 1200, 1201, 1202, 1203, 1204,
    1205, 1206, 1207, 1212, 1213, 1214, 1215, 1216, 1217, 1218, 1219, 1230, 1231, 1232, 1233, 1234, 1235, 1236, 1237,
    1238, 1239, 1240, 1241, 1242, 1546,
};
// clang-format on

// 100000 minutes in hundredths of a second: no stored time goes beyond it.
constexpr uint32_t kMaxTimeCount = 600000000u;
// A programme's steps are counted in 16 bits.
constexpr size_t kMaxSteps = 0xFFFF;
// The programme steps of the whole instrument beyond which it is built again.
constexpr size_t kRebuildSteps = 4096;

struct Instrument {
    Instrument() {
        clock.SetPlatform(ticks, threads);
        clock.SetBase(1000);
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &clock;
        panel.Wiring().deviceList = &boards;
        panel.Wiring().panelQueue = &panelQueue;
        panel.Wiring().removeList = &removed;
        panel.SetChannelCount(2);

        auto power = std::make_unique<CPowerModule>(bus, 0, busMutex, &hub);
        power->SetType(kBoardPowerModule);
        power->SetBoardUniqueNumber(900);
        boards.push_back(std::move(power));

        // Thermostats: the column's, two vaporizers', a wide-range detector heater, a tap's, a single one's.
        CThermostat* columnTherm = AddThermostat(CThermostat::kSubTypeColumn, 0);
        CThermostat* vaporTherm = AddThermostat(2, 3);
        CThermostat* secondVaporTherm = AddThermostat(2, 4);
        CThermostat* detectorTherm = AddThermostat(CThermostat::kSubTypeWideTolerance, 13);
        CThermostat* tapTherm = AddThermostat(CThermostat::kSubTypeColumn, 6);
        CThermostat* singleTherm = AddThermostat(CThermostat::kSubTypeColumn, 7);

        auto* column = Make<CSingleTherm>(TYPE_ST, CSingleTherm::kSubTypeColumn);
        column->SetThermostat(columnTherm);
        AddOwned(column);
        auto* single = Make<CSingleTherm>(TYPE_ST, 0);
        single->SetThermostat(singleTherm);
        AddOwned(single);

        // Regulators of one, two and three gas channels.
        CRegulator* oneGas = AddRegulator(REG_TYPE_INJ, 0, 1);
        CRegulator* twoGas = AddRegulator(REG_TYPE_DET, 1, 2);
        CRegulator* threeGas = AddRegulator(REG_TYPE_GM, 2, 3);

        CClapan* valves[4] = {};
        for (uint8_t n = 0; n < 4; ++n) {
            valves[n] = Make<CClapan>(TYPE_CLAPAN);
            valves[n]->SetPhysicalNumber(n);
            chrom.AddClapan(valves[n]);
        }
        valves[0]->SetRegulator(0, twoGas);
        chrom.AddDoor(Make<CDoor>(TYPE_DOOR));

        auto* boardTap = Make<CTap>(TYPE_TAP);
        boardTap->SetVirtualType(TAP_BOARD);
        boardTap->SetPhysicalNumber(0);
        boardTap->SetThermostat(tapTherm);
        boardTap->SetRegulator(0, twoGas);
        chrom.AddTap(boardTap);
        auto* virtualTap = Make<CTap>(TYPE_TAP);
        virtualTap->SetVirtualType(TAP_VIRTUAL);
        virtualTap->SetPhysicalNumber(1);
        chrom.AddTap(virtualTap);
        for (const uint8_t kind : {TAP_MPV_SERIAL, TAP_MPV_FRAMED}) {
            auto* multi = Make<CMultiPosValve>(TYPE_TAP);
            multi->SetVirtualType(kind);
            multi->SetPhysicalNumber(static_cast<uint8_t>(kind - TAP_MPV_SERIAL + 2));
            multi->SetPosCount(6);
            chrom.AddTap(multi);
        }

        auto* indicator = Make<CGasIndicator>(TYPE_GI, CGasIndicator::kSubTypeIndicator);
        indicator->SetRegulator(0, threeGas);
        chrom.AddGasIndicator(indicator);

        CDetector* fid = CreateDetector(DET_FID).release();
        fid->SetThermostat(detectorTherm);
        fid->SetRegulator(0, twoGas);
        chrom.AddDetector(fid);
        CDetector* tcd = CreateDetector(DET_TCD).release();
        tcd->SetRegulator(0, threeGas);
        chrom.AddDetector(tcd);

        // In-ports of types 0, 1, 2 and 4: on-column with a vaporizer, plain with one, with a tap, with a
        // valve in split mode 2.
        auto* vaporizer = Make<CVaporizer>(TYPE_VAP);
        vaporizer->SetThermostat(vaporTherm);
        chrom.AddVaporizer(vaporizer);
        auto* secondVaporizer = Make<CVaporizer>(TYPE_VAP);
        secondVaporizer->SetThermostat(secondVaporTherm);
        chrom.AddVaporizer(secondVaporizer);
        CInPort* onColumn = AddInPort(0);
        onColumn->SetVaporizer(vaporizer);
        onColumn->SetOnColumn(1);
        CInPort* plain = AddInPort(1);
        plain->SetVaporizer(secondVaporizer);
        CInPort* withTap = AddInPort(2);
        withTap->SetTap(virtualTap);
        CInPort* withValve = AddInPort(4);
        withValve->SetValve(valves[1]);
        for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
            withValve->SetSplitMode(slot, 2);
        }

        // Injectors of column types 0 and 1, each with regulators in slots 0 and 1.
        AddInjector(0, onColumn, oneGas, twoGas);
        AddInjector(1, plain, threeGas, oneGas);

        // Accessories: one of every kind, the thermal desorber automatic and not, a kind no table knows, and
        // devices of the kinds without a table of their own class made as plain accessories.
        AddExtDev(Make<CALS>(TYPE_ED, EXT_DEV_AS));
        AddExtDev(Make<CAVS>(TYPE_ED, EXT_DEV_HSS));
        AddExtDev(Make<CAGS>(TYPE_ED, EXT_DEV_GAS));
        AddExtDev(Make<CTDesorber>(TYPE_ED, EXT_DEV_TDS));
        auto* automatic = Make<CTDesorber>(TYPE_ED, EXT_DEV_TDS);
        automatic->SetAuto();
        AddExtDev(automatic);
        AddExtDev(Make<CALS3D>(TYPE_ED, EXT_DEV_ASD));
        constexpr uint16_t kPlainKinds[] = {EXT_DEV_CND, EXT_DEV_PYR, EXT_DEV_BON, EXT_DEV_PRL, EXT_DEV_DES,
                                            EXT_DEV_HS,  EXT_DEV_CHB, EXT_DEV_ED,  EXT_DEV_ED + 1};
        for (const uint16_t kind : kPlainKinds) {
            AddExtDev(Make<CExtDev>(TYPE_ED, kind));
        }
        // The same kinds in their own classes, after the plain ones so the seeds' numbers stay.
        AddExtDev(Make<CConditioner>(TYPE_ED, EXT_DEV_CND));
        AddExtDev(Make<CPyrolysis>(TYPE_ED, EXT_DEV_PYR));
        AddExtDev(Make<CBON>(TYPE_ED, EXT_DEV_BON));
        AddExtDev(Make<CPyrolysisPB>(TYPE_ED, EXT_DEV_PRL));
        AddExtDev(Make<CDesorberPB>(TYPE_ED, EXT_DEV_DES));
        AddExtDev(Make<CHydroSensor>(TYPE_ED, EXT_DEV_HS));
        AddExtDev(Make<CCryoHub>(TYPE_ED, EXT_DEV_CHB));
        auto* manual = Make<CManualExtDev>(TYPE_ED, EXT_DEV_ED);
        manual->SetRegulator(0, oneGas);
        AddExtDev(manual);
    }
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;

    CThermostat* AddThermostat(uint16_t subType, uint8_t heater) {
        auto* thermostat = Make<CThermostat>(TYPE_THERM, subType);
        thermostat->SetHeaterNumber(heater);
        chrom.AddThermostat(thermostat);
        return thermostat;
    }
    void AddOwned(CSingleTherm* single) {
        if (chrom.AddSingleTherm(single) == CChromatograph::kNotStored) {
            delete single;
        }
    }
    CRegulator* AddRegulator(uint16_t type, uint8_t onBoard, uint8_t channels) {
        auto* regulator = Make<CRegulator>(TYPE_REG, type);
        regulator->SetNumberOnBoard(onBoard);
        regulator->SetChannelCount(channels);
        chrom.AddRegulator(regulator);
        return regulator;
    }
    CInPort* AddInPort(uint8_t type) {
        auto* inPort = Make<CInPort>(TYPE_INPORT, type);
        chrom.AddInPort(inPort);
        return inPort;
    }
    void AddInjector(uint8_t columnType, CInPort* inPort, CRegulator* first, CRegulator* second) {
        auto* injector = Make<CInjector>(TYPE_INJ, columnType);
        injector->SetInPort(inPort);
        injector->SetInPortRegulator(0, first);
        injector->SetInPortRegulator(1, second);
        chrom.AddInjector(injector);
    }
    void AddExtDev(CExtDev* device) {
        device->SetPortNumber(nextPort++);
        chrom.AddExtDev(device);
    }

    platform::sim::ManualClock ticks{1000000};
    platform::sim::SimThreads threads;
    platform::AbsentBusDevice bus;
    platform::Mutex busMutex{platform::Mutex::Rank::Bus, "busMutex"};
    CAdapter hub;
    ClockThread clock;
    DeviceList boards;
    PanelQueue panelQueue;
    CChromatograph chrom;
    CPanel panel;
    // What a removal takes out of the model; without it the panel keeps a removed element for good. Emptied
    // first, while the model its elements pointed into still stands.
    RemoveList removed;
    uint8_t nextPort = 1;
};

bool Finite(float v) { return std::isfinite(v); }

void CheckTime(const TimeValue& time) { FUZZ_CHECK(time.Get() <= kMaxTimeCount); }

// Each check answers the number of programme steps it went through.
size_t CheckThermostat(const CThermostat& thermostat) {
    size_t steps = 0;
    for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
        const TempProgram& program = thermostat.GetProgram(slot);
        FUZZ_CHECK(program.size() <= kMaxSteps);
        steps += program.size();
        for (const IsoTherm& step : program) {
            CheckTime(step.GetTime());
        }
    }
    CheckTime(thermostat.GetCryoTimeout());
    CheckTime(thermostat.GetCryoTimefault());
    FUZZ_CHECK(Finite(thermostat.GetLimitTemp()) && Finite(thermostat.GetMinTemp()) &&
               Finite(thermostat.GetCritTemp()));
    return steps;
}

size_t CheckGasChannel(const CGasChannel& gas) {
    size_t steps = 0;
    for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
        const IsoBarProgram& program = gas.GetProgram(slot);
        FUZZ_CHECK(program.size() <= kMaxSteps);
        steps += program.size();
        for (const IsoBar& point : program) {
            FUZZ_CHECK(Finite(point.GetValue()));
            CheckTime(point.GetTime());
        }
    }
    FUZZ_CHECK(Finite(gas.GetCoolingGas()) && Finite(gas.GetBurningGas()) && Finite(gas.GetBlowingGas()) &&
               Finite(gas.GetEconomyGas()) && Finite(gas.GetSlowChangeGas()) && Finite(gas.GetPulseGas()));
    FUZZ_CHECK(Finite(gas.GetDesired()) && Finite(gas.GetTrackingValue()) && Finite(gas.GetFrozenSetPoint()));
    for (uint8_t i = 0; i < CGasChannel::kCalibrPointCount; ++i) {
        FUZZ_CHECK(Finite(gas.GetCalibrPointA(i)) && Finite(gas.GetCalibrPointB(i)));
    }
    FUZZ_CHECK(Finite(gas.GetCalibrKoefPress()) && Finite(gas.GetZeroKoefPress()) && Finite(gas.GetMultiplier()));
    return steps;
}

size_t CheckModel(CChromatograph& chrom) {
    size_t steps = 0;
    for (uint16_t i = 0; i < chrom.GetChannelsCount(); ++i) {
        CChannel& channel = chrom.GetChannel(i);
        CheckTime(channel.GetEconomyTime());
        for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
            ChannelMethod& method = channel.GetMethod(slot);
            CheckTime(method.GetWaitingTime());
            CheckTime(method.GetBlowingTime());
            CheckTime(method.GetEquilibrTime());
            FUZZ_CHECK(method.GetBlowing() <= 1);
        }
    }
    for (uint16_t i = 0; i < chrom.GetThermostatsCount(); ++i) {
        steps += CheckThermostat(*chrom.GetThermostat(i));
    }
    for (uint16_t i = 0; i < chrom.GetRegulatorsCount(); ++i) {
        const CRegulator& regulator = *chrom.GetRegulator(i);
        for (uint8_t c = 0; c < CBasePress::kGasChannelCount; ++c) {
            steps += CheckGasChannel(regulator.GetGasChannel(c));
        }
    }
    for (uint16_t i = 0; i < chrom.GetInPortsCount(); ++i) {
        const CInPort& inPort = *chrom.GetInPort(i);
        for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
            FUZZ_CHECK(Finite(inPort.GetDivision(slot)) && Finite(inPort.GetSeptumPurge(slot)) &&
                       Finite(inPort.GetSampleVolume(slot)));
        }
    }
    for (uint16_t i = 0; i < chrom.GetInjectorsCount(); ++i) {
        FUZZ_CHECK(Finite(chrom.GetInjector(i)->GetCompensationTotal()));
    }
    return steps;
}

// Building the instrument costs tens of inputs, so it is built once and kept: what the inputs leave in it is
// what PCs and the panel leave in a running unit, and every check holds whatever came before. It is built
// again only when the programmes have grown so long that checking them would slow every input down.
std::unique_ptr<Instrument>& KeptInstrument() {
    static std::unique_ptr<Instrument> kept;
    return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Silence();
    if (size < kHeader) {
        return 0;
    }
    std::unique_ptr<Instrument>& kept = KeptInstrument();
    if (kept == nullptr) {
        kept = std::make_unique<Instrument>();
    }
    Instrument& instrument = *kept;
    CPanel& panel = instrument.panel;
    const uint32_t addrClass = data[0] < std::size(kClasses) ? kClasses[data[0]] : data[0];
    const uint32_t number = data[1] < kNumbersAsIs ? data[1] : 0xFFFFFF00u | data[1];
    const uint16_t rawParam = static_cast<uint16_t>(data[2] | (data[3] << 8));
    const uint32_t param = rawParam < std::size(kParams) ? kParams[rawParam] : rawParam;
    const uint32_t sub = data[4] < kFirstLargeSub ? data[4]
                                                   : kLargeSubs[(data[4] - kFirstLargeSub) % std::size(kLargeSubs)];
    const ParamSource source = data[5] % 8;
    const std::string text(reinterpret_cast<const char*>(data + kHeader), size - kHeader);
    const ParamValue value = (data[6] & 1) != 0 ? ParamValue::Byte(text.empty() ? 0 : static_cast<uint8_t>(text[0]))
                                                : ParamValue::Text(text);

    SetParametr(panel, addrClass, number, param, sub, value, source);
    std::string out;
    for (uint32_t readClass = 0; readClass <= 6; ++readClass) {
        GetParametr(panel, readClass, number, param, sub, out, source);
        FUZZ_CHECK(out.size() < 256);
        FUZZ_CHECK(std::memchr(out.data(), 0, out.size()) == nullptr);
    }
    if (CheckModel(instrument.chrom) > kRebuildSteps) {
        kept.reset();  // the next input builds it again
    }
    return 0;
}
