#include "protocol/StatusCadr.h"

#include <string>

#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "protocol/CadrCollect.h"
#include "protocol/KeyStrings.h"
#include "protocol/TextCadr.h"

namespace {

constexpr uint32_t kOpeningParam = 36;

const std::string& FlagText(uint32_t value) {
    static const std::string kOn = "1";
    static const std::string kOff = "0";
    return value != 0 ? kOn : kOff;
}

// The change rule: the entry goes out when `value` differs from what the connection last got. True when the
// entry went into the table, and only then may the caller store `value` as reported; a refused entry is
// offered again with the next frame.
bool AddChangeEntry(TextCadrTable& table, const std::string& devName, std::string_view paramName, int32_t devNumber,
                    uint32_t value, uint32_t reported) {
    return value != reported && AddIntEntry(table, devName, paramName, devNumber, FlagText(value));
}

// "NC!": 1 while no channel holds the element.
void AddNotInUse(CChromatograph& chrom, TextCadrTable& table, CElement& element, const std::string& devName,
                 uint8_t index) {
    const uint8_t unused = chrom.GetChannelByElement(element.GetUniqueNumber()) == nullptr ? 1 : 0;
    if (AddChangeEntry(table, devName, KeyStrings::kNCStatus, element.GetCompNumber(), unused,
                       element.GetComputerFlag(index))) {
        element.SetComputerFlag(index, unused);
    }
}

void AddChannels(CChromatograph& chrom, TextCadrTable& table, uint8_t index) {
    const std::string devName(KeyStrings::kH);
    for (uint16_t i = 0; i < chrom.GetChannelsCount(); ++i) {
        CChannel& channel = chrom.GetChannel(i);
        const uint8_t permit = channel.GetPassportPermit();
        if (AddChangeEntry(table, devName, KeyStrings::kPPStatus, channel.GetCompNumber(), permit,
                           channel.GetReportedPassportPermit(index))) {
            channel.SetReportedPassportPermit(index, permit);
        }
    }
}

void AddVaporizers(CPanel& panel, CChromatograph& chrom, TextCadrTable& table, uint8_t index) {
    const std::string devName = GetDevTextName(*panel.GetNameDictionary(), TYPE_VAP, 0);
    for (uint16_t i = 0; i < chrom.GetVaporizersCount(); ++i) {
        AddNotInUse(chrom, table, *chrom.GetVaporizer(i), devName, index);
    }
}

void AddTaps(CPanel& panel, CChromatograph& chrom, TextCadrTable& table, uint8_t index) {
    for (uint16_t i = 0; i < chrom.GetTapsCount(); ++i) {
        CTap* tap = chrom.GetTap(i);
        if (tap->IsEnabled() == 1) {
            AddNotInUse(chrom, table, *tap, GetDevTextName(*panel.GetNameDictionary(), TYPE_TAP, tap->GetVirtualType()),
                        index);
        }
    }
}

void AddClapans(CChromatograph& chrom, TextCadrTable& table, uint8_t index) {
    const std::string devName(KeyStrings::kV);
    for (uint16_t i = 0; i < chrom.GetClapansCount(); ++i) {
        CClapan* clapan = chrom.GetClapan(i);
        if (clapan->IsEnabled() != 0) {
            AddNotInUse(chrom, table, *clapan, devName, index);
        }
    }
}

void AddInjectors(CChromatograph& chrom, TextCadrTable& table, uint8_t index) {
    const std::string injectorName(KeyStrings::kJ);
    const std::string inPortName(KeyStrings::kP);
    for (uint16_t i = 0; i < chrom.GetInjectorsCount(); ++i) {
        CInjector* injector = chrom.GetInjector(i);
        if (chrom.GetElementStage(injector->GetUniqueNumber()) != STAGE_OFF) {
            if (CInPort* inPort = injector->GetInPort()) {
                const uint8_t leak = injector->GetLeaklessControl() != 0 && injector->IsLeakDetected() ? 1 : 0;
                if (AddChangeEntry(table, inPortName, KeyStrings::kLKGStatus, inPort->GetCompNumber(), leak,
                                   injector->GetReportedLeakState(index))) {
                    injector->SetReportedLeakState(index, leak);
                }
            }
            const uint8_t noGas = chrom.GetWorkMode() == 0 && !injector->IsCarrierGasPresent() ? 1 : 0;
            if (AddChangeEntry(table, injectorName, KeyStrings::kHEStatus, injector->GetCompNumber(), noGas,
                               injector->GetReportedGasState(index))) {
                injector->SetReportedGasState(index, noGas);
            }
        }
        AddNotInUse(chrom, table, *injector, injectorName, index);
    }
}

}  // namespace

void CollectStatusCadr(CPanel& panel, TextCadrTable& table, uint16_t connection, uint8_t connectionIndex) {
    const std::string devName = GetDevTextName(*panel.GetNameDictionary(), TYPE_NULL, 0);
    AddElementParam(panel, table, devName, 1, TYPE_NULL, 0, kOpeningParam, connection, 1);
    CChromatograph* chrom = panel.GetChrom();
    if (chrom == nullptr || connectionIndex >= kComputerCount) {
        return;  // no model, or no connection whose reported values could be compared
    }
    AddChannels(*chrom, table, connectionIndex);
    AddVaporizers(panel, *chrom, table, connectionIndex);
    AddTaps(panel, *chrom, table, connectionIndex);
    AddClapans(*chrom, table, connectionIndex);
    AddInjectors(*chrom, table, connectionIndex);
    // The detector, single-thermostat, thermostat, regulator and accessory sections follow here.
}
