// The multi-position valves' answers: positions, counts, identity texts and errors, taken into the model.
#include "link/ValveAnswers.h"

#include <string>
#include <string_view>

#include "model/ElementNames.h"
#include "instrument/Panel.h"
#include "files/ConfigFile.h"
#include "files/IniText.h"
#include "link/ExtPanel.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "model/MultiPosValve.h"
#include "model/LangStringNumbers.h"

namespace {

// CR and LF are the only control bytes IsPrintableLine lets through, so a line still carrying its
// terminator passes.
constexpr uint8_t kCR = 0x0D;
constexpr uint8_t kLF = 0x0A;
// The element notice that tells the PCs to read the valve again.
constexpr uint32_t kParamElementNotice = 163;

// Takes exactly Length bytes with the terminator included, so a trailing CR stays in the text.
std::string LineText(const PeripheralCadr& line) { return std::string(reinterpret_cast<const char*>(line.Data), line.Length); }

// The line's text from byte `from`, without its last `dropped` bytes; empty when the line is too short.
std::string LineTextPart(const PeripheralCadr& line, size_t from, size_t dropped) {
    // The part is Length - from - dropped bytes long: the six bytes 3, a, b, c, CR, LF with from 1
    // and dropped 2 give "abc". A line exactly from + dropped long gives an empty text.
    if (line.Length < from + dropped) {
        return std::string();
    }
    return std::string(reinterpret_cast<const char*>(line.Data) + from, line.Length - from - dropped);
}

// The number after '=' in the line; 0 when it has none.
long LineNumber(const PeripheralCadr& line) {
    const std::string text = LineText(line);
    std::string_view key;
    std::string_view value;
    return IniParseKeyValue(text, key, value) ? IniNumber(value) : 0;
}

// The valve is fully known: it gets its saved configuration (read on the card's worker) and then the PCs read
// it again.
void ValveKnown(CPanel& panel, CMultiPosValve& valve) {
    // Marked first, so the next mode-1 poll stops asking NP and moves on to CP.
    valve.SetPosCountKnown();
    // The lambda holds the panel by reference and the valve's unique number by copy, so the panel
    // must outlive the read on the worker.
    ReadTapConfigOffLock(panel, valve.GetPhysicalNumber(), [&panel, unique = valve.GetUniqueNumber()] {
        panel.NotifyChanged(0, unique, kParamElementNotice, 0, 0, 0);
    });
}

// Sends only the first four bytes, leaving out the literal's closing NUL, with WritePortRaw rather
// than the QueuePortRaw the poll uses.
void WriteCommand(CExtPanel& link, uint8_t port, const char (&text)[5]) {
    PeripheralCadr command{};
    command.Length = 4;
    for (size_t i = 0; i < 4; ++i) {
        command.Data[i] = static_cast<uint8_t>(text[i]);
    }
    link.WritePortRaw(port, command);
}

CMultiPosValve* CreateValveWithId(CExtPanel& link, CChromatograph& chrom, uint8_t port, uint8_t id) {
    CPanel& panel = *link.GetPanel();
    // Port 0 gives id + 20 and any other port gives port * 10 + id - 10, so port 2 with ID 3 gives
    // 13 and port 0 with ID 3 gives 23. The name shows number + 1.
    const int number = port == 0 ? id + 20 : port * 10 + id - 10;
    auto* valve = new CMultiPosValve();
    valve->SetValveIndex(port);
    valve->SetVirtualType(TAP_MPV_FRAMED);
    valve->SetVirtualNumber(static_cast<uint8_t>(number));
    valve->SetPhysicalNumber(static_cast<uint8_t>(number - 36));
    valve->SetType(TYPE_TAP);
    const std::string name = NumberedName(kLangValveWithId, static_cast<uint32_t>(number + 1));
    valve->SetName(name);
    valve->SetPanelName(name);
    valve->SetID(id);
    valve->SetNewID(id);
    valve->SetExist();
    chrom.AddTap(valve);
    panel.Methods().SetRefreshNewMethod();
    link.SetPortDevType(port, CExtPanel::kValvesWithIdsDevice);
    // Silence starts at 0 and the last poll second at now (0 without a clock), so the poll's
    // silence count runs from this moment.
    valve->SetSilenceSeconds(0);
    const ClockThread* time = panel.GetGlobalTime();
    valve->SetLastPollSecond(static_cast<uint8_t>(time != nullptr ? time->GetSecondsOfMinute() : 0));
    return valve;
}

}  // namespace

bool IsPrintableLine(const PeripheralCadr& line) {
    for (size_t i = 0; i < line.Length; ++i) {
        const uint8_t byte = line.Data[i];
        if ((byte < 0x20 || byte > 0x7E) && byte != kCR && byte != kLF) {
            return false;
        }
    }
    return true;
}

uint8_t LineValveId(const PeripheralCadr& line) {
    // A lone digit is refused: "5CP" gives 5, while "5" and "CP" give kNoValveId.
    if (line.Length < 2 || line.Data[0] < '0' || line.Data[0] > '9') {
        return kNoValveId;
    }
    return static_cast<uint8_t>(line.Data[0] - '0');
}

uint8_t LineHasBPosition(const PeripheralCadr& line) {
    const std::string_view text(reinterpret_cast<const char*>(line.Data), line.Length);
    // With a blank after the ID, the letter follows the first quote; otherwise it follows the
    // first 'P'. Both "3 "B"" and "3PB" give 1. A mark that is missing or is the last byte gives
    // 0.
    const size_t mark = line.Length > 1 && line.Data[1] == ' ' ? text.find('"') : text.find('P');
    if (mark == std::string_view::npos || mark + 1 >= text.size()) {
        return 0;
    }
    return text[mark + 1] == 'B' ? 1 : 0;
}

uint8_t ValveAnswerProcessing(CExtPanel& link, uint8_t port, PeripheralCadr line) {
    CPanel& panel = *link.GetPanel();
    // Mode 1 finds the valve by its port alone, and a line that comes before any valve exists is
    // dropped.
    CMultiPosValve* valve = panel.GetChrom()->GetMultiPosValveByPort(port);
    if (valve == nullptr) {
        return 1;
    }
    const std::string command = valve->GetLastCommand();
    if (command == "NP") {
        valve->SetPosCount(static_cast<uint8_t>(LineNumber(line)));
        ValveKnown(panel, *valve);
    } else if (command == "CP") {
        // The valve counts from 1 and the model from 0, so an answer of 3 stores 2.
        valve->SetHWPosition(static_cast<uint8_t>(LineNumber(line) - 1));
        // Clears the count of seconds without a position answer, which the poll adds to.
        link.SetNoStateSec(port, 0);
    } else if (command == "VR") {
        // The two VR lines are told apart by a step the link keeps per port: the version comes
        // first, then the date.
        if (link.GetVrAnswerStep(port) == 0) {
            valve->SetVersion(LineText(line));
            link.SetVrAnswerStep(port, 1);
        } else {
            valve->SetDate(LineText(line));
            link.SetVrAnswerStep(port, 0);
            ReadTapConfigOffLock(panel, valve->GetPhysicalNumber());
        }
    }
    return 1;
}

uint8_t ValveBusLineProcessing(CExtPanel& link, uint8_t port, PeripheralCadr line) {
    if (!IsPrintableLine(line)) {
        return 1;
    }
    const uint8_t id = LineValveId(line);
    if (id == kNoValveId) {
        // A valve that answers without an ID takes ID 0.
        WriteCommand(link, port, "ID0\r");
        return 1;
    }
    CPanel& panel = *link.GetPanel();
    CChromatograph& chrom = *panel.GetChrom();
    // A valve whose ID on this port is not yet in the model is created and asked for its version.
    // The line that revealed it is otherwise unused.
    CMultiPosValve* valve = chrom.GetMultiPosValveByPortAndID(port, id);
    if (valve == nullptr) {
        valve = CreateValveWithId(link, chrom, port, id);
        // The query runs from "0VR" to "9VR" with a CR; the NUL fills the fifth byte that
        // WriteCommand's parameter needs.
        const char query[5] = {static_cast<char>('0' + id), 'V', 'R', '\r', '\0'};
        WriteCommand(link, port, query);
        valve->SetLastCommand("VR");
        return 1;
    }
    const std::string command = valve->GetLastCommand();
    // Stores 1 for a 'B' position and 0 otherwise, and clears the silence count that the poll adds
    // to.
    if (command == "CP") {
        valve->SetHWPosition(LineHasBPosition(line));
        valve->SetSilenceSeconds(0);
    } else if (command == "VR" && line.Length > 1) {
        // The step is kept per port and shared by every valve on it.
        const uint8_t step = link.GetVrAnswerStep(port);
        if (line.Data[1] == ' ') {
            // Version, then date, each after the ID and a blank.
            if (step == 0) {
                // Skips the ID and the blank and keeps the end: "3 1.05" with CR gives "1.05" with
                // CR.
                valve->SetVersion(LineTextPart(line, 2, 0));
                link.SetVrAnswerStep(port, 1);
            } else {
                valve->SetDate(LineTextPart(line, 2, 0));
                link.SetVrAnswerStep(port, 0);
                ValveKnown(panel, *valve);
            }
        } else if (step == 0) {
            // Date, a line of no use, then version, each after the ID and without its last two bytes.
            valve->SetDate(LineTextPart(line, 1, 2));
            link.SetVrAnswerStep(port, 1);
        } else if (step == 1) {
            // The middle line is skipped; only the step moves on.
            link.SetVrAnswerStep(port, 2);
        } else {
            valve->SetVersion(LineTextPart(line, 1, 2));
            link.SetVrAnswerStep(port, 0);
            ValveKnown(panel, *valve);
        }
    }
    return 1;
}
