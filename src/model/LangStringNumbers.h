// The numbers of the language strings the code asks for, in one place.
#pragma once

#include <cstdint>
#include <iterator>

// The numbers of the language strings the unit's code asks for, in one place, so that the language files
// shipped with the unit can be held against them. Each number is named after what its text is used for;
// some texts serve two uses.

// Element names.
constexpr uint16_t kLangElement = 0;           // an element of a kind with no name of its own
constexpr uint16_t kLangChannel = 3;
constexpr uint16_t kLangThermostat = 5;
constexpr uint16_t kLangValve = 6;             // gas valve (clapan)
constexpr uint16_t kLangTap = 7;
constexpr uint16_t kLangVaporizer = 32;
constexpr uint16_t kLangZone = 34;
constexpr uint16_t kLangVaporizerPanel = 63;
constexpr uint16_t kLangColumnPanel = 72;
constexpr uint16_t kLangInjector = kLangColumnPanel;  // the injectors are named with the same text
constexpr uint16_t kLangColumn = 73;
constexpr uint16_t kLangLine = 75;
constexpr uint16_t kLangLinePanel = 76;
constexpr uint16_t kLangDoor = 163;
constexpr uint16_t kLangThermKinds = 332;      // list: a heater's panel-name prefix by thermostat kind 0-9
constexpr uint16_t kLangVirtualTap = 415;
constexpr uint16_t kLangExtraColumn = 446;
constexpr uint16_t kLangGasIndicator3 = 458;
constexpr uint16_t kLangGasIndicator4 = 460;
constexpr uint16_t kLangGasIndicator4Panel = 461;
constexpr uint16_t kLangManualExtDev = 476;   // a manual external device
constexpr uint16_t kLangHeaterKind9 = 490;
constexpr uint16_t kLangSerialValve = 522;
constexpr uint16_t kLangValveWithId = 529;
constexpr uint16_t kLangInPort = 564;
constexpr uint16_t kLangInPortPanel = 565;

// Detector names by detector kind.
constexpr uint16_t kLangDetectorFid = 21;
constexpr uint16_t kLangDetectorFpd = 22;
constexpr uint16_t kLangDetectorOther = 48;
constexpr uint16_t kLangDetectorNpd = 56;
constexpr uint16_t kLangDetectorPid = 57;
constexpr uint16_t kLangDetectorEcd = 58;
constexpr uint16_t kLangDetectorTcd = 59;
constexpr uint16_t kLangDetectorAdc = 60;
constexpr uint16_t kLangDetectorHid = 61;
constexpr uint16_t kLangDetectorCcd = 64;
constexpr uint16_t kLangDetectorPdd = 527;
constexpr uint16_t kLangDetectorAad = 569;

// The one table of a detector's name by its subtype 0-10, for every place that names a detector by its kind;
// another subtype takes the name of no kind.
constexpr uint16_t kDetectorLangStrings[] = {
    kLangDetectorFid,  // 0
    kLangDetectorNpd,  // 1
    kLangDetectorPid,  // 2
    kLangDetectorFpd,  // 3
    kLangDetectorEcd,  // 4
    kLangDetectorTcd,  // 5
    kLangDetectorAdc,  // 6
    kLangDetectorHid,  // 7
    kLangDetectorPdd,  // 8
    kLangDetectorCcd,  // 9
    kLangDetectorAad,  // 10
};
constexpr uint16_t DetectorLangString(uint16_t subType) {
    return subType < std::size(kDetectorLangStrings) ? kDetectorLangStrings[subType] : kLangElement;
}

// Front panel and parameter texts.
constexpr uint16_t kLangMenuTitle = 39;
constexpr uint16_t kLangNone = 123;            // no method, nothing chosen
constexpr uint16_t kLangNoVersion = 152;
constexpr uint16_t kLangProgressTitle = 243;   // firmware writing screens
constexpr uint16_t kLangProgressWriting = 244;
constexpr uint16_t kLangProgressWait = 245;
constexpr uint16_t kLangStageNames = 347;      // list: a channel's stage by stage number 0-9
constexpr uint16_t kLangClapanOpen = 8;        // a valve's position on the panel
constexpr uint16_t kLangClapanClosed = 9;
constexpr uint16_t kLangTapPositionA = 441;    // a tap's two positions and the one between them
constexpr uint16_t kLangTapPositionB = 442;
constexpr uint16_t kLangTapPositionMiddle = 538;
constexpr uint16_t kLangLampOn = kLangClapanOpen;     // a lamp's position on the panel
constexpr uint16_t kLangLampOff = kLangClapanClosed;
constexpr uint16_t kLangSourceTypes = 395;     // list: a detector's source by the type its board reports, 0-6

// Every number above with the entries its users read (1 for a plain string).
struct LangStringUse {
    uint16_t number;
    uint16_t entries;
};
constexpr LangStringUse kLangStringsInUse[] = {
    {kLangElement, 1},        {kLangChannel, 1},        {kLangThermostat, 1},      {kLangValve, 1},
    {kLangTap, 1},            {kLangVaporizer, 1},      {kLangZone, 1},            {kLangVaporizerPanel, 1},
    {kLangColumnPanel, 1},    {kLangColumn, 1},         {kLangLine, 1},            {kLangLinePanel, 1},
    {kLangDoor, 1},           {kLangThermKinds, 10},    {kLangVirtualTap, 1},      {kLangExtraColumn, 1},
    {kLangGasIndicator3, 1},  {kLangGasIndicator4, 1},  {kLangGasIndicator4Panel, 1}, {kLangManualExtDev, 1}, {kLangHeaterKind9, 1},
    {kLangSerialValve, 1},    {kLangValveWithId, 1},    {kLangInPort, 1},          {kLangInPortPanel, 1},
    {kLangDetectorFid, 1},    {kLangDetectorFpd, 1},    {kLangDetectorOther, 1},   {kLangDetectorNpd, 1},
    {kLangDetectorPid, 1},    {kLangDetectorEcd, 1},    {kLangDetectorTcd, 1},     {kLangDetectorAdc, 1},
    {kLangDetectorHid, 1},    {kLangDetectorCcd, 1},    {kLangDetectorPdd, 1},     {kLangDetectorAad, 1},
    {kLangMenuTitle, 1},      {kLangNone, 1},           {kLangNoVersion, 1},       {kLangProgressTitle, 1},
    {kLangProgressWriting, 1}, {kLangProgressWait, 1},  {kLangStageNames, 10},     {kLangClapanOpen, 1},
    {kLangClapanClosed, 1},   {kLangTapPositionA, 1},   {kLangTapPositionB, 1},    {kLangTapPositionMiddle, 1},
    {kLangSourceTypes, 7},
    // The front panel's choice lists.
    {49, 1},  {53, 1},  {89, 1},  {112, 1}, {120, 1}, {121, 1}, {142, 1}, {166, 1}, {167, 1}, {172, 1},
    {173, 1}, {175, 1}, {176, 1}, {199, 1}, {200, 1}, {204, 1}, {207, 1}, {208, 1}, {209, 1}, {210, 1},
    {217, 1}, {218, 1}, {223, 1}, {325, 1}, {326, 1}, {327, 1}, {328, 1}, {329, 1}, {330, 1}, {331, 1},
    {348, 1}, {349, 1}, {350, 1}, {351, 1}, {352, 1}, {355, 1}, {356, 1}, {357, 1}, {374, 1}, {448, 1},
    {449, 1}, {459, 1}, {462, 1}, {478, 1}, {486, 1}, {491, 1}, {510, 1}, {511, 1}, {512, 1}, {540, 1},
    {541, 1}, {558, 1}, {560, 1}, {561, 1}, {562, 1}, {563, 1}, {568, 1}, {570, 1},
};
