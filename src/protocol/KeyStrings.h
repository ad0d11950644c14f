// The fixed texts of the PC protocol (type letters, device and parameter names, versions) in one place.
#pragma once

#include <array>
#include <string_view>

// Fixed texts of the PC protocol that frame builders and the handler of received entries put into entries
// or compare with received names. Constant from the start (no static construction order to mind); the
// dictionaries keep their own copies of the registered names.
namespace KeyStrings {

// Entry type letters by parameter value type 0-5.
inline constexpr std::array<std::string_view, 6> kParamTypeLetters = {"i", "f", "f", "b", "i", "s"};
// Letter of entries whose values are 8 hexadecimal digits, sent as 4 bytes each (signal and gas streams).
inline constexpr std::string_view kHexWordTypeLetter = "F";

// Firmware identification, sent as values (device "C", letter "s") of "Version" and "VersionDate".
inline constexpr std::string_view kVersionText = "v 03.21.17.754";
inline constexpr std::string_view kBuildDate = "07.02.2023 15:16:47";

// Device names that the handler of received entries recognises without the dictionary.
inline constexpr std::string_view kInstrument = "N";
inline constexpr std::string_view kChromatograph = "C";
inline constexpr std::string_view kAmplifier = "Amp";
inline constexpr std::string_view kPowerModule = "PM";
inline constexpr std::string_view kGasModule = "GM";
inline constexpr std::string_view kFuncRegulator = "FR";
inline constexpr std::string_view kAux = "AUX";

// Frame keys: names that builders put into entries without a parameter registration.
// Settings frame.
inline constexpr std::string_view kNewConfig = "NewConfig";
// End-of-configuration marker.
inline constexpr std::string_view kCF = "CF";
// Acknowledgement frame.
inline constexpr std::string_view kAck = "Ack";
// Identification and discovery-information frames.
inline constexpr std::string_view kCurrIPA = "CurrIPA";
inline constexpr std::string_view kCurrIPB = "CurrIPB";
inline constexpr std::string_view kCCR = "CCR";
inline constexpr std::string_view kVersionDate = "VersionDate";
// Channel stage frame.
inline constexpr std::string_view kIB = "IB";
// Header entry of the element configuration frames.
inline constexpr std::string_view kCC = "CC";
// Detector configuration frame and detector signal stream.
inline constexpr std::string_view kM = "M";
// Regulator configuration frame.
inline constexpr std::string_view kRRGTypeExt = "RRGTypeExt";
// Current-values frame.
inline constexpr std::string_view kWF = "WF";
inline constexpr std::string_view kWS = "WS";
inline constexpr std::string_view kUF = "UF";
inline constexpr std::string_view kGF = "GF";
inline constexpr std::string_view kUS = "US";
inline constexpr std::string_view kGS = "GS";
inline constexpr std::string_view kUT = "UT";
inline constexpr std::string_view kGT = "GT";
inline constexpr std::string_view kBF = "BF";
inline constexpr std::string_view kMS = "MS";
inline constexpr std::string_view kBB = "BB";
// Gas-channel streams.
inline constexpr std::string_view kFK = "FK";
inline constexpr std::string_view kPF = "PF";
// External-device status frames.
inline constexpr std::string_view kUZ = "UZ";
inline constexpr std::string_view kLT = "LT";
inline constexpr std::string_view kYT = "YT";
inline constexpr std::string_view kIT = "IT";
inline constexpr std::string_view kCH = "CH";
inline constexpr std::string_view kCTM = "CTM";
inline constexpr std::string_view kCA = "CA";
// Element status frame.
inline constexpr std::string_view kNF = "NF";
inline constexpr std::string_view kWI = "WI";
inline constexpr std::string_view kNB = "NB";
inline constexpr std::string_view kST = "ST";
inline constexpr std::string_view kNS = "NS";
inline constexpr std::string_view kBC = "BC";
inline constexpr std::string_view kHSG = "HSG";
inline constexpr std::string_view kLKG = "LKG";
inline constexpr std::string_view kPPStatus = "PP!";
inline constexpr std::string_view kDPStatus = "DP!";
inline constexpr std::string_view kBPStatus = "BP!";
inline constexpr std::string_view kRDY = "RDY";

// Name prefixes of a gas channel's parameters sent under the elements it feeds (gas index 0, 1, 2), and of a
// thermostat's sent under the elements it heats; received names carry them back.
inline constexpr std::array<std::string_view, 3> kGasPrefixes = {"GCA", "GCB", "GCC"};
inline constexpr std::string_view kThermPrefix = "THR";
// Device name of the channel stage frame's entries.
inline constexpr std::string_view kH = "H";
// Device name of the errors frame's injector entries.
inline constexpr std::string_view kJ = "J";
// Device names of the element status frame's clapan and in-port entries.
inline constexpr std::string_view kV = "V";
inline constexpr std::string_view kP = "P";
// Element status frame: not-in-use, no-carrier-gas and leak notices.
inline constexpr std::string_view kNCStatus = "NC!";
inline constexpr std::string_view kHEStatus = "HE!";
inline constexpr std::string_view kLKGStatus = "LKG!";
// Detector signal stream: the point counter and the samples.
inline constexpr std::string_view kSignalPoints = "S+";
inline constexpr std::string_view kSignalSamples = "S";
// Change notice of the power module's thermostat kinds, sent under the letter of the step lists.
inline constexpr std::string_view kThermsTypeNum = "ThermsTypeNum=";

}  // namespace KeyStrings
