// The tables of instrument settings, events, errors, commands and data parameters as they are registered.
#include "protocol/ParamDescriptors.h"

namespace {

// clang-format off
// Instrument settings and board values.
constexpr ParamDescriptor kInstrumentSettings[] = {
    {  54, "WorkMode=",            0, 2},
    {  55, "TimeFailWait=",        4, 2},
    {  56, "CurrentDate=",         5, 2},
    {  57, "CurrentTime=",         5, 2},
    {  58, "SleepMode=",           4, 2},
    {  59, "WakeUpTime=",          5, 2},
    {  62, "AutoLoadMethodName=",  0, 2},
    {  90, "AutoLoadMethodName#",  5, 2},
    {  63, "SoundKeyboard=",       0, 2},
    {  64, "SoundStageReady=",     0, 2},
    { 114, "SoundStopAnalysis=",   0, 2},
    { 115, "MethodLoadMode=",      0, 2},
    {  60, "AutoLoadMethodAS=",    0, 2},
    {  65, "VerifyAccess=",        0, 2},
    {  66, "Password=",            5, 2},
    {  71, "ChanCount=",           4, 2},
    {  72, "SerialNumber=",        5, 2},
    {  73, "FM",                   4, 0},
    {  74, "SPP",                  2, 0},
    {  77, "SoundAtPowerOn=",      0, 2},
    {  75, "IPAddr=",              5, 2},
    {  76, "MACAddr",              5, 0},
    {  78, "UsbMACAddr",           5, 0},
    {  79, "DataSaveEnable=",      0, 2},
    {  80, "TransPower=",          4, 2},
    {  81, "MethodName~",          5, 1},
    {  83, "HP",                   4, 0},
    {  84, "ET",                   2, 0},
    {  85, "EP",                   2, 0},
    {  86, "Calibration=",         2, 2},
    { 112, "TempCalibration=",     2, 2},
    {  87, "UserHash",             5, 2},
    {  88, "ClearUserHash",        4, 2},
    {  91, "PowerOnMode=",         0, 2},
    {  94, "Gateway=",             5, 2},
    {  95, "AuxDev=",              0, 2},
    {  96, "DACChecking=",         0, 2},
    {  97, "DACValue=",            2, 2},
    {  99, "BlowingMethodNumber=", 0, 2},
    { 100, "BlowingMethodNumber#", 5, 2},
    { 104, "AdjustTime=",          4, 2},
    { 105, "ErrorTime=",           4, 2},
    { 107, "MaxCompConnections=",  4, 2},
    { 108, "PressUnits=",          0, 2},
    { 111, "ProgBR=",              0, 2},
    { 110, "TTO",                  2, 0},
    { 113, "Model=",               0, 2},
    { 773, "BoardNumber=",         0, 2},
    { 775, "ExtraData=",           0, 2},
    { 776, "ThermsTypeNum=",       0, 2},
    { 779, "TapsConfig=",          4, 2},
    { 778, "FansConfig=",          0, 2},
    { 106, "EPW",                  2, 0},
};

// Events.
constexpr ParamDescriptor kEvents[] = {
    {1400, "Detect",         4, 5},
    {1401, "Lost",           4, 5},
    {1405, "PressStart",     4, 5},
    {1406, "Started",        4, 5},
    {1407, "Stopped",        4, 5},
    {1408, "StartedSeries",  4, 5},
    {1410, "SeriesFinished", 4, 5},
    {1409, "PrelaunchHed",   4, 5},
    {1411, "FakeStart",      4, 5},
    {1420, "SSC",            4, 5},
    {1420, "SSC",            4, 5},
    {1421, "SAC",            4, 5},
    {1422, "SCC",            4, 5},
    {1423, "SMC",            4, 5},
    {1424, "Runned",         4, 5},
    {1426, "SDC",            4, 5},
    {1427, "DMC",            4, 5},
    {1428, "SPRGRes",        4, 5},
    {1429, "Cnt",            4, 5},
    {1433, "DGOk",           4, 5},
    {1434, "DGError",        4, 5},
    {1435, "EDProgBreak",    4, 5},
};

// Errors; 1502-1511 and "New" (1546) are notices of the event class.
constexpr ParamDescriptor kErrors[] = {
    {1490, "ErrorSDCard",             4, 4},
    {1500, "ErrorDataRead",           4, 4},
    {1501, "ErrorDataLoss",           4, 4},
    {1515, "ErrorCalibrNotPoss",      4, 4},
    {1516, "ErrorCalibrLeakless",     4, 4},
    {1502, "ErrorDoorOpened",         4, 5},
    {1503, "ErrorDoorClosed",         4, 5},
    {1504, "ErrorSensorI",            4, 5},
    {1505, "ErrorSensorII",           4, 5},
    {1506, "ErrorEnvTemp",            4, 5},
    {1507, "ErrorHz",                 4, 5},
    {1508, "ErrorBackPanelFan",       4, 5},
    {1509, "ErrorOvenLockOut",        4, 5},
    {1510, "ErrorInt100Hz",           4, 5},
    {1511, "ErrorIntADC",             4, 5},
    {1520, "ErrorLost",               4, 4},
    {1521, "ErrorPosAnalysis",        4, 4},
    {1522, "ErrorPosSampling",        4, 4},
    {1530, "ErrorOverMax",            4, 4},
    {1531, "ErrorLessMin",            4, 4},
    {1532, "ErrorDontHeat",           4, 4},
    {1533, "ErrorMTOverMax",          4, 4},
    {1537, "ErrorMTLessDestMin",      4, 4},
    {1534, "ErrorCryoValve",          4, 4},
    {1535, "ErrorCryoTimeout",        4, 4},
    {1536, "ErrorCryoTimefault",      4, 4},
    {1540, "ErrorDontBurn",           4, 4},
    {1541, "ErrorSpiralTemp",         4, 4},
    {1542, "ErrorDontBalance",        4, 4},
    {1543, "ErrorWithoutTherm",       4, 4},
    {1544, "ErrorNotFound",           4, 4},
    {1545, "ErrorLampBroken",         4, 4},
    {1546, "New",                     4, 5},
    {1560, "ErrorColumnSettings",     4, 4},
    {1561, "HydrogenLeakage",         4, 4},
    {1570, "ErrorPossLowPress",       4, 4},
    {1700, "ErrorNoError",            4, 4},
    {1701, "ErrorNoPosSensor",        4, 4},
    {1702, "ErrorPistonSensor",       4, 4},
    {1703, "ErrorNoSensorTop",        4, 4},
    {1704, "ErrorNoSensorMiddle",     4, 4},
    {1705, "ErrorNoSensorBottom",     4, 4},
    {1706, "ErrorBlockNut",           4, 4},
    {1711, "ErrorNoPosAnalysis",      4, 4},
    {1712, "ErrorNoPosSampling",      4, 4},
    {1713, "ErrorTapSensor",          4, 4},
    {1714, "ErrorTapSensor",          4, 4},
    {1723, "ErrorProbeSensor",        4, 4},
    {1725, "ErrorProbe",              4, 4},
    {1727, "ErrorNoWater",            4, 4},
    {1731, "ErrorNoPosCooling",       4, 4},
    {1732, "ErrorNoPosVenting",       4, 4},
    {1741, "ErrorNoSetBlowingGas",    4, 4},
    {1742, "ErrorLeaklessTestFailed", 4, 4},
    {1743, "ErrorNoGN",               4, 4},
    {1745, "ErrorTrapSensor",         4, 4},
    {1746, "ErrorTubeSensor",         4, 4},
    {1747, "ErrorLineSensor",         4, 4},
    {1748, "ErrorTapFirst",           4, 4},
    {1749, "ErrorTapSecond",          4, 4},
    {1800, "ErrorNumber",             4, 4},
};

// Instrument commands, global values and data.
constexpr ParamDescriptor kCommands[] = {
    {   4, "MethodSaved",  4, 5},
    {   8, "SC",           4, 6},
    {   9, "GC",           4, 6},
    {  10, "SS",           4, 6},
    {  11, "SPRG",         4, 6},
    {  12, "SA",           4, 6},
    {  16, "AD",           4, 2},
    {  17, "RD",           4, 2},
    {  18, "DM",           4, 6},
    {  38, "SM",           4, 6},
    {  20, "LM",           4, 6},
    {  32, "LM#",          5, 1},
    {  33, "DM#",          5, 1},
    {  35, "RD#",          5, 1},
    {  36, "N",            5, 0},
    { 751, "PRG",          5, 1},
    { 758, "PRGPC",        4, 6},
    {  23, "MB",           4, 6},
    {  39, "SD",           4, 6},
    {  46, "MainUser=",    4, 2},
    {  48, "RBT",          4, 6},
    {  49, "MH~",          4, 2},
    {  50, "BRM",          4, 2},
    {  51, "FRM",          4, 2},
    { 116, "LoadFalse",    4, 5},
    {  53, "CCC",          4, 2},
    { 752, "Address",      5, 2},
    { 753, "UniqueNumber", 5, 2},
    { 755, "SubType",      5, 2},
    { 365, "Version",      5, 0},
    { 756, "HV",           4, 0},
    { 759, "PRGST",        4, 6},
    { 760, "PRGFN",        4, 6},
    { 761, "X",            5, 7},
    { 762, "PRGBRK",       4, 6},
    { 766, "MSX",          5, 7},
    { 763, "SPC",          4, 6},
    { 764, "SCSave",       4, 6},
    { 765, "SCGet",        4, 6},
    { 767, "ReSendData",   4, 6},
    { 768, "EDProg",       4, 6},
    { 777, "TD",           4, 6},
    { 781, "RO",           4, 6},
    { 769, "GCR",          4, 6},
    {  44, "NoVerifing",   4, 5},
    { 770, "RemoveConfig", 4, 6},
};
// clang-format on

}  // namespace

// The span covers the whole static array, so it stays valid for the life of the program and its
// size is the number of rows written above; callers can hold it without copying any row.
std::span<const ParamDescriptor> InstrumentSettingsDescriptors() {
    return kInstrumentSettings;
}

// The row 1420 "SSC" appears twice with the same type and class, so the second registration writes
// the same values over the first and the dictionary ends as with one row, while this table's
// length counts both.
std::span<const ParamDescriptor> EventDescriptors() {
    return kEvents;
}

// Most rows here are class 4; rows 1713 and 1714 share the name "ErrorTapSensor", so after
// registration the name leads to 1714 while each identifier still answers that name.
std::span<const ParamDescriptor> ErrorDescriptors() {
    return kErrors;
}

// Classes are mixed: most commands are class 6 and run on receipt, "X" (761) and "MSX" (766) are
// class 7 whose first value is a block of file data, and "LM#", "DM#", "RD#" and "PRG" are class 1
// text values written as a method value of the sending connection.
std::span<const ParamDescriptor> CommandDescriptors() {
    return kCommands;
}

// Each call builds a new array of six spans; only the spans are copied, while the rows stay in
// their static arrays.
std::array<std::span<const ParamDescriptor>, 6> ParamRegistrationSequence() {
    // Element parameters go in first and commands last; where two tables hold the same identifier
    // or name, the table later in this list is the one whose row the dictionary keeps.
    return {ElementParamDescriptors(), InstrumentSettingsDescriptors(), ExtDevParamDescriptors(),
            EventDescriptors(),        ErrorDescriptors(),              CommandDescriptors()};
}

// The dictionary is not cleared first and Add replaces by key, so running this again over the same
// tables leaves the same contents and counts; entries added by other calls stay unless a key here
// overwrites them.
void RegisterParamDescriptors(ParamDictionary& dictionary) {
    // Tables are walked in sequence order and each table's rows in their written order; together
    // these two orders decide which row is the later writer for a shared key.
    for (std::span<const ParamDescriptor> table : ParamRegistrationSequence()) {
        // Trace for 1713 then 1714 "ErrorTapSensor": after 1713, nameById_[1713] holds the name
        // and idByName_ maps it to 1713; after 1714, nameById_[1714] is added and the name's entry
        // changes to 1714, so GetId gives 1714 and GetName(1713) still succeeds.
        for (const ParamDescriptor& row : table) {
            // Add takes the name before the identifier and the value type before the class, unlike
            // the descriptor's field order (Id first), so each row is unpacked field by field; the
            // literal 0 is what ParamAttributes::Reserved holds for these rows.
            dictionary.Add(row.Name, row.Id, row.ValueType, row.Class, 0);
        }
    }
}
