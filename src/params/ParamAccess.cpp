// Parameter access by address: the class dispatch with the write gate of the PC connections, and the element
// level common to every element type (mirror notices, channel membership) before the type's own table.
#include "params/ParamAccess.h"

#include <functional>
#include <utility>

#include "instrument/Panel.h"
#include "accessories/ExtDev.h"
#include "model/Chromatograph.h"
#include "model/ChannelParts.h"
#include "model/ClockThread.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "params/DeviceParams.h"
#include "params/ElementParams.h"
#include "regulation/Detector.h"
#include "regulation/Pid.h"
#include "regulation/SingleTherm.h"

namespace {

constexpr uint8_t kAllConnections = 0;

// The address classes that parameter set, choice lists and commands accept, each mapped to itself.
constexpr uint32_t kMappedClasses[] = {0, 1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15, 16, 101};

// Some kinds hide the element's number behind their board's under the same name.
uint32_t ParamsUid(const CElement& element) { return element.GetUniqueNumber(); }

// Without a clock the rerun time is 0.
uint32_t NowSeconds(const CPanel& panel) {
    return panel.GetGlobalTime() != nullptr ? panel.GetGlobalTime()->GetValueInSecondsOnly() : 0;
}

// This device kind joins all channels at once instead of the single channel its value names.
bool IsAllChannelsExtDev(const CElement& element) {
    return element.GetType() == TYPE_ED && element.GetSubType() == EXT_DEV_ASD;
}

// Stops at the first channel that holds the element.
bool IsInAnyChannel(CChromatograph& chromatograph, const CElement& element) {
    for (uint16_t i = 0; i < chromatograph.GetChannelsCount(); ++i) {
        if (chromatograph.GetChannel(i).HasElement(&element)) {
            return true;
        }
    }
    return false;
}

void Notify(CPanel& panel, uint32_t addrClass, uint32_t number, uint32_t param, uint32_t sub) {
    panel.NotifyChanged(addrClass, number, param, sub, kAllConnections, 0);
}

// A change of one element's parameter is also a change of what the elements fed by it or feeding it show.
class LinkedNotices final : public CElementVisitor {
public:
    LinkedNotices(CPanel& panel, CChromatograph& chromatograph, uint32_t addrClass, uint32_t param, uint32_t sub)
        : panel(panel), chromatograph(chromatograph), addrClass(addrClass), param(param), sub(sub) {}

    // Each Visit notifies the elements linked to the visited one: a vaporizer or tap notifies its
    // inlet, an inlet notifies its injector and tap, and an injector notifies its inlet.
    void Visit(CVaporizer& vaporizer) override { Mirror(chromatograph.GetInPortByVaporizer(&vaporizer)); }
    void Visit(CTap& tap) override { Mirror(chromatograph.GetInPortByTap(&tap)); }
    void Visit(CInPort& inPort) override {
        Mirror(chromatograph.GetInjectorByInPort(&inPort));
        Mirror(inPort.GetTap());
    }
    void Visit(CInjector& injector) override { Mirror(injector.GetInPort()); }

private:
    // Null links are skipped; the notice carries the linked element's number but the written
    // element's class, parameter and sub.
    void Mirror(const CElement* linked) {
        if (linked != nullptr) {
            Notify(panel, addrClass, ParamsUid(*linked), param, sub);
        }
    }

    CPanel& panel;
    CChromatograph& chromatograph;
    uint32_t addrClass;
    uint32_t param;
    uint32_t sub;
};

void NotifyLinkedElements(CPanel& panel, CChromatograph& chromatograph, CElement& element, uint32_t addrClass,
                          uint32_t param, uint32_t sub) {
    LinkedNotices notices(panel, chromatograph, addrClass, param, sub);
    // Accept calls the Visit overload that matches the element's type.
    element.Accept(notices);
}

// An element that shares a feed with the one whose channels changed goes along: same channels, a notice,
// and the writer's method values become its working ones.
void Follow(CPanel& panel, CChromatograph& chromatograph, CElement* follower, uint8_t value, uint32_t addrClass,
            uint32_t sub, uint8_t copySlot) {
    // A missing link, such as a vaporizer whose inlet has no injector, brings no follower.
    if (follower == nullptr) {
        return;
    }
    // Followers are moved whether or not they are enabled, unlike the written element.
    SetChannelMembership(panel, chromatograph, *follower, value);
    Notify(panel, addrClass, ParamsUid(*follower), PARAM_CHANNEL, sub);
    follower->CopyMethod(METHOD_SLOT_WORK, copySlot);
}

// What goes with an element whose channels changed: a flame detector left in no channel puts its flame out;
// the elements sharing its feed follow it.
class MembershipFollowers final : public CElementVisitor {
public:
    MembershipFollowers(CChromatograph& chromatograph, std::function<void(CElement*)> follow)
        : chromatograph(chromatograph), follow(std::move(follow)) {}

    void Visit(CDetector& detector) override {
        CPID* flame = channel_parts::Flame(detector);
        // This runs after the detector's own membership has been set, so it sees the new channels;
        // the flame is put out only when no channel holds the detector.
        if (flame != nullptr && !IsInAnyChannel(chromatograph, detector)) {
            flame->EndBurning(0, 0, 0);
        }
    }
    void Visit(CVaporizer& vaporizer) override {
        if (CInPort* inPort = chromatograph.GetInPortByVaporizer(&vaporizer)) {
            follow(chromatograph.GetInjectorByInPort(inPort));
        }
    }
    // The inlet's vaporizer and tap follow, as does every other injector on the same inlet;
    // comparing numbers keeps the written injector out of its own followers.
    void Visit(CInjector& injector) override {
        CInPort* inPort = injector.GetInPort();
        if (inPort == nullptr) {
            return;
        }
        follow(inPort->GetVaporizer());
        follow(inPort->GetTap());
        for (uint16_t i = 0; i < chromatograph.GetInjectorsCount(); ++i) {
            CInjector* other = chromatograph.GetInjector(i);
            // Injectors are found by a scan over all of them because the inlet gives only one
            // injector.
            if (other != nullptr && other->GetInPort() == inPort && ParamsUid(*other) != ParamsUid(injector)) {
                follow(other);
            }
        }
    }
    // The tap a manual device samples through; the other kinds have none.
    void Visit(CExtDev& device) override { follow(device.GetTap()); }

private:
    CChromatograph& chromatograph;
    std::function<void(CElement*)> follow;
};

void SetMembershipWithFollowers(CPanel& panel, CChromatograph& chromatograph, CElement& element,
                                const ParamValue& value, uint32_t addrClass, uint32_t sub, ParamSource source) {
    // 0 means no channel; n means the channel whose start number is n - 1.
    const uint8_t membership = value.GetByte();
    // The writing PC's slot; the unit's own writes copy the working slot onto itself.
    const uint8_t copySlot = CPanel::GetCompSlotOfComp(source);
    // A disabled element keeps its channels, but its followers still move and its method is still
    // copied.
    if (element.IsEnabled() != 0) {
        SetChannelMembership(panel, chromatograph, element, membership);
    }
    // The lambda captures by reference, which holds only because the visitor lives no longer than
    // this call.
    MembershipFollowers followers(chromatograph, [&](CElement* follower) {
        Follow(panel, chromatograph, follower, membership, addrClass, sub, copySlot);
    });
    element.Accept(followers);
    element.CopyMethod(METHOD_SLOT_WORK, copySlot);
    panel.Methods().SetRefreshNewMethod();
}

}  // namespace

// Classes outside the list, such as 7 or 100, give nullopt, so SetParametr ignores them.
std::optional<uint32_t> GetMappedClass(uint32_t addrClass) {
    for (uint32_t mapped : kMappedClasses) {
        if (mapped == addrClass) {
            return mapped;
        }
    }
    return std::nullopt;
}

void SetParametr(CPanel& panel, uint32_t addrClass, uint32_t number, uint32_t param, uint32_t sub,
                 const ParamValue& value, ParamSource source) {
    CChromatograph* const chrom = panel.GetChrom();
    const std::optional<uint32_t> mapped = GetMappedClass(addrClass);
    if (!mapped) {
        return;
    }
    // Only classes below kMethodSlotCount reach code that dereferences chrom; the instrument and
    // board cases do without it.
    if (*mapped < kMethodSlotCount && chrom == nullptr) {
        return;  // no model to hold elements yet
    }
    switch (*mapped) {
        case METHOD_SLOT_WORK:
            // A write to the working slot is always followed by a notice to all connections.
            SetElementParametr(panel, *chrom, addrClass, number, param, sub, value, source, METHOD_SLOT_WORK);
            Notify(panel, addrClass, number, param, sub);
            break;
        case METHOD_SLOT_COMP1:
        case METHOD_SLOT_COMP2:
        case METHOD_SLOT_COMP3:
            // The gate checks that the PC's method copy was made for this instrument; it guards nothing else.
            if (panel.Connections().IsWriteEnabled(CPanel::GetCompOfSource(source)) != 0) {
                // The PC's class is turned into the method slot that holds that PC's copy.
                SetElementParametr(panel, *chrom, addrClass, number, param, sub, value, source,
                                   CPanel::GetCompOfClass(static_cast<uint8_t>(*mapped)));
                Notify(panel, addrClass, number, param, sub);
            } else {
                // A refused write still sends the parameter's notice, plus a PARAM_LOAD_FALSE
                // notice under class 0 that carries the chromatograph's number.
                Notify(panel, addrClass, number, param, sub);
                Notify(panel, 0, ParamsUid(*chrom), PARAM_LOAD_FALSE, 0);
            }
            break;
        // Writes to these two slots send no notice from here.
        case METHOD_SLOT_NEW:
        case METHOD_SLOT_CURR:
            SetElementParametr(panel, *chrom, addrClass, number, param, sub, value, source,
                               static_cast<uint8_t>(*mapped));
            break;
        case TYPE_NULL:
            SetInstrumentParam(panel, param, sub, value, source);
            break;
        case TYPE_PM:
        case TYPE_GM:
        case TYPE_FR:
        case TYPE_AUX:
            SetBoardParam(panel, *mapped, number, param, sub, value, source);
            break;
        default:
            // The clock, the amplifiers and the rest change nothing.
            break;
    }
}

std::string& GetParametr(CPanel& panel, uint32_t addrClass, uint32_t number, uint32_t param, uint32_t sub,
                         std::string& out, ParamSource source) {
    CChromatograph* const chrom = panel.GetChrom();
    const ClockThread* const globalTime = panel.GetGlobalTime();
    out.assign(1, '0');  // not from a literal: g++ 12 at -O3 warns falsely on that copy
    // Reads switch on the raw class without GetMappedClass; a class with no case reads "0".
    switch (addrClass) {
        case METHOD_SLOT_WORK:
        case METHOD_SLOT_COMP1:
        case METHOD_SLOT_COMP2:
        case METHOD_SLOT_COMP3:
        case METHOD_SLOT_NEW:
        case METHOD_SLOT_CURR:
            // Without a model, element reads stay "0".
            if (chrom != nullptr) {
                GetElementParametr(panel, *chrom, addrClass, number, param, sub, out, source,
                                   static_cast<uint8_t>(addrClass));
            }
            break;
        case ADDR_CLASS_TIME:
            if (globalTime != nullptr) {
                // Each field has two digits with a leading zero, for example "09:05:07".
                FormatParam(out, "%2.2u:%2.2u:%2.2u", globalTime->GetHours(), globalTime->GetMinutesOfHour(),
                            globalTime->GetSecondsOfMinute());
            }
            break;
        case ADDR_CLASS_LOST_EXT_DEV:
        case ADDR_CLASS_LOST_VIRTUAL:
            // These classes always read "1".
            out.assign(1, '1');
            break;
        case TYPE_NULL:
            GetInstrumentParam(panel, param, sub, out);
            break;
        case TYPE_AMP:
        case TYPE_PM:
        case TYPE_GM:
        case TYPE_FR:
        case TYPE_AUX:
            GetBoardParam(panel, addrClass, number, param, sub, out);
            break;
        default:
            break;
    }
    return out;
}

void SetElementParametr(CPanel& panel, CChromatograph& chromatograph, uint32_t addrClass, uint32_t number,
                        uint32_t param, uint32_t sub, const ParamValue& value, ParamSource source, uint8_t slot) {
    if (slot >= kMethodSlotCount) {
        return;  // a slot beyond the copies would land in the working values
    }
    CElement* element = chromatograph.GetElement(number);
    if (element == nullptr) {
        return;
    }
    // Mirror notices go out before the value is written and even when the element's type has no
    // table row.
    NotifyLinkedElements(panel, chromatograph, *element, addrClass, param, sub);
    // After the membership change, PARAM_CHANNEL still goes on to the type's set row.
    if (param == PARAM_CHANNEL) {
        SetMembershipWithFollowers(panel, chromatograph, *element, value, addrClass, sub, source);
    }
    const ElementParamRow* row = FindElementParamRow(element->GetType());
    if (row != nullptr && row->set != nullptr) {
        row->set({panel, chromatograph, *element, addrClass, param, sub, source, slot}, value);
    }
}

std::string& GetElementParametr(CPanel& panel, CChromatograph& chromatograph, uint32_t addrClass, uint32_t number,
                                uint32_t param, uint32_t sub, std::string& out, ParamSource source, uint8_t slot) {
    if (slot >= kMethodSlotCount) {
        return out;
    }
    CElement* element = chromatograph.GetElement(number);
    if (element == nullptr) {
        return out;
    }
    // Channel reads are answered here and never reach the type's get row.
    if (param == PARAM_CHANNEL) {
        return FormatParam(out, "%d", GetChannelMembership(chromatograph, *element));
    }
    const ElementParamRow* row = FindElementParamRow(element->GetType());
    if (row != nullptr && row->get != nullptr) {
        row->get({panel, chromatograph, *element, addrClass, param, sub, source, slot}, out);
    }
    return out;
}

void SetChannelMembership(CPanel& panel, CChromatograph& chromatograph, CElement& element, uint8_t value) {
    if (element.GetType() == TYPE_CHAN || element.GetType() == TYPE_CHROM) {
        return;  // they hold the channels' elements: inside a channel, copying a method would never end
    }
    const bool allChannelsKind = IsAllChannelsExtDev(element);
    int16_t target = 0;
    // For example, value 0 gives the no-channel number, value 3 gives start number 2, and any
    // nonzero value for the all-channels device kind gives the all-channels number.
    if (value == 0) {
        target = chromatograph.GetNoChannelNumber();
    } else {
        target = allChannelsKind ? chromatograph.GetAllChannelsNumber() : static_cast<int16_t>(value - 1);
    }
    // This applies even to value 0, so the column oven cannot leave the first channel.
    if (element.GetType() == TYPE_ST && element.GetSubType() == CSingleTherm::kSubTypeColumn) {
        target = 0;  // the column oven serves the first channel whatever is asked
    }
    const int16_t allChannels = chromatograph.GetAllChannelsNumber();
    // The element joins each matching channel, or every channel when the target is all channels,
    // and leaves every other channel; it is added only when missing, so no channel holds it twice.
    for (uint16_t i = 0; i < chromatograph.GetChannelsCount(); ++i) {
        CChannel& channel = chromatograph.GetChannel(i);
        if (channel.GetStartNumber() == target || target == allChannels) {
            if (!channel.HasElement(&element)) {
                channel.AddElement(&element);
            }
        } else if (channel.HasElement(&element)) {
            channel.RemoveElement(&element);
        }
    }
    // A change to the all-channels device kind does not rerun the method.
    if (!allChannelsKind) {
        chromatograph.ReRunMethod(NowSeconds(panel));
    }
}

int32_t GetChannelMembership(CChromatograph& chromatograph, CElement& element) {
    // The all-channels device kind reads 1 when any channel holds it, since it has no single start
    // number.
    if (IsAllChannelsExtDev(element) && IsInAnyChannel(chromatograph, element)) {
        return 1;
    }
    const int16_t startNumber = chromatograph.GetElementStartNumber(ParamsUid(element));
    // This reverses SetChannelMembership's value - 1: start number 2 reads 3, and the no-channel
    // number reads 0.
    return startNumber == chromatograph.GetNoChannelNumber() ? 0 : startNumber + 1;
}

void CopyChannelMembership(CPanel& panel, uint32_t addrClass, CElement& from, CElement& to) {
    CChromatograph* const chrom = panel.GetChrom();
    if (chrom == nullptr) {
        return;
    }
    // The read value goes back through the same encoding, so `to` ends up in the channels of
    // `from`, subject to the rules of its own type.
    SetChannelMembership(panel, *chrom, to, static_cast<uint8_t>(GetChannelMembership(*chrom, from)));
    // The notice always uses sub 0.
    Notify(panel, addrClass, ParamsUid(to), PARAM_CHANNEL, 0);
}
