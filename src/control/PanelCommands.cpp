// The command routine: every command of the PCs and the front panel, echoed to the PCs, then run by the
// address class: element commands by element type, instrument commands, power-module commands.
#include <algorithm>
#include <memory>
#include <mutex>

#include "bus/FuncRegulator.h"
#include "bus/PowerModule.h"
#include "control/ChannelRunCheck.h"
#include "control/CommandFiles.h"
#include "params/ParamAccess.h"
#include "control/HeaterMap.h"
#include "control/InstrumentActions.h"
#include "services/FileWriter.h"
#include "model/MessageQueue.h"
#include "instrument/Panel.h"
#include "accessories/ExtDev.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/ClockThread.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "platform/Console.h"
#include "platform/Mutex.h"
#include "regulation/Detector.h"
#include "regulation/GasChannel.h"
#include "regulation/Thermostat.h"
#include "bus/ExtSignals.h"

namespace {

// Element commands.
constexpr uint32_t kCmdRunMethod = 92;
// sub picks the method for these two by its 1-based place in the method list, and 0 clears the
// name; for example, sub 3 names the list's third method (index 2).
constexpr uint32_t kCmdAutoLoadMethod = 62;
constexpr uint32_t kCmdBlowingMethod = 99;
// Rotate and clear-counter are shared by valves and taps; clear-counter also resets a channel's
// counter.
constexpr uint32_t kCmdRotate = 192;
constexpr uint32_t kCmdClearCounter = 193;
constexpr uint32_t kCmdStart = 208;
constexpr uint32_t kCmdStop = 209;
constexpr uint32_t kCmdRestoreLastAnalysis = 211;
constexpr uint32_t kCmdClearMethod = 212;
constexpr uint32_t kCmdSuperReady = 216;
// Acted on only for external devices of kind EXT_DEV_AS or EXT_DEV_ASD; any other device ignores
// it.
constexpr uint32_t kCmdForcedStop = 1021;
// A detector's amplifier board, or a board of classes 12-15, programmed from the upload.
constexpr uint32_t kCmdProgramFromUpload = 758;

// Instrument commands (class TYPE_NULL).
enum InstrumentCommand : uint32_t {
    // RunInstrumentCommand groups these: method-file saves and deletion, method loading, unit
    // files and language, and a set handled inline.
    TYPE_NULL_SAVE_CURR_METHOD_SILENT = 4,
    TYPE_NULL_APPLY_CURR_METHOD = 5,
    TYPE_NULL_APPLY_NEW_METHOD = 6,
    TYPE_NULL_SAVE_NEW_METHOD = 7,
    TYPE_NULL_SAVE_CONFIG = 8,
    TYPE_NULL_GOTO_COOLING = 9,
    TYPE_NULL_SAVE_SETTINGS = 10,
    TYPE_NULL_SAVE_ARCH = 12,
    TYPE_NULL_SET_LANGUAGE = 15,
    TYPE_NULL_DELETE_METHOD = 18,
    TYPE_NULL_SAVE_CURR_METHOD = 19,
    TYPE_NULL_LOAD_METHOD = 20,
    TYPE_NULL_SAVE_NEW_METHOD_NOTIFY = 21,
    TYPE_NULL_BURNING_REQUEST = 23,
    TYPE_NULL_SAVE_WORK_METHOD = 37,
    TYPE_NULL_SAVE_METHOD = 38,
    TYPE_NULL_COMMAND_SHUTDOWN = 39,
    TYPE_NULL_RESET_PASSWORD = 43,
    TYPE_NULL_COMMAND_REBOOT = 48,
    TYPE_NULL_COMP_EXT_DEV_PROGRAMMING = 768,
    TYPE_NULL_GOTO_COOLING_RELAY_OFF = 769,
    TYPE_NULL_DELETE_CONFIG_AND_METHODS_FROM_SD = 770,
};

// Power-module commands (class TYPE_PM).
constexpr uint32_t kCmdDefaultThermMap = 777;
// Takes effect only when the addressed board is a CPowerModule; for other boards
// RunPowerModuleCommand does nothing.
constexpr uint32_t kCmdRelayOff = 781;

// Notices and instrument parameters the commands refresh on the PCs.
constexpr uint32_t kParamMethodModified = 31;  // TYPE_NULL_METHOD_MODIFEID
// Sent to the PCs after the instrument element runs its method.
constexpr uint32_t kParamMethodSignature = 49;
constexpr uint32_t kParamCoolingGas = 457;
constexpr uint32_t kParamBurningGas = 460;
// ReportSave sends each notice with the save's command result (1 written, 0 not) as the value.
constexpr uint32_t kNoticeSettingsSaved = 1420;
constexpr uint32_t kNoticeArchSaved = 1421;
constexpr uint32_t kNoticeConfigSaved = 1422;
constexpr uint32_t kNoticeMethodSaved = 1423;

// Panel messages of the pre-run check.
constexpr uint32_t kMsgWithoutTherm = 1543;
constexpr uint32_t kMsgColumnSettings = 1560;

// Gas index 0 of an inlet port takes its programme's first value, and indexes 1 and 2 take the
// last.
constexpr uint8_t kGasIndexCount = 3;
constexpr uint8_t kFirstPoint = 0;
constexpr uint8_t kLastPoint = 1;
// The thermostat driving this heater number is left out of the power-limit sum.
constexpr uint16_t kColumnHeaterNumber = 13;
// File name under which a PC's copy is saved each time that PC runs a channel's method.
constexpr const char* kLastMethodName = "LastMethod";

// The factory heater map of the power module, channels 0-11: kind and number among heaters of that kind.
struct ThermMapRow {
    uint8_t type;
    uint8_t number;
};
// Row i sets the kind and number of power-module heater channel i; SetDefaultThermMap writes every
// row before any channel is configured.
constexpr ThermMapRow kDefaultThermMap[CPowerModule::kThermChannels] = {
    {1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {5, 1}, {4, 1},
};

// Turns a write or removal outcome into the 1/0 command result.
uint8_t Flag(bool value) { return value ? 1 : 0; }

// Unlike a tap, a valve rotates whatever its channel's stage; commands other than these two are
// ignored.
void RunValveCommand(CClapan& valve, uint32_t command) {
    if (command == kCmdRotate) {
        valve.Rotate();
    } else if (command == kCmdClearCounter) {
        valve.SetCounter(0);
    }
}

void RunTapCommand(CChromatograph& chrom, CTap& tap, uint32_t command) {
    if (command == kCmdRotate) {
        // A tap switches by hand only while its channel does not depend on its position.
        const uint8_t stage = chrom.GetElementStage(tap.GetUniqueNumber());
        // In any other stage the rotate request is dropped silently and the command result is left
        // untouched.
        if (stage == STAGE_OFF || stage == STAGE_COOLING || stage == STAGE_ANALYSIS) {
            tap.Rotate();
        }
    } else if (command == kCmdClearCounter) {
        tap.SetCounter(0);
    }
}

// A channel's commands other than running its method.
void RunChannelCommand(CPanel& panel, CChannel& channel, uint32_t command, uint16_t source) {
    // Start and stop only raise requests in the status by the channel's start number; nothing
    // starts or stops inside this call.
    switch (command) {
        case kCmdClearCounter:
            channel.SetCounter(0);
            break;
        case kCmdStart:
            platform::Con().Printf("SetStartStop = %d\n", channel.GetStartNumber());
            panel.Status().SetStartRequest(channel.GetStartNumber(), 1);
            // Marks the start as a software one.
            channel.SetStartSource(START_SOURCE_SOFT);
            break;
        case kCmdStop:
            platform::Con().Printf("SetStartStop = %d\n", channel.GetStartNumber());
            panel.Status().SetStopRequest(channel.GetStartNumber(), 1);
            break;
        case kCmdRestoreLastAnalysis:
            channel.SetRestoreRequest();
            break;
        case kCmdClearMethod:
            platform::Con().Print("Command Clear Method\n");
            // The source doubles as the method slot, so only a PC's clear resets that PC's copy; a
            // clear from the panel does nothing.
            if (CPanel::IsCompClass(source)) {
                channel.ResetMethod(static_cast<uint8_t>(source));
            }
            break;
        case kCmdSuperReady:
            channel.SetExtReadyRequest(1);
            break;
        default:
            break;
    }
}

void RunDetectorCommand(CPanel& panel, CDetector& detector, uint32_t command, uint16_t source) {
    if (command == kCmdProgramFromUpload) {
        platform::Con().Print("TYPE_DET_MODULE_COMP_PROGR\n");
        // The amplifier board is found by the detector's unique number, and the upload goes to it
        // with the sender's source.
        panel.ProgramBoardFromUpload(panel.GetIntDevice(kBoardAmplifier, detector.GetUniqueNumber()), source);
    }
}

// A forced stop of a sampler also stops the analyses of the channels it serves.
void RunAccessoryCommand(CPanel& panel, CExtDev& device, uint32_t command) {
    const uint16_t kind = device.GetSubType();
    // Samplers of both kinds, and only on a forced stop.
    if (command != kCmdForcedStop || (kind != EXT_DEV_AS && kind != EXT_DEV_ASD)) {
        return;
    }
    device.RequestForcedStop();
    CChromatograph& chrom = *panel.GetChrom();
    for (uint16_t i = 0; i < chrom.GetChannelsCount(); ++i) {
        CChannel& channel = chrom.GetChannel(i);
        // Only channels in analysis that contain this sampler get a stop request; channels in
        // other stages keep running.
        if (channel.GetStage() == STAGE_ANALYSIS && channel.HasElement(&device)) {
            panel.Status().SetStopRequest(channel.GetStartNumber(), 1);
        }
    }
}

// The instrument's own element: its method run (a PC's copy first) and the names of the methods loaded at
// start and for blowing.
void RunChromCommand(CPanel& panel, CChromatograph& chrom, uint32_t command, uint16_t sub, uint16_t source) {
    if (command == kCmdRunMethod) {
        platform::Con().Printf("Command Chrom RunMethod %d\n", source);
        if (CPanel::IsCompClass(source)) {
            platform::Con().Print("Is Comp Sender\n");
            // A PC's copy replaces the working slot before the run, so the run uses what that PC
            // sent.
            chrom.CopyMethod(METHOD_SLOT_WORK, static_cast<uint8_t>(source));
            platform::Con().Print("CopyMethod\n");
        }
        // The run's outcome becomes the command result that the PCs read.
        panel.Status().SetCommandResult(chrom.RunMethod(panel.GetGlobalTime()->GetValueInSecondsOnly(), 0));
        panel.NotifyChanged(TYPE_NULL, 0, kParamMethodSignature, 0, 0, 0);
    } else if (command == kCmdAutoLoadMethod || command == kCmdBlowingMethod) {
        // For example, sub 1 asks for list index 0; sub 0 stores an empty name.
        const std::string name = sub == 0 ? std::string() : MethodNameOfIndex(panel.GetMethodIndex(), sub - 1u);
        if (command == kCmdAutoLoadMethod) {
            chrom.SetAutoLoadMethodName(name);
        } else {
            chrom.SetBlowingMethodName(name);
        }
    }
}

void NotifyCommandResult(CPanel& panel, uint32_t notice) {
    panel.NotifyChanged(TYPE_NULL, 0, notice, panel.Status().GetCommandResult(), 0, 0);
}

// A save's result once its file is on the card (or refused): the command's result, and its notice when it has
// one (0: none).
SaveDone ReportSave(CPanel& panel, uint32_t notice) {
    // The callback holds the panel by reference, so the panel must outlive the save's completion.
    return [&panel, notice](bool written) {
        panel.Status().SetCommandResult(Flag(written));
        if (notice != 0) {
            NotifyCommandResult(panel, notice);
        }
    };
}

// The accessories take the method again.
void ResendAccessoryMethods(CChromatograph& chrom) {
    platform::Con().Print("SetRequestToSendMetodica All\n");
    for (uint16_t i = 0; i < chrom.GetExtDevsCount(); ++i) {
        // Each accessory is flagged so it takes the method again; nothing is sent from here.
        chrom.GetExtDev(i)->SetMethodChanged();
    }
}

uint8_t RunWorkingMethod(CPanel& panel) {
    // Runs the working slot at the current time in whole seconds and returns the run's outcome.
    return panel.GetChrom()->RunMethod(panel.GetGlobalTime()->GetValueInSecondsOnly(), 0);
}

// Saves of a method slot to its file, and a method file's deletion.
void RunMethodFileCommand(CPanel& panel, uint32_t command, uint16_t sub, uint16_t source) {
    const platform::FileSystem* files = panel.GetFileSystem();
    MethodNames& methods = panel.Methods();
    // Receives the file name the save chooses; for these saves it is dropped when the function
    // returns.
    std::string fileName;
    switch (command) {
        case TYPE_NULL_SAVE_CURR_METHOD_SILENT:
            // The silent save runs only when the method names allow saving the current method, and
            // with notice 0 only the result is set.
            if (panel.Methods().IsSaveCurrMethod()) {
                SaveMethodOfSlot(files, panel, methods.GetCurrMethodName(), METHOD_SLOT_CURR, fileName,
                                 ReportSave(panel, 0));
            }
            break;
        case TYPE_NULL_SAVE_NEW_METHOD:
            SaveMethodOfSlot(files, panel, methods.GetNewMethodName(), METHOD_SLOT_NEW, methods.NewMethodFile(),
                             [&panel](bool written) {
                                 panel.Status().SetCommandResult(Flag(written));
                                 panel.RefreshMethodLists();
                             });
            break;
        case TYPE_NULL_DELETE_METHOD:
            // sub is the list index of the method file to delete; the lists are refreshed after
            // the removal completes.
            DeleteMethodOfIndex(files, panel, sub, [&panel](bool removed) {
                panel.Status().SetCommandResult(Flag(removed));
                panel.RefreshMethodLists();
            });
            break;
        case TYPE_NULL_SAVE_CURR_METHOD:
            SaveMethodOfSlot(files, panel, methods.GetCurrMethodName(), METHOD_SLOT_CURR, fileName,
                             ReportSave(panel, kNoticeMethodSaved));
            break;
        case TYPE_NULL_SAVE_NEW_METHOD_NOTIFY:
            SaveMethodOfSlot(files, panel, methods.GetNewMethodName(), METHOD_SLOT_NEW, methods.NewMethodFile(),
                             ReportSave(panel, kNoticeMethodSaved));
            break;
        case TYPE_NULL_SAVE_WORK_METHOD:
            SaveMethodOfSlot(files, panel, methods.GetCurrMethodName(), METHOD_SLOT_WORK, fileName,
                             ReportSave(panel, kNoticeMethodSaved));
            break;
        case TYPE_NULL_SAVE_METHOD: {
            platform::Con().Print("TYPE_NULL_SAVE_METHOD\n");
            // A PC saves its own copy, the panel the working values.
            const uint8_t slot =
                CPanel::IsCompClass(source) ? static_cast<uint8_t>(source) : uint8_t{METHOD_SLOT_WORK};
            SaveMethodOfSlot(files, panel, panel.GetChrom()->GetMethodName(slot), slot, fileName,
                             ReportSave(panel, kNoticeMethodSaved));
            break;
        }
        default:
            break;
    }
}

// A method taken into use (the current one, a new one, or one of the list); the accessories then take it.
void RunMethodLoadCommand(CPanel& panel, uint32_t command, uint16_t sub, uint16_t source) {
    const platform::FileSystem* files = panel.GetFileSystem();
    MethodNames& methods = panel.Methods();
    switch (command) {
        case TYPE_NULL_APPLY_CURR_METHOD:
            if (panel.Methods().IsApplyMethod()) {
                ApplyCurrMethod(panel);
            }
            break;
        case TYPE_NULL_APPLY_NEW_METHOD:
            // The new slot is reset in every channel before the apply check, so it is cleared even
            // when applying is not allowed.
            ResetMethodSlotOfAll(*panel.GetChrom(), METHOD_SLOT_NEW);
            if (panel.Methods().IsApplyMethod()) {
                LoadMethodFile(files, panel, methods.GetNewMethodFile());
                // The result is set to 1 before the run and is not replaced by the run's outcome.
                panel.Status().SetCommandResult(1);
                RunWorkingMethod(panel);
                // The new method becomes the current one by name after its file is loaded and run.
                methods.SetCurrMethodName(methods.GetNewMethodName());
            }
            break;
        case TYPE_NULL_LOAD_METHOD: {
            platform::Con().Print("RunCommand: TYPE_NULL_LOAD_METHOD\n");
            const size_t index = sub;
            if (CPanel::IsCompClass(source)) {
                // A PC's next entries (its run) act on its copy at once: the copy is loaded now.
                LoadMethodOfIndex(files, panel, index, static_cast<uint8_t>(source));
                // break leads to the resend at the end, so the accessories are flagged at once for
                // a PC's load.
                break;
            }
            // The panel's method runs (and the accessories get it) once the card's worker has read it.
            LoadMethodOfIndexOffLock(files, panel, index, METHOD_SLOT_WORK, [&panel](const std::string& file) {
                panel.Methods().SetCurrMethodName(file);
                panel.Status().SetCommandResult(RunWorkingMethod(panel));
                ResendAccessoryMethods(*panel.GetChrom());
            });
            // Returns so the resend happens only in the completion, after the working method runs.
            return;
        }
        default:
            // Commands not handled here flag no accessories.
            return;
    }
    // Reached by the apply commands and a PC's load; an apply flags accessories even when
    // IsApplyMethod refused it.
    ResendAccessoryMethods(*panel.GetChrom());
}

// Saves of the unit's own files, and the choice of the panel's language.
void RunUnitFileCommand(CPanel& panel, uint32_t command, uint16_t sub) {
    switch (command) {
        case TYPE_NULL_SAVE_CONFIG:
            SaveConfigFile(panel, ReportSave(panel, kNoticeConfigSaved));
            break;
        case TYPE_NULL_SAVE_SETTINGS:
            panel.SaveSettingsAndDhcp(ReportSave(panel, kNoticeSettingsSaved));
            break;
        case TYPE_NULL_SAVE_ARCH:
            SaveArchitectureFile(panel, ReportSave(panel, kNoticeArchSaved));
            break;
        case TYPE_NULL_SET_LANGUAGE: {
            // The languages' folder is listed on the card's worker; a choice beyond the list names no file,
            // and the language in use is kept.
            auto language = std::make_shared<std::string>();
            panel.GetFileWriter().Run(
                [files = panel.GetFileSystem(), sub, language] { *language = LanguageFileNameOfIndex(files, sub); },
                [&panel, language] {
                    if (!language->empty()) {
                        panel.Settings().SetLanguageFile(*language);
                    }
                });
            break;
        }
        default:
            break;
    }
}

}  // namespace

void CPanel::RunCommand(uint32_t addrClass, uint32_t number, uint32_t command, uint16_t sub, uint16_t source) {
    platform::Con().Print("RUN: RunCommand\n");
    // A class with no mapping runs nothing and echoes nothing to the PCs.
    const std::optional<uint32_t> mapped = GetMappedClass(addrClass);
    if (mapped) {
        switch (*mapped) {
            case 0: {
                // Each branch echoes the command to the PCs before running it, so they see it even
                // if it has no effect.
                NotifyChanged(0, number, command, sub, 0, 0);
                // An unknown element number is ignored after the echo.
                if (CElement* element = chrom->GetElement(number)) {
                    RunElementCommand(*element, command, sub, source);
                }
                break;
            }
            case TYPE_NULL:
                NotifyChanged(TYPE_NULL, number, command, sub, 0, 0);
                // Firmware commands get the address number as well; the other instrument commands
                // do not.
                if (IsFirmwareCommand(command)) {
                    RunFirmwareCommand(command, number, sub, source);
                } else {
                    RunInstrumentCommand(command, sub, source);
                }
                break;
            case TYPE_PM:
                NotifyChanged(TYPE_PM, number, command, sub, 0, 0);
                // Every power-module command acts on the first power module, whatever number it carries.
                RunPowerModuleCommand(command, GetIntDeviceByEqualNumber(kBoardPowerModule, number), source);
                break;
            case TYPE_GM:
            case TYPE_FR:
            case TYPE_AUX: {
                NotifyChanged(*mapped, number, command, sub, 0, 0);
                // Other commands of these classes are echoed and nothing else.
                if (command != kCmdProgramFromUpload) {
                    break;
                }
                // Their only command is the firmware upload.
                CDevice* board = nullptr;
                if (*mapped == TYPE_GM) {
                    board = GetIntDeviceByEqualNumber(kBoardGasModule, number);
                } else if (*mapped == TYPE_FR) {
                    // Function regulators are looked up through the PC-side number, cast to 16
                    // bits.
                    board = GetFuncRegulatorByComp(static_cast<uint16_t>(number));
                } else {
                    board = GetIntDeviceByEqualNumber(kBoardAux, number);
                }
                ProgramBoardFromUpload(board, source);
                break;
            }
            default:
                break;
        }
    }
    platform::Con().Print("FINISHED: RunCommand\n");
}

void CPanel::RunElementCommand(CElement& element, uint32_t command, uint16_t sub, uint16_t source) {
    // Each cast relies on GetType matching the element's class; types not listed ignore the
    // command.
    switch (element.GetType()) {
        case TYPE_CLAPAN:
            RunValveCommand(static_cast<CClapan&>(element), command);
            break;
        case TYPE_TAP:
            RunTapCommand(*chrom, static_cast<CTap&>(element), command);
            break;
        case TYPE_CHAN:
            if (command == kCmdRunMethod) {
                RunChannelMethod(static_cast<CChannel&>(element), source);
            } else {
                RunChannelCommand(*this, static_cast<CChannel&>(element), command, source);
            }
            break;
        case TYPE_DET:
            RunDetectorCommand(*this, static_cast<CDetector&>(element), command, source);
            break;
        case TYPE_ED:
            RunAccessoryCommand(*this, static_cast<CExtDev&>(element), command);
            break;
        case TYPE_CHROM:
            RunChromCommand(*this, *chrom, command, sub, source);
            break;
        default:
            break;
    }
}

namespace {

// The gas channel's cooling and burning flows take the first (point 0) or last (point 1) programme value.
void SetInletGasFromProgramme(CPanel& panel, CGasChannel& gas, uint8_t point) {
    // Point 0 reads the working slot's first programme point, and any other point reads its last.
    const float value = point == kFirstPoint ? gas.GetProgramPoint(METHOD_SLOT_WORK, 0).GetValue()
                                             : gas.GetLastProgramPoint(METHOD_SLOT_WORK).GetValue();
    // Cooling and burning flows both get the same value, and both are then sent to the PCs.
    gas.SetCoolingGas(value);
    gas.SetBurningGas(value);
    panel.NotifyChanged(0, gas.GetUniqueNumber(), kParamCoolingGas, 0, 0, 0);
    panel.NotifyChanged(0, gas.GetUniqueNumber(), kParamBurningGas, 0, 0, 0);
}

}  // namespace

void CPanel::RunChannelMethod(CChannel& channel, uint16_t source) {
    platform::Con().Printf("Command Channel RunMethod %d\n", source);
    // A failed check runs nothing: the unit goes to cooling and the command result is left as it
    // was.
    if (!CheckChannelBeforeRun(*this, channel)) {
        platform::Con().Print("Command RunMethod. Detector without thermostat\n");
        GoToCooling();
        return;
    }
    const bool fromComp = IsCompClass(source);
    const auto slot = static_cast<uint8_t>(source);
    if (fromComp) {
        platform::Con().Print("Is Comp Sender\n");
        channel.CopyMethod(METHOD_SLOT_WORK, slot);
        platform::Con().Print("CopyMethod\n");
    }
    // The channel runs from its working slot, which a PC's copy has just replaced.
    status.SetCommandResult(channel.RunMethod(globalTime->GetValueInSecondsOnly(), 0));
    for (uint16_t i = 0; i < channel.GetInjectorsCount(); ++i) {
        CInjector* injector = channel.GetInjector(i);
        CInPort* inPort = injector->GetInPort();
        // Only capillary injectors with an inlet port get their gas flows set.
        if (injector->GetSubType() != CInjector::kSubTypeCapillary || inPort == nullptr) {
            continue;
        }
        // The carrier starts from the programme's first value, the split and purge flows from their last.
        for (uint8_t gas = 0; gas < kGasIndexCount; ++gas) {
            if (CGasChannel* channelGas = inPort->GetGasChannel(gas)) {
                // For example, gas 0 (carrier) takes the first point, and gases 1 and 2 take the
                // last.
                SetInletGasFromProgramme(*this, *channelGas, gas == 0 ? kFirstPoint : kLastPoint);
            }
        }
    }
    // Runs after the flows are set, so the prelaunch sees the new inlet values.
    SyncChannelPrelaunch(channel);
    if (fromComp) {
        std::string fileName;
        // Only a PC's run saves its copy under kLastMethodName; the panel's run saves nothing.
        SaveMethodOfSlot(fileSystem, *this, kLastMethodName, slot, fileName, [this](bool written) {
            status.SetCommandResult(Flag(written));
            NotifyChanged(TYPE_NULL, 0, kNoticeMethodSaved, status.GetCommandResult(), 0, 0);
        });
        // The file the save chose is the one holding that name, whether or not the write lands.
        methods.SetCurrMethodName(fileName);
    }
    // With at least two sockets open, the PCs are told the method changed and are resynced.
    if (connections.GetCntOpenedSocks() >= 2) {
        NotifyChanged(TYPE_NULL, 0, kParamMethodModified, 0, 0, 0);
        // The other PC takes the method that runs now; from the panel both take the working values.
        const uint8_t from = fromComp ? slot : static_cast<uint8_t>(METHOD_SLOT_WORK);
        // Suppose COMP1 ran: its own slot is skipped and COMP2 gets COMP1's copy; from the panel
        // both get the working values.
        for (uint8_t other : {METHOD_SLOT_COMP1, METHOD_SLOT_COMP2}) {
            if (other != slot) {
                channel.CopyMethod(other, from);
            }
        }
    }
}

bool CheckChannelBeforeRun(CPanel& panel, CChannel& channel) {
    // The loops go on after a failure so that every problem gets its own panel message.
    bool ok = true;
    for (uint16_t i = 0; i < channel.GetDetectorsCount(); ++i) {
        CDetector* detector = channel.GetDetector(i);
        if (detector->NeedsThermostat() && !detector->HasThermostat()) {
            panel.PostPanelMessage(0, detector->GetUniqueNumber(), kMsgWithoutTherm);
            ok = false;
        }
    }
    for (uint16_t i = 0; i < channel.GetInjectorsCount(); ++i) {
        CInjector* injector = channel.GetInjector(i);
        if (injector->GetSubType() == CInjector::kSubTypeCapillary &&
            (injector->GetColumnDiametrRaw() == 0 || injector->GetColumnLengthRaw() == 0)) {
            panel.PostPanelMessage(0, injector->GetUniqueNumber(), kMsgColumnSettings);
            ok = false;
        }
    }
    return ok;
}

void CPanel::RunInstrumentCommand(uint32_t command, uint16_t sub, uint16_t source) {
    switch (command) {
        case TYPE_NULL_SAVE_CURR_METHOD_SILENT:
        case TYPE_NULL_SAVE_NEW_METHOD:
        case TYPE_NULL_DELETE_METHOD:
        case TYPE_NULL_SAVE_CURR_METHOD:
        case TYPE_NULL_SAVE_NEW_METHOD_NOTIFY:
        case TYPE_NULL_SAVE_WORK_METHOD:
        case TYPE_NULL_SAVE_METHOD:
            RunMethodFileCommand(*this, command, sub, source);
            break;
        case TYPE_NULL_APPLY_CURR_METHOD:
        case TYPE_NULL_APPLY_NEW_METHOD:
        case TYPE_NULL_LOAD_METHOD:
            RunMethodLoadCommand(*this, command, sub, source);
            break;
        case TYPE_NULL_SAVE_CONFIG:
        case TYPE_NULL_SAVE_SETTINGS:
        case TYPE_NULL_SAVE_ARCH:
        case TYPE_NULL_SET_LANGUAGE:
            RunUnitFileCommand(*this, command, sub);
            break;
        case TYPE_NULL_GOTO_COOLING:
            platform::Con().Print("TYPE_NULL_GOTO_COOLING\n");
            // The result of going to cooling becomes the command result.
            status.SetCommandResult(GoToCooling());
            break;
        case TYPE_NULL_BURNING_REQUEST:
            chrom->SetBurningRequest(1);
            break;
        case TYPE_NULL_COMMAND_SHUTDOWN:
            platform::Con().Print("TYPE_NULL_COMMAND_SHUTDOWN\n");
            RequestShutdown();
            break;
        case TYPE_NULL_RESET_PASSWORD:
            extSignals->SetPasswordSwitch(false);
            break;
        case TYPE_NULL_COMMAND_REBOOT:
            platform::Con().Print("TYPE_NULL_COMMAND_REBOOT");
            // Reboot runs only while the power-off state is 0; otherwise the command is dropped.
            if (GetPowerOffState() == 0) {
                Reboot();
            }
            break;
        case TYPE_NULL_COMP_EXT_DEV_PROGRAMMING:
            platform::Con().Print("TYPE_NULL_COMP_EXT_DEV_PROGRAMMING");
            // The loader takes the uploaded image: only the PC that uploaded it may have it loaded.
            if (Transfer().AllowsFrom(GetCompOfSource(source), "EDProg")) {
                Ports().SetExtDevProgramming(0, 1);
            }
            break;
        case TYPE_NULL_GOTO_COOLING_RELAY_OFF:
            platform::Con().Print("TYPE_NULL_GOTO_COOLING_RELAY_OFF");
            status.SetCommandResult(GoToCooling());
            // The relay-off mark is set after cooling starts, whatever GoToCooling returned.
            Status().SetCoolingRelayOff();
            break;
        case TYPE_NULL_DELETE_CONFIG_AND_METHODS_FROM_SD:
            platform::Con().Print("TYPE_NULL_DELETE_CONFIG_AND_METHODS_FROM_SD");
            // The deletion runs through the file system and the panel; no command result is set
            // here.
            DeleteConfigAndMethods(fileSystem, *this);
            break;
        default:
            break;
    }
}

void CPanel::RunPowerModuleCommand(uint32_t command, CDevice* board, uint16_t source) {
    // The upload and the default map are tried first, and the board type is checked only for
    // relay-off.
    if (command == kCmdProgramFromUpload) {
        ProgramBoardFromUpload(board, source);
        return;
    }
    if (command == kCmdDefaultThermMap) {
        SetDefaultThermMap(*this, board);
        return;
    }
    auto* powerModule = dynamic_cast<CPowerModule*>(board);
    if (command == kCmdRelayOff && powerModule != nullptr) {
        {
            // The bus thread talks to the board meanwhile; during a firmware transfer the command is skipped.
            std::unique_lock<platform::Mutex> lock;
            if (LockBusForCommand(*this, lock)) {
                powerModule->RelayOff();
            }
        }
        // Runs whether or not RelayOff reached the board, once the scoped lock has been released.
        powerModule->LockRelayOff();
    }
}

void SetDefaultThermMap(CPanel& panel, CDevice* board) {
    auto* powerModule = dynamic_cast<CPowerModule*>(board);
    // The board must cast to CPowerModule and report the power-module type as well; otherwise
    // nothing is written.
    if (powerModule == nullptr || powerModule->GetType() != kBoardPowerModule) {
        return;
    }
    for (uint8_t channel = 0; channel < CPowerModule::kThermChannels; ++channel) {
        powerModule->SetThermType(channel, kDefaultThermMap[channel].type);
        powerModule->SetThermNumber(channel, kDefaultThermMap[channel].number);
    }
    // Every channel is configured only after the whole map is written.
    for (uint8_t channel = 0; channel < CPowerModule::kThermChannels; ++channel) {
        panel.ConfigureHeaterChannel(channel);
    }
}

uint16_t CPanel::GetHeatersPowerLimitSum() const {
    // Held at the 16-bit top rather than wrapped: a wrapped sum would let large limits pass the budget.
    constexpr uint32_t kTop = 0xFFFF;
    // A 32-bit sum lets each step test against the top before narrowing. For example, limits 40000
    // and 30000 give 70000, held at 65535.
    uint32_t sum = 0;
    for (uint16_t i = 0; i < chrom->GetThermostatsCount(); ++i) {
        const CThermostat* thermostat = chrom->GetThermostat(i);
        // Thermostats with zero heater power add nothing, and neither does the column heater.
        if (thermostat->GetHeaterNumber() != kColumnHeaterNumber && thermostat->GetHeaterPower() != 0) {
            sum = std::min(kTop, sum + thermostat->GetPowerLimit());
        }
    }
    return static_cast<uint16_t>(sum);
}

bool CPanel::IsPowerBudgetKept() const {
    const uint16_t transPower = chrom->GetTransPower();
    // A transmitted power of 0 passes any sum; for example, 500 against a sum of 600 fails the
    // budget.
    return transPower == 0 || transPower >= GetHeatersPowerLimitSum();
}

